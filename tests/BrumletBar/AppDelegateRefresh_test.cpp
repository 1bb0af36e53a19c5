// The delegate's refresh, finished-command notifications, forget and URL
// commands offscreen, over a fake bm that answers by its argument vector and
// logs every run, the real change observer, a fake application in front, and
// doubles for the notifier, the overlays and the message surface. The forget
// confirmation is the real dialog, answered through Qt Test.
#include "BrumletBar/AppDelegate.hpp"

#include <QApplication>
#include <QDBusConnection>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QMutex>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/BrumletBar/rig/LogCapture.hpp"

#include "BrumletBar/desktop/FrontApp.hpp"
#include "BrumletKit/ChangeObserver.hpp"
#include "BrumletKit/DataDirectory.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/MainQueue.hpp"
#include "tests/BrumletBar/rig/DelegateDoubles.hpp"
#include "tests/app/BrumletKit/FakeBm.hpp"
#include "tests/support/fake_bm.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using BrumletBar::AppDelegate;
using BrumletKit::CommandInfo;
using brumlet_test::FakeBmTool;
using namespace brumlet_test::delegate;
using brumlet_test::spinUntil;
using Argv = FakeBmTool::Argv;

// The two runs of one refresh are this one and the recent list below. Answers are keyed and runs
// counted by the whole argument vector, so a flag changed in the delegate misses its prepared
// answer and shows up in the counts.
const Argv kSessions = {"--json", "sessions"};
const Argv kRecent = {"--json", "--list", "100", "--global"};
// Asked for at start-up and not by a refresh; start() waits for this run so that it cannot slip
// into a test's own count.
const Argv kTerminals = {"--json", "config", "--terminals"};

// ---- bm's records ----

struct Row {
  // Also fixes the start time, see json().
  std::int64_t id;
  QString session;
  QString cmd;
  std::optional<std::int64_t> durationMs;  ///< none: still running
  int exit = 0;
};

// Turns a row into bm's record. Row 2 with a duration of 5 starts at 2,000,000 ms and ends at
// 2,000,005. End times follow the ids as long as durations stay under 1,000,000 ms.
QJsonObject json(const Row& r) {
  // Commands start a thousand seconds apart: ids and end times keep one order.
  const qint64 started = 1'000'000 * r.id;
  QJsonObject o{{"id", qint64(r.id)}, {"session", r.session}, {"cmd", r.cmd},    {"cwd", "/src"},
                {"status", r.durationMs ? "completed" : "running"},
                {"status_text", r.durationMs ? u"exit %1"_qs.arg(r.exit) : u"running"_qs},
                {"started_at_ms", started}, {"bytes", 6}, {"has_output", true}};
  // A running command has no end fields at all, rather than nulls or zeros, and its `exit` is
  // ignored.
  if (r.durationMs) {
    o["exit_code"] = r.exit;
    o["ended_at_ms"] = started + *r.durationMs;
    o["duration_ms"] = qint64(*r.durationMs);
  }
  return o;
}

// Rows go out in the order given. Nothing sorts them here, so a test that wants the newest first
// has to write them that way.
std::string list(const std::vector<Row>& rows) {
  QJsonArray a;
  for (const Row& r : rows) a << json(r);
  return QJsonDocument(a).toJson(QJsonDocument::Compact).toStdString();
}

/// Open sessions with the commands running in each.
std::string sessions(const std::vector<std::pair<QString, std::vector<Row>>>& open) {
  QJsonArray a;
  for (const auto& [id, running] : open) {
    QJsonArray r;
    for (const Row& row : running) r << json(row);
    // Just the id and the running commands differ between sessions; the pid and the start time are
    // fixed fillers.
    a << QJsonObject{{"id", id}, {"short_id", id}, {"pid", 100}, {"started_at_ms", 1}, {"running", r}};
  }
  return QJsonDocument(a).toJson(QJsonDocument::Compact).toStdString();
}

