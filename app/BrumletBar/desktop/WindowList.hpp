// The windows that cover the screen, front to back: what the full-screen
// step-aside reads to see whether a watching application fills a display.
// Main thread only.
#pragma once

#include <sys/types.h>

#include <vector>

#include <QRectF>

namespace BrumletBar {

struct DesktopWindow {
  pid_t pid = 0;        ///< 0 when the owner is not known here (another host's window)
  int layer = 0;        ///< −1 below normal windows, 0 normal, 1 above them
  QRectF bounds;        ///< root coordinates, y down, the frame included
  double alpha = 1;
  bool fullScreen = false;
  bool operator==(const DesktopWindow&) const = default;
};

class WindowList {
 public:
  virtual ~WindowList() = default;
  /// The viewable windows of the current desktop (sticky ones included) that
  /// are not minimised, front to back; empty when the window manager gives no
  /// stacking order.
  virtual std::vector<DesktopWindow> frontToBack() = 0;
};

}  // namespace BrumletBar
