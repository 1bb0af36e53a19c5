// The real program under Xvfb on a private session bus: a settings link
// opens one "Brumlet Settings" window at its size, a second link to the
// running program leaves it the one window, and closing it as a window
// manager's close button does keeps the program running.
#include <xcb/xcb.h>

#include <QDBusConnection>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Background.hpp"
#include "tests/BrumletBar/rig/RealApp.hpp"
#include "tests/support/process.hpp"

namespace {

using brumlet_test::waitFor;

const std::string kBin = BRUMLET_BIN_DIR;

/// The visible windows titled "Brumlet Settings" of process `pid`.
std::vector<std::string> settingsWindows(pid_t pid) {
  return brumlet_test::RealApp::visibleWindows(pid, "^Brumlet Settings$");
}

/// Whether process `pid` still runs (neither gone nor a zombie).
bool alive(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
}

std::string logText() {
  std::ifstream in(brumlet_test::appDirs().stateHome / "brumlet/app.log");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return found;
}

/// What a window manager's close button sends: WM_DELETE_WINDOW.
void askToClose(xcb_window_t window) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  ASSERT_EQ(xcb_connection_has_error(c), 0);
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = atom(c, "WM_PROTOCOLS");
  event.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
  event.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
  // A round trip: the server has sent the message on before we hang up.
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  xcb_disconnect(c);
}

TEST(SettingsWindow, ALinkOpensOneWindowAtItsSizeAndClosingItKeepsTheProgram) {
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
  brumlet_test::RealApp app(kBin);
  auto running = std::make_unique<brumlet_test::Background>(
      std::vector<std::string>{app.program(), "brumlet:settings"}, std::vector<std::string>{"SHELL=/bin/bash"});
  ASSERT_GT(running->pid(), 0);
  ASSERT_TRUE(waitFor([&] { return settingsWindows(running->pid()).size() == 1; })) << logText();
  const std::string window = settingsWindows(running->pid()).front();
  const brumlet_test::RunResult geometry = brumlet_test::run({"xdotool", "getwindowgeometry", window});
  EXPECT_NE(geometry.out.find("Geometry: 880x640"), std::string::npos) << geometry.out;

  // A second link goes to the running program, which shows the same window.
  ASSERT_TRUE(waitFor([&] { return brumlet_test::RealApp::isTheInstance(running->pid()); }));
  // Each show loads the window's checks: a new doctor run tells that the
  // show has happened (the window is shown already either way).
  ASSERT_TRUE(waitFor([&] { return count(app.runs(), "--json doctor") > 0; })) << app.runs();
  const size_t doctors = count(app.runs(), "--json doctor");
  const brumlet_test::RunResult later = brumlet_test::run({app.program(), "brumlet:settings"});
  EXPECT_EQ(later.status, 0) << later.err;
  ASSERT_TRUE(waitFor([&] { return count(logText(), "URL(s) from a later start") == 1; })) << logText();
  ASSERT_TRUE(waitFor([&] { return count(app.runs(), "--json doctor") > doctors; })) << app.runs();
  EXPECT_EQ(settingsWindows(running->pid()), std::vector<std::string>{window});

  askToClose(static_cast<xcb_window_t>(std::stoul(window)));
  ASSERT_TRUE(waitFor([&] { return settingsWindows(running->pid()).empty(); })) << "closing hides the window";

  // The program runs on: the next link reaches it and shows the window
  // again, the one window still (its X window may be a new one: Qt gives a
  // closed window a fresh native one). The show's doctor run comes after
  // the window is shown, so a second window would be there by then.
  const size_t shownBefore = count(app.runs(), "--json doctor");
  EXPECT_EQ(brumlet_test::run({app.program(), "brumlet:settings"}).status, 0);
  EXPECT_TRUE(waitFor([&] { return settingsWindows(running->pid()).size() == 1; })) << "the program did not run on";
  ASSERT_TRUE(waitFor([&] { return count(app.runs(), "--json doctor") > shownBefore; })) << app.runs();
  EXPECT_TRUE(alive(running->pid()));
  EXPECT_EQ(settingsWindows(running->pid()).size(), 1u);
}

}  // namespace
