// The full-screen step-aside over a desktop the test describes: the window
// list, the application in front and its events come from a fake desktop,
// process names from a table, categories from desktop entries the test
// writes, time from a fake queue. Each test runs on two offscreen screens.
#include "BrumletBar/overlay/FullScreenQuiet.hpp"

#include <unistd.h>

#include <QGuiApplication>
#include <QScreen>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "BrumletBar/desktop/Desktop.hpp"
#include "BrumletBar/overlay/OverlayPanel.hpp"
#include "BrumletKit/AppNotifications.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/FakeMainQueue.hpp"
#include "BrumletKit/QuietSetting.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/LogCapture.hpp"

namespace BrumletBar {
namespace {

// Each test hands this to `rerunOnScreens` and returns at once when that answers true. Right
// begins where Left ends, at x = 1440, and window bounds are given in this shared space.
// `kLeftFull` and `kRightFull` repeat these numbers and must change with them.
constexpr const char* kScreens = R"({
  "screens": [
    {"name": "Left", "x": 0, "y": 0, "width": 1440, "height": 900, "logicalDpi": 96, "logicalBaseDpi": 96},
    {"name": "Right", "x": 1440, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96}
  ]
})";

// Made-up process ids. They mean something only through the table in `Rig::names`.
constexpr pid_t kMpv = 100, kXterm = 200, kVlc = 300, kPlayer = 400, kEmpty = 500, kGarbage = 600;

/// A desktop the test sets: windows front to back, the front application,
/// and its events emitted by hand.
class FakeDesktop final : public Desktop {
 public:
  bool isLive = true;
  std::vector<DesktopWindow> windows;
  std::optional<FrontApplication> frontApp;
  // Counts the reads of the window list, so a test can show that the list was not asked for at
  // all.
  int listReads = 0;

  bool live() const override { return isLive; }
  std::optional<FrontApplication> front() override { return frontApp; }
  std::vector<DesktopWindow> frontToBack() override {
    ++listReads;
    return windows;
  }
  std::vector<RunningApp> running() override { return {}; }
};

// Layer 0 is a normal window; the cases use 1 for a floating panel. The last two values are the
// same for every window here.
DesktopWindow window(pid_t pid, QRectF bounds, int layer = 0) { return {pid, layer, bounds, 1, false}; }
const QRectF kLeftFull(0, 0, 1440, 900), kRightFull(1440, 0, 1920, 1080);

// Everything one `FullScreenQuiet` needs, with an overlay already on the Left screen. The order of
// the members matters: `quiet` comes last, so it is destroyed before the panel, queue and other
// objects that its sources and callbacks use.
struct Rig {
  Rig() {
    const auto applications = brumlet_test::appDirs().dataHome / "applications";
    std::filesystem::create_directories(applications);
    // The stream is a temporary and is closed at the end of the statement, so each file is
    // complete before `DesktopApps` is created below. `categories` is written as given and brings
    // its own line break.
    auto entry = [&](const char* id, const char* categories) {
      std::ofstream(applications / (std::string(id) + ".desktop"))
          << "[Desktop Entry]\nType=Application\nName=" << id << "\nExec=" << id << "\n" << categories;
    };
    // These names are not recognised as players by themselves, so only the category can decide.
    // "myplayer" has the exact entry "Video". "garbage" has near misses: a control character with
    // a split word, "AudioVideo" alone, and "Videos". None of them may count as "Video".
    entry("myplayer", "Categories=AudioVideo;Video;\n");
    entry("emptycats", "Categories=\n");
    entry("garbage", "Categories=;;\x01Vi deo;AudioVideo;Videos\n");
    // Only the test's own entries: the machine's must not decide anything.
    qputenv("XDG_DATA_DIRS", (brumlet_test::appDirs().home / "share").string().c_str());
    apps = std::make_unique<DesktopApps>();
    defaults->registerDefaults(BrumletKit::QuietSetting::defaults());

    // From x = 620 to 820, well inside Left, which makes Left the overlay's display in every test.
    panel.setGeometry(620, 0, 200, 40);
    panel.present();
    quiet = std::make_unique<FullScreenQuiet>(
        "island", [this] { return &panel; }, [this] { return opened; }, [this] { ++hides; },
        FullScreenQuiet::Sources{desktop, *apps, *defaults, queue, notifications});
    // Replaces the look-up of real processes. An id missing from the table gives no name, which
    // stands for a process that has already gone.
    quiet->applicationName = [this](pid_t pid) -> std::optional<QString> {
      if (auto it = names.find(pid); it != names.end()) return it->second;
      return std::nullopt;
    };
  }
  ~Rig() { qunsetenv("XDG_DATA_DIRS"); }

