// The overview model over a fake source whose queries complete when the test
// says so, fake triggers, and a fixed clock and zone: counts and "today",
// coalesced loads, when the checks re-run, the status and the size text.
#include "BrumletKit/OverviewModel.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "BrumletKit/TimeEvents.hpp"
#include "core/store.hpp"
#include "tests/app/BrumletKit/FakeBm.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace BrumletKit;
using Failure = BmClient::Failure;
using Level = DoctorCheck::Level;
using Kind = OverviewStatus::Kind;

// Each query waits in its list until the test completes it.
struct FakeSource {
  // Callbacks wait here in the order the queries started. A list's size is the number of queries
  // still unanswered, which the tests use to see whether a load has begun.
  std::vector<BmClient::Done<QList<SessionInfo>>> sessions;
  std::vector<BmClient::Done<QList<CommandInfo>>> recent;
  std::vector<BmClient::Done<QList<DoctorCheck>>> doctor;
  std::vector<std::function<void(std::int64_t)>> size;
  // Read at the moment the model asks, so a test can flip it between two refreshes.
  bool paused = false;
  std::vector<std::string> log;  ///< "start sessions", "end sessions", ...

  // The lambdas hold this, so the FakeSource has to stay in place for as long as a model uses the
  // source.
  OverviewSource source() {
    OverviewSource s;
    s.sessions = [this](QObject*, auto done) { log.push_back("start sessions"), sessions.push_back(done); };
    s.recent = [this](QObject*, auto done) { log.push_back("start recent"), recent.push_back(done); };
    s.doctor = [this](QObject*, auto done) { log.push_back("start doctor"), doctor.push_back(done); };
    s.size = [this](QObject*, auto done) { log.push_back("start size"), size.push_back(done); };
    s.pausedNow = [this](const QDateTime&) { return paused; };
    return s;
  }

  // Answers the oldest waiting query. The callback is copied and removed from the list before it
  // is called, because completing a load may start the next one, which pushes onto the same list;
  // erasing afterwards could act on a list that has changed.
  template <class T>
  static void take(std::vector<T>& list, auto value) {
    ASSERT_FALSE(list.empty());
    T done = list.front();
    list.erase(list.begin());
    done(value);
  }

  // Answers one whole set of count queries: sessions, recent and size. The load can end only with
  // the last of them, so a coalesced load starts inside this call and its queries are already
  // waiting when it returns.
  void stats(BmClient::Result<QList<SessionInfo>> s, BmClient::Result<QList<CommandInfo>> r, std::int64_t bytes = 0) {
    log.push_back("end stats");
    take(sessions, s);
    take(recent, r);
    take(size, bytes);
  }
  // Kept apart from stats() because the checks are not part of each load and may end before or
  // after the counts.
  void checks(BmClient::Result<QList<DoctorCheck>> c) { take(doctor, c); }
};

struct FakeTriggers {
  // Entries stay after their registration is gone, so the size of a list tells how often the model
  // registered, while live tells how many registrations exist now.
  std::map<std::string, std::vector<std::function<void()>>> handlers;  ///< every registration ever made
  int live = 0;

  // The braces fill Triggers by position, so the names must follow the order of its fields; a
  // swapped pair would make fire() set off the wrong trigger.
  OverviewModel::Triggers triggers() {
    auto make = [this](std::string name) {
      return [this, name](std::function<void()> handler) -> OverviewModel::Registration {
        handlers[name].push_back(handler);
        ++live;
        auto r = std::make_unique<QObject>();
        // Dropping the returned object is what ends a registration, and its destroyed signal
        // brings the count down. The handler uses this, so the triggers must outlive the
        // registrations.
        QObject::connect(r.get(), &QObject::destroyed, [this] { --live; });
        return r;
      };
    };
    return {make("changes"), make("midnight"), make("clockSet"), make("timeZone"), make("setupChanged")};
  }
  // Calls the newest registration, which is the current one after the model has been deactivated
  // and activated again. A name that was never registered throws from at().
  void fire(const std::string& name) { handlers.at(name).back()(); }
};

CommandInfo started(std::int64_t id, std::int64_t ms, QString cmd = "make") {
  CommandInfo c;
  c.id = id;
  c.cmd = std::move(cmd);
  c.startedAtMs = ms;
  return c;
}

