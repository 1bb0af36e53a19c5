// The actions of the overlay menu that the island and the side dock share:
// one value, filled by the delegate, given to both. Main thread only.
#pragma once

#include <functional>

#include <QCoreApplication>

namespace BrumletBar {

struct IslandActions {
  std::function<void()> setup = [] {};
  std::function<void()> settings = [] {};
  /// Absent without an update framework: the overlays then have no such item.
  std::function<void()> checkForUpdates;
  std::function<void()> forgetLatest = [] {};
  std::function<void()> quit = [] { QCoreApplication::quit(); };
};

}  // namespace BrumletBar
