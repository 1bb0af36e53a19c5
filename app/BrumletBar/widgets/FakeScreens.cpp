/*
 * Keeps a screen list in memory, moving primary screens to the front while the others keep their
 * order.
 */
#include "BrumletBar/widgets/FakeScreens.hpp"

#include <algorithm>

namespace BrumletBar {

namespace {
QList<ScreenInfo> primaryFirst(QList<ScreenInfo> screens) {
  std::stable_partition(screens.begin(), screens.end(), [](const ScreenInfo& s) { return s.primary; });
  return screens;
}
}  // namespace

FakeScreens::FakeScreens(QList<ScreenInfo> screens, QObject* parent)
    : Screens(parent), screens_(primaryFirst(std::move(screens))) {}

void FakeScreens::set(QList<ScreenInfo> screens) {
  screens_ = primaryFirst(std::move(screens));
  // Emitted after the list is stored, so a directly connected slot reads the new one.
  emit changed();
}

}  // namespace BrumletBar
