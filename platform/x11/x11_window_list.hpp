// The desktop as the window manager describes it on the root window and on
// each client (EWMH properties), read on Qt's own xcb connection: the active
// window, the client list in stacking and mapping order, the current desktop,
// and per window its owner process, kind, state, bounds and opacity.
//
// Reads only: nothing here changes an event mask or a property, so Qt keeps
// the events it selected itself. Main thread only (Qt's connection).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QRect>

struct xcb_connection_t;

namespace brumlet_platform::x11 {

using Window = std::uint32_t;

/// Whose process a window is. The server's own answer (X-Resource) is the
/// truth; a client's `_NET_WM_PID` is believed only when the client says it
/// runs on this host, since a window shown over `ssh -X` names a process of
/// another machine.
std::optional<pid_t> choose_pid(std::optional<std::uint32_t> server_pid,
                                std::optional<std::uint32_t> net_wm_pid,
                                std::optional<std::string_view> client_machine,
                                std::string_view this_host);

/// One client window as the window manager shows it.
struct WindowFacts {
  Window window = 0;
  std::optional<pid_t> pid;
  bool viewable = false;
  /// On the current desktop or on all of them (sticky, or no desktop given).
  bool onCurrentDesktop = true;
  bool hidden = false;        ///< `_NET_WM_STATE_HIDDEN` (minimised)
  bool fullScreen = false;    ///< `_NET_WM_STATE_FULLSCREEN`
  bool skipTaskbar = false;   ///< `_NET_WM_STATE_SKIP_TASKBAR`
  bool normal = true;         ///< a normal window (type normal, or none given)
  int layer = 0;              ///< −1 desktop or below, 1 dock, notification or above, else 0
  QRect bounds;               ///< root coordinates, the frame included
  double alpha = 1;           ///< `_NET_WM_WINDOW_OPACITY`, 1 when absent
};

class WindowReader {
 public:
  /// On Qt's connection; none when the application does not run on xcb.
  static std::unique_ptr<WindowReader> open();
  ~WindowReader();
  WindowReader(const WindowReader&) = delete;
  WindowReader& operator=(const WindowReader&) = delete;

  xcb_connection_t* connection() const { return connection_; }
  Window root() const { return root_; }
  std::uint32_t atom(std::string_view name);

  /// `_NET_ACTIVE_WINDOW`; none when absent or 0.
  std::optional<Window> activeWindow();
  /// `_NET_CLIENT_LIST_STACKING`, bottom to top; empty when absent.
  std::vector<Window> stacking();
  /// `_NET_CLIENT_LIST`, in mapping order; empty when absent.
  std::vector<Window> clientList();
  std::optional<std::uint32_t> currentDesktop();

  std::optional<pid_t> windowPid(Window window);
  /// None for a window that is gone.
  std::optional<WindowFacts> facts(Window window, std::optional<std::uint32_t> currentDesktop);
  /// The same for many windows at the cost of about one round trip: every
  /// question is sent before the first answer is read. In `windows`' order.
  std::vector<std::optional<WindowFacts>> facts(const std::vector<Window>& windows,
                                                std::optional<std::uint32_t> currentDesktop);

 private:
  WindowReader(xcb_connection_t* connection, Window root);
  std::vector<std::uint32_t> cardinals(Window window, std::uint32_t property, std::uint32_t type);
  std::optional<std::string> text(Window window, std::uint32_t property);

  xcb_connection_t* connection_;
  Window root_;
  std::string host_;
};

}  // namespace brumlet_platform::x11
