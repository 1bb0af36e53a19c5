// The window manager and the compositor as X11 tests play them, each on a
// connection of its own: the root's EWMH properties, other windows' states,
// geometry and stacking, the presses another client's window gets, and the
// compositor selection `_NET_WM_CM_S0`; and other applications, the
// stand-in program copied under their names.
// Main thread only.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QRect>

#include <gtest/gtest.h>

#include "tests/BrumletBar/rig/AppTestRig.hpp"

extern char** environ;

namespace brumlet_test {

/// The window manager's side. Leaving, it deletes the root properties it may
/// have set.
class Wm {
 public:
  Wm() : c_(xcb_connect(nullptr, nullptr)) { root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root; }
  ~Wm() {
    for (const char* name : {"_NET_ACTIVE_WINDOW", "_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING",
                             "_NET_CURRENT_DESKTOP"})
      xcb_delete_property(c_, root_, atom(name));
    sync();
    xcb_disconnect(c_);
  }
  Wm(const Wm&) = delete;
  Wm& operator=(const Wm&) = delete;

  xcb_connection_t* connection() const { return c_; }
  xcb_window_t root() const { return root_; }
  xcb_atom_t atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr);
    xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
  }
  void set(xcb_window_t window, const char* name, xcb_atom_t type, std::vector<std::uint32_t> values) {
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, atom(name), type, 32,
                        static_cast<std::uint32_t>(values.size()), values.data());
    sync();
  }
  void setRoot(const char* name, xcb_atom_t type, std::vector<std::uint32_t> values) { set(root_, name, type, values); }
  void setText(xcb_window_t window, xcb_atom_t property, const std::string& text) {
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(text.size()), text.data());
    sync();
  }
  void setAtoms(xcb_window_t window, const char* name, std::vector<const char*> atoms) {
    std::vector<std::uint32_t> values;
    for (const char* a : atoms) values.push_back(atom(a));
    set(window, name, XCB_ATOM_ATOM, values);
  }
  /// The clients, in mapping and in stacking order (bottom to top).
  void setClients(std::vector<std::uint32_t> stacking) {
    setRoot("_NET_CLIENT_LIST", XCB_ATOM_WINDOW, stacking);
    setRoot("_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW, stacking);
  }
  void activate(xcb_window_t window) { setRoot("_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {window}); }
  /// A window of the window manager's own connection.
  xcb_window_t window(int x, int y, int width, int height, bool map = true, bool overrideRedirect = false) {
    xcb_window_t id = xcb_generate_id(c_);
    const auto* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    const std::uint32_t values[] = {screen->black_pixel, overrideRedirect ? 1u : 0u};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, id, root_, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                      static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    if (map) xcb_map_window(c_, id);
    sync();
    return id;
  }
  /// Moves and sizes any client's window, paints it in `rgb` (a 24-bit
  /// screen's pixel) and raises it.
  void place(xcb_window_t window, const QRect& r, std::uint32_t rgb = 0x000000) {
    xcb_change_window_attributes(c_, window, XCB_CW_BACK_PIXEL, &rgb);
    const std::uint32_t values[] = {static_cast<std::uint32_t>(r.x()), static_cast<std::uint32_t>(r.y()),
                                    static_cast<std::uint32_t>(r.width()), static_cast<std::uint32_t>(r.height()),
                                    XCB_STACK_MODE_ABOVE};
    xcb_configure_window(c_, window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT | XCB_CONFIG_WINDOW_STACK_MODE,
                         values);
    xcb_clear_area(c_, 0, window, 0, 0, 0, 0);
    sync();
  }
  /// Paints the root in `rgb`.
  void paintRoot(std::uint32_t rgb) {
    xcb_change_window_attributes(c_, root_, XCB_CW_BACK_PIXEL, &rgb);
    xcb_clear_area(c_, 0, root_, 0, 0, 0, 0);
    sync();
  }
  void raise(xcb_window_t window) {
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c_, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    sync();
  }
  /// The root's children, bottom to top.
  std::vector<xcb_window_t> stackingOrder() {
    auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr);
    std::vector<xcb_window_t> out;
    if (tree) {
      const auto* children = xcb_query_tree_children(tree);
      out.assign(children, children + xcb_query_tree_children_length(tree));
    }
    std::free(tree);
    return out;
  }
  bool viewable(xcb_window_t window) {
    auto* a = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr);
    const bool shown = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    return shown;
  }
  /// A window's `_NET_WM_WINDOW_OPACITY`; none when it is not set.
  std::optional<std::uint32_t> opacity(xcb_window_t window) {
    auto* p = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, atom("_NET_WM_WINDOW_OPACITY"), XCB_ATOM_CARDINAL, 0, 1), nullptr);
    std::optional<std::uint32_t> value;
    if (p && p->format == 32 && xcb_get_property_value_length(p) == 4)
      value = *static_cast<const std::uint32_t*>(xcb_get_property_value(p));
    std::free(p);
    return value;
  }
  /// Takes the presses on another client's window (that selects none itself).
  void watchPresses(xcb_window_t window) {
    const std::uint32_t mask = XCB_EVENT_MASK_BUTTON_PRESS;
    xcb_change_window_attributes(c_, window, XCB_CW_EVENT_MASK, &mask);
    sync();
  }
  /// Presses seen on watched windows since the last call.
  int presses() {
    int n = 0;
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
      if ((event->response_type & 0x7F) == XCB_BUTTON_PRESS) ++n;
      std::free(event);
    }
    return n;
  }
  void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

 private:
  xcb_connection_t* c_;
  xcb_window_t root_;
};

