#include "platform/x11/x11_active_window.hpp"

#include <xcb/xcb.h>

#include <cstring>

#include "platform/x11/xcb_support.hpp"

namespace brumlet_platform::x11 {

namespace {

xcb_atom_t active_atom(xcb_connection_t* c) {
  static const char name[] = "_NET_ACTIVE_WINDOW";
  Freed<xcb_intern_atom_reply_t> atom{
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr)};
  return atom ? atom->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_window_t root_of(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

}  // namespace

std::optional<std::uint32_t> active_window() {
  xcb_connection_t* c = qt_connection();
  if (!c) return std::nullopt;
  const xcb_atom_t atom = active_atom(c);
  if (atom == XCB_ATOM_NONE) return std::nullopt;
  Freed<xcb_get_property_reply_t> reply{xcb_get_property_reply(
      c, xcb_get_property(c, 0, root_of(c), atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr)};
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.reply) < 4) return std::nullopt;
  std::uint32_t window = 0;
  std::memcpy(&window, xcb_get_property_value(reply.reply), sizeof window);
  if (window == XCB_WINDOW_NONE) return std::nullopt;
  return window;
}

bool request_activation(std::uint32_t window, std::uint32_t requester) {
  xcb_connection_t* c = qt_connection();
  if (!c) return false;
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = active_atom(c);
  // Source 2 (a pager, acting for the user): the user's own pick is what
  // hands the keyboard back, and window managers' focus-stealing rules let
  // such requests through.
  event.data.data32[0] = 2;
  event.data.data32[1] = XCB_CURRENT_TIME;
  event.data.data32[2] = requester;
  xcb_send_event(c, 0, root_of(c),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(c);
  return true;
}

}  // namespace brumlet_platform::x11
