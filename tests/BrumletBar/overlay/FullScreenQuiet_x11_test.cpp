// The step-aside on a real X server (Xvfb). The test plays the window
// manager (client lists, the active window, other windows' geometry, state
// and stacking) and at times the compositor; the players are the stand-in
// program copied under real names, so their process names are real.
#include "BrumletBar/overlay/FullScreenQuiet.hpp"

#include <xcb/xcb.h>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "BrumletBar/desktop/Desktop.hpp"
#include "BrumletBar/overlay/KeyPanel.hpp"
#include "BrumletKit/AppNotifications.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/FakeMainQueue.hpp"
#include "BrumletKit/QuietSetting.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Interaction.hpp"
#include "tests/BrumletBar/rig/X11Wm.hpp"
#include "tests/BrumletBar/rig/XEvents.hpp"
#include "tests/support/process.hpp"

namespace BrumletBar {
namespace {

using brumlet_test::StandInApp;
using brumlet_test::waitFor;

const QColor kOrange(255, 128, 0);
const QColor kPlayerBlue(0x20, 0x50, 0xa0);
constexpr std::uint32_t kOpaque = 0xFFFFFFFF;

/// An overlay painted solid orange, counting the presses and keys it gets.
template <class Base>
class Painted : public Base {
 public:
  using Base::Base;
  int presses = 0;
  int keys = 0;

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(this->rect(), kOrange); }
  void mousePressEvent(QMouseEvent*) override { ++presses; }
  void keyPressEvent(QKeyEvent*) override { ++keys; }
};

/// The desktop around one overlay: the real X11 layer and the step-aside
/// over it, with the queue the test chooses.
template <class Panel = Painted<OverlayPanel>>
struct Desk {
  explicit Desk(BrumletKit::MainQueue& queue, QRect geometry = {620, 100, 200, 60}) {
    qputenv("XDG_DATA_DIRS", (brumlet_test::appDirs().home / "share").string().c_str());
    apps = std::make_unique<DesktopApps>();
    desktop = Desktop::create(*apps);
    EXPECT_TRUE(desktop->live()) << "the xcb platform is needed";
    defaults->registerDefaults(BrumletKit::QuietSetting::defaults());
    panel.setGeometry(geometry);
    panel.setInputRegion(QRegion(QRect(QPoint(), geometry.size())));
    panel.present();
    EXPECT_TRUE(waitFor([&] { return wm.viewable(panel.winId()); }));
    // Qt raises a window it shows once more after mapping it: let that pass
    // before the test stacks anything over it.
    settle();
    quiet = std::make_unique<FullScreenQuiet>(
        "island", [this] { return &panel; }, [] { return false; }, [this] { ++hides; },
        FullScreenQuiet::Sources{*desktop, *apps, *defaults, queue, notifications});
  }
  ~Desk() { qunsetenv("XDG_DATA_DIRS"); }

  /// The window manager makes `app` full screen (or gives it `bounds`) and active.
  void fill(const StandInApp& app, QRect bounds = {0, 0, 1440, 900}) {
    wm.place(app.window(), bounds, kPlayerBlue.rgb() & 0xFFFFFF);
    wm.setAtoms(app.window(), "_NET_WM_STATE", {"_NET_WM_STATE_FULLSCREEN"});
    wm.setClients({app.window()});
    wm.activate(app.window());
  }
  bool aside() const { return quiet->hidden(); }
  /// Waits until the X events sent so far have reached the desktop layer.
  void settle() { ASSERT_TRUE(brumlet_test::xEventsHandled()); }

