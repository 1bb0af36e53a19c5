// The side dock through the real program on a real X server (no window
// manager, no compositor, no work area), started in the side dock's mode:
// the tab's glass on the right edge at 62 % of the range with the desktop
// around it; the pointer on it peeks, a click opens the picker body with the
// keyboard in its search, so typed text reaches bm as a search; a click
// beside the tab reaches the window below. Dragged by its grip to the left
// edge a quarter up, the spot is saved and the tab is there after a restart.
// Over a full-screen player the dock steps aside, and it is back soon after
// the player closes.
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Background.hpp"
#include "tests/BrumletBar/rig/RealApp.hpp"
#include "tests/BrumletBar/rig/Spin.hpp"
#include "tests/BrumletBar/rig/X11Wm.hpp"
#include "tests/app/BrumletKit/RealBm.hpp"
#include "tests/support/process.hpp"

namespace {

using brumlet_test::spinUntil;

// The screen is 1440 × 900 and all usable: the tab's centre runs from 76
// below the top to 76 above the bottom; at rest it is 17 in from the edge.
constexpr int kRangeTop = 76, kRangeBottom = 900 - 76;
int rangeY(double fraction) {
  return static_cast<int>(std::lround(kRangeBottom - fraction * (kRangeBottom - kRangeTop)));
}
const QPoint kFirstTab(1440 - 17, rangeY(0.62));
const QPoint kDroppedTab(17, rangeY(0.25));

std::string dockWindows() {
  return brumlet_test::run({"xdotool", "search", "--onlyvisible", "--name", "^Brumlet side dock$"}).out;
}
bool dockShown() { return !dockWindows().empty(); }

/// The keyboard focus is in the side dock's window.
bool dockHasFocus() {
  const std::string focus = brumlet_test::run({"xdotool", "getwindowfocus"}).out;
  return !focus.empty() && ("\n" + dockWindows()).find("\n" + focus) != std::string::npos;
}

QImage grabRoot() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

/// Waits for the dock's springs to come to rest, so a render shows where it
/// stopped. Rest can only be seen over time: the screen the same for a span
/// of many animation frames.
void settle() {
  QImage last = grabRoot();
  QDeadlineTimer still(150);
  EXPECT_TRUE(spinUntil([&] {
    QImage now = grabRoot();
    if (now != last) {
      last = std::move(now);
      still.setRemainingTime(150);
    }
    return still.hasExpired();
  })) << "the screen never came to rest";
}
bool glass(QRgb c) { return qRed(c) < 40 && qGreen(c) < 40 && qBlue(c) < 40; }
bool glassAt(QPoint at) { return glass(grabRoot().pixel(at)); }

void pointer(QPoint at) {
  brumlet_test::run({"xdotool", "mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y())});
}

class EdgeDockEndToEnd : public brumlet_test::RealBm {
 protected:
  void SetUp() override {
    RealBm::SetUp();
    if (IsSkipped()) return;
    // The side dock's mode; the setup window would take the keys meant for it.
    std::filesystem::create_directories(home_ / ".config/brumlet");
    brumlet_test::write_file(settings(), "[General]\nonboardingDismissed=true\npresentationMode=edge\n");
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    brumlet_test::Wm().paintRoot(0x808080);  // a grey desktop
  }
  std::filesystem::path settings() const { return home_ / ".config/brumlet/BrumletBar.ini"; }
  std::string settingsText() const {
    std::ifstream in(settings());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  /// Starts the program and waits for the tab to be drawn at `tab`.
  void started(const brumlet_test::Background& running, QPoint tab) {
    ASSERT_GT(running.pid(), 0);
    ASSERT_TRUE(spinUntil([&] { return brumlet_test::RealApp::isTheInstance(running.pid()); }));
    ASSERT_TRUE(spinUntil(dockShown));
    ASSERT_TRUE(spinUntil([&] { return glassAt(tab); })) << "no tab at " << tab.x() << "," << tab.y();
  }
};

TEST_F(EdgeDockEndToEnd, TheTabPeeksOpensOnAClickAndLetsClicksBesideItThrough) {
  // A window below the dock's window, taking presses.
  brumlet_test::Wm wm;
  const xcb_window_t below = wm.window(1000, 100, 440, 700);
  wm.place(below, QRect(1000, 100, 440, 700), 0xFFFFFF);
  wm.watchPresses(below);
  pointer(QPoint(300, 600));

  const brumlet_test::RealApp app(kBin);
  brumlet_test::Background running({app.program()}, env());
  started(running, kFirstTab);
  const QImage rest = grabRoot();
  brumlet_test::saveArtifact(rest, "edge_end_to_end_tab");
  // The tab's glass, flush with the edge; the window below beside and above it.
  EXPECT_TRUE(glass(rest.pixel(1439, kFirstTab.y())));
  EXPECT_FALSE(glass(rest.pixel(1440 - 34 - 4, kFirstTab.y())));
  EXPECT_FALSE(glass(rest.pixel(kFirstTab.x(), kFirstTab.y() - 80)));
  EXPECT_FALSE(glass(rest.pixel(kFirstTab.x(), kFirstTab.y() + 80)));

  // A click 20 px left of the tab reaches the window below.
  const auto clicked = brumlet_test::run({"xdotool", "mousemove", "--sync", std::to_string(1440 - 34 - 20),
                                          std::to_string(kFirstTab.y()), "click", "1"});
  ASSERT_EQ(clicked.status, 0) << clicked.err;
  int presses = 0;
  EXPECT_TRUE(spinUntil([&] { return (presses += wm.presses()) > 0; })) << "the click beside the tab was kept";

  // On the tab's body: the peek card comes out after the hover delay.
  pointer(kFirstTab - QPoint(0, 30));
  const QPoint onCard(1440 - 200, kFirstTab.y());
  ASSERT_TRUE(spinUntil([&] { return glassAt(onCard); })) << "no peek";
  settle();
  brumlet_test::saveArtifact(grabRoot(), "edge_end_to_end_peek");

  // A click opens the picker body, which takes the keyboard.
  brumlet_test::run({"xdotool", "click", "1"});
  const QPoint onBody(1440 - 500, kFirstTab.y());
  const bool opened = spinUntil([&] { return glassAt(onBody); });
  settle();
  brumlet_test::saveArtifact(grabRoot(), "edge_end_to_end_open");
  ASSERT_TRUE(opened) << "the click did not open the dock";
  ASSERT_TRUE(spinUntil(dockHasFocus)) << "the keyboard is not in the dock";
  brumlet_test::run({"xdotool", "type", "--delay", "50", "zzq"});
  EXPECT_TRUE(spinUntil([&] { return app.runs().find("zzq") != std::string::npos; })) << app.runs();
}

TEST_F(EdgeDockEndToEnd, DraggedByTheGripToTheLeftAQuarterUpItStaysThereAfterARestart) {
  pointer(QPoint(320, 620));
  const brumlet_test::RealApp app(kBin);
  {
    brumlet_test::Background running({app.program()}, env());
    started(running, kFirstTab);
    // The grip: the lowest strip of the 132 px tab.
    const QPoint grip = kFirstTab + QPoint(0, 66 - 20);
    const auto dragged = brumlet_test::run(
        {"xdotool", "mousemove", "--sync", std::to_string(grip.x()), std::to_string(grip.y()), "mousedown", "1",
         "mousemove", "--sync", "1300", "450", "mousemove", "--sync", "600", "600", "mousemove", "--sync",
         std::to_string(kDroppedTab.x() + 13), std::to_string(kDroppedTab.y()), "mouseup", "1"});
    ASSERT_EQ(dragged.status, 0) << dragged.err;
    EXPECT_TRUE(spinUntil([&] { return settingsText().find("edgeDockSpot=\"left,0.250\"") != std::string::npos ||
                                       settingsText().find("edgeDockSpot=left,0.250") != std::string::npos; }))
        << settingsText();
    pointer(QPoint(700, 300));
    EXPECT_TRUE(spinUntil([&] { return glassAt(kDroppedTab) && !glassAt(kFirstTab); }))
        << "the tab did not settle on the left";
    settle();
    brumlet_test::saveArtifact(grabRoot(), "edge_end_to_end_dragged");
  }
  ASSERT_TRUE(spinUntil([] { return !dockShown(); }));
  brumlet_test::Background again({app.program()}, env());
  started(again, kDroppedTab);
  EXPECT_FALSE(glassAt(kFirstTab));
  settle();
  brumlet_test::saveArtifact(grabRoot(), "edge_end_to_end_restarted");
}

/// An xdotool drag with the left button from `from` through `through` to
/// `to`, every move waited for; `steps` more moves of equal length between
/// each two of those points (0: the pointer jumps), `pause` seconds after
/// each: the pace of a hand, which gives the program time to act on each
/// move before the next comes.
std::vector<std::string> dragCommand(QPoint from, const std::vector<QPoint>& through, QPoint to, int steps,
                                     const std::string& pause = "0") {
  std::vector<std::string> command{"xdotool", "mousemove", "--sync", std::to_string(from.x()), std::to_string(from.y()),
                                   "mousedown", "1"};
  std::vector<QPoint> points = through;
  points.push_back(to);
  QPoint at = from;
  for (const QPoint& next : points) {
    for (int i = 1; i <= steps + 1; ++i) {
      const QPoint step = at + (next - at) * i / (steps + 1);
      for (const std::string& word : {std::string("mousemove"), std::string("--sync"), std::to_string(step.x()),
                                      std::to_string(step.y()), std::string("sleep"), pause})
        command.push_back(word);
    }
    at = next;
  }
  command.push_back("mouseup");
  command.push_back("1");
  return command;
}

TEST_F(EdgeDockEndToEnd, DraggedFromEveryFaceInLargeMovesOrSmallStepsItEndsOnAnEdgeAndIsStored) {
  // Each face the dock may show under a press that starts a drag: the tab
  // (no peek on hover), the peek card, and the sliver (whose peek comes far
  // too late to interfere). The press is on the face, not on the grip.
  struct Face {
    const char* name;
    std::string settings;
    QPoint press;
    bool peeks;
    bool thin;
  };
  const QPoint onCard(1440 - 150, kFirstTab.y());
  const Face faces[] = {
      {"tab", "islandHoverExpands=false\n", kFirstTab - QPoint(0, 30), false, false},
      {"peek", "", kFirstTab - QPoint(0, 30), true, false},
      {"sliver", "edgeDockThin=true\nislandHoverDelay=30\n", QPoint(1440 - 3, kFirstTab.y()), false, true},
  };
  // The drop: the tab's centre, which jumped under the pointer, a quarter up
  // the left edge's range.
  const QPoint drop(kDroppedTab.x() + 13, kDroppedTab.y());
  const std::vector<QPoint> large{QPoint(1300, 450), QPoint(900, 300), QPoint(500, 700)};
  struct Moves {
    const char* name;
    int steps;
    const char* pause;
  };
  const brumlet_test::RealApp app(kBin);
  for (const Face& face : faces) {
    for (const Moves moves : {Moves{"four large moves", 0, "0.15"}, Moves{"small steps", 24, "0.02"}}) {
      SCOPED_TRACE(std::string(face.name) + ", " + moves.name);
      brumlet_test::write_file(settings(), "[General]\nonboardingDismissed=true\npresentationMode=edge\n" + face.settings);
      pointer(QPoint(320, 620));
      {
        brumlet_test::Background running({app.program()}, env());
        // The sliver shows its glass only in its 6 px.
        started(running, face.thin ? QPoint(1440 - 1, kFirstTab.y() - 30) : kFirstTab);
        pointer(face.press);
        if (face.peeks) {
          ASSERT_TRUE(spinUntil([&] { return glassAt(onCard); })) << "no peek";
        }
        const QPoint press = face.peeks ? onCard : face.press;
        const auto dragged = brumlet_test::run(
            dragCommand(press, moves.steps ? std::vector<QPoint>{} : large, drop, moves.steps, moves.pause));
        ASSERT_EQ(dragged.status, 0) << dragged.err;
        EXPECT_TRUE(spinUntil([&] {
          return settingsText().find("edgeDockSpot=left,0.250") != std::string::npos ||
                 settingsText().find("edgeDockSpot=\"left,0.250\"") != std::string::npos;
        }, 5000)) << settingsText();
        pointer(QPoint(700, 300));
        const bool docked = spinUntil([&] { return glassAt(QPoint(1, kDroppedTab.y() - 30)) && !glassAt(kFirstTab); }, 5000);
        brumlet_test::saveArtifact(grabRoot(), std::string("edge_drag_") + face.name + "_" + std::to_string(moves.steps));
        EXPECT_TRUE(docked) << "the dock did not settle on the left edge";
      }
      ASSERT_TRUE(spinUntil([] { return !dockShown(); }));
      brumlet_test::Background again({app.program()}, env());
      started(again, QPoint(1, kDroppedTab.y() - 30));
      EXPECT_FALSE(glassAt(kFirstTab));
      if (HasFailure()) return;
    }
  }
}

TEST_F(EdgeDockEndToEnd, AfterADropOnTheTabNoPeekOpensUntilThePointerHasLeftOnce) {
  pointer(QPoint(320, 620));
  const brumlet_test::RealApp app(kBin);
  brumlet_test::Background running({app.program()}, env());
  started(running, kFirstTab);
  // By the grip, dropped a quarter up the left edge with the pointer on the tab.
  const QPoint grip = kFirstTab + QPoint(0, 66 - 20);
  const QPoint drop(kDroppedTab.x() + 13, kDroppedTab.y());
  const auto dragged = brumlet_test::run(dragCommand(grip, {QPoint(900, 500)}, drop, 0));
  ASSERT_EQ(dragged.status, 0) << dragged.err;
  ASSERT_TRUE(spinUntil([&] { return glassAt(QPoint(1, kDroppedTab.y() - 30)); }));
  // The peek card would lie beside the tab, 150 in from the edge.
  const QPoint onCard(150, kDroppedTab.y());
  EXPECT_FALSE(spinUntil([&] { return glassAt(onCard); }, 1500)) << "a peek opened under the dropped tab";
  brumlet_test::saveArtifact(grabRoot(), "edge_dropped_no_peek");
  // Once the pointer has left and come back, the tab peeks again.
  pointer(QPoint(700, 300));
  pointer(kDroppedTab - QPoint(0, 30));
  EXPECT_TRUE(spinUntil([&] { return glassAt(onCard); })) << "no peek after the pointer came back";
}

TEST_F(EdgeDockEndToEnd, AFullScreenPlayerPutsTheDockAsideUntilItCloses) {
  pointer(QPoint(300, 600));
  brumlet_test::Wm wm;
  const brumlet_test::RealApp app(kBin);
  brumlet_test::Background running({app.program()}, env());
  started(running, kFirstTab);

  brumlet_test::StandInApp player("mpv");
  ASSERT_NE(player.window(), 0u);
  wm.place(player.window(), QRect(0, 0, 1440, 900), 0x2050a0);
  wm.setAtoms(player.window(), "_NET_WM_STATE", {"_NET_WM_STATE_FULLSCREEN"});
  wm.setClients({player.window()});
  wm.activate(player.window());
  EXPECT_TRUE(spinUntil([] { return !dockShown(); })) << "the dock stayed over the player";
  brumlet_test::saveArtifact(grabRoot(), "edge_end_to_end_player");

  player.kill();
  wm.setClients({});
  wm.activate(0);
  const auto closed = std::chrono::steady_clock::now();
  EXPECT_TRUE(spinUntil(dockShown, 1200)) << "the dock was not back within 1.2 s";
  EXPECT_LT(std::chrono::steady_clock::now() - closed, std::chrono::milliseconds(1200));
  EXPECT_TRUE(spinUntil([] { return glassAt(kFirstTab); }));
}

}  // namespace
