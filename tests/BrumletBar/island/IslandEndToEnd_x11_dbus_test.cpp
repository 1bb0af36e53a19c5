// The island through the real program on a real X server, from a fresh home
// (no notch, no tray host: the floating bubble): the pill at the usable
// area's top right less 24, drawn black with the desktop just outside; a
// pick pins it open with the keyboard in its search field, so typed text
// reaches bm as a search; Escape closes it. Dragged to the lower left, the
// pill snaps into that corner and is there again after a restart.
#include <QDBusConnection>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <string>

#include <gtest/gtest.h>

#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Background.hpp"
#include "tests/BrumletBar/rig/RealApp.hpp"
#include "tests/BrumletBar/rig/Spin.hpp"
#include "tests/app/BrumletKit/RealBm.hpp"
#include "tests/support/process.hpp"

namespace {

using brumlet_test::spinUntil;

bool islandShown() {
  return !brumlet_test::run({"xdotool", "search", "--onlyvisible", "--name", "^Brumlet island$"}).out.empty();
}

QImage grabRoot() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }
bool black(QRgb c) { return qRed(c) < 24 && qGreen(c) < 24 && qBlue(c) < 24; }

class IslandEndToEnd : public brumlet_test::RealBm {
 protected:
  void SetUp() override {
    RealBm::SetUp();
    if (IsSkipped()) return;
    // The setup window, which a fresh home would bring up at a moment of
    // its own, would take the keys meant for the island.
    std::filesystem::create_directories(home_ / ".config/brumlet");
    brumlet_test::write_file(home_ / ".config/brumlet/BrumletBar.ini", "[General]\nonboardingDismissed=true\n");
  }
};

TEST_F(IslandEndToEnd, ThePillPinsOpenOnPickTakesTheSearchAndClosesOnEscape) {
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
  // A grey desktop, so the pill's edge shows against something.
  ASSERT_EQ(brumlet_test::run({"xsetroot", "-solid", "#808080"}).status, 0);
  brumlet_test::run({"xdotool", "mousemove", "--sync", "300", "600"});

  const brumlet_test::RealApp app(kBin);
  brumlet_test::Background running({app.program()}, env());
  ASSERT_GT(running.pid(), 0);
  ASSERT_TRUE(spinUntil([&] { return brumlet_test::RealApp::isTheInstance(running.pid()); }));
  ASSERT_TRUE(spinUntil(islandShown));
  spinUntil([] { return false; }, 500);  // drawn

  // The pill's top-right corner: 24 in from the screen's (no work area set).
  const int right = 1440 - 24, top = 24;
  QImage root = grabRoot();
  brumlet_test::saveArtifact(root, "island_end_to_end_pill");
  EXPECT_TRUE(black(root.pixel(right - 20, top + 15))) << std::hex << root.pixel(right - 20, top + 15);
  EXPECT_FALSE(black(root.pixel(right - 20, top - 2)));
  EXPECT_FALSE(black(root.pixel(right + 2, top + 15)));
  // Below the pill: the desktop while it rests.
  EXPECT_FALSE(black(root.pixel(right - 100, top + 100)));

  ASSERT_EQ(brumlet_test::run({app.program(), "brumlet://pick"}, env()).status, 0);
  const bool opened = spinUntil([] { return black(grabRoot().pixel(1440 - 24 - 100, 24 + 100)); });
  brumlet_test::saveArtifact(grabRoot(), "island_end_to_end_open");
  ASSERT_TRUE(opened) << "the island never opened";
  spinUntil([] { return false; }, 300);  // the field has the focus
  brumlet_test::run({"xdotool", "type", "--delay", "50", "zzq"});
  EXPECT_TRUE(spinUntil([&] { return app.runs().find("zzq") != std::string::npos; })) << app.runs();

  brumlet_test::run({"xdotool", "key", "Escape"});
  EXPECT_TRUE(spinUntil([] { return !black(grabRoot().pixel(1440 - 24 - 100, 24 + 100)); }))
      << "Escape left the island open";
  EXPECT_TRUE(islandShown());
}

TEST_F(IslandEndToEnd, ThePillDraggedToTheLowerLeftStaysThereAfterARestart) {
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
  ASSERT_EQ(brumlet_test::run({"xsetroot", "-solid", "#808080"}).status, 0);
  // Not where the other test left it: a synced move to the same spot never ends.
  brumlet_test::run({"xdotool", "mousemove", "--sync", "320", "620"});
  const brumlet_test::RealApp app(kBin);
  const auto pillAtLowerLeft = [] {
    const QImage root = grabRoot();
    // Snapped 12 inside the lower-left corner: 30 high, its bottom at 888.
    return black(root.pixel(12 + 20, 888 - 15)) && !black(root.pixel(12 + 20, 888 + 2)) &&
           !black(root.pixel(12 - 2, 888 - 15));
  };
  {
    brumlet_test::Background running({app.program()}, env());
    ASSERT_TRUE(spinUntil([&] { return brumlet_test::RealApp::isTheInstance(running.pid()); }));
    ASSERT_TRUE(spinUntil(islandShown));
    spinUntil([] { return false; }, 500);
    const auto dragged = brumlet_test::run({"xdotool", "mousemove", "--sync", "1380", "39", "mousedown", "1",
                                            "mousemove", "--sync", "1200", "200", "mousemove", "--sync", "400",
                                            "700", "mousemove", "--sync", "80", "860", "mouseup", "1"});
    ASSERT_EQ(dragged.status, 0) << dragged.err;
    brumlet_test::run({"xdotool", "mousemove", "--sync", "700", "300"});
    EXPECT_TRUE(spinUntil(pillAtLowerLeft)) << "the pill did not settle in the lower left";
    brumlet_test::saveArtifact(grabRoot(), "island_end_to_end_dragged");
  }
  ASSERT_TRUE(spinUntil([] { return !islandShown(); }));
  brumlet_test::Background again({app.program()}, env());
  ASSERT_TRUE(spinUntil([&] { return brumlet_test::RealApp::isTheInstance(again.pid()); }));
  ASSERT_TRUE(spinUntil(islandShown));
  EXPECT_TRUE(spinUntil(pillAtLowerLeft)) << "the pill was not back in the lower left after the restart";
  brumlet_test::saveArtifact(grabRoot(), "island_end_to_end_restarted");
}

}  // namespace
