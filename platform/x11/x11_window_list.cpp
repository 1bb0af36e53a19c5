/*
 * Reads window manager properties and X-Resource client ids and turns them into plain values.
 * WindowReader::open ties a reader to Qt's connection and the first screen's root; the root
 * queries and windowPid then fetch property by property through cardinals and text, waiting for
 * each reply. facts instead sends its questions for all windows first and decodes the replies
 * afterwards. Both ways share values_of, text_of, server_pid and choose_pid, so a missing property
 * or a process id is judged the same in each. The reader keeps no window state, so each call shows
 * the desktop as it is then.
 */
#include "platform/x11/x11_window_list.hpp"

#include <unistd.h>
#include <xcb/res.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/x11/xcb_support.hpp"

namespace brumlet_platform::x11 {

namespace {

std::string this_host() {
  // The buffer starts zeroed and its last byte is never offered to gethostname, so the name ends
  // in NUL even if it was cut. On failure the empty result makes choose_pid reject every
  // `_NET_WM_PID`.
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

// The `_NET_WM_DESKTOP` value of a window shown on all desktops; facts counts such a window as on
// the current one.
constexpr std::uint32_t kAnyDesktop = 0xFFFFFFFF;

/// The 32-bit values of a property reply of `type`; empty for any other reply.
std::vector<std::uint32_t> values_of(const Freed<xcb_get_property_reply_t>& reply, std::uint32_t type) {
  // An absent property comes back as a valid reply with type None and format 0, so it fails here
  // like a wrong type. The byte length over 4 gives the number of values.
  if (!reply || reply->format != 32 || reply->type != type) return {};
  const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.reply));
  return std::vector<std::uint32_t>(values, values + xcb_get_property_value_length(reply.reply) / 4);
}

/// The text of a property reply, up to its first NUL (text properties may
/// end in one, or be lists separated by them).
std::optional<std::string> text_of(const Freed<xcb_get_property_reply_t>& reply) {
  // The text is requested with any type, so only the 8-bit format is required; type None means the
  // property is absent.
  if (!reply || reply->format != 8 || reply->type == XCB_ATOM_NONE) return std::nullopt;
  std::string value(static_cast<const char*>(xcb_get_property_value(reply.reply)),
                    static_cast<std::size_t>(xcb_get_property_value_length(reply.reply)));
  // A list such as "a", NUL, "b" gives just "a".
  if (auto nul = value.find('\0'); nul != std::string::npos) value.resize(nul);
  return value;
}

/// The server's own answer to whose client a window is.
std::optional<std::uint32_t> server_pid(const Freed<xcb_res_query_client_ids_reply_t>& reply) {
  if (!reply) return std::nullopt;
  for (auto it = xcb_res_query_client_ids_ids_iterator(reply.reply); it.rem; xcb_res_client_id_value_next(&it)) {
    // The reply may hold ids of other kinds, so the mask picks out the pid. The length check comes
    // before the value is read because an entry may carry no words.
    if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
        xcb_res_client_id_value_value_length(it.data) >= 1)
      return *xcb_res_client_id_value_value(it.data);
  }
  return std::nullopt;
}


}  // namespace

// A pure decision without server calls. Server pid 4200 wins whatever the client claims; with no
// valid server pid, `_NET_WM_PID` 4200 counts only if the client's machine name equals this host's
// exactly, so "box" does not match "box.lan".
std::optional<pid_t> choose_pid(std::optional<std::uint32_t> server_pid,
                                std::optional<std::uint32_t> net_wm_pid,
                                std::optional<std::string_view> client_machine,
                                std::string_view this_host) {
  // Zero names no process, and a value above INT_MAX would not fit the signed pid_t.
  auto valid = [](std::uint32_t pid) { return pid > 0 && pid <= INT_MAX; };
  if (server_pid && valid(*server_pid)) return static_cast<pid_t>(*server_pid);
  if (net_wm_pid && valid(*net_wm_pid) && client_machine && !this_host.empty() &&
      *client_machine == this_host)
    return static_cast<pid_t>(*net_wm_pid);
  return std::nullopt;
}

