// The callbacks the settings window hands to its pages.
#pragma once

#include <functional>

namespace BrumletBar::settings {

struct SettingsActions {
  /// Shows the setup window.
  std::function<void()> setup = [] {};
  /// Starts an update check; empty when no update backend exists, and then
  /// the pages offer no check.
  std::function<void()> checkForUpdates;
};

}  // namespace BrumletBar::settings