/// Owns `_NET_WM_CM_S0` from a connection of its own, as a compositor would.
class FakeCompositor {
 public:
  FakeCompositor() : c_(xcb_connect(nullptr, nullptr)) {
    window_ = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root, 0, 0,
                      1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(c_, window_, atom(), XCB_CURRENT_TIME);
    xcb_flush(c_);
  }
  ~FakeCompositor() {
    // Let go of the selection and wait until the server has: a disconnect
    // alone is handled when the server next reads this socket, which on a
    // loaded machine can come after another client's question about the owner.
    xcb_set_selection_owner(c_, XCB_WINDOW_NONE, atom(), XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    xcb_disconnect(c_);
  }
  FakeCompositor(const FakeCompositor&) = delete;
  FakeCompositor& operator=(const FakeCompositor&) = delete;

  bool owns() {
    auto* o = xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, atom()), nullptr);
    const bool mine = o && o->owner == window_;
    std::free(o);
    return mine;
  }

 private:
  xcb_atom_t atom() {
    static constexpr char name[] = "_NET_WM_CM_S0";
    auto* reply = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, sizeof name - 1, name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
  }

  xcb_connection_t* c_;
  xcb_window_t window_;
};

/// The stand-in application under `name` (copied into the test's home):
/// started, its window id read, killed at the end.
class StandInApp {
 public:
  explicit StandInApp(const std::string& name, bool setPid = true) {
    namespace fs = std::filesystem;
    const fs::path program = appDirs().home / "apps" / name;
    fs::create_directories(program.parent_path());
    if (!fs::exists(program)) fs::copy_file(fs::path(BRUMLET_BIN_DIR) / "brumlet_test_x11_window", program);
    int out[2];
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string path = program.string();
    std::vector<char*> argv{path.data()};
    std::string noPid = "--no-pid";
    if (!setPid) argv.push_back(noPid.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (pid_ > 0 && line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{out[0], POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) continue;
      char buf[64];
      ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      line.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    window_ = static_cast<xcb_window_t>(std::strtoul(line.c_str(), nullptr, 10));
  }
  ~StandInApp() { kill(); }
  StandInApp(const StandInApp&) = delete;
  StandInApp& operator=(const StandInApp&) = delete;

  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  pid_t pid() const { return pid_; }
  xcb_window_t window() const { return window_; }

 private:
  pid_t pid_ = -1;
  xcb_window_t window_ = 0;
};

}  // namespace brumlet_test