// The first running command is a bm call, which "today" leaves out as noise, so a test can see
// that the running count includes it: sessionRunning(3) has one bm and two make.
SessionInfo sessionRunning(int n) {
  SessionInfo s;
  s.id = "s";
  for (int i = 0; i < n; ++i) s.running << started(i, 0, i == 0 ? "bm --json recent" : "make");
  return s;
}

DoctorCheck check(QString id, Level level, QString what = "x") { return {std::move(id), level, std::move(what), {}}; }

// The model takes this failure as an empty store: counts of zero and no error text, unlike the
// other failures used below.
const Failure kNothing = Failure::exited(1, "nothing recorded yet (run bm setup)");

class OverviewModelTest : public testing::Test {
 protected:
  // 2026-03-10 12:00 in Berlin (UTC+1).
  QTimeZone berlin_{"Europe/Berlin"};
  // A fixed noon keeps the day's start at a known instant and well away from midnight.
  QDateTime now_{QDate(2026, 3, 10), QTime(12, 0), berlin_};
  FakeSource fake_;
  FakeTriggers triggers_;
  brumlet_test::FakeBm bm_;
  // Declared last, so it is built after the fakes it refers to and destroyed before them; its
  // registrations still reach triggers_ when they go. The clock and the zone are lambdas that read
  // the members on each call, so changing berlin_ during a test takes effect at the next load.
  OverviewModel model_{bm_.client(), fake_.source(), triggers_.triggers(), [this] { return now_; },
                       [this] { return berlin_; }};

  std::int64_t dayStartMs() const { return QDateTime(now_.date(), QTime(0, 0), berlin_).toMSecsSinceEpoch(); }
};

TEST_F(OverviewModelTest, NothingRecordedYetCountsZero) {
  EXPECT_EQ(model_.sizeText(), "…");
  EXPECT_EQ(model_.status().kind, Kind::checking);
  model_.load();
  // Both queries report the empty store, and the size is answered with the default of 0.
  fake_.stats(std::unexpected(kNothing), std::unexpected(kNothing));
  EXPECT_TRUE(model_.loaded());
  EXPECT_EQ(model_.statsError(), std::nullopt);
  EXPECT_EQ(model_.openTerminals(), 0);
  EXPECT_EQ(model_.today(), 0);
  EXPECT_EQ(model_.status().kind, Kind::checking) << "until the first checks end";
  fake_.checks(QList<DoctorCheck>{check("rc", Level::ok)});
  EXPECT_EQ(model_.status(), (OverviewStatus{Kind::recording, {}, {}, 0}));
}

TEST_F(OverviewModelTest, TodayStartsAtLocalMidnightOfTheCurrentZone) {
  const std::int64_t start = dayStartMs();
  // Guards the helper itself: on this date Berlin is one hour ahead of UTC, so its midnight is
  // 23:00 UTC of the day before.
  EXPECT_EQ(start, QDateTime(QDate(2026, 3, 9), QTime(23, 0), QTimeZone::utc()).toMSecsSinceEpoch());
  // Row 1 sits exactly on the boundary and row 2 a millisecond before it. Rows 3 and 4 are inside
  // the day but are noise, so one command is left.
  const QList<CommandInfo> recent = {started(1, start), started(2, start - 1), started(3, start + 5, "bm pick"),
                                     started(4, start + 9, "exit 0")};
  model_.load();
  fake_.stats(QList<SessionInfo>{sessionRunning(3)}, recent, 12345);
  EXPECT_EQ(model_.today(), 1) << "the day's start counts, a millisecond before does not, noise never";
  EXPECT_EQ(model_.running(), 3) << "noise counts among the running";
  EXPECT_EQ(model_.openTerminals(), 1);
  EXPECT_EQ(model_.bytes(), 12345);
  EXPECT_EQ(model_.sizeText(), "12.3 kB");

  // Moving to UTC puts the day's start an hour later: the first command falls out.
  berlin_ = QTimeZone::utc();
  // Connected after the first load, so it sees only the change from 1 to 0.
  int spy = 0;
  QObject::connect(&model_, &OverviewModel::todayChanged, [&] { ++spy; });
  model_.refresh();
  fake_.stats(QList<SessionInfo>{}, recent);
  EXPECT_EQ(model_.today(), 0);
  EXPECT_EQ(spy, 1);
}

