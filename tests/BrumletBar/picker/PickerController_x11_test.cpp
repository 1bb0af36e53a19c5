// The picker panel on a plain X server (Xvfb, no compositor, no window
// manager), light and dark: an opaque window cut to its rounded outline,
// its ground whole and the root showing in its corners; its render keeps the
// clear corners of the translucent panel. And the window it remembers as the
// one the user came from, asked of the window manager's root property while
// the panel shows.
#include "BrumletBar/picker/PickerController.hpp"

#include <xcb/xcb.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include <gtest/gtest.h>

#include "BrumletBar/appearance/AppAppearance.hpp"
#include "BrumletBar/overlay/KeyPanel.hpp"
#include "BrumletBar/widgets/FakeScreens.hpp"
#include "BrumletBar/widgets/NamedColors.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/QuietSetting.hpp"
#include "platform/x11/x11_active_window.hpp"
#include "platform/x11/x11_overlay_window.hpp"
#include "tests/BrumletBar/picker/PickerFixture.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Spin.hpp"
#include "tests/BrumletBar/rig/X11Wm.hpp"
#include "tests/app/BrumletKit/FakeBm.hpp"

namespace {

using BrumletBar::NamedColors;
using BrumletBar::PickerController;
using BrumletBar::PickerModel;
using BrumletBar::Render;
using brumlet_test::finished;
using brumlet_test::session;
using brumlet_test::spinUntil;
namespace x11 = brumlet_platform::x11;

int depth(xcb_window_t window) {
  xcb_connection_t* c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
  auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  const int d = g ? g->depth : 0;
  std::free(g);
  return d;
}

/// A controller over sample data on the 1440×900 screen.
struct Rig {
  brumlet_test::FakeBm bm;  // never run: the model shows sample data
  BrumletBar::FakeScreens screens{{{"Primary", QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 875), 1.0, true}}};
  std::unique_ptr<BrumletKit::Defaults> defaults = BrumletKit::Defaults::inMemory();
  PickerController picker{
      std::make_unique<PickerModel>(bm.client(), [](std::int64_t, BrumletKit::OutputMode) {},
                                    [](std::int64_t, std::optional<std::int64_t>, BrumletKit::OutputMode) {},
                                    [](QList<std::int64_t>, BrumletKit::OutputMode) {}),
      &screens, defaults.get()};
  Rig() {
    defaults->registerDefaults(BrumletKit::QuietSetting::defaults());
    picker.model()->useSample({session("a")}, {finished(6, "a", "make test"), finished(5, "a", "git status")}, "ok");
  }
  ~Rig() { picker.orderOut(); }
};

TEST(PickerControllerX11, RemembersTheWindowActiveAsItOpened) {
  brumlet_test::Wm wm;
  const xcb_window_t user = wm.window(10, 10, 200, 100);
  wm.activate(user);
  Rig rig;
  rig.picker.show();
  EXPECT_EQ(rig.picker.previousWindow(), user);

  // Shown again while open and active itself: the window it came from stays.
  const auto panel = static_cast<xcb_window_t>(rig.picker.panel()->winId());
  wm.activate(panel);
  rig.picker.show();
  EXPECT_EQ(rig.picker.previousWindow(), user);

  // Closed and opened with nothing active: nothing to hand back.
  rig.picker.orderOut();
  wm.activate(XCB_WINDOW_NONE);
  rig.picker.show();
  EXPECT_EQ(rig.picker.previousWindow(), std::nullopt);
}

// A question answers once, whoever holds it; one dropped unanswered, or
// moved from, leaves the connection to answer the next.
TEST(PickerControllerX11, AnActiveWindowQuestionAnswersOnce) {
  brumlet_test::Wm wm;
  const xcb_window_t first = wm.window(10, 10, 50, 50);
  const xcb_window_t second = wm.window(70, 10, 50, 50);
  wm.activate(first);
  { x11::ActiveWindowQuery dropped = x11::ask_active_window(); }
  x11::ActiveWindowQuery asked = x11::ask_active_window();
  x11::ActiveWindowQuery moved = std::move(asked);
  EXPECT_EQ(moved.answer(), first);
  EXPECT_EQ(moved.answer(), std::nullopt);
  EXPECT_EQ(asked.answer(), std::nullopt);  // NOLINT(bugprone-use-after-move): moved from on purpose
  wm.activate(second);
  EXPECT_EQ(x11::active_window(), second);
}

TEST(PickerControllerX11, WithoutACompositorAnOpaquePanelCutToItsOutline) {
  const QPalette before = QApplication::palette();
  brumlet_test::Wm wm;
  constexpr QRgb kRoot = 0x3366cc;
  wm.paintRoot(kRoot);

  Rig rig;
  PickerController& picker = rig.picker;

  for (const NamedColors::Scheme scheme : {NamedColors::Scheme::Dark, NamedColors::Scheme::Light}) {
    const char* name = scheme == NamedColors::Scheme::Dark ? "dark" : "light";
    SCOPED_TRACE(name);
    QApplication::setPalette(BrumletBar::AppAppearance::palette(scheme));
    picker.show();
    BrumletBar::KeyPanel& panel = *picker.panel();
    EXPECT_FALSE(panel.translucent());
    EXPECT_EQ(depth(panel.winId()), 24);
    EXPECT_EQ(brumlet_platform::x11::has_bounding_shape(panel.winId()), true);

    // The footer's ground between its hints, as the screen shows it.
    const QRect area = panel.geometry();
    const QPoint ground(700, 540);
    const QColor expected = NamedColors::color(NamedColors::Color::ControlBackground, scheme);
    QImage shot;
    ASSERT_TRUE(spinUntil([&] {
      shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
      return shot.size() == area.size() && Render::near(shot.pixelColor(ground), expected, 2);
    })) << "the panel never showed its ground: " << shot.pixelColor(ground).name().toStdString();
    brumlet_test::saveArtifact(shot, std::string("picker-panel-uncomposited-") + name);
    // Each corner is cut away: the root shows there, never black.
    for (const QPoint corner : {QPoint(0, 0), QPoint(area.width() - 1, 0), QPoint(0, area.height() - 1),
                                QPoint(area.width() - 1, area.height() - 1)}) {
      EXPECT_EQ(shot.pixel(corner) & 0xffffff, kRoot) << corner.x() << "," << corner.y();
    }
    // Just inside the rounding, the ground again.
    EXPECT_TRUE(Render::near(shot.pixelColor(12, 12), expected, 2)) << shot.pixelColor(12, 12).name().toStdString();

    // A render is the translucent panel's: clear corners, an opaque ground.
    const QImage render = Render::grab(panel);
    EXPECT_EQ(Render::pixel(render, {0.5, 0.5}).alpha(), 0);
    EXPECT_EQ(Render::pixel(render, ground).alpha(), 255);
    EXPECT_TRUE(Render::near(Render::pixel(render, ground), expected, 2));
    picker.orderOut();
  }
  QApplication::setPalette(before);
}

}  // namespace
