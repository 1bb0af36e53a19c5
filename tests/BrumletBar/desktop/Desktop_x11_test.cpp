// The desktop layer on a real X server. The test plays the window manager:
// it sets the root's EWMH properties and its own windows' states on a second
// connection, and starts a stand-in application copied under real names.
#include "BrumletBar/desktop/Desktop.hpp"

#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include "platform/x11/x11_window_list.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/X11Wm.hpp"

namespace BrumletBar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

/// Runs Qt's events until `done` holds, 10 s at most.
bool waitFor(const std::function<bool()>& done) {
  // The condition is tested before the deadline, so one that already holds returns true without
  // running any events. Each pass hands Qt at most 20 ms, which keeps the 10 s limit checked even
  // when events keep coming.
  const auto deadline = Clock::now() + 10s;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

using brumlet_test::StandInApp;
using brumlet_test::Wm;

// Member order matters. `wm` is built with the fixture, so its connection exists before SetUp
// creates the desktop. Members are destroyed in reverse, so `desktop` goes first and the `apps` it
// was created from outlives it.
class DesktopX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the test's own (empty) application folders: names fall back to the identifiers.
    qputenv("XDG_DATA_DIRS", (brumlet_test::appDirs().home / "share").string().c_str());
    // Created after XDG_DATA_DIRS is set, so that no desktop entry of the machine running the test
    // can supply a name.
    apps = std::make_unique<DesktopApps>();
    desktop = Desktop::create(*apps);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with a
    // desktop that has no X connection.
    ASSERT_TRUE(desktop->live()) << "the xcb platform is needed";
  }
  void TearDown() override { qunsetenv("XDG_DATA_DIRS"); }
  std::unique_ptr<DesktopApps> apps;
  Wm wm;
  std::unique_ptr<Desktop> desktop;
};