TEST_F(OverviewModelTest, CountQueriesRunTogetherAndRequestsCoalesce) {
  model_.load();
  EXPECT_EQ(fake_.log, (std::vector<std::string>{"start sessions", "start recent", "start size", "start doctor"}));
  EXPECT_TRUE(model_.isRefreshing());
  fake_.log.clear();
  // Three requests during a running load leave a single pending one, which starts when the count
  // queries have been answered.
  model_.refresh();
  model_.refresh();
  model_.refresh();
  EXPECT_TRUE(fake_.log.empty()) << "nothing new starts during a load";
  fake_.stats(QList<SessionInfo>{}, QList<CommandInfo>{});
  EXPECT_EQ(fake_.sessions.size(), 1u) << "exactly one more load";
  fake_.stats(QList<SessionInfo>{}, QList<CommandInfo>{});
  EXPECT_TRUE(fake_.sessions.empty());
  // The checks have been waiting since load(); the model is idle only when they have ended too.
  fake_.checks(QList<DoctorCheck>{});
  EXPECT_FALSE(model_.isRefreshing());
}

TEST_F(OverviewModelTest, ActivationRegistersOnceAndEveryTriggerRefreshes) {
  model_.activate();
  // The second call adds no registration but still asks for a load. As one is already running, it
  // waits its turn, which is why two rounds of counts and checks are answered below.
  model_.activate();
  EXPECT_EQ(triggers_.handlers["changes"].size(), 1u);
  EXPECT_EQ(triggers_.live, 5) << "one change observer, four registrations";
  EXPECT_TRUE(model_.isFollowingChanges());
  fake_.stats(QList<SessionInfo>{}, QList<CommandInfo>{});
  fake_.checks(QList<DoctorCheck>{});
  fake_.stats(QList<SessionInfo>{}, QList<CommandInfo>{});
  fake_.checks(QList<DoctorCheck>{});
  EXPECT_TRUE(fake_.sessions.empty()) << "two loads";

  // These four can change the counts or where the day starts, but say nothing about the setup, so
  // they leave the checks alone. The empty check list answered before gives no other reason to run
  // them.
  for (const char* name : {"changes", "midnight", "clockSet", "timeZone"}) {
    triggers_.fire(name);
    EXPECT_EQ(fake_.sessions.size(), 1u) << name;
    EXPECT_TRUE(fake_.doctor.empty()) << name << ": the checks stay";
    fake_.stats(QList<SessionInfo>{}, QList<CommandInfo>{});
  }
  triggers_.fire("setupChanged");
  EXPECT_EQ(fake_.doctor.size(), 1u) << "setup reloads the checks";
  fake_.stats(QList<SessionInfo>{}, QList<CommandInfo>{});
  fake_.checks(QList<DoctorCheck>{});

  // Lets go of all five registrations, so no trigger can reach the model until it is activated
  // again.
  model_.deactivate();
  EXPECT_EQ(triggers_.live, 0);
  EXPECT_FALSE(model_.isFollowingChanges());
  model_.activate();
  EXPECT_EQ(triggers_.live, 5);
  EXPECT_EQ(triggers_.handlers["changes"].size(), 2u) << "registered anew";
}

