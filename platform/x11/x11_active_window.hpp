// The window the window manager calls active (EWMH `_NET_ACTIVE_WINDOW` on
// the root window), and the request that asks the window manager to make
// another window active. A panel that takes the keyboard for a moment uses
// them to hand it back to where the user was.
//
// Everything runs on Qt's own xcb connection; when the application does not
// run on xcb (offscreen, Wayland) there is no active window and no request is
// sent. Main thread only (Qt's connection).
#pragma once

#include <cstdint>
#include <optional>

struct xcb_connection_t;

namespace brumlet_platform::x11 {

/// The question for the active window, sent and not yet answered: asked
/// before other work that talks to the server (showing a window), its reply
/// comes back meanwhile instead of costing a round trip of its own. The
/// answer describes the moment the question was sent. Move-only; a
/// question never answered is discarded with it.
class ActiveWindowQuery {
 public:
  ActiveWindowQuery() = default;
  ActiveWindowQuery(ActiveWindowQuery&& other) noexcept;
  ActiveWindowQuery& operator=(ActiveWindowQuery&& other) noexcept;
  ~ActiveWindowQuery();

  /// Waits for the reply (once: later calls answer none). None as
  /// `active_window()` says.
  std::optional<std::uint32_t> answer();

 private:
  friend ActiveWindowQuery ask_active_window();
  void discard();

  xcb_connection_t* connection_ = nullptr;  ///< set while a reply is owed
  unsigned int sequence_ = 0;
};

/// Sends the question for the root window's `_NET_ACTIVE_WINDOW`.
ActiveWindowQuery ask_active_window();
/// The root window's `_NET_ACTIVE_WINDOW`; none when it is unset, None, or
/// Qt does not run on xcb.
std::optional<std::uint32_t> active_window();

/// Sends the EWMH activation request for `window` to the root window, naming
/// `requester` (0: none) as the currently active window. False when Qt does
/// not run on xcb.
bool request_activation(std::uint32_t window, std::uint32_t requester);

}  // namespace brumlet_platform::x11