  brumlet_test::Wm wm;
  std::unique_ptr<DesktopApps> apps;
  std::unique_ptr<Desktop> desktop;
  std::unique_ptr<BrumletKit::Defaults> defaults = BrumletKit::Defaults::inMemory();
  BrumletKit::AppNotifications notifications;
  Panel panel{OverlayPanel::Input::region};
  int hides = 0;
  std::unique_ptr<FullScreenQuiet> quiet;
};

QImage grabRoot() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

void click(QPoint at) {
  const auto done = brumlet_test::run(
      {"xdotool", "mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y()), "click", "1"});
  EXPECT_EQ(done.status, 0) << done.err;
}

TEST(FullScreenQuietX11, AFullScreenPlayerOrSlideShowUnmapsTheOverlayUntilItCloses) {
  const struct {
    const char* name;
    bool aside;
  } cases[] = {{"mpv", true}, {"xterm", false}, {"soffice.bin", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BrumletKit::FakeMainQueue queue;  // every move below is the desktop's own
    Desk desk(queue);
    desk.wm.paintRoot(0xFFFFFF);
    const QPoint centre = desk.panel.geometry().center();
    const QPoint aside(100, 700);  // away from the overlay
    QImage before;
    ASSERT_TRUE(waitFor([&] {
      before = grabRoot();
      return before.pixelColor(centre) == kOrange;
    }));
    StandInApp app(c.name);
    ASSERT_NE(app.window(), 0u);
    desk.fill(app);
    if (c.aside) {
      ASSERT_TRUE(waitFor([&] { return !desk.wm.viewable(desk.panel.winId()); })) << "no compositor: unmapped";
      EXPECT_TRUE(desk.aside());
      EXPECT_EQ(desk.hides, 1);
    } else {
      desk.settle();
      queue.advance(1.2);
      EXPECT_TRUE(desk.wm.viewable(desk.panel.winId()));
      EXPECT_FALSE(desk.aside());
      continue;
    }
    const QImage during = grabRoot();
    EXPECT_EQ(during.pixelColor(centre), kPlayerBlue) << "the player shows where the overlay was";
    EXPECT_EQ(during.pixelColor(aside), kPlayerBlue);
    EXPECT_TRUE(desk.panel.placed());

    // The player quits; the window manager drops it from its lists.
    app.kill();
    desk.wm.setClients({});
    desk.wm.activate(0);
    desk.settle();
    queue.advance(1.2);
    ASSERT_TRUE(waitFor([&] { return desk.wm.viewable(desk.panel.winId()); }));
    EXPECT_FALSE(desk.aside());
    QImage after;
    ASSERT_TRUE(waitFor([&] {
      after = grabRoot();
      return after.pixelColor(centre) == kOrange;
    }));
    EXPECT_EQ(before.pixelColor(aside), QColor(Qt::white));
    EXPECT_EQ(after.pixelColor(aside), QColor(Qt::white)) << "the player is gone";
    if (std::string(c.name) == "mpv") {
      brumlet_test::saveArtifact(before, "quiet_before");
      brumlet_test::saveArtifact(during, "quiet_during");
      brumlet_test::saveArtifact(after, "quiet_after");
    }
  }
}

TEST(FullScreenQuietX11, UnderScaleTwoTheDisplayIsMeasuredInRootPixels) {
  if (brumlet_test::rerunScaled("2")) return;
  ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
  BrumletKit::FakeMainQueue queue;
  Desk desk(queue, {300, 50, 100, 30});
  StandInApp mpv("mpv");
  // A quarter of the screen: as large as the screen's logical size.
  desk.fill(mpv, {0, 0, 720, 450});
  desk.settle();
  EXPECT_FALSE(desk.aside());
  EXPECT_TRUE(desk.wm.viewable(desk.panel.winId()));
  // The whole screen does cover it.
  desk.fill(mpv, {0, 0, 1440, 900});
  EXPECT_TRUE(waitFor([&] { return desk.aside(); }));
}

TEST(FullScreenQuietX11, TheActiveWindowsStateAloneSetsItAsideAndBack) {
  BrumletKit::FakeMainQueue queue;  // holds every timer: no poll sees anything
  Desk desk(queue);
  StandInApp mpv("mpv");
  desk.wm.place(mpv.window(), {100, 300, 400, 300});
  desk.wm.setClients({mpv.window()});
  desk.wm.activate(mpv.window());
  desk.settle();
  ASSERT_FALSE(desk.aside());

  // Full screen in place: resized, then its state; no root property moves.
  desk.wm.place(mpv.window(), {0, 0, 1440, 900});
  desk.wm.setAtoms(mpv.window(), "_NET_WM_STATE", {"_NET_WM_STATE_FULLSCREEN"});
  EXPECT_TRUE(waitFor([&] { return desk.aside(); }));
  desk.wm.place(mpv.window(), {100, 300, 400, 300});
  desk.wm.setAtoms(mpv.window(), "_NET_WM_STATE", {});
  EXPECT_TRUE(waitFor([&] { return !desk.aside(); }));
  EXPECT_TRUE(waitFor([&] { return desk.wm.viewable(desk.panel.winId()); }));

  // Another window active: the player's window is left as it was found.
  auto* c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
  auto mask = [&] {
    auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, mpv.window()), nullptr);
    const std::uint32_t m = a ? a->your_event_mask : 0xFFFFFFFF;
    std::free(a);
    return m;
  };
  EXPECT_EQ(mask() & XCB_EVENT_MASK_PROPERTY_CHANGE, XCB_EVENT_MASK_PROPERTY_CHANGE);
  const xcb_window_t other = desk.wm.window(0, 0, 10, 10);
  desk.wm.activate(other);
  EXPECT_TRUE(waitFor([&] { return mask() == 0; }));
}

TEST(FullScreenQuietX11, WithACompositorItStaysMappedTransparentAndClicksGoThrough) {
  brumlet_test::FakeCompositor compositor;
  ASSERT_TRUE(compositor.owns());
  BrumletKit::FakeMainQueue queue;
  Desk desk(queue);
  const QPoint centre = desk.panel.geometry().center();
  StandInApp mpv("mpv");
  desk.wm.watchPresses(mpv.window());
  desk.fill(mpv);
  ASSERT_TRUE(waitFor([&] { return desk.aside(); }));
  // Above the player still (the stacking change put it back there), and mapped.
  const auto order = desk.wm.stackingOrder();
  EXPECT_GT(std::ranges::find(order, desk.panel.winId()) - order.begin(),
            std::ranges::find(order, mpv.window()) - order.begin());
  EXPECT_TRUE(desk.wm.viewable(desk.panel.winId()));
  EXPECT_EQ(desk.wm.opacity(desk.panel.winId()), 0u);
  click(centre);
  int presses = 0;
  EXPECT_TRUE(waitFor([&] { return (presses += desk.wm.presses()) > 0; })) << "the click stayed on the overlay";
  EXPECT_EQ(desk.panel.presses, 0);

  // The player leaves full screen: back, and taking clicks again.
  desk.wm.place(mpv.window(), {0, 500, 300, 200});
  desk.wm.setAtoms(mpv.window(), "_NET_WM_STATE", {});
  ASSERT_TRUE(waitFor([&] { return !desk.aside(); }));
  EXPECT_EQ(desk.wm.opacity(desk.panel.winId()).value_or(kOpaque), kOpaque);
  click(centre + QPoint(5, 0));  // another spot: xdotool waits for a move that never comes otherwise
  EXPECT_TRUE(waitFor([&] { return desk.panel.presses == 1; }));
}

TEST(FullScreenQuietX11, OurOwnActivePanelKeepsQtsMaskAndItsKeys) {
  BrumletKit::FakeMainQueue queue;
  Desk<Painted<KeyPanel>> desk(queue);
  desk.panel.setOpened(true);
  desk.panel.activateWindow();
  ASSERT_TRUE(waitFor([&] { return desk.panel.isActiveWindow(); }));
  StandInApp mpv("mpv");
  desk.wm.setClients({mpv.window()});
  // The window manager moves the activation to the player and back.
  desk.wm.activate(desk.panel.winId());
  desk.wm.activate(mpv.window());
  desk.wm.activate(desk.panel.winId());
  desk.settle();
  ASSERT_TRUE(waitFor([&] { return desk.panel.isActiveWindow(); }));

  const auto typed = brumlet_test::run({"xdotool", "key", "a"});
  ASSERT_EQ(typed.status, 0) << typed.err;
  EXPECT_TRUE(waitFor([&] { return desk.panel.keys > 0; })) << "the key never reached our panel";
  auto* c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
  auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, desk.panel.winId()), nullptr);
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->your_event_mask & XCB_EVENT_MASK_KEY_PRESS);
  EXPECT_TRUE(a->your_event_mask & XCB_EVENT_MASK_PROPERTY_CHANGE);
  std::free(a);
}

TEST(FullScreenQuietX11, AbovePlayersFramesButBelowOtherClientsPopups) {
  BrumletKit::FakeMainQueue queue;
  Desk desk(queue);
  StandInApp xterm("xterm");
  desk.wm.place(xterm.window(), {500, 50, 600, 400});  // raised over the overlay
  const xcb_window_t popup = desk.wm.window(650, 80, 150, 100, true, true);
  auto at = [&](xcb_window_t w) {
    const auto order = desk.wm.stackingOrder();
    return std::ranges::find(order, w) - order.begin();
  };
  ASSERT_GT(at(xterm.window()), at(desk.panel.winId()));
  desk.wm.setClients({xterm.window()});
  EXPECT_TRUE(waitFor([&] { return at(desk.panel.winId()) > at(xterm.window()); }));
  EXPECT_GT(at(popup), at(desk.panel.winId())) << "another client's popup stays above the overlay";
  EXPECT_FALSE(desk.aside());
}

}  // namespace
}  // namespace BrumletBar
