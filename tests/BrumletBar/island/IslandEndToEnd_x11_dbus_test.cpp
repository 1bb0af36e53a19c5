// The island through the real program on a real X server, from a fresh home
// (no notch, no tray host: the floating bubble): the pill at the usable
// area's top right less 24, drawn black with the desktop just outside; a
// pick pins it open with the keyboard in its search field, so typed text
// reaches bm as a search; Escape closes it. Dragged to the lower left, the
// pill snaps into that corner and is there again after a restart. A copy
// that fails comes out of the pill as a red toast, not in the message panel.
// A full-screen player sends the island away; the pick shortcut brings it
// back pinned, and it returns by itself once the player has gone.
#include <QDBusConnection>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSize>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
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

bool islandShown() {
  return !brumlet_test::run({"xdotool", "search", "--onlyvisible", "--name", "^Brumlet island$"}).out.empty();
}

bool messagePanelShown() {
  return !brumlet_test::run({"xdotool", "search", "--onlyvisible", "--name", "^Brumlet message$"}).out.empty();
}

/// The island window's size on the X server (empty while it is not shown).
QSize islandWindowSize() {
  const std::string out = brumlet_test::run({"xdotool", "search", "--onlyvisible", "--name", "^Brumlet island$",
                                             "getwindowgeometry", "--shell"})
                              .out;
  const auto field = [&out](const std::string& name) {
    const auto at = out.find(name + "=");
    return at == std::string::npos ? 0 : std::atoi(out.c_str() + at + name.size() + 1);
  };
  return QSize(field("WIDTH"), field("HEIGHT"));
}

/// The name of the window that has the keyboard.
std::string focusName() { return brumlet_test::run({"xdotool", "getwindowfocus", "getwindowname"}).out; }

QImage grabRoot() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }
bool black(QRgb c) { return qRed(c) < 24 && qGreen(c) < 24 && qBlue(c) < 24; }
bool red(QRgb c) { return qRed(c) > 170 && qGreen(c) < 110 && qBlue(c) < 110; }

// The floating pill rests 24 in from the top-right corner (no work area set).
constexpr int kRight = 1440 - 24, kTop = 24;
/// Inside the resting pill.
bool pillDrawn() { return black(grabRoot().pixel(kRight - 20, kTop + 15)); }
/// Below the pill, where only the open island is black.
bool open() { return black(grabRoot().pixel(kRight - 100, kTop + 100)); }
/// The pill snapped 12 inside the lower-left corner: 30 high, its bottom at 888.
bool pillAtLowerLeft() {
  const QImage root = grabRoot();
  return black(root.pixel(12 + 20, 888 - 15)) && !black(root.pixel(12 + 20, 888 + 2)) &&
         !black(root.pixel(12 - 2, 888 - 15));
}
/// Any red in the top-right quarter, where the pill's toasts appear.
bool redNearThePill() {
  const QImage root = grabRoot();
  for (int y = 0; y < 300; y += 2)
    for (int x = 720; x < 1440; x += 2)
      if (red(root.pixel(x, y))) return true;
  return false;
}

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
  /// Waits for a start to be the instance and to show the pill at rest: the
  /// window takes the pill's size a moment after the pill is first drawn.
  static void pillAtRest(const brumlet_test::Background& running) {
    ASSERT_TRUE(spinUntil([&] { return brumlet_test::RealApp::isTheInstance(running.pid()); }));
    ASSERT_TRUE(spinUntil(islandShown));
    ASSERT_TRUE(spinUntil(pillDrawn));
    ASSERT_TRUE(spinUntil([] { return islandWindowSize() == QSize(76 + 190 + 4, 30 + 4); }));
  }
};