  // Only sets the state; no event is sent, so a test has to call `check()` or emit one. The
  // look-up with `[]` adds an empty name for an unknown id, which would turn a process that is
  // gone into one without a name.
  void front(pid_t pid) { desktop.frontApp = FrontApplication{pid, names[pid], names[pid], 1}; }
  // Asks both the window and the object's own state, so the two cannot drift apart unnoticed.
  bool shown() const { return panel.windowOpacity() == 1.0 && !quiet->hidden(); }

  std::map<pid_t, QString> names{{kMpv, "mpv"},         {kXterm, "xterm"},        {kVlc, "vlc"},
                                 {kPlayer, "myplayer"}, {kEmpty, "emptycats"},   {kGarbage, "garbage"}};
  FakeDesktop desktop;
  std::unique_ptr<DesktopApps> apps;
  std::unique_ptr<BrumletKit::Defaults> defaults = BrumletKit::Defaults::inMemory();
  BrumletKit::FakeMainQueue queue;
  BrumletKit::AppNotifications notifications;
  OverlayPanel panel;
  bool opened = false;
  // Counts the runs of the callback for hiding, which is due once per hiding and not once per
  // check.
  int hides = 0;
  std::unique_ptr<FullScreenQuiet> quiet;
};

TEST(FullScreenQuiet, OffMeansShownWithoutATimerOrAWindowList) {
  if (brumlet_test::rerunOnScreens(kScreens)) return;
  Rig rig;
  rig.defaults->set(BrumletKit::QuietSetting::hideInFullScreen, false);
  rig.desktop.windows = {window(kMpv, kLeftFull)};
  rig.front(kMpv);
  rig.desktop.windowListChanged();
  // Long enough for both delayed re-checks and several poll ticks, had any been started. The zero
  // reads below count from the rig's creation.
  rig.queue.advance(5);
  EXPECT_TRUE(rig.shown());
  EXPECT_FALSE(rig.quiet->polling());
  EXPECT_EQ(rig.desktop.listReads, 0);

  // Switched on in the settings: aside at once.
  rig.defaults->set(BrumletKit::QuietSetting::hideInFullScreen, true);
  // The queue is not advanced between this and the expectations, so the change has to take effect
  // within the notification itself.
  rig.notifications.post(QString(BrumletKit::AppNotifications::brumletQuietChanged));
  EXPECT_TRUE(rig.quiet->hidden());
  EXPECT_EQ(rig.panel.windowOpacity(), 0.0);
  EXPECT_TRUE(rig.quiet->polling());
  // And off again: back at once, the poll stopped.
  rig.defaults->set(BrumletKit::QuietSetting::hideInFullScreen, false);
  rig.notifications.post(QString(BrumletKit::AppNotifications::brumletQuietChanged));
  EXPECT_TRUE(rig.shown());
  EXPECT_FALSE(rig.quiet->polling());
}

