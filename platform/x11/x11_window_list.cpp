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
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

constexpr std::uint32_t kAnyDesktop = 0xFFFFFFFF;

}  // namespace

std::optional<pid_t> choose_pid(std::optional<std::uint32_t> server_pid,
                                std::optional<std::uint32_t> net_wm_pid,
                                std::optional<std::string_view> client_machine,
                                std::string_view this_host) {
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
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (!screen) return nullptr;
  return std::unique_ptr<WindowReader>(new WindowReader(c, screen->root));
}

WindowReader::WindowReader(xcb_connection_t* connection, Window root)
    : connection_(connection), root_(root), host_(this_host()) {}

WindowReader::~WindowReader() = default;

std::uint32_t WindowReader::atom(std::string_view name) {
  auto key = std::string(name);
  if (auto it = atoms_.find(key); it != atoms_.end()) return it->second;
  Freed<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()),
      nullptr)};
  std::uint32_t value = reply ? reply->atom : XCB_ATOM_NONE;
  if (value != XCB_ATOM_NONE) atoms_.emplace(std::move(key), value);
  return value;
}

std::vector<std::uint32_t> WindowReader::cardinals(Window window, std::uint32_t property,
                                                   std::uint32_t type) {
  Freed<xcb_get_property_reply_t> reply{xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, window, property, type, 0, 1u << 16), nullptr)};
  if (!reply || reply->format != 32 || reply->type != type) return {};
  const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.reply));
  const int count = xcb_get_property_value_length(reply.reply) / 4;
  return std::vector<std::uint32_t>(values, values + count);
}

std::optional<std::string> WindowReader::text(Window window, std::uint32_t property) {
  Freed<xcb_get_property_reply_t> reply{xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
      nullptr)};
  if (!reply || reply->format != 8 || reply->type == XCB_ATOM_NONE) return std::nullopt;
  std::string value(static_cast<const char*>(xcb_get_property_value(reply.reply)),
                    static_cast<std::size_t>(xcb_get_property_value_length(reply.reply)));
  // Text properties may end in (or be lists separated by) NUL.
  if (auto nul = value.find('\0'); nul != std::string::npos) value.resize(nul);
  return value;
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

std::optional<std::uint32_t> WindowReader::currentDesktop() {
  auto values = cardinals(root_, atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL);
  if (values.empty()) return std::nullopt;
  return values.front();
}

std::optional<pid_t> WindowReader::windowPid(Window window) {
  xcb_res_client_id_spec_t wanted{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
  auto cookie = xcb_res_query_client_ids(connection_, 1, &wanted);
  Freed<xcb_res_query_client_ids_reply_t> reply{
      xcb_res_query_client_ids_reply(connection_, cookie, nullptr)};
  std::optional<std::uint32_t> server;
  if (reply) {
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply.reply); it.rem; xcb_res_client_id_value_next(&it)) {
      if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
          xcb_res_client_id_value_value_length(it.data) >= 1) {
        server = *xcb_res_client_id_value_value(it.data);
        break;
      }
    }
  }
  if (server && *server > 0) return choose_pid(server, std::nullopt, std::nullopt, host_);
  auto net = cardinals(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
  if (net.empty()) return std::nullopt;
  auto machine = text(window, XCB_ATOM_WM_CLIENT_MACHINE);
  return choose_pid(std::nullopt, net.front(),
                    machine ? std::optional<std::string_view>(*machine) : std::nullopt, host_);
}

std::optional<WindowFacts> WindowReader::facts(Window window, std::optional<std::uint32_t> currentDesktop) {
  auto attributes_cookie = xcb_get_window_attributes(connection_, window);
  auto geometry_cookie = xcb_get_geometry(connection_, window);
  auto origin_cookie = xcb_translate_coordinates(connection_, window, root_, 0, 0);
  Freed<xcb_get_window_attributes_reply_t> attributes{
      xcb_get_window_attributes_reply(connection_, attributes_cookie, nullptr)};
  Freed<xcb_get_geometry_reply_t> geometry{xcb_get_geometry_reply(connection_, geometry_cookie, nullptr)};
  Freed<xcb_translate_coordinates_reply_t> origin{
      xcb_translate_coordinates_reply(connection_, origin_cookie, nullptr)};
  if (!attributes || !geometry || !origin) return std::nullopt;

  WindowFacts out;
  out.window = window;
  out.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  out.pid = windowPid(window);

  auto desktop = cardinals(window, atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL);
  const auto state = cardinals(window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
  const auto types = cardinals(window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
  auto has = [](const std::vector<std::uint32_t>& list, std::uint32_t value) {
    return value != XCB_ATOM_NONE && std::find(list.begin(), list.end(), value) != list.end();
  };
  const bool sticky = has(state, atom("_NET_WM_STATE_STICKY"));
  out.onCurrentDesktop = sticky || desktop.empty() || !currentDesktop || desktop.front() == kAnyDesktop ||
                         desktop.front() == *currentDesktop;
  out.hidden = has(state, atom("_NET_WM_STATE_HIDDEN"));
  out.fullScreen = has(state, atom("_NET_WM_STATE_FULLSCREEN"));
  out.skipTaskbar = has(state, atom("_NET_WM_STATE_SKIP_TASKBAR"));
  // The first type a window names is the one it prefers; none means normal.
  out.normal = types.empty() || types.front() == atom("_NET_WM_WINDOW_TYPE_NORMAL");
  if (has(types, atom("_NET_WM_WINDOW_TYPE_DESKTOP")) || has(state, atom("_NET_WM_STATE_BELOW")))
    out.layer = -1;
  else if (has(types, atom("_NET_WM_WINDOW_TYPE_DOCK")) || has(types, atom("_NET_WM_WINDOW_TYPE_NOTIFICATION")) ||
           has(state, atom("_NET_WM_STATE_ABOVE")))
    out.layer = 1;

  QRect bounds(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
  auto frame = cardinals(window, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
  if (frame.size() >= 4) {
    const int left = static_cast<int>(frame[0]), right = static_cast<int>(frame[1]);
    const int top = static_cast<int>(frame[2]), bottom = static_cast<int>(frame[3]);
    bounds.adjust(-left, -top, right, bottom);
  }
  out.bounds = bounds;
  auto opacity = cardinals(window, atom("_NET_WM_WINDOW_OPACITY"), XCB_ATOM_CARDINAL);
  if (!opacity.empty()) out.alpha = static_cast<double>(opacity.front()) / 0xFFFFFFFFu;
  return out;
}

}  // namespace brumlet_platform::x11
