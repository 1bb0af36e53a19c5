// The application in front: the owner of the active window. Asked inside the
// copy shortcut's handler, so an answer costs a few X property reads, /proc
// reads and a look-up in the already built application index, nothing more.
// Main thread only.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

#include <QString>

namespace BrumletBar {

struct FrontApplication {
  pid_t pid = 0;
  QString bundleId;     ///< the process's application name (the recorded terminals' identity)
  QString name;         ///< the display name from its desktop entry, else `bundleId`
  std::uint32_t window = 0;
  bool operator==(const FrontApplication&) const = default;
};

class FrontApp {
 public:
  virtual ~FrontApp() = default;
  /// None without an active window or when its process is not known here.
  virtual std::optional<FrontApplication> front() = 0;
};

}  // namespace BrumletBar
