// The applications that have windows, as the window manager lists them.
// Main thread only.
#pragma once

#include <sys/types.h>

#include <vector>

#include <QString>
#include <QStringList>

namespace BrumletBar {

struct RunningApp {
  pid_t pid = 0;
  QString bundleId;
  QString name;         ///< display name, else `bundleId`
  QString iconName;     ///< the desktop entry's `Icon`, empty without one
  QStringList categories;
  /// Shows an ordinary window in the taskbar (the kind of application a user
  /// switches to), unlike panels, docks and tray helpers.
  bool regular = false;
  bool operator==(const RunningApp&) const = default;
};

class RunningApps {
 public:
  virtual ~RunningApps() = default;
  /// One entry per owning process, in the order its first window appeared.
  virtual std::vector<RunningApp> running() = 0;
};

}  // namespace BrumletBar
