/*
 * Probes the display by connecting and disconnecting.
 */
#include "platform/x11/x11_display.hpp"

#include <xcb/xcb.h>

#include <cstdlib>

namespace brumlet_platform::x11 {

bool displayReachable() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  xcb_connection_t* connection = xcb_connect(display, nullptr);
  // `xcb_connect` never returns null: failure shows only here, and even a failed connection must
  // be disconnected.
  const bool reachable = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return reachable;
}

}  // namespace brumlet_platform::x11