std::unique_ptr<WindowReader> WindowReader::open() {
  xcb_connection_t* c = qt_connection();
  if (!c) return nullptr;
  // The iterator starts at the first screen, so the active window, client lists and current
  // desktop are read from that screen's root.
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (!screen) return nullptr;
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<WindowReader>(new WindowReader(c, screen->root));
}

// The host name is read once here and reused for each later pid decision.
WindowReader::WindowReader(xcb_connection_t* connection, Window root)
    : connection_(connection), root_(root), host_(this_host()) {}

// The connection is borrowed from Qt, so it is not closed here.
WindowReader::~WindowReader() = default;

// The x11:: qualifier is needed: inside the class, the plain name finds this member and hides the
// free function.
std::uint32_t WindowReader::atom(std::string_view name) { return x11::atom(connection_, name); }

// Waits for one reply. The length counts 32-bit units, so at most 65536 values are read; a failed
// request, a wrong type and an absent property all give an empty list.
std::vector<std::uint32_t> WindowReader::cardinals(Window window, std::uint32_t property,
                                                   std::uint32_t type) {
  Freed<xcb_get_property_reply_t> reply{xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, window, property, type, 0, 1u << 16), nullptr)};
  return values_of(reply, type);
}

std::optional<std::string> WindowReader::text(Window window, std::uint32_t property) {
  // 1024 units of 4 bytes limit the text to 4096 bytes; anything longer is cut.
  Freed<xcb_get_property_reply_t> reply{xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
      nullptr)};
  return text_of(reply);
}