TEST_F(IslandEndToEnd, ThePillPinsOpenOnPickTakesTheSearchAndClosesOnEscape) {
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
  // A grey desktop, so the pill's edge shows against something.
  brumlet_test::Wm().paintRoot(0x808080);  // a grey desktop
  brumlet_test::run({"xdotool", "mousemove", "--sync", "300", "600"});

  const brumlet_test::RealApp app(kBin);
  brumlet_test::Background running({app.program()}, env());
  ASSERT_GT(running.pid(), 0);
  ASSERT_TRUE(spinUntil([&] { return brumlet_test::RealApp::isTheInstance(running.pid()); }));
  ASSERT_TRUE(spinUntil(islandShown));
  ASSERT_TRUE(spinUntil(pillDrawn));

  const int right = kRight, top = kTop;
  QImage root = grabRoot();
  brumlet_test::saveArtifact(root, "island_end_to_end_pill");
  EXPECT_TRUE(black(root.pixel(right - 20, top + 15))) << std::hex << root.pixel(right - 20, top + 15);
  EXPECT_FALSE(black(root.pixel(right - 20, top - 2)));
  EXPECT_FALSE(black(root.pixel(right + 2, top + 15)));
  // Below the pill: the desktop while it rests.
  EXPECT_FALSE(black(root.pixel(right - 100, top + 100)));
  // Resting, the window is no larger than the detailed strip and its margin:
  // the open island's window image is not kept while only the pill shows.
  EXPECT_TRUE(spinUntil([] { return islandWindowSize() == QSize(76 + 190 + 4, 30 + 4); })) << "the window is large";

  ASSERT_EQ(brumlet_test::run({"xdotool", "key", "ctrl+alt+super+l"}).status, 0);
  const bool opened = spinUntil(open);
  brumlet_test::saveArtifact(grabRoot(), "island_end_to_end_open");
  ASSERT_TRUE(opened) << "the island never opened";
  EXPECT_GE(islandWindowSize().width(), 600);
  ASSERT_TRUE(spinUntil([] { return focusName() == "Brumlet island\n"; })) << focusName();
  brumlet_test::run({"xdotool", "type", "--delay", "50", "zzq"});
  EXPECT_TRUE(spinUntil([&] { return app.runs().find("zzq") != std::string::npos; })) << app.runs();
  brumlet_test::saveArtifact(grabRoot(), "island_end_to_end_searched");

  brumlet_test::run({"xdotool", "key", "Escape"});
  EXPECT_TRUE(spinUntil([] { return !open(); })) << "Escape left the island open";
  EXPECT_TRUE(islandShown());
  EXPECT_TRUE(spinUntil([] { return islandWindowSize() == QSize(76 + 190 + 4, 30 + 4); })) << "the window stayed large";
  EXPECT_TRUE(pillDrawn());
  brumlet_test::saveArtifact(grabRoot(), "island_end_to_end_closed");
}

