// What the delegate asks of the settings window (settings::SettingsWindow),
// made on first show. Main thread only.
#pragma once

#include <functional>
#include <optional>

#include <QString>

namespace BrumletBar {

class SettingsSurface {
 public:
  virtual ~SettingsSurface() = default;
  /// Shows the window at `page`, or at its current page when none.
  virtual void show(const QString& bmPath, const std::optional<QString>& page) = 0;
  std::function<void()> onSetup = [] {};
  /// Absent while no update controller exists (the item is then hidden).
  std::function<void()> onCheckForUpdates;
};

}  // namespace BrumletBar