TEST_F(OverviewModelTest, ChecksRerunOnlyWhenTheyMayHaveChanged) {
  // Refreshes, answers the counts and tells whether a checks run is now waiting. When it returns
  // true the caller must answer that run before the next use, or the old entry would make the next
  // result true as well.
  auto refreshRunsChecks = [&] {
    model_.refresh();
    fake_.stats(QList<SessionInfo>{}, QList<CommandInfo>{});
    const bool ran = !fake_.doctor.empty();
    return ran;
  };
  model_.load();
  fake_.stats(QList<SessionInfo>{}, QList<CommandInfo>{});
  fake_.checks(QList<DoctorCheck>{check("rc", Level::ok)});
  EXPECT_FALSE(refreshRunsChecks());

  fake_.paused = true;  // paused at the prompt: the file and the checks disagree
  EXPECT_TRUE(refreshRunsChecks());
  fake_.checks(QList<DoctorCheck>{check("pause", Level::ok, "paused for 15m")});
  EXPECT_EQ(model_.paused(), "paused for 15m");
  EXPECT_EQ(model_.status(), (OverviewStatus{Kind::paused, "paused for 15m", {}, 0}));
  // The pause file and the last checks now agree on the pause, so there is nothing to find out.
  EXPECT_FALSE(refreshRunsChecks());

  fake_.paused = false;
  EXPECT_TRUE(refreshRunsChecks());
  // As a warning, the recording check does two things: it marks the model as waiting for a first
  // command and it counts as a problem.
  fake_.checks(QList<DoctorCheck>{check("recording", Level::warn, "no command for a while")});
  EXPECT_EQ(model_.paused(), std::nullopt);
  EXPECT_TRUE(model_.waitingForFirstCommand());
  EXPECT_EQ(model_.problems().size(), 1);
  EXPECT_EQ(model_.status().kind, Kind::needsAttention);
  EXPECT_TRUE(refreshRunsChecks()) << "waiting";

  // As a failure with this text, the same check still means waiting but is no problem, so the
  // status is recording. Waiting alone is enough to run the checks again at each refresh.
  fake_.checks(QList<DoctorCheck>{check("recording", Level::fail, "nothing recorded yet"), check("rc", Level::ok)});
  EXPECT_TRUE(model_.waitingForFirstCommand());
  EXPECT_TRUE(model_.problems().isEmpty());
  EXPECT_EQ(model_.status().kind, Kind::recording);
  EXPECT_TRUE(refreshRunsChecks());

  // A run that fails is shown as one made-up "doctor" check in place of the earlier results, while
  // the waiting flag keeps its last value.
  fake_.checks(std::unexpected(Failure::timedOut()));
  const QList<DoctorCheck> failed = {
      {"doctor", Level::fail, "the checks did not run: " + Failure::timedOut().errorDescription(), std::nullopt}};
  EXPECT_EQ(model_.problems(), failed);
  EXPECT_EQ(model_.status(), (OverviewStatus{Kind::needsAttention, {}, failed[0], 0}));
  EXPECT_TRUE(model_.waitingForFirstCommand()) << "kept from the last run";
  EXPECT_TRUE(refreshRunsChecks()) << "after a failed run";
  // This list has no recording entry, and its pause entry matches the flag set next, so no reason
  // to run the checks again remains.
  fake_.checks(QList<DoctorCheck>{check("pause", Level::warn, "paused")});
  fake_.paused = true;
  EXPECT_FALSE(refreshRunsChecks());
  // load() runs the checks unconditionally. refresh() would skip them here, as the line above has
  // just shown.
  model_.load();
  fake_.stats(QList<SessionInfo>{}, QList<CommandInfo>{});
  fake_.checks(std::unexpected(Failure::timedOut()));
  EXPECT_EQ(model_.problems(), failed);
  EXPECT_EQ(model_.status().kind, Kind::paused) << "the pause outranks the failed checks";
}

TEST_F(OverviewModelTest, StatsErrorAndSizeText) {
  model_.load();
  // Answered before the counts, so the status below cannot be put down to checks still running.
  fake_.checks(QList<DoctorCheck>{});
  // One failed query is enough to fail the load, even though the other two answer. With no good
  // size yet, the text turns from "…" to "—".
  fake_.stats(std::unexpected(Failure::timedOut()), QList<CommandInfo>{});
  EXPECT_EQ(model_.statsError(), Failure::timedOut().errorDescription());
  EXPECT_FALSE(model_.loaded());
  EXPECT_EQ(model_.sizeText(), "—");
  EXPECT_EQ(model_.status().kind, Kind::notUpdated);

  // Error, counts and size all change in the next load, yet each signal may be sent only once for
  // it.
  int status = 0, size = 0;
  QObject::connect(&model_, &OverviewModel::statusChanged, [&] { ++status; });
  QObject::connect(&model_, &OverviewModel::sizeTextChanged, [&] { ++size; });
  model_.refresh();
  fake_.stats(QList<SessionInfo>{sessionRunning(2)}, QList<CommandInfo>{}, 999);
  EXPECT_EQ(model_.status(), (OverviewStatus{Kind::recording, {}, {}, 2}));
  EXPECT_EQ(model_.sizeText(), "999 bytes");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(size, 1);

  model_.refresh();
  // The sessions and the size of 5 arrive in good order but are dropped with the failed query, so
  // the figures shown always come from one complete load.
  fake_.stats(QList<SessionInfo>{}, std::unexpected(Failure::exited(2, "store damaged")), 5);
  EXPECT_EQ(model_.sizeText(), "999 bytes") << "the last good size stays";
  EXPECT_EQ(model_.running(), 2) << "and the counts";
  EXPECT_EQ(model_.statsError(), Failure::exited(2, "store damaged").errorDescription());
}

