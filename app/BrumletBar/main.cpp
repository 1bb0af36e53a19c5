/*
 * Starts the application and returns its exit code to the system.
 */
#include "BrumletBar/BrumletApp.hpp"

int main(int argc, char** argv) { return BrumletBar::BrumletApp::main(argc, argv); }