// The answer to any argument vector a test has not prepared. Although it exits with 1, a refresh
// takes it as empty lists and not as a failure, so a test may start without preparing anything.
const FakeBmTool::Answer kNothingRecorded{"", 1, "bm: nothing recorded yet\n"};


// ---- The fixture ----

class Refresh : public testing::Test {
 protected:
  std::optional<brumlet_test::LogCapture> log_;
  void SetUp() override {
    log_.emplace();
    bm_.otherwise(kNothingRecorded);
  }
  void TearDown() override {
    // The delegate goes while the log capture still stands, so whatever it logs on its way out is
    // captured too.
    delegate_.reset();
    log_.reset();
  }

  /// The delegate before start-up; `start` finishes it.
  AppDelegate& make() {
    // The parts point into the fixture, through raw pointers and through lambdas holding `this`,
    // so the delegate must be gone before the members they use.
    AppDelegate::Wiring parts;
    parts.defaults = defaults_.get();
    parts.locate = [this]() -> std::optional<BrumletKit::BmClient> {
      if (!bmFound_) return std::nullopt;
      return BrumletKit::BmClient(QString::fromStdString(bm_.tool().string()), std::nullopt,
                                  QString::fromStdString(folder_.path().string()));
    };
    parts.hud = std::make_unique<FakeHud>(screen_);
    parts.front = &front_;
    parts.setClipboard = [this](const QString& text) { clipboard_.push_back(text); };
    parts.makeIsland = [this](AppDelegate&) { return std::make_unique<FakeIsland>(screen_); };
    parts.hasTray = [] { return true; };
    parts.makeOnboarding = [this](const BrumletKit::BmClient&) { return std::make_unique<FakeOnboarding>(screen_); };
    parts.makePicker = [this](AppDelegate&) { return std::make_unique<FakePicker>(screen_); };
    parts.hasNotch = [] { return false; };
    parts.hotKeys = std::make_unique<BrumletBar::HotKeys>(std::make_unique<FreeKeys>());
    parts.makeNotifier = [this](BrumletBar::Notifier::CopyAction copy) {
      return std::make_unique<RecordingNotifier>(screen_, std::move(copy));
    };
    // Without a replacement the real dialog comes up. The function is copied into the parts here,
    // so a test has to set `confirm_` before make() or start().
    if (confirm_) parts.confirmForget = confirm_;
    auto item = std::make_unique<BrumletBar::StatusItemController>();
    // Taken before the item moves into the delegate, which owns it from then on. The pointer is
    // good until that delegate is reset, and the next make() sets it anew.
    status_ = item.get();
    parts.status = std::move(item);
    delegate_ = std::make_unique<AppDelegate>(std::move(parts));
    return *delegate_;
  }

  /// Starts the delegate (floating mode: the island stands for the status
  /// item) and waits for the start-up's refresh to be shown.
  AppDelegate& start() {
    // A test that needs the delegate before start-up calls make() itself. Tests that loop over
    // cases reset the delegate, so a new one is built here.
    if (!delegate_) make();
    // The log keeps the runs of earlier delegates in the same test, so the wait below looks for
    // one more run than there were and not for the first.
    const size_t asked = runsOf(kTerminals);
    delegate_->applicationDidFinishLaunching();
    // This compares with a fixed count, so a test that starts a second delegate has to reset
    // `screen_` first, or the wait ends at once on the old updates.
    EXPECT_TRUE(spinUntil([&] { return screen_.updates >= 1; })) << "the start-up's refresh was not shown";
    // The extra terminals are asked for at once, before the refresh: counted
    // here, so the tests' own runs are all that follow.
    EXPECT_TRUE(spinUntil([&] { return runsOf(kTerminals) > asked; })) << "the extra terminals were not asked for";
    return *delegate_;
  }

  /// Runs one refresh and waits until it is shown.
  void refreshed() {
    // Any update after this point ends the wait, so call it when no other refresh is still on its
    // way. A failed assertion here leaves this helper, not the calling test.
    const int before = screen_.updates;
    delegate_->refresh();
    ASSERT_TRUE(spinUntil([&] { return screen_.updates > before; })) << "refresh not shown";
  }

