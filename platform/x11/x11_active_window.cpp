/*
 * Reads the active window from a root window property and sends the message that asks for another
 * one. The question has two halves: asking sends the request and keeps its sequence number,
 * answering blocks until that reply is in. A non-null connection in the query marks a reply still
 * owed; moving, answering and discarding all clear it, so no reply is claimed twice.
 */
#include "platform/x11/x11_active_window.hpp"

#include <xcb/xcb.h>

#include <cstring>
#include <utility>

#include "platform/x11/xcb_support.hpp"

namespace brumlet_platform::x11 {

namespace {

constexpr std::string_view kActive = "_NET_ACTIVE_WINDOW";

xcb_window_t root_of(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

}  // namespace

ActiveWindowQuery::ActiveWindowQuery(ActiveWindowQuery&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)), sequence_(other.sequence_) {}

ActiveWindowQuery& ActiveWindowQuery::operator=(ActiveWindowQuery&& other) noexcept {
  if (this != &other) {
    // The query being overwritten may still owe a reply, which must be dropped before its sequence
    // number is lost.
    discard();
    connection_ = std::exchange(other.connection_, nullptr);
    sequence_ = other.sequence_;
  }
  return *this;
}

ActiveWindowQuery::~ActiveWindowQuery() { discard(); }

void ActiveWindowQuery::discard() {
  // A reply nobody waits for would stay queued in xcb.
  if (connection_) xcb_discard_reply(connection_, sequence_);
  connection_ = nullptr;
}

std::optional<std::uint32_t> ActiveWindowQuery::answer() {
  if (!connection_) return std::nullopt;
  // Cleared before the wait, so the destructor will not discard a reply already taken.
  xcb_connection_t* c = std::exchange(connection_, nullptr);
  Freed<xcb_get_property_reply_t> reply{xcb_get_property_reply(c, xcb_get_property_cookie_t{sequence_}, nullptr)};
  // An unset property comes back with format 0 and no value; the length test also guards the
  // four-byte copy below.
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.reply) < 4) return std::nullopt;
  std::uint32_t window = 0;
  std::memcpy(&window, xcb_get_property_value(reply.reply), sizeof window);
  if (window == XCB_WINDOW_NONE) return std::nullopt;
  return window;
}

ActiveWindowQuery ask_active_window() {
  ActiveWindowQuery query;
  xcb_connection_t* c = qt_connection();
  if (!c) return query;
  const xcb_atom_t active = atom(c, kActive);
  if (active == XCB_ATOM_NONE) return query;
  // The last two arguments count 32-bit units: offset 0, length 1, just one window id.
  query.sequence_ =
      xcb_get_property(c, 0, root_of(c), active, XCB_GET_PROPERTY_TYPE_ANY, 0, 1).sequence;
  // Set only once a request is out; the early returns above hand back a query that answers none.
  query.connection_ = c;
  // Sent now, so the server answers while the caller goes on.
  xcb_flush(c);
  return query;
}

std::optional<std::uint32_t> active_window() { return ask_active_window().answer(); }

bool request_activation(std::uint32_t window, std::uint32_t requester) {
  xcb_connection_t* c = qt_connection();
  if (!c) return false;
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = atom(c, kActive);
  // Source 2 (a pager, acting for the user): the user's own pick is what
  // hands the keyboard back, and window managers' focus-stealing rules let
  // such requests through.
  event.data.data32[0] = 2;
  event.data.data32[1] = XCB_CURRENT_TIME;
  event.data.data32[2] = requester;
  // This event mask on the root window is how the message reaches the window manager, which
  // selects substructure redirection there.
  xcb_send_event(c, 0, root_of(c),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(c);
  // Means the request was sent, not that the window became active.
  return true;
}

}  // namespace brumlet_platform::x11