std::optional<Window> WindowReader::activeWindow() {
  auto values = cardinals(root_, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
  if (values.empty() || values.front() == 0) return std::nullopt;
  return values.front();
}

std::vector<Window> WindowReader::stacking() {
  return cardinals(root_, atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
}

std::vector<Window> WindowReader::clientList() {
  return cardinals(root_, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
}

// Without an answer here, passing the empty result on to facts makes it count each window as on
// the current desktop.
std::optional<std::uint32_t> WindowReader::currentDesktop() {
  auto values = cardinals(root_, atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL);
  if (values.empty()) return std::nullopt;
  return values.front();
}


// Asks the server first and reads the client's own properties only if that gives no pid, which
// saves two round trips in the good case.
std::optional<pid_t> WindowReader::windowPid(Window window) {
  xcb_res_client_id_spec_t wanted{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
  Freed<xcb_res_query_client_ids_reply_t> reply{
      xcb_res_query_client_ids_reply(connection_, xcb_res_query_client_ids(connection_, 1, &wanted), nullptr)};
  const auto server = server_pid(reply);
  if (server && *server > 0) return choose_pid(server, std::nullopt, std::nullopt, host_);
  auto net = cardinals(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
  if (net.empty()) return std::nullopt;
  // Kept in a named variable because the string_view passed to choose_pid points into it.
  auto machine = text(window, XCB_ATOM_WM_CLIENT_MACHINE);
  return choose_pid(std::nullopt, net.front(),
                    machine ? std::optional<std::string_view>(*machine) : std::nullopt, host_);
}

std::optional<WindowFacts> WindowReader::facts(Window window, std::optional<std::uint32_t> currentDesktop) {
  // The list version returns one entry per window, so front() exists for this list of one.
  return facts(std::vector<Window>{window}, currentDesktop).front();
}

std::vector<std::optional<WindowFacts>> WindowReader::facts(const std::vector<Window>& windows,
                                                            std::optional<std::uint32_t> currentDesktop) {
  xcb_connection_t* c = connection_;
  // Every atom known before the first request: interning one is a round trip.
  const std::uint32_t desktopAtom = atom("_NET_WM_DESKTOP"), stateAtom = atom("_NET_WM_STATE"),
                      typeAtom = atom("_NET_WM_WINDOW_TYPE"), frameAtom = atom("_NET_FRAME_EXTENTS"),
                      opacityAtom = atom("_NET_WM_WINDOW_OPACITY"), pidAtom = atom("_NET_WM_PID");
  // An atom that comes back as None matches nothing, because the `has` check below refuses that
  // value.
  const std::uint32_t sticky = atom("_NET_WM_STATE_STICKY"), hiddenState = atom("_NET_WM_STATE_HIDDEN"),
                      fullScreen = atom("_NET_WM_STATE_FULLSCREEN"), skipTaskbar = atom("_NET_WM_STATE_SKIP_TASKBAR"),
                      below = atom("_NET_WM_STATE_BELOW"), above = atom("_NET_WM_STATE_ABOVE"),
                      normalType = atom("_NET_WM_WINDOW_TYPE_NORMAL"), desktopType = atom("_NET_WM_WINDOW_TYPE_DESKTOP"),
                      dockType = atom("_NET_WM_WINDOW_TYPE_DOCK"),
                      notificationType = atom("_NET_WM_WINDOW_TYPE_NOTIFICATION");

  // All questions about all windows in flight together: one round trip for
  // the lot instead of a dozen per window.
  struct Asked {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
    xcb_res_query_client_ids_cookie_t client;
    xcb_get_property_cookie_t desktop, state, type, frame, opacity, pid, machine;
  };
  auto property = [&](Window w, std::uint32_t name, std::uint32_t type, std::uint32_t length) {
    return xcb_get_property(c, 0, w, name, type, 0, length);
  };
  // Filled in the order of `windows`, so asked[i] holds the questions about windows[i].
  std::vector<Asked> asked;
  asked.reserve(windows.size());
  for (Window w : windows) {
    xcb_res_client_id_spec_t wanted{w, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    // The values must stay in the order of Asked's members: the seven property cookies share one
    // type, so a swap would compile and mix up the properties. Translating (0, 0) to the root
    // gives the window's corner on the screen even when it sits inside a frame.
    asked.push_back({xcb_get_window_attributes(c, w), xcb_get_geometry(c, w), xcb_translate_coordinates(c, w, root_, 0, 0),
                     xcb_res_query_client_ids(c, 1, &wanted), property(w, desktopAtom, XCB_ATOM_CARDINAL, 1u << 16),
                     property(w, stateAtom, XCB_ATOM_ATOM, 1u << 16), property(w, typeAtom, XCB_ATOM_ATOM, 1u << 16),
                     property(w, frameAtom, XCB_ATOM_CARDINAL, 1u << 16),
                     property(w, opacityAtom, XCB_ATOM_CARDINAL, 1u << 16), property(w, pidAtom, XCB_ATOM_CARDINAL, 1u << 16),
                     property(w, XCB_ATOM_WM_CLIENT_MACHINE, XCB_GET_PROPERTY_TYPE_ANY, 1024)});
  }

  std::vector<std::optional<WindowFacts>> out;
  out.reserve(windows.size());
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const Asked& a = asked[i];
    // Every reply is taken, also for a window that is gone, so none is left behind.
    Freed<xcb_get_window_attributes_reply_t> attributes{xcb_get_window_attributes_reply(c, a.attributes, nullptr)};
    Freed<xcb_get_geometry_reply_t> geometry{xcb_get_geometry_reply(c, a.geometry, nullptr)};
    Freed<xcb_translate_coordinates_reply_t> origin{xcb_translate_coordinates_reply(c, a.origin, nullptr)};
    Freed<xcb_res_query_client_ids_reply_t> client{xcb_res_query_client_ids_reply(c, a.client, nullptr)};
    Freed<xcb_get_property_reply_t> desktopReply{xcb_get_property_reply(c, a.desktop, nullptr)};
    Freed<xcb_get_property_reply_t> stateReply{xcb_get_property_reply(c, a.state, nullptr)};
    Freed<xcb_get_property_reply_t> typeReply{xcb_get_property_reply(c, a.type, nullptr)};
    Freed<xcb_get_property_reply_t> frameReply{xcb_get_property_reply(c, a.frame, nullptr)};
    Freed<xcb_get_property_reply_t> opacityReply{xcb_get_property_reply(c, a.opacity, nullptr)};
    Freed<xcb_get_property_reply_t> pidReply{xcb_get_property_reply(c, a.pid, nullptr)};
    Freed<xcb_get_property_reply_t> machineReply{xcb_get_property_reply(c, a.machine, nullptr)};
    // These three replies exist for any living window, so a missing one means it is gone. Its
    // empty entry keeps out[i] matched to windows[i]. The other replies may be missing; their
    // facts then keep their defaults.
    if (!attributes || !geometry || !origin) {
      out.emplace_back();
      continue;
    }

    WindowFacts f;
    f.window = windows[i];
    f.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    const auto server = server_pid(client);
    // The same order of trust as in windowPid, but both answers are already here, so falling back
    // costs no further round trip.
    if (server && *server > 0) {
      f.pid = choose_pid(server, std::nullopt, std::nullopt, host_);
    } else if (auto net = values_of(pidReply, XCB_ATOM_CARDINAL); !net.empty()) {
      const auto machine = text_of(machineReply);
      f.pid = choose_pid(std::nullopt, net.front(),
                         machine ? std::optional<std::string_view>(*machine) : std::nullopt, host_);
    }

    const auto desktop = values_of(desktopReply, XCB_ATOM_CARDINAL);
    const auto state = values_of(stateReply, XCB_ATOM_ATOM);
    const auto types = values_of(typeReply, XCB_ATOM_ATOM);
    auto has = [](const std::vector<std::uint32_t>& list, std::uint32_t value) {
      return value != XCB_ATOM_NONE && std::find(list.begin(), list.end(), value) != list.end();
    };
    // One reason is enough. With current desktop 1, a window on desktop 2 counts only if it is
    // sticky; one with no desktop property or with kAnyDesktop always counts.
    f.onCurrentDesktop = has(state, sticky) || desktop.empty() || !currentDesktop || desktop.front() == kAnyDesktop ||
                         desktop.front() == *currentDesktop;
    f.hidden = has(state, hiddenState);
    f.fullScreen = has(state, fullScreen);
    f.skipTaskbar = has(state, skipTaskbar);
    // The first type a window names is the one it prefers; none means normal.
    f.normal = types.empty() || types.front() == normalType;
    // The lower layer is tested first, so a dock that also has the BELOW state gets -1, not 1.
    // Unlike `normal`, this looks through all listed types, not just the first.
    if (has(types, desktopType) || has(state, below))
      f.layer = -1;
    else if (has(types, dockType) || has(types, notificationType) || has(state, above))
      f.layer = 1;

    // This is the client area alone; the frame is added below if the window names its extents.
    QRect bounds(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    if (const auto frame = values_of(frameReply, XCB_ATOM_CARDINAL); frame.size() >= 4) {
      // `_NET_FRAME_EXTENTS` lists left, right, top, bottom, while adjust takes left, top, right,
      // bottom. A client at (100, 130) of 800x600 with extents 4, 4, 30, 4 becomes (96, 100) of
      // 808x634.
      const int left = static_cast<int>(frame[0]), right = static_cast<int>(frame[1]);
      const int top = static_cast<int>(frame[2]), bottom = static_cast<int>(frame[3]);
      bounds.adjust(-left, -top, right, bottom);
    }
    f.bounds = bounds;
    // The property spans the full 32-bit range: 0 gives alpha 0, 0x7FFFFFFF about 0.5 and
    // 0xFFFFFFFF exactly 1.
    if (const auto opacity = values_of(opacityReply, XCB_ATOM_CARDINAL); !opacity.empty())
      f.alpha = static_cast<double>(opacity.front()) / 0xFFFFFFFFu;
    out.push_back(f);
  }
  return out;
}

}  // namespace brumlet_platform::x11