  std::vector<Argv> runs() const { return bm_.runs(); }
  /// The runs after the first `count`, sorted (runs overlap).
  std::vector<Argv> sortedRunsSince(size_t count) const {
    // Sorting puts kRecent before kSessions, since "--list" comes before "sessions", so expected
    // lists are written in that order.
    const std::vector<Argv> all = runs();
    std::vector<Argv> since(all.begin() + long(count), all.end());
    std::sort(since.begin(), since.end());
    return since;
  }
  size_t runsOf(const Argv& argv) const {
    const std::vector<Argv> all = runs();
    return size_t(std::count(all.begin(), all.end(), argv));
  }
  std::string toolTip() const { return status_->item().toolTip().toStdString(); }
  std::vector<std::int64_t> recentIds() const {
    std::vector<std::int64_t> ids;
    for (const CommandInfo& row : status_->recent()) ids.push_back(row.id);
    return ids;
  }

  // Order matters: bm_ is built from this folder's path, and members are destroyed from last to
  // first, so `delegate_` goes before the defaults, screen and front application it points to.
  brumlet_test::TempDir folder_;
  FakeBmTool bm_{folder_.path()};
  bool bmFound_ = true;
  // Empty means that the real dialog asks.
  std::function<bool(QMessageBox&)> confirm_;
  FakeFront front_;
  Screen screen_;
  std::vector<QString> clipboard_;
  std::unique_ptr<BrumletKit::Defaults> defaults_ = BrumletKit::Defaults::inMemory();
  std::unique_ptr<AppDelegate> delegate_;
  // Not owned; see make().
  BrumletBar::StatusItemController* status_ = nullptr;
};

TEST_F(Refresh, StampingTheStoreRunsOneRefreshOfTheOpenSessionsAndTheRecentCommands) {
  start();
  EXPECT_EQ(toolTip(), "Brumlet") << "nothing recorded yet counts as empty lists";
  EXPECT_TRUE(recentIds().empty());

  // Command 3 spans two lines to show that the running text is its headline: the first line plus a
  // count of the rest.
  bm_.answer(kSessions, {sessions({{u"s1"_qs, {{3, u"s1"_qs, u"make -j8\nmake install"_qs, std::nullopt}}}})});
  bm_.answer(kRecent, {list({{3, u"s1"_qs, u"make -j8\nmake install"_qs, std::nullopt}, {2, u"s1"_qs, u"ls"_qs, 5}})});
  // Counted before the stamps, so the start-up's own runs stay out of the comparison at the end.
  const size_t before = runs().size();
  const std::filesystem::path data = BrumletKit::DataDirectory::path().toStdString();
  std::filesystem::create_directories(data);
  // A burst of stamps, as the recorder writes them.
  for (int i = 0; i < 3; ++i) brumlet_test::write_file(data / "changed", std::to_string(i));
  ASSERT_TRUE(spinUntil([&] { return toolTip() == "Brumlet — 1 command running"; })) << toolTip();
  EXPECT_EQ(screen_.running, u"make -j8 +1 line"_qs);
  EXPECT_EQ(recentIds(), (std::vector<std::int64_t>{3, 2}));
  // One preload for the start-up's refresh and at least one for the burst's.
  EXPECT_GE(screen_.preloads, 2) << "the floating island is preloaded after every refresh";

  // A quiet time after the refresh showed, every stamp's quiet time has
  // passed; a refresh started after that and shown has its runs logged after
  // those of a second refresh of the burst, had there been one.
  QObject context;
  bool quietOver = false;
  BrumletKit::MainQueue::main().after(BrumletKit::ChangeObserver::delay, &context, [&] { quietOver = true; });
  ASSERT_TRUE(spinUntil([&] { return quietOver; }));
  refreshed();
  // Each refresh logs one run of either kind, so two refreshes give two pairs; a second refresh of
  // the burst would make it three.
  EXPECT_EQ(sortedRunsSince(before), (std::vector<Argv>{kRecent, kRecent, kSessions, kSessions}))
      << "one refresh of the burst and the test's own";
}

