// The desktop layer: the application in front, the window list, the running
// applications and the desktop's events behind one object. On X11 it reads
// Qt's own connection; on any other platform (Wayland, offscreen) it answers
// none and empty and announces nothing.
//
// Main thread only.
#pragma once

#include <memory>

#include "BrumletBar/desktop/DesktopApps.hpp"
#include "BrumletBar/desktop/DesktopEvents.hpp"
#include "BrumletBar/desktop/FrontApp.hpp"
#include "BrumletBar/desktop/RunningApps.hpp"
#include "BrumletBar/desktop/WindowList.hpp"

namespace BrumletBar {

class Desktop : public DesktopEvents, public FrontApp, public WindowList, public RunningApps {
 public:
  /// The X11 layer when the application runs on xcb, else the null one.
  /// `apps` names the applications and must outlive the layer.
  static std::unique_ptr<Desktop> create(const DesktopApps& apps);
  /// Whether this layer sees a real desktop.
  virtual bool live() const = 0;
};

}  // namespace BrumletBar