TEST_F(OverviewModelTest, AFailedActionSetsErrorAndReloadsAllTheSame) {
  // The error expected below has lost the leading "bm: " of this message.
  bm_.reply("", 2, "bm: cannot pause");
  model_.pause("15m");
  EXPECT_TRUE(brumlet_test::spinUntil([&] { return model_.error().has_value(); }));
  EXPECT_EQ(model_.error(), Failure::exited(2, "cannot pause").errorDescription());
  EXPECT_EQ(bm_.argv(), (QStringList{"pause", "--for", "15m"}));
  // The reload follows a failed action too, with the checks included, since a pause or resume
  // changes what they report.
  EXPECT_EQ(fake_.sessions.size(), 1u);
  EXPECT_EQ(fake_.doctor.size(), 1u);
  bm_.reply("");
  model_.resume();
  // A later action that succeeds clears the error, even though the reload from the first one is
  // still unanswered.
  EXPECT_TRUE(brumlet_test::spinUntil([&] { return !model_.error().has_value(); }));
  EXPECT_EQ(bm_.argv(), (QStringList{"resume"}));
}

TEST(OverviewModelStatic, DataDirectoryAndSize) {
  const QByteArray saved = qgetenv("BRUMLET_HOME");
  qputenv("BRUMLET_HOME", "");
  // Compared with the core's own answer instead of a fixed path, so the app and the core cannot
  // drift apart on where the data is.
  const auto core = brumlet_core::store::default_dir();
  ASSERT_TRUE(core);
  EXPECT_EQ(OverviewModel::dataDirectory(), QString::fromStdString(core->string()));
  qputenv("BRUMLET_HOME", "/tmp/elsewhere");
  EXPECT_EQ(OverviewModel::dataDirectory(), "/tmp/elsewhere");
  qputenv("BRUMLET_HOME", saved);

  brumlet_test::TempDir dir;
  const QString root = QString::fromStdString(dir.path().string());
  EXPECT_EQ(OverviewModel::size(root + "/missing"), 0);
  // 1000 bytes at the top and 24 two levels down give the 1024 expected. Following either link
  // would add 50000.
  brumlet_test::write_file(dir / "a", std::string(1000, 'x'));
  std::filesystem::create_directories(dir / "sub/deeper");
  brumlet_test::write_file(dir / "sub/deeper/b", std::string(24, 'x'));
  brumlet_test::TempDir outside;
  brumlet_test::write_file(outside / "big", std::string(50000, 'x'));
  std::filesystem::create_symlink(outside.path(), dir / "sub/link");
  std::filesystem::create_symlink(outside / "big", dir / "filelink");
  EXPECT_EQ(OverviewModel::size(root), 1024) << "links are not followed";
}

TEST(TimeEvents, AReplacedZoneFileCallsTheHandler) {
  brumlet_test::TempDir dir;
  brumlet_test::write_file(dir / "localtime", "a");
  int calls = 0;
  auto watch = TimeEvents::timeZone([&] { ++calls; }, QString::fromStdString((dir / "localtime").string()));
  brumlet_test::write_file(dir / "other", "b");
  QCoreApplication::processEvents();
  brumlet_test::write_file(dir / "next", "b");
  // A rename puts a different file under the watched name, so a watch tied only to the old file
  // would go blind.
  std::filesystem::rename(dir / "next", dir / "localtime");
  // Asks for at least one call, as the number of file events for one replacement is not fixed.
  EXPECT_TRUE(brumlet_test::spinUntil([&] { return calls > 0; }));
  // Only the creation of these two watches is checked; their handlers are not made to fire.
  auto clock = TimeEvents::clockSet([] {});
  auto midnight = TimeEvents::midnight([] {});
  EXPECT_NE(clock, nullptr);
  EXPECT_NE(midnight, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  // File watching and the delivery of queued events need an application object, so it has to exist
  // before the tests run.
  QCoreApplication app(argc, argv);
  // Size texts such as "12.3 kB" depend on the locale's decimal sign, so it is fixed here whatever
  // the machine uses.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