TEST_F(Refresh, AFailedRefreshShowsTheProblemAndKeepsTheListAndTheMark) {
  // Both last 60 s, long enough to be announced, so silence about either one has to come from the
  // mark.
  const Row long1{1, u"s1"_qs, u"make"_qs, 60'000};
  const Row long2{2, u"s1"_qs, u"make test"_qs, 60'000};
  const struct Case {
    const char* name;
    FakeBmTool::Answer sessions;
    FakeBmTool::Answer recent;
    std::string toolTip;
  } cases[] = {
      {"sessions fail", {"", 2, "bm: boom\n"}, {list({long2, long1})}, "Brumlet — Not up to date: boom"},
      {"both fail: the sessions' failure wins",
       {"", 2, "bm: boom\n"},
       {"", 3, "bm: store locked\n"},
       "Brumlet — Not up to date: boom"},
      {"recent fails", {sessions({})}, {"", 3, "bm: store locked\n"}, "Brumlet — Not up to date: store locked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the update count that start() waits on as well as the posts of the case before. The
    // delegate is then dropped so that each case begins with one that is not yet primed.
    screen_ = {};
    delegate_.reset();
    bm_.answer(kSessions, {sessions({})});
    bm_.answer(kRecent, {list({long1})});
    start();  // primed with command 1
    ASSERT_EQ(recentIds(), std::vector<std::int64_t>{1});

    bm_.answer(kSessions, c.sessions);
    bm_.answer(kRecent, c.recent);
    refreshed();
    // bm's error loses its "bm: " prefix and its newline: "bm: boom\n" is shown as "boom".
    EXPECT_EQ(toolTip(), c.toolTip);
    EXPECT_EQ(screen_.running, std::nullopt);
    // In the first case the recent run did succeed and held command 2. One good half is not
    // applied when the other fails.
    EXPECT_EQ(recentIds(), std::vector<std::int64_t>{1}) << "the list is kept";

    // The mark stayed at command 1: command 2 is news once bm answers again.
    bm_.answer(kSessions, {sessions({})});
    bm_.answer(kRecent, {list({long2, long1})});
    refreshed();
    EXPECT_EQ(toolTip(), "Brumlet");
    // Command 1 was there when the delegate was primed and stays quiet; had the failed refresh
    // moved the mark, 2 would be missing here.
    EXPECT_EQ(screen_.posted, std::vector<std::int64_t>{2});
  }
  EXPECT_TRUE(brumlet_test::LogCapture::containsStartingWith(u"refresh failed: "_qs));
}

TEST_F(Refresh, AFailedFirstRefreshDoesNotPrime) {
  bm_.answer(kSessions, {"", 2, "bm: boom\n"});
  start();
  EXPECT_EQ(toolTip(), "Brumlet — Not up to date: boom");
  // The first refresh that succeeds primes: what finished before stays quiet.
  bm_.answer(kSessions, {sessions({})});
  // At 60 s this command would be announced if it counted as news, so the empty list below shows
  // that this refresh primed.
  bm_.answer(kRecent, {list({{1, u"s1"_qs, u"make"_qs, 60'000}})});
  refreshed();
  EXPECT_TRUE(screen_.posted.empty());
}

TEST_F(Refresh, ASlowRefreshOvertakenByALaterOneLeavesTheLaterState) {
  start();
  // The first sessions run answers late with two running, every later one at once with none.
  const Row build{5, u"s1"_qs, u"make"_qs, std::nullopt};
  const Row test{6, u"s1"_qs, u"make test"_qs, std::nullopt};
  // Both outputs are in place before the script that prints them, so no run can find them missing.
  brumlet_test::write_file(folder_.path() / "two", sessions({{u"s1"_qs, {build, test}}}));
  brumlet_test::write_file(folder_.path() / "none", sessions({{u"s1"_qs, {}}}));
  // mkdir both tests and claims in one step, so just the first sessions run sleeps, even when runs
  // overlap. This script logs no runs; the test follows it by the `slow` directory instead.
  brumlet_test::write_file(folder_.path() / "bm",
                           "#!/bin/sh\n"
                           "d=$(dirname \"$0\")\n"
                           "case \"$*\" in\n"
                           "  '--json sessions')\n"
                           "    if mkdir \"$d/slow\" 2>/dev/null; then sleep 3; cat \"$d/two\"; else cat \"$d/none\"; fi ;;\n"
                           "  *) echo '[]' ;;\n"
                           "esac\n",
                           0755);
  const int before = screen_.updates;
  delegate_->refresh();
  // The directory proves that the first refresh's sessions run has taken the slow branch. Without
  // this wait the second refresh could claim it, and the roles would be swapped.
  ASSERT_TRUE(spinUntil([&] { return std::filesystem::exists(folder_.path() / "slow"); }));
  delegate_->refresh();
  // The start-up's refresh was number 1, so the slow one is 2. The second condition ends the wait
  // also when both refreshes get shown, and the checks below then decide.
  ASSERT_TRUE(spinUntil([&] {
    return brumlet_test::LogCapture::containsStartingWith(u"refresh 2 overtaken"_qs) || screen_.updates >= before + 2;
  }));
  // The slow answer held two running commands, so a 2 here would mean that it had replaced the
  // later state.
  EXPECT_EQ(screen_.state.running, 0);
  EXPECT_EQ(toolTip(), "Brumlet");
}

TEST_F(Refresh, ARunningCommandOfAClosedSessionNoLongerCounts) {
  // Still marked as running in the recent list, but its session is not among the open ones.
  const Row stale{9, u"gone"_qs, u"sleep 100"_qs, std::nullopt};
  const Row live{8, u"s1"_qs, u"npm run dev"_qs, std::nullopt};
  bm_.answer(kSessions, {sessions({{u"s1"_qs, {}}})});
  bm_.answer(kRecent, {list({stale, {7, u"s1"_qs, u"ls"_qs, 5}})});
  start();
  EXPECT_EQ(screen_.running, std::nullopt);
  // Command 9 is left out of the list too, not just out of the running count.
  EXPECT_EQ(recentIds(), std::vector<std::int64_t>{7});

  bm_.answer(kSessions, {sessions({{u"s1"_qs, {live}}})});
  // The stale command has the higher id and comes first, yet the live one is what gets shown.
  bm_.answer(kRecent, {list({stale, live})});
  refreshed();
  EXPECT_EQ(screen_.running, u"npm run dev"_qs);
  EXPECT_EQ(recentIds(), std::vector<std::int64_t>{8});
}

TEST_F(Refresh, FinishedCommandsAreAnnouncedOnceWhenLongEnoughAndNoTerminalIsInFront) {
  bm_.answer(kSessions, {sessions({})});
  // Both are long enough to be announced, so the silence after start() is due to priming alone.
  std::vector<Row> rows = {{1, u"s1"_qs, u"make"_qs, 600'000}, {2, u"s1"_qs, u"cargo build"_qs, 90'000}};
  // Adds the command on top and answers with the whole list again. Earlier commands thus stay in
  // later answers, and posting one twice would show up in a later step.
  const auto finish = [&](const Row& row) {
    rows.insert(rows.begin(), row);
    bm_.answer(kRecent, {list(rows)});
  };
  bm_.answer(kRecent, {list(rows)});
  start();
  EXPECT_TRUE(screen_.posted.empty()) << "the first refresh never announces";

  // The steps build on each other: the defaults, the front application and the recent list carry
  // over. "Notifications on again" checks that command 5, finished while they were off, is not
  // caught up on, and its own command of 5 ms is too short to count.
  const struct Step {
    const char* name;
    Row finished;
    std::function<void()> before;
    std::vector<std::int64_t> posted;
  } steps[] = {
      {"12 s", {3, u"s1"_qs, u"make check"_qs, 12'000}, {}, {3}},
      {"9 s", {4, u"s1"_qs, u"make lint"_qs, 9'000}, {}, {}},
      {"notifications off",
       {5, u"s1"_qs, u"make docs"_qs, 12'000},
       [&] { defaults_->set(u"notificationsEnabled"_qs, false); },
       {}},
      {"notifications on again: nothing old",
       {6, u"s1"_qs, u"true"_qs, 5},
       [&] { defaults_->set(u"notificationsEnabled"_qs, true); },
       {}},
      {"a terminal in front", {7, u"s1"_qs, u"make all"_qs, 12'000}, [&] { front_.executable = u"kitty"_qs; }, {}},
      {"a browser in front", {8, u"s1"_qs, u"make dist"_qs, 12'000}, [&] { front_.executable = u"firefox"_qs; }, {8}},
      {"bm itself", {9, u"s1"_qs, u"bm --list 500"_qs, 30'000}, {}, {}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    screen_.posted.clear();
    if (s.before) s.before();
    finish(s.finished);
    refreshed();
    // In the last step the browser is still in front and 30 s is long enough, so the command being
    // bm's own is what keeps it quiet.
    EXPECT_EQ(screen_.posted, s.posted);
  }
}

TEST_F(Refresh, TheNotificationThresholdIsAtLeastOneSecondAndNeverOverflows) {
  const struct Case {
    const char* name;
    QVariant seconds;
    std::vector<std::int64_t> posted;  ///< of a 0.9 s, a 1.5 s, a 9 s and a 12 s command
  } cases[] = {
      {"0", 0, {2, 3, 4}},
      {"-5", -5, {2, 3, 4}},
      {"2", 2, {3, 4}},
      {"not a number", u"soon"_qs, {4}},
      {"10^18", qint64(1'000'000'000'000'000'000), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen_ = {};
    // The delegate holds a raw pointer to the defaults, so it has to go before they are replaced
    // on the next line.
    delegate_.reset();
    defaults_ = BrumletKit::Defaults::inMemory();
    defaults_->set(u"notifyAfterSeconds"_qs, c.seconds);
    bm_.answer(kSessions, {sessions({})});
    // Primes with an empty list, so that all four commands below are news.
    bm_.answer(kRecent, {"[]"});
    start();
    // With 0 or -5 the limit is raised to 1 s: 900 ms stays out and 1,500 ms is in. Text that is
    // no number leaves a limit between 9 s and 12 s. 10^18 s would be 10^21 ms, beyond 64 bits; a
    // wrapped value could let commands through.
    bm_.answer(kRecent, {list({{4, u"s1"_qs, u"d"_qs, 12'000},
                               {3, u"s1"_qs, u"c"_qs, 9'000},
                               {2, u"s1"_qs, u"b"_qs, 1'500},
                               {1, u"s1"_qs, u"a"_qs, 900}})});
    refreshed();
    // Posts come oldest first, although bm lists the newest first.
    EXPECT_EQ(screen_.posted, c.posted);
  }
}

// ---- Forget ----

const Argv kForget7 = {"forget", "--id", "7"};

CommandInfo command(std::int64_t id, const QString& cmd) {
  CommandInfo c;
  c.id = id;
  c.session = u"s1"_qs;
  c.cmd = cmd;
  return c;
}

struct Alert {
  QString text;
  QString informative;
  std::vector<std::pair<QString, QMessageBox::ButtonRole>> buttons;
  bool plain = false;
  bool onTop = false;
};

/// Reads the alert that comes up and answers it with the button titled `answer`.
void answerAlert(Alert& seen, const QString& answer) {
  // Queued before the test calls forget(), which blocks in the dialog's own event loop; the timer
  // fires inside that loop. `seen` is held by reference and must outlive the answer, while the
  // title is copied.
  QTimer::singleShot(0, [&seen, answer] {
    QMessageBox* box = nullptr;
    ASSERT_TRUE(spinUntil([&] {
      box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      return box != nullptr;
    }));
    seen.text = box->text();
    seen.informative = box->informativeText();
    seen.plain = box->textFormat() == Qt::PlainText;
    // Qt's own object name for the label with the informative text. The command line is shown
    // there, so its format is checked along with that of the box.
    if (auto* label = box->findChild<QLabel*>(u"qt_msgbox_informativelabel"_qs))
      seen.plain = seen.plain && label->textFormat() == Qt::PlainText;
    seen.onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    QAbstractButton* chosen = nullptr;
    for (QAbstractButton* b : box->buttons()) {
      seen.buttons.emplace_back(b->text(), box->buttonRole(b));
      if (b->text() == answer) chosen = b;
    }
    ASSERT_NE(chosen, nullptr);
    // The click closes the dialog, which lets the blocked forget() return to the test.
    QTest::mouseClick(chosen, Qt::LeftButton);
  });
}

TEST_F(Refresh, TheForgetAlertShowsTheHeadlineAsPlainTextAndCancelRunsNothing) {
  start();
  // Shown as 119 characters and an ellipsis, 120 in all.
  const QString longLine(200, u'x');
  const struct Case {
    const char* name;
    QString cmd;
    QString shown;
  } cases[] = {
      {"200 characters", longLine, QString(119, u'x') + u"…"_qs},
      {"ampersands and markup", u"make && make install <b>"_qs, u"make && make install <b>"_qs},
      {"several lines", u"cd /src\nmake"_qs, u"cd /src +1 line"_qs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Alert seen;
    // Has to come before forget(), which does not return until the dialog is answered.
    answerAlert(seen, u"Cancel"_qs);
    delegate_->forget(command(7, c.cmd));
    EXPECT_EQ(seen.text, u"Forget this command?"_qs);
    EXPECT_EQ(seen.informative, c.shown + u"\n\nIts command line and output are deleted from Brumlet for good."_qs);
    // Laid out in the desktop's order; "Forget" is the destructive one.
    std::sort(seen.buttons.begin(), seen.buttons.end());
    EXPECT_EQ(seen.buttons, (std::vector<std::pair<QString, QMessageBox::ButtonRole>>{
                                {u"Cancel"_qs, QMessageBox::RejectRole}, {u"Forget"_qs, QMessageBox::DestructiveRole}}));
    EXPECT_TRUE(seen.plain);
    EXPECT_TRUE(seen.onTop);
  }
  // A refresh asked for after the answers, and shown: a forget started
  // before it would be in the log.
  refreshed();
  EXPECT_EQ(runsOf(kForget7), 0u);
  EXPECT_TRUE(screen_.hud.empty());
}

TEST_F(Refresh, AConfirmedForgetRunsBmThenRefreshes) {
  start();
  // Empty output with no error counts as success.
  bm_.answer(kForget7, {""});
  const size_t refreshesBefore = runsOf(kRecent);
  Alert seen;
  answerAlert(seen, u"Forget"_qs);
  delegate_->forget(command(7, u"make"_qs));
  // The run goes on after forget() has returned, so both it and the refresh that follows are
  // waited for.
  EXPECT_TRUE(spinUntil([&] { return runsOf(kForget7) == 1u; }));
  EXPECT_TRUE(spinUntil([&] { return runsOf(kRecent) > refreshesBefore; })) << "no refresh after the forget";
}

TEST_F(Refresh, AFailedForgetRunsNoRefresh) {
  // Set before start(), because make() copies it into the delegate's parts.
  confirm_ = [](QMessageBox&) { return true; };
  start();
  bm_.answer(kForget7, {"", 1, "bm: no command has the id 7\n"});
  const size_t refreshesBefore = runsOf(kRecent);
  delegate_->forget(command(7, u"make"_qs));
  ASSERT_TRUE(spinUntil([&] { return runsOf(kForget7) == 1u; }));
  // The failure's notice comes from where a refresh would start; then one
  // refresh of the test's own is shown, after the other would have been logged.
  ASSERT_TRUE(spinUntil([&] { return !screen_.hud.empty(); }));
  refreshed();
  // Exactly one more, the test's own; a refresh after the failed forget would make it two.
  EXPECT_EQ(runsOf(kRecent), refreshesBefore + 1);
}

// The delegate runs with an island here, so notices are its toasts: never
// shorter than 1.8 s.
TEST_F(Refresh, ForgetTellsItsOutcome) {
  confirm_ = [](QMessageBox&) { return true; };
  start();
  bm_.answer(kForget7, {""});
  delegate_->forget(command(7, u"make"_qs));
  ASSERT_TRUE(spinUntil([&] { return !screen_.hud.empty(); }));
  EXPECT_EQ(screen_.hud, (std::vector<Shown>{{u"Forgot the command"_qs, false, 1.8}}));

  // Cleared so that the next wait ends on the second notice and not on the first one.
  screen_.hud.clear();
  bm_.answer(kForget7, {"", 1, "bm: no command has the id 7\n"});
  delegate_->forget(command(7, u"make"_qs));
  ASSERT_TRUE(spinUntil([&] { return !screen_.hud.empty(); }));
  // The "bm: " prefix gives way to "Brumlet: ". A failure stays for 3 s, above the shortest time
  // for a toast.
  EXPECT_EQ(screen_.hud, (std::vector<Shown>{{u"Brumlet: no command has the id 7"_qs, true, 3}}));
}

// ---- URL commands ----

TEST_F(Refresh, UrlsThatAreNoCommandRunNothing) {
  start();
  const size_t before = runs().size();
  // Four ways to be no command: an id of 0, an unknown name, a foreign scheme and an unknown mode.
  delegate_->application({QUrl(u"brumlet://copy?id=0"_qs), QUrl(u"brumlet://nope"_qs), QUrl(u"https://x"_qs),
                          QUrl(u"brumlet://copy?mode=loud"_qs)});
  // A refresh asked for after them, and shown: runs they started would be logged by now.
  refreshed();
  EXPECT_EQ(sortedRunsSince(before), (std::vector<Argv>{kRecent, kSessions}));
  // They are dropped silently, without a notice.
  EXPECT_TRUE(screen_.hud.empty());
}

TEST_F(Refresh, UrlCommandsRunTheirCopyRoad) {
  const struct Case {
    const char* url;
    Argv run;
  } cases[] = {
      {"brumlet://copy", Argv{"--json", "--global", "--mode", "smart"}},
      {"BRUMLET://Copy?ID=42&mode=errors", Argv{"--json", "--id", "42", "--mode", "errors"}},
  };
  // A recorded terminal in front: the URL still takes the newest command anywhere.
  front_.executable = u"kitty"_qs;
  bm_.answer(kSessions, {sessions({{u"s1"_qs, {}}})});
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const size_t before = runs().size();
    // The second URL shows that the case of the scheme, the command and the key does not matter.
    // The copy itself gets the fallback answer, since just its arguments are checked.
    delegate_->application({QUrl(QString::fromLatin1(c.url))});
    ASSERT_TRUE(spinUntil([&] { return runs().size() > before; }));
    EXPECT_EQ(runs()[before], c.run);
  }
  // With an island, picking opens the picker inside it.
  const int togglesBefore = screen_.islandToggles;
  // No wait is needed: the toggle has happened by the time the call returns.
  delegate_->application({QUrl(u"brumlet://pick"_qs)});
  EXPECT_EQ(screen_.islandToggles, togglesBefore + 1);
}

TEST_F(Refresh, AtMost32UrlCommandsWaitForTheEndOfStartUp) {
  // Built but not started, so the URLs arrive before start-up has finished.
  AppDelegate& delegate = make();
  QList<QUrl> urls;
  for (int i = 0; i < 40; ++i) urls << QUrl(u"brumlet://setup"_qs);
  delegate.application(urls);
  start();
  // All 40 URLs are valid, so the 8 missing ones were dropped by the limit. start() went on with
  // the same delegate, which still held the waiting ones.
  EXPECT_EQ(screen_.setupShown, 32);
}

}  // namespace