TEST(FullScreenQuiet, WhatCoversTheOverlaysDisplay) {
  if (brumlet_test::rerunOnScreens(kScreens)) return;
  ASSERT_EQ(QGuiApplication::screens().size(), 2);
  // The list is read front to back and the first window that counts decides. Panels, our own
  // windows, and windows without area or outside the screens are passed over. Another program's
  // normal window ends the search, even with process id 0, while a player's own small window does
  // not hide its full-screen one. Up to 2 px may be missing at each edge: {2, 2, 1436, 896} ends
  // at 1438 × 898 on a 1440 × 900 screen and covers it, {3, 3, 1434, 894} ends at 1437 × 897 and
  // does not.
  const struct {
    const char* what;
    std::vector<DesktopWindow> windows;
    bool hidden;
  } cases[] = {
      {"a player full screen on this screen", {window(kMpv, kLeftFull)}, true},
      {"a player full screen on the other screen", {window(kMpv, kRightFull)}, false},
      {"a normal window before the player", {window(kXterm, {100, 100, 300, 200}), window(kMpv, kLeftFull)}, false},
      {"the player's own small window before its full-screen one",
       {window(kMpv, {100, 100, 300, 200}), window(kMpv, kLeftFull)},
       true},
      {"a floating panel before the player", {window(kXterm, {0, 0, 1440, 30}, 1), window(kVlc, kLeftFull)}, true},
      {"our own window before it", {window(::getpid(), {100, 100, 300, 200}), window(kMpv, kLeftFull)}, true},
      {"a player 2 px inside each edge", {window(kMpv, {2, 2, 1436, 896})}, true},
      {"a player 3 px inside each edge", {window(kMpv, {3, 3, 1434, 894})}, false},
      {"a video category in the desktop entry", {window(kPlayer, kLeftFull)}, true},
      {"an empty Categories=", {window(kEmpty, kLeftFull)}, false},
      {"garbage in Categories=", {window(kGarbage, kLeftFull)}, false},
      {"another host's window (pid 0) full screen", {window(0, kLeftFull)}, false},
      {"another host's window before the player", {window(0, {100, 100, 300, 200}), window(kMpv, kLeftFull)}, false},
      {"zero and off-screen bounds before the player",
       {window(kXterm, {100, 100, 0, 0}), window(kXterm, {-500, -500, 200, 200}), window(kXterm, {5000, 0, 300, 300}),
        window(kMpv, kLeftFull)},
       true},
      {"a process gone before its look-up", {window(999, kLeftFull)}, false},
      {"nothing", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new rig for each case, so neither a remembered process name nor an overlay already aside
    // reaches the next one.
    Rig rig;
    rig.desktop.windows = c.windows;
    rig.quiet->check();
    EXPECT_EQ(rig.quiet->hidden(), c.hidden);
    EXPECT_EQ(rig.panel.windowOpacity(), c.hidden ? 0.0 : 1.0);
    // Stepping aside only makes the panel transparent. It stays placed, as a panel that is not
    // placed is no longer checked.
    EXPECT_TRUE(rig.panel.placed());
  }
}

TEST(FullScreenQuiet, AnOverlayTheUserOpenedStays) {
  if (brumlet_test::rerunOnScreens(kScreens)) return;
  // Created before the rig, so it also catches what is logged while that is set up. The "island"
  // in the messages is the name the rig passes in.
  brumlet_test::LogCapture log;
  Rig rig;
  rig.desktop.windows = {window(kMpv, kLeftFull)};
  rig.quiet->check();
  ASSERT_TRUE(rig.quiet->hidden());
  EXPECT_EQ(rig.hides, 1);
  EXPECT_TRUE(log.contains("island out of the way of a full-screen video, slides or game"));
  // One more check by hand and three seconds of polling find the same player, and the callback
  // must not run again.
  rig.quiet->check();
  rig.queue.advance(3);
  EXPECT_EQ(rig.hides, 1) << "onHide runs once a hiding";

  // The flag alone changes nothing until the next check. From then on it outweighs the player,
  // which still covers the screen.
  rig.opened = true;  // the pick shortcut pins it open and re-checks
  rig.quiet->check();
  EXPECT_TRUE(rig.shown());
  EXPECT_TRUE(log.contains("island shown again"));
  rig.queue.advance(3);
  EXPECT_TRUE(rig.shown()) << "the poll leaves an open overlay alone";

  rig.opened = false;  // the picker closed
  // This is a new hiding, so the callback runs a second time.
  rig.quiet->check();
  EXPECT_TRUE(rig.quiet->hidden());
  EXPECT_EQ(rig.hides, 2);
}

TEST(FullScreenQuiet, TheReChecksAfterANotificationFindWhatItMissed) {
  if (brumlet_test::rerunOnScreens(kScreens)) return;
  Rig rig;
  // With a terminal in front no poll runs, so whatever is found below comes from the delayed
  // re-checks alone.
  rig.front(kXterm);
  rig.quiet->check();
  ASSERT_FALSE(rig.quiet->polling());

  // A flood of notifications: two pending re-checks, no more.
  for (int i = 0; i < 50; ++i) {
    if (i % 5 == 0) rig.desktop.frontAppChanged(kXterm);
    else if (i % 5 == 1) rig.desktop.desktopChanged();
    else if (i % 5 == 2) rig.desktop.windowListChanged();
    else if (i % 5 == 3) rig.desktop.frontWindowStateChanged();
    else rig.notifications.post(QString(BrumletKit::AppNotifications::brumletQuietChanged));
  }
  // Ten of each kind of event leave one re-check at 0.4 s and one at 1.2 s: a new event replaces
  // the pending pair and does not add another.
  EXPECT_EQ(rig.queue.pendingCount(), 2);

  // The window manager makes the player full screen only after the last
  // notification: the 0.4 s re-check sees it.
  rig.desktop.windows = {window(kMpv, kLeftFull)};
  // The fake clock has not moved since the flood, so the steps add up from there: 0.39 s is just
  // before the first re-check, 0.41 s just after it.
  rig.queue.advance(0.39);
  EXPECT_FALSE(rig.quiet->hidden());
  rig.queue.advance(0.02);
  EXPECT_TRUE(rig.quiet->hidden());

  // It leaves full screen, again unannounced: the 1.2 s re-check brings the
  // overlay back (the poll's first tick would come later, at 1.4 s).
  rig.desktop.windows = {window(kMpv, {200, 100, 800, 600})};
  // The clock now stands at 1.19 s, and the next step takes it to 1.21 s. Going aside at 0.4 s
  // started the poll, whose interval of one second leads to the 1.4 s named above.
  rig.queue.advance(0.78);
  EXPECT_TRUE(rig.quiet->hidden());
  rig.queue.advance(0.02);
  EXPECT_TRUE(rig.shown());
  EXPECT_FALSE(rig.quiet->polling()) << "nothing quiet in front and nothing aside";
}

TEST(FullScreenQuiet, AProcessIdReusedAfterATerminationIsAskedAgain) {
  if (brumlet_test::rerunOnScreens(kScreens)) return;
  Rig rig;
  const pid_t pid = 700;
  rig.names[pid] = "xterm";
  rig.desktop.windows = {window(pid, kLeftFull)};
  rig.quiet->check();
  EXPECT_FALSE(rig.quiet->hidden());

  // The terminal quits and a player gets its process id: the cached answer
  // stands until a termination is announced.
  rig.names[pid] = "mpv";
  // This event does lead to a check, but the answer for id 700 is still the terminal's. Only
  // `appTerminated` drops it, and it checks again at once.
  rig.desktop.windowListChanged();
  EXPECT_FALSE(rig.quiet->hidden());
  rig.desktop.appTerminated(pid);
  EXPECT_TRUE(rig.quiet->hidden());

  // A process gone before its look-up is not remembered either way.
  const pid_t late = 800;
  // Id 800 is not in the table yet, so the look-up fails. Were that failure remembered, the name
  // added next would go unseen, as no termination is announced here.
  rig.desktop.windows = {window(late, kLeftFull)};
  rig.desktop.windowListChanged();
  EXPECT_FALSE(rig.quiet->hidden());
  rig.names[late] = "vlc";
  rig.desktop.windowListChanged();
  EXPECT_TRUE(rig.quiet->hidden());
}

TEST(FullScreenQuiet, ThePollRunsOnlyWhileOnAndAQuietAppIsInFrontOrTheOverlayAside) {
  if (brumlet_test::rerunOnScreens(kScreens)) return;
  Rig rig;
  // The cases share one rig and run in this order, so each also tests the change from the one
  // before. In the fourth the terminal is in front, and the poll runs only because the overlay is
  // aside; without it the end of the video could be missed. The fifth has a player in front and
  // full screen, yet the setting outweighs both.
  const struct {
    const char* what;
    bool on;
    std::optional<pid_t> front;
    std::vector<DesktopWindow> windows;
    bool polling;
  } cases[] = {
      {"a player in front, windowed", true, kMpv, {window(kMpv, {100, 100, 300, 200})}, true},
      {"a terminal in front", true, kXterm, {window(kXterm, {100, 100, 300, 200})}, false},
      {"nothing in front", true, std::nullopt, {}, false},
      {"aside, a terminal in front", true, kXterm, {window(kMpv, kLeftFull)}, true},
      {"off, a player in front", false, kMpv, {window(kMpv, kLeftFull)}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    rig.defaults->set(BrumletKit::QuietSetting::hideInFullScreen, c.on);
    if (c.front) rig.front(*c.front);
    else rig.desktop.frontApp.reset();
    rig.desktop.windows = c.windows;
    rig.quiet->check();
    EXPECT_EQ(rig.quiet->polling(), c.polling);
  }

  // Polling, the tick checks: a player that goes full screen unannounced.
  rig.defaults->set(BrumletKit::QuietSetting::hideInFullScreen, true);
  rig.front(kMpv);
  rig.desktop.windows = {window(kMpv, {100, 100, 300, 200})};
  rig.quiet->check();
  ASSERT_TRUE(rig.quiet->polling());
  rig.desktop.windows = {window(kMpv, kLeftFull)};
  // No event has announced the larger window; exactly one poll interval passes, and its tick has
  // to find it.
  rig.queue.advance(1.0);
  EXPECT_TRUE(rig.quiet->hidden());

  // An overlay its owner took away (another mode) stops the poll and keeps its state.
  rig.panel.dismiss(0);
  // `dismiss` alone does not stop the poll; the check notices that the panel is no longer placed.
  // `hidden()` stays true because nothing was decided about the windows, only that there is no
  // overlay to move.
  rig.quiet->check();
  EXPECT_FALSE(rig.quiet->polling());
  EXPECT_TRUE(rig.quiet->hidden());
  // Earlier checks have read the list, so the test compares with the count at this point and not
  // with zero.
  const int reads = rig.desktop.listReads;
  rig.queue.advance(5);
  EXPECT_EQ(rig.desktop.listReads, reads) << "an overlay that is not placed is never polled";
}

TEST(FullScreenQuiet, WithoutAWindowListNeverAsideAndNoPoll) {
  if (brumlet_test::rerunOnScreens(kScreens)) return;
  Rig rig;
  // The player stays in the window list and in front, so only `live()` can be what keeps the
  // overlay shown. The list must not even be read.
  rig.desktop.isLive = false;
  rig.desktop.windows = {window(kMpv, kLeftFull)};
  rig.front(kMpv);
  rig.quiet->check();
  rig.queue.advance(3);
  EXPECT_TRUE(rig.shown());
  EXPECT_FALSE(rig.quiet->polling());
  EXPECT_EQ(rig.desktop.listReads, 0);
}

}  // namespace
}  // namespace BrumletBar
