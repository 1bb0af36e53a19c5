// The island on a real X server (Xvfb, no window manager) over the real
// screens and clock: the strip below a top panel of 27 px, drawn black with
// the desktop showing just outside it, hover opening and closing it through
// the pointer, clicks beside it reaching the window below; the floating pill
// at its first place. Renders are kept as artefacts.
#include "BrumletBar/island/IslandController.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

#include <string>

#include <gtest/gtest.h>

#include "BrumletBar/overlay/KeyPanel.hpp"
#include "BrumletKit/AppNotifications.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/IslandSetting.hpp"
#include "tests/BrumletBar/island/IslandFixture.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Spin.hpp"
#include "tests/support/process.hpp"

namespace {

using BrumletBar::IslandController;
using BrumletKit::IslandPhase;
using brumlet_test::spinUntil;

/// A plain white window standing for the desktop, counting its presses.
class Below : public QWidget {
 public:
  Below() {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setGeometry(0, 27, 1440, 873);
    show();
  }
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override { ++presses; }
};

void move(QPoint at) {
  const auto done = brumlet_test::run({"xdotool", "mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y())});
  ASSERT_EQ(done.status, 0) << done.err;
}

void click(QPoint at) {
  const auto done = brumlet_test::run(
      {"xdotool", "mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y()), "click", "1"});
  ASSERT_EQ(done.status, 0) << done.err;
}

QImage grabRoot() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

bool black(QRgb c) { return qRed(c) < 24 && qGreen(c) < 24 && qBlue(c) < 24; }
bool white(QRgb c) { return qRed(c) > 230 && qGreen(c) > 230 && qBlue(c) > 230; }

/// The island drawn at `island` on the screen: black inside, the white
/// desktop just above and to the right.
bool drawnOnScreen(QRect island) {
  const QImage root = grabRoot();
  return black(root.pixel(island.center())) && white(root.pixel(island.center().x(), island.top() - 2)) &&
         white(root.pixel(island.right() + 3, island.center().y()));
}

struct Rig {
  brumlet_test::IslandFixture island;
  std::unique_ptr<BrumletKit::Defaults> defaults = BrumletKit::Defaults::inMemory();
  BrumletKit::AppNotifications notifications;
  std::unique_ptr<IslandController> c;

  Rig() {
    const auto set = brumlet_test::run(
        {"xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", "0, 27, 1440, 873"});
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_TRUE(spinUntil(
        [] { return QGuiApplication::primaryScreen()->availableGeometry() == QRect(0, 27, 1440, 873); }));
    defaults->registerDefaults(BrumletKit::IslandSetting::defaults());
    c = std::make_unique<IslandController>(
        island.picker.model, BrumletBar::IslandActions{},
        IslandController::Sources{*defaults, BrumletKit::MainQueue::main(), notifications});
  }
  /// The island on the screen, as the hit test sees it.
  QRect onScreen() const { return c->visibleRect().translated(c->panel()->pos()).toRect(); }
};

TEST(IslandControllerX11, TheStripHangsBelowTheTopPanelAndOpensUnderThePointer) {
  Below below;
  Rig r;
  r.c->show(false);
  ASSERT_TRUE(spinUntil([&] { return r.c->panel()->isVisible(); }));
  ASSERT_TRUE(spinUntil([&] { return drawnOnScreen(r.onScreen()); })) << "the strip was not drawn";
  const QRect strip = r.onScreen();
  // Without a compositor an opaque window, cut to the island (see OverlayPanel).
  EXPECT_FALSE(r.c->panel()->translucent());
  EXPECT_EQ(strip.top(), 33);
  EXPECT_EQ(strip.center().x() + 1, 720);  // QRect's centre rounds down

  const QImage root = grabRoot();
  brumlet_test::saveArtifact(root, "island_strip_x11");
  EXPECT_TRUE(black(root.pixel(strip.center()))) << std::hex << root.pixel(strip.center());
  EXPECT_TRUE(white(root.pixel(strip.center().x(), strip.top() - 2)));
  EXPECT_TRUE(white(root.pixel(strip.right() + 3, strip.center().y())));

  // A click 10 px beside the strip reaches the window below.
  click(QPoint(strip.right() + 10, strip.center().y()));
  ASSERT_TRUE(spinUntil([&] { return below.presses == 1; })) << "the click beside the strip was kept";
  EXPECT_EQ(r.c->model().phase(), IslandPhase::collapsed);

  // The pointer on the strip opens it after the hover delay, away closes it.
  move(strip.center());
  ASSERT_TRUE(spinUntil([&] { return r.c->model().phase() == IslandPhase::expanded; }));
  EXPECT_FALSE(r.c->pinned());
  move(QPoint(200, 700));
  ASSERT_TRUE(spinUntil([&] { return r.c->model().phase() == IslandPhase::collapsed; }));
}

TEST(IslandControllerX11, ThePillStartsAtTheTopRightLess24) {
  Below below;
  Rig r;
  move(QPoint(300, 650));  // away from where the pill comes (and from where the other test left it)
  r.c->show(true);
  ASSERT_TRUE(spinUntil([&] { return r.c->panel()->isVisible(); }));
  ASSERT_TRUE(spinUntil([&] { return drawnOnScreen(r.onScreen()); })) << "the pill was not drawn";
  const QRect pill = r.onScreen();
  EXPECT_EQ(pill.right() + 1, 1440 - 24);
  EXPECT_EQ(pill.top(), 27 + 24);

  const QImage root = grabRoot();
  brumlet_test::saveArtifact(root, "island_pill_x11");
  EXPECT_TRUE(black(root.pixel(pill.center())));
  EXPECT_TRUE(white(root.pixel(pill.center().x(), pill.top() - 2)));
  EXPECT_TRUE(white(root.pixel(pill.right() + 3, pill.center().y())));
}

}  // namespace
