/*
 * Provides an empty install step, since Qt text fields handle editing keys.
 */
#include "BrumletBar/status/EditMenu.hpp"

namespace BrumletBar {

void EditMenu::install(QApplication*) {}

}  // namespace BrumletBar