// The server's pid wins even when the window claims another (40 over 50). The window's own claim
// counts only if its machine name equals this host's, here "here". A pid of 0 is treated as no
// pid, from either source.
TEST(ChoosePid, TheServerFirstThenOnlyThisHostsClaim) {
  using brumlet_platform::x11::choose_pid;
  const struct {
    std::optional<std::uint32_t> server, net;
    std::optional<std::string_view> machine;
    std::optional<pid_t> pid;
  } cases[] = {
      {40, 50, "here", 40},                       // the server knows best
      {std::nullopt, 50, "here", 50},             // a local client's own claim
      {std::nullopt, 50, "elsewhere", std::nullopt},  // shown over ssh -X
      {std::nullopt, 50, std::nullopt, std::nullopt},  // no host given
      {std::nullopt, std::nullopt, "here", std::nullopt},
      {0, 0, "here", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(choose_pid(c.server, c.net, c.machine, "here"), c.pid);
}

TEST_F(DesktopX11, FrontApplicationIsTheActiveWindowsProcess) {
  StandInApp gnome("gnome-terminal-server"), kitty("kitty"), noPid("kitty", false);
  const struct {
    const StandInApp* app;
    const char* bundleId;
  } cases[] = {{&gnome, "gnome-terminal-server"}, {&kitty, "kitty"}, {&noPid, "kitty"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bundleId);
    ASSERT_NE(c.app->window(), 0u);
    wm.setRoot("_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {c.app->window()});
    auto front = desktop->front();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->pid, c.app->pid());
    EXPECT_EQ(front->bundleId, c.bundleId);
    EXPECT_EQ(front->name, c.bundleId);  // no desktop entry names it
    EXPECT_EQ(front->window, c.app->window());
  }

  // A window that claims another host's process: the claim is not believed.
  const xcb_window_t remote = wm.window(0, 0, 50, 50);
  wm.set(remote, "_NET_WM_PID", XCB_ATOM_CARDINAL, {static_cast<std::uint32_t>(gnome.pid())});
  wm.setText(remote, XCB_ATOM_WM_CLIENT_MACHINE, "elsewhere");
  wm.setRoot("_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {remote});
  auto front = desktop->front();
  // Both outcomes are accepted: no front application, or one found by other means. Only the
  // claimed pid is ruled out.
  if (front) {
    EXPECT_NE(front->pid, gnome.pid());
  }

  // A window manager reports "nothing is active" as window 0, which must give no front
  // application.
  wm.setRoot("_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {0});
  EXPECT_FALSE(desktop->front());
}

TEST_F(DesktopX11, WindowListFrontToBackWithLayersBoundsAndAlpha) {
  // Has to come before the stacking list is set below.
  EXPECT_TRUE(desktop->frontToBack().empty()) << "no stacking list";
  // All windows in the table are opened by this process through `wm`, so each listed one is
  // expected to carry the test's own pid.
  const pid_t self = ::getpid();
  // Desktop 0 is current, which makes a window on desktop 1 one to leave out unless it is sticky.
  wm.setRoot("_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL, {0});
  struct Case {
    const char* what;
    QRect geometry;
    std::vector<const char*> types, states;
    // An empty optional leaves the property off the window. Row "B" shows that a window without a
    // desktop number still counts as visible here, with alpha 1.
    std::optional<std::uint32_t> desktop, opacity;
    // Left, right, top, bottom, as EWMH orders them. For "C framed" {2, 2, 20, 2} turns 100,100
    // 200x100 into x 100-2=98, y 100-20=80, width 200+2+2=204 and height 100+20+2=122.
    std::vector<std::uint32_t> frame;
    bool map = true;
    std::optional<DesktopWindow> expected;  // none: not in the list
  };
  // Rows run from the bottom of the stack to the top. Three of the fifteen expect no entry. The
  // layer is only reported and doesn't reorder the list: "below" (-1) stays between "dock" and
  // "desktop type", where the stacking puts it.
  const std::vector<Case> cases = {
      {"A", {10, 10, 100, 50}, {}, {}, 0, {}, {}, true, DesktopWindow{self, 0, {10, 10, 100, 50}, 1, false}},
      {"B", {20, 10, 100, 50}, {}, {}, {}, {}, {}, true, DesktopWindow{self, 0, {20, 10, 100, 50}, 1, false}},
      {"C framed", {100, 100, 200, 100}, {}, {}, {}, {}, {2, 2, 20, 2}, true,
       DesktopWindow{self, 0, {98, 80, 204, 122}, 1, false}},
      {"unmapped", {30, 10, 10, 10}, {}, {}, {}, {}, {}, false, std::nullopt},
      {"other desktop", {40, 10, 10, 10}, {}, {}, 1, {}, {}, true, std::nullopt},
      {"hidden", {50, 10, 10, 10}, {}, {"_NET_WM_STATE_HIDDEN"}, {}, {}, {}, true, std::nullopt},
      {"sticky", {60, 10, 10, 10}, {}, {"_NET_WM_STATE_STICKY"}, 1, {}, {}, true,
       DesktopWindow{self, 0, {60, 10, 10, 10}, 1, false}},
      {"all desktops", {70, 10, 10, 10}, {}, {}, 0xFFFFFFFF, {}, {}, true,
       DesktopWindow{self, 0, {70, 10, 10, 10}, 1, false}},
      {"desktop type", {0, 0, 1440, 900}, {"_NET_WM_WINDOW_TYPE_DESKTOP"}, {}, {}, {}, {}, true,
       DesktopWindow{self, -1, {0, 0, 1440, 900}, 1, false}},
      {"below", {80, 10, 10, 10}, {}, {"_NET_WM_STATE_BELOW"}, {}, {}, {}, true,
       DesktopWindow{self, -1, {80, 10, 10, 10}, 1, false}},
      {"dock", {0, 0, 1440, 30}, {"_NET_WM_WINDOW_TYPE_DOCK"}, {}, {}, {}, {}, true,
       DesktopWindow{self, 1, {0, 0, 1440, 30}, 1, false}},
      {"notification", {90, 10, 10, 10}, {"_NET_WM_WINDOW_TYPE_NOTIFICATION"}, {}, {}, {}, {}, true,
       DesktopWindow{self, 1, {90, 10, 10, 10}, 1, false}},
      {"above", {110, 10, 10, 10}, {}, {"_NET_WM_STATE_ABOVE"}, {}, {}, {}, true,
       DesktopWindow{self, 1, {110, 10, 10, 10}, 1, false}},
      {"half opaque", {120, 10, 10, 10}, {}, {}, {}, 0x7FFFFFFF, {}, true,
       DesktopWindow{self, 0, {120, 10, 10, 10}, 0x7FFFFFFF / double(0xFFFFFFFF), false}},
      {"full screen", {0, 0, 1440, 900}, {}, {"_NET_WM_STATE_FULLSCREEN"}, {}, {}, {}, true,
       DesktopWindow{self, 0, {0, 0, 1440, 900}, 1, true}},
  };
  std::vector<std::uint32_t> stacking;  // bottom to top, as the window manager lists it
  std::vector<DesktopWindow> expected;  // front to back
  for (const Case& c : cases) {
    const QRect& g = c.geometry;
    xcb_window_t w = wm.window(g.x(), g.y(), g.width(), g.height(), c.map);
    if (!c.types.empty()) wm.setAtoms(w, "_NET_WM_WINDOW_TYPE", c.types);
    if (!c.states.empty()) wm.setAtoms(w, "_NET_WM_STATE", c.states);
    if (c.desktop) wm.set(w, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL, {*c.desktop});
    if (c.opacity) wm.set(w, "_NET_WM_WINDOW_OPACITY", XCB_ATOM_CARDINAL, {*c.opacity});
    if (!c.frame.empty()) wm.set(w, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL, c.frame);
    stacking.push_back(w);
    // Inserting at the front turns the bottom-to-top rows into the front-to-back order the desktop
    // returns.
    if (c.expected) expected.insert(expected.begin(), *c.expected);
  }
  // Set once all windows have their properties. The list includes the windows that must be left
  // out, so it is the desktop that has to drop them.
  wm.setRoot("_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW, stacking);
  const auto got = desktop->frontToBack();
  // Fatal, because the loop indexes `expected` by positions in `got`, and `got[1]` is read after
  // it.
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].pid, expected[i].pid);
    EXPECT_EQ(got[i].layer, expected[i].layer);
    EXPECT_EQ(got[i].bounds, expected[i].bounds);
    EXPECT_NEAR(got[i].alpha, expected[i].alpha, 1e-6);
    EXPECT_EQ(got[i].fullScreen, expected[i].fullScreen);
  }
  EXPECT_NEAR(got[1].alpha, 0.5, 1e-3);  // "half opaque" is second from the front
}

TEST_F(DesktopX11, EventsFollowTheRootProperties) {
  StandInApp app("kitty");
  const xcb_window_t other = wm.window(0, 0, 10, 10);
  std::vector<qint64> front, gone;
  int space = 0, list = 0;
  // The handlers write to this test's locals by reference, so events may only run while the body
  // is active. They are connected before the first property change so that no signal is missed.
  QObject::connect(desktop.get(), &DesktopEvents::frontAppChanged, [&](qint64 pid) { front.push_back(pid); });
  QObject::connect(desktop.get(), &DesktopEvents::appTerminated, [&](qint64 pid) { gone.push_back(pid); });
  QObject::connect(desktop.get(), &DesktopEvents::desktopChanged, [&] { ++space; });
  QObject::connect(desktop.get(), &DesktopEvents::windowListChanged, [&] { ++list; });
  // The application has to be in the list first, so that its later removal is a change the desktop
  // can see.
  wm.setRoot("_NET_CLIENT_LIST", XCB_ATOM_WINDOW, {other, app.window()});
  ASSERT_TRUE(waitFor([&] { return list > 0; })) << "client list change";

  wm.setRoot("_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {app.window()});
  ASSERT_TRUE(waitFor([&] { return !front.empty(); }));
  // Compares the latest signal only, so an earlier one for another process does no harm.
  EXPECT_EQ(front.back(), app.pid());

  wm.setRoot("_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL, {1});
  EXPECT_TRUE(waitFor([&] { return space > 0; }));

  // Kept before the kill, so the comparison below doesn't depend on what `app` reports afterwards.
  const pid_t pid = app.pid();
  app.kill();
  wm.setRoot("_NET_CLIENT_LIST", XCB_ATOM_WINDOW, {other});
  ASSERT_TRUE(waitFor([&] { return !gone.empty(); }));
  // The end of one process must be told exactly once.
  EXPECT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone.front(), pid);
}

TEST_F(DesktopX11, QtStillSeesTheWorkArea) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_TRUE(screen);
  // The values are x, y, width and height: a 30 pixel bar at the top of a 1440x900 screen leaves
  // 900-30=870. Qt has to keep receiving root property changes while the desktop layer watches the
  // same root window.
  wm.setRoot("_NET_WORKAREA", XCB_ATOM_CARDINAL, {0, 30, 1440, 870});
  EXPECT_TRUE(waitFor([&] { return screen->availableGeometry() == QRect(0, 30, 1440, 870); }))
      << "available " << screen->availableGeometry().y();
  // Giving the strip back shows that Qt follows a growing area too, and leaves the full screen
  // available again.
  wm.setRoot("_NET_WORKAREA", XCB_ATOM_CARDINAL, {0, 0, 1440, 900});
  EXPECT_TRUE(waitFor([&] { return screen->availableGeometry() == QRect(0, 0, 1440, 900); }));
}

TEST_F(DesktopX11, RunningAppsInClientListOrder) {
  StandInApp first("kitty"), second("kitty"), tray("tray-helper");
  wm.setAtoms(tray.window(), "_NET_WM_STATE", {"_NET_WM_STATE_SKIP_TASKBAR"});
  // The order differs from the order of creation, so a result sorted by start would fail. The two
  // "kitty" processes share an identifier but must stay two entries.
  wm.setRoot("_NET_CLIENT_LIST", XCB_ATOM_WINDOW, {second.window(), tray.window(), first.window()});
  const auto got = desktop->running();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].pid, second.pid());
  EXPECT_EQ(got[1].pid, tray.pid());
  EXPECT_EQ(got[2].pid, first.pid());
  EXPECT_EQ(got[0].bundleId, "kitty");
  EXPECT_EQ(got[2].bundleId, "kitty");
  EXPECT_TRUE(got[0].regular);
  // Skipping the taskbar makes an application not regular, yet it stays in the list at its place.
  EXPECT_FALSE(got[1].regular);
  EXPECT_EQ(got[1].name, "tray-helper");
}

}  // namespace
}  // namespace BrumletBar