TEST_F(IslandEndToEnd, ThePillDraggedToTheLowerLeftStaysThereAfterARestart) {
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
  brumlet_test::Wm().paintRoot(0x808080);  // a grey desktop
  // A drag, not a hover: under load the press can reach the application
  // after the hover delay, and an expanded island does not drag.
  brumlet_test::write_file(home_ / ".config/brumlet/BrumletBar.ini",
                           "[General]\nonboardingDismissed=true\nislandHoverExpands=false\n");
  // Not where the other test left it: a synced move to the same spot never ends.
  brumlet_test::run({"xdotool", "mousemove", "--sync", "320", "620"});
  const brumlet_test::RealApp app(kBin);
  {
    brumlet_test::Background running({app.program()}, env());
    // The press goes to the island at rest.
    ASSERT_NO_FATAL_FAILURE(pillAtRest(running));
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

TEST_F(IslandEndToEnd, TheOpenBubbleDragsSettlesAndSavesLikeTheClosedPill) {
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
  brumlet_test::Wm().paintRoot(0x808080);  // a grey desktop
  brumlet_test::run({"xdotool", "mousemove", "--sync", "330", "630"});
  const brumlet_test::RealApp app(kBin);
  const auto settingsText = [&] {
    std::ifstream in(home_ / ".config/brumlet/BrumletBar.ini");
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  {
    brumlet_test::Background running({app.program()}, env());
    ASSERT_TRUE(spinUntil([&] { return brumlet_test::RealApp::isTheInstance(running.pid()); }));
    ASSERT_TRUE(spinUntil(islandShown));
    ASSERT_TRUE(spinUntil(pillDrawn));
    // The pointer on the pill opens it, as it does before most drags.
    brumlet_test::run({"xdotool", "mousemove", "--sync", "1380", "39"});
    ASSERT_TRUE(spinUntil(open)) << "hovering did not open the island";
    // The press makes the open island take the keyboard, as a click into it
    // does; a hand takes longer than that to move on.
    ASSERT_EQ(brumlet_test::run({"xdotool", "mousedown", "1"}).status, 0);
    EXPECT_TRUE(spinUntil([] { return focusName() == "Brumlet island\n"; })) << focusName();
    const auto dragged = brumlet_test::run({"xdotool", "mousemove", "--sync", "1200", "200", "mousemove", "--sync",
                                            "400", "700", "mousemove", "--sync", "80", "860", "mouseup", "1"});
    ASSERT_EQ(dragged.status, 0) << dragged.err;
    EXPECT_TRUE(spinUntil(pillAtLowerLeft)) << "the open bubble did not move to the lower left";
    // Saved at the corner it grows from, the lower left, opening upward.
    EXPECT_TRUE(spinUntil([&] {
      const std::string text = settingsText();
      const auto at = text.find("floatingPillOrigin=");
      return at != std::string::npos && text.substr(at, text.find('\n', at) - at).find("leading,up") != std::string::npos;
    })) << settingsText();
    brumlet_test::saveArtifact(grabRoot(), "island_end_to_end_open_dragged");
    // Hover still works: away and back onto the pill opens it above the pill.
    brumlet_test::run({"xdotool", "mousemove", "--sync", "700", "300"});
    brumlet_test::run({"xdotool", "mousemove", "--sync", "60", "873"});
    EXPECT_TRUE(spinUntil([] { return black(grabRoot().pixel(12 + 100, 888 - 100)); })) << "hovering the pill did nothing";
  }
  ASSERT_TRUE(spinUntil([] { return !islandShown(); }));
  brumlet_test::run({"xdotool", "mousemove", "--sync", "700", "300"});
  brumlet_test::Background again({app.program()}, env());
  ASSERT_TRUE(spinUntil([&] { return brumlet_test::RealApp::isTheInstance(again.pid()); }));
  ASSERT_TRUE(spinUntil(islandShown));
  EXPECT_TRUE(spinUntil(pillAtLowerLeft)) << "the pill was not back in the lower left after the restart";
}

TEST_F(IslandEndToEnd, WithoutACompositorNoFrameOfTheOpeningShowsBlackBeyondTheDrawnIsland) {
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
  brumlet_test::Wm().paintRoot(0x808080);  // a grey desktop
  brumlet_test::run({"xdotool", "mousemove", "--sync", "300", "650"});
  const brumlet_test::RealApp app(kBin);
  brumlet_test::Background running({app.program()}, env());
  ASSERT_NO_FATAL_FAILURE(pillAtRest(running));

  // Without a compositor the window's undrawn pixels show black. The island
  // strokes its edge, so the lowest row of whatever covers the desktop shows
  // that faint edge when it is the island, and bare black when it is window
  // beyond the island as drawn (its content fills its inside, clipped to it,
  // and may lie anywhere there while it grows).
  const auto desktop = [](QRgb c) {
    return std::abs(qRed(c) - 128) < 10 && std::abs(qGreen(c) - 128) < 10 && std::abs(qBlue(c) - 128) < 10;
  };
  const auto blackBeyondTheIsland = [&](const QImage& frame) {
    const int left = 1440 - 900;
    int bottom = frame.height() - 1;
    const auto covered = [&](int y) {
      for (int x = left; x < 1440; x += 2)
        if (!desktop(frame.pixel(x, y))) return true;
      return false;
    };
    while (bottom > kTop && !covered(bottom)) --bottom;
    int black = 0, seen = 0;
    for (int x = left; x < 1440; ++x) {
      const QRgb c = frame.pixel(x, bottom);
      if (desktop(c)) continue;
      ++seen;
      if (qRed(c) < 10 && qGreen(c) < 10 && qBlue(c) < 10) ++black;
    }
    return black * 2 > seen ? bottom : 0;
  };
  ASSERT_EQ(blackBeyondTheIsland(grabRoot()), 0);
  ASSERT_EQ(brumlet_test::run({"xdotool", "key", "ctrl+alt+super+l"}).status, 0);
  // Frames for a second or 40 of them, whichever is more: the opening and
  // the island at rest.
  std::vector<QImage> frames;
  const auto begun = std::chrono::steady_clock::now();
  spinUntil([&] {
    frames.push_back(grabRoot());
    return frames.size() >= 40 && std::chrono::steady_clock::now() - begun > std::chrono::seconds(1);
  }, 5000);
  ASSERT_TRUE(open()) << "the island never opened";
  int flashes = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (blackBeyondTheIsland(frames[i]) == 0) continue;
    if (flashes++ == 0) brumlet_test::saveArtifact(frames[i], "island_opening_flash");
  }
  EXPECT_EQ(flashes, 0) << flashes << " of " << frames.size() << " frames showed black below the drawn island";
  brumlet_test::saveArtifact(frames.back(), "island_opening_last_frame");
}

TEST_F(IslandEndToEnd, AFailedCopyIsARedToastOfAtLeastTheMinimumTimeAndNotAMessage) {
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
  brumlet_test::Wm().paintRoot(0x808080);  // a grey desktop
  brumlet_test::run({"xdotool", "mousemove", "--sync", "300", "640"});
  // Set up, but nothing recorded yet: the copy fails with a message, where a
  // home not set up would bring the setup window instead.
  ASSERT_EQ(bm({"setup", "--yes", "--bin", kBin}).status, 0);
  const brumlet_test::RealApp app(kBin);
  brumlet_test::Background running({app.program()}, env());
  ASSERT_TRUE(spinUntil([&] { return brumlet_test::RealApp::isTheInstance(running.pid()); }));
  ASSERT_TRUE(spinUntil(islandShown));
  ASSERT_TRUE(spinUntil(pillDrawn));
  ASSERT_FALSE(redNearThePill());

  using Clock = std::chrono::steady_clock;
  ASSERT_EQ(brumlet_test::run({"xdotool", "key", "ctrl+alt+super+c"}).status, 0);
  bool panel = false;
  ASSERT_TRUE(spinUntil([&] {
    panel = panel || messagePanelShown();
    return redNearThePill();
  })) << app.runs();
  const Clock::time_point seen = Clock::now();
  brumlet_test::saveArtifact(grabRoot(), "island_end_to_end_failed_copy");
  Clock::time_point last = seen;
  spinUntil([&] {
    panel = panel || messagePanelShown();
    if (!redNearThePill()) return true;
    last = Clock::now();
    return false;
  });
  // The toast stays 1.8 s at least; the span between the first and the last
  // frame seen red is shorter by the time between two looks.
  const double shown = std::chrono::duration<double>(last - seen).count();
  EXPECT_GE(shown, 1.2) << "the red toast went after " << shown << " s";
  EXPECT_FALSE(panel) << "the failure also came out in the message panel";
  EXPECT_TRUE(spinUntil(pillDrawn)) << "the pill came back after the toast";
}

TEST_F(IslandEndToEnd, AFullScreenPlayerSendsItAwayThePickBringsItPinnedAndItReturnsAfter) {
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
  brumlet_test::Wm().paintRoot(0x808080);  // a grey desktop
  brumlet_test::run({"xdotool", "mousemove", "--sync", "300", "660"});
  brumlet_test::Wm wm;  // this test plays the window manager
  const brumlet_test::RealApp app(kBin);
  brumlet_test::Background running({app.program()}, env());
  ASSERT_TRUE(spinUntil([&] { return brumlet_test::RealApp::isTheInstance(running.pid()); }));
  ASSERT_TRUE(spinUntil(islandShown));
  ASSERT_TRUE(spinUntil(pillDrawn));

  const auto fullScreen = [&](const brumlet_test::StandInApp& player) {
    wm.place(player.window(), {0, 0, 1440, 900}, 0x2040C0);
    wm.setAtoms(player.window(), "_NET_WM_STATE", {"_NET_WM_STATE_FULLSCREEN"});
    wm.setClients({player.window()});
    wm.activate(player.window());
  };
  {
    brumlet_test::StandInApp player("mpv");
    ASSERT_NE(player.window(), 0u);
    fullScreen(player);
    ASSERT_TRUE(spinUntil([] { return !islandShown(); })) << "the island stayed over the player";

    // The pick shortcut still reaches it: shown pinned, over the player.
    ASSERT_EQ(brumlet_test::run({"xdotool", "key", "ctrl+alt+super+l"}).status, 0);
    ASSERT_TRUE(spinUntil(islandShown)) << "the pick left the island hidden";
    EXPECT_TRUE(spinUntil(open)) << "the island came back but not open";
    EXPECT_TRUE(spinUntil([] { return focusName() == "Brumlet island\n"; })) << focusName();
    brumlet_test::saveArtifact(grabRoot(), "island_end_to_end_pinned_over_player");
    brumlet_test::run({"xdotool", "key", "Escape"});
    ASSERT_TRUE(spinUntil([] { return !open(); }));

    // Back to the player: away again.
    wm.activate(player.window());
    ASSERT_TRUE(spinUntil([] { return !islandShown(); })) << "the island stayed over the player";

    // The player quits; the window manager drops it from its lists.
    player.kill();
    wm.setClients({});
    wm.activate(0);
  }
  const auto gone = std::chrono::steady_clock::now();
  ASSERT_TRUE(spinUntil(islandShown)) << "the island did not come back after the player";
  const double back = std::chrono::duration<double>(std::chrono::steady_clock::now() - gone).count();
  // The return is due within 1.2 s; a busy machine may take longer, so the
  // figure is reported rather than held against a clock.
  std::printf("island back %.2f s after the player left\n", back);
  EXPECT_TRUE(spinUntil(pillDrawn));
}

}  // namespace
