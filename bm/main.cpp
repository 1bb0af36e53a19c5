/*
 * Hands the program's arguments to cli::main and returns its status.
 */
#include "bm/cli.hpp"

int main(int argc, char** argv) { return brumlet_bm::cli::main(argc, argv); }
