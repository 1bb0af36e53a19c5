// The desktop layer on X11, over Qt's own xcb connection. It remembers the
// owner of each client-list window, so it can still tell whose window left
// the list after the window (and its process) is gone, and it follows the
// active window's state.
//
// Main thread only.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "BrumletBar/desktop/Desktop.hpp"
#include "platform/x11/x11_desktop_events.hpp"
#include "platform/x11/x11_window_list.hpp"
#include "platform/x11/x11_window_state.hpp"

namespace BrumletBar {

class X11Desktop final : public Desktop {
 public:
  /// None when the application does not run on xcb.
  static std::unique_ptr<X11Desktop> open(const DesktopApps& apps);

  bool live() const override { return true; }
  std::optional<FrontApplication> front() override;
  std::vector<DesktopWindow> frontToBack() override;
  std::vector<RunningApp> running() override;

 private:
  X11Desktop(std::unique_ptr<brumlet_platform::x11::WindowReader> reader, const DesktopApps& apps);
  void rootChanged(std::uint32_t atom);
  /// Re-reads the client list; announces owners whose last window left it.
  void updateOwners(bool announce);
  std::optional<pid_t> ownerOf(std::uint32_t window);
  pid_t frontPid();

  std::unique_ptr<brumlet_platform::x11::WindowReader> reader_;
  const DesktopApps& apps_;
  brumlet_platform::x11::RootPropertyWatcher watcher_;
  brumlet_platform::x11::WindowStateWatch stateWatch_;
  std::unordered_map<std::uint32_t, pid_t> owners_;  ///< client-list window → owner (0: unknown)
  pid_t lastFront_ = 0;
  std::uint32_t activeAtom_, desktopAtom_, clientListAtom_, stackingAtom_;
};

}  // namespace BrumletBar
