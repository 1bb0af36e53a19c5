/*
 * Checks how old command rows and their output files are chosen for removal, then how the store
 * carries that out. The fixture keeps two ways into one database: the store under test and a raw
 * connection that writes rows in whatever shape a test needs. Tests of the choice compare the
 * returned list, order included, and delete nothing, so one store can be asked again under another
 * policy. The gc tests run the whole clean-up and then look at rows and files. The last test
 * replays a chain of changes against one tracker and compares each choice with a full one.
 */
#include "core/store/retention.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "core/store.hpp"
#include "core/store/retention_memo.hpp"
#include "tests/core/store_fixture.hpp"

namespace brumlet_core::store {
namespace retention {
// GoogleTest finds this by argument-dependent lookup, so it must sit in the namespace of Doomed,
// not in the anonymous one below.
void PrintTo(const Doomed& d, std::ostream* os) { *os << "{" << d.id << ", " << d.blob.value_or("(none)") << "}"; }
}  // namespace retention
namespace {

using brumlet_test::RawDb;
using brumlet_test::set_mtime;
using brumlet_test::TempDir;
using brumlet_test::write_file;
using retention::Doomed;
using retention::RetentionList;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::int64_t kMiB = 1048576;
constexpr std::int64_t kDayMs = 86400000;
// Rows per session, total output bytes and age. 2592000 s is 30 days, the same span as 30 *
// kDayMs, which lets the age test place rows exactly on the cutoff.
const RetentionPolicy kWrapperPolicy{200, 500 * kMiB, 2592000s};

// A store whose rows the test writes directly, as any writer could have.
class RetentionTest : public ::testing::Test {
 protected:
  // The store is opened before the raw connection because the fixture inserts into tables that it
  // never creates itself.
  void SetUp() override {
    auto opened = Store::open(tmp_.path());
    ASSERT_TRUE(opened) << opened.error().text();
    store_.emplace(std::move(*opened));
    db_.emplace(tmp_ / "db.sqlite");
    db_->exec("PRAGMA synchronous = OFF");  // hundreds of fixture rows; durability is not under test
    // Taken once per test: row ages and the cutoff both come from this value, so an age of exactly
    // 30 days stays exact however slowly the test runs.
    now_ = unix_ms(Clock::now());
  }

  // pid is 64 bits wide so that a test can store values that do not fit the 32-bit pid handed to
  // the gc callback.
  void session(const std::string& id, std::int64_t pid, bool ended = false) {
    db_->exec("INSERT INTO sessions (id, pid, started_at, ended_at) VALUES ('" + id + "', " + std::to_string(pid) +
              ", 0, " + (ended ? "1" : "NULL") + ")");
  }
  // A finished command (ended `age_ms` ago) or, with `running`, a running
  // one (started `age_ms` ago); returns its id.
  std::int64_t command(const std::string& session, std::int64_t age_ms, bool running = false,
                       std::int64_t blob_bytes = 0) {
    const std::string at = std::to_string(now_ - age_ms);
    // The id is not known before the insert, so the blob name is predicted as MAX(id) + 1: with 7
    // as the highest id the row gets '8.bmb'. Zero blob_bytes means no blob at all. seq counts on
    // from the session's own highest, starting at 1. Only the row is written; a test that needs
    // the file creates it.
    db_->exec("INSERT INTO commands (session_id, seq, cmd, cwd, started_at, ended_at, status, blob, blob_bytes) "
              "VALUES ('" + session + "', (SELECT COALESCE(MAX(seq), 0) + 1 FROM commands WHERE session_id = '" +
              session + "'), 'c', '/', " + at + ", " + (running ? "NULL" : at) + ", " +
              (running ? "'running'" : "'completed'") + ", " +
              (blob_bytes ? "(SELECT COALESCE(MAX(id), 0) + 1 FROM commands) || '.bmb'" : "NULL") + ", " +
              std::to_string(blob_bytes) + ")");
    return std::stoll(db_->one("SELECT MAX(id) FROM commands"));
  }
  std::expected<RetentionList, StoreError> over(const RetentionPolicy& policy) {
    return retention::over_retention(store_->connection(), policy, now_);
  }
  // Keeps the order of the list, so comparing the result also checks the order in which rows were
  // chosen.
  std::vector<std::int64_t> ids(const RetentionList& list) {
    std::vector<std::int64_t> out;
    for (const auto& d : list) out.push_back(d.id);
    return out;
  }

  // Declared first and therefore destroyed last, after the store and the raw connection that work
  // inside it.
  TempDir tmp_;
  std::optional<Store> store_;
  std::optional<RawDb> db_;
  std::int64_t now_ = 0;
};

TEST_F(RetentionTest, CountKeepsTheNewestPerSessionAndNeverARunningRow) {
  session("a", 1);
  session("b", 1);
  const std::int64_t oldest_a = command("a", 1000);
  for (int i = 0; i < 200; ++i) command("a", 1000);  // 201 finished
  for (int i = 0; i < 200; ++i) command("b", 1000);
  const std::int64_t oldest_b = std::stoll(db_->one("SELECT MIN(id) FROM commands WHERE session_id = 'b'"));
  // The running row takes one of the 200 places, so session b is one over, just like session a
  // with its 201 finished rows. Since a running row may not go, the oldest finished one does.
  command("b", 1000, /*running=*/true);  // 200 finished + 1 running
  auto list = over(kWrapperPolicy);
  ASSERT_TRUE(list) << list.error().text();
  EXPECT_EQ(ids(*list), (std::vector<std::int64_t>{oldest_a, oldest_b}));

  // A session whose oldest row is running: it counts, but the finished row
  // after it goes instead.
  session("c", 1);
  command("c", 5000, true);
  const std::int64_t second = command("c", 1000);
  command("c", 1000);
  // With a limit of 1 only the newest row of c is within the count, and the running one is exempt,
  // which leaves the second. Sessions a and b are now far over the limit too, so the check looks
  // for one id instead of comparing the whole list.
  auto two = over({1, kWrapperPolicy.max_bytes, kWrapperPolicy.max_age});
  ASSERT_TRUE(two);
  EXPECT_TRUE(std::ranges::count(ids(*two), second));
}

TEST_F(RetentionTest, AgeCutsFinishedRowsOnly) {
  session("a", 1);
  const std::int64_t old_finished = command("a", 31 * kDayMs);
  command("a", 31 * kDayMs, /*running=*/true);
  // One second short of 30 days, just inside the cutoff.
  command("a", 30 * kDayMs - 1000);
  // Exactly at the cutoff is kept ("before the cutoff" goes).
  command("a", 30 * kDayMs);
  auto list = over(kWrapperPolicy);
  ASSERT_TRUE(list);
  EXPECT_EQ(ids(*list), (std::vector<std::int64_t>{old_finished}));
}

TEST_F(RetentionTest, SizeWalkFreesTheExcessOldestEndFirst) {
  session("a", 1);
  // 600 MiB in total against a 500 MiB limit: 100 MiB must go.
  const std::int64_t r1 = command("a", 50'000, false, 60 * kMiB);  // oldest end
  command("a", 60'000, true, 100 * kMiB);                          // running: never chosen
  const std::int64_t r3 = command("a", 40'000, false, 40 * kMiB);  // reaches exactly 100 MiB
  command("a", 30'000, false, 200 * kMiB);
  command("a", 20'000, false, 200 * kMiB);
  auto list = over(kWrapperPolicy);
  ASSERT_TRUE(list);
  // The running row's 100 MiB count towards the 600 MiB total but cannot be freed. The walk takes
  // 60 MiB, then 40 MiB, and stops because the excess of 100 MiB is met exactly.
  EXPECT_EQ(ids(*list), (std::vector<std::int64_t>{r1, r3}));
  for (const auto& d : *list) EXPECT_EQ(d.blob, std::to_string(d.id) + ".bmb");

  // One byte more to free takes the next row too; under the limit, none.
  auto more = over({200, 500 * kMiB - 1, 2592000s});
  ASSERT_TRUE(more);
  // 60 + 40 MiB now leave one byte of the excess uncovered, so the whole 200 MiB row that ended 30
  // seconds ago goes as well.
  EXPECT_EQ(more->size(), 3u);
  // A total equal to the limit is not over it.
  auto none = over({200, 600 * kMiB, 2592000s});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST_F(RetentionTest, ARowChosenTwiceIsListedOnce) {
  session("a", 1);
  const std::int64_t old = command("a", 40 * kDayMs, false, 10);
  command("a", 1000, false, 10);
  // 20 bytes against a limit of 10 leave 10 to free, which is just the old row, so the newer one
  // must stay out of the list.
  auto list = over({1, 10, 2592000s});  // too old, beyond the count and over the size
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, (RetentionList{Doomed{old, std::to_string(old) + ".bmb"}}));
}

TEST(SweepStaleTmp, RemovesOnlyOldTemporaryFiles) {
  TempDir tmp;
  const auto now = Clock::now();
  struct Case {
    const char* name;
    std::chrono::seconds age;
    bool removed;
  };
  // An age of exactly 600 s is kept and 601 s goes. A file time in the future counts as new. The
  // name must end in .tmp with something before it, so a bare ".tmp" and "5.tmp.old" stay whatever
  // their age.
  const Case cases[] = {
      {"1.tmp", 601s, true}, {"2.tmp", 600s, false}, {"3.tmp", -60s, false},
      {".tmp", 9999s, false}, {"4.bmb", 9999s, false}, {"5.tmp.old", 9999s, false},
  };
  for (const auto& c : cases) {
    write_file(tmp / c.name, "x");
    set_mtime(tmp / c.name, now - c.age);
  }
  // The same now that set the file times is passed in, otherwise the 600 s case would drift past
  // the limit while the test runs.
  retention::sweep_stale_tmp(tmp.path(), now);
  for (const auto& c : cases) EXPECT_EQ(!fs::exists(tmp / c.name), c.removed) << c.name;
  retention::sweep_stale_tmp(tmp / "absent", now);  // nothing to list: nothing happens
}

TEST_F(RetentionTest, OrphanSweepRemovesOldUnnamedOutputFiles) {
  session("a", 1);
  const std::int64_t named = command("a", 1000, false, 5);
  const auto now = Clock::now();
  struct Case {
    std::string name;
    std::chrono::seconds age;
    bool removed;
  };
  // Only one row exists, so no row names 96 to 99. Among those the limit is strict, as for
  // temporary files, and a name without .bmb is left alone.
  const Case cases[] = {
      {std::to_string(named) + ".bmb", 99999s, false},  // a row names it
      {"99.bmb", 601s, true},
      {"98.bmb", 600s, false},
      {"97.bmb", -60s, false},
      {"96.txt", 99999s, false},
  };
  for (const auto& c : cases) {
    write_file(store_->blobs_dir() / c.name, "x");
    set_mtime(store_->blobs_dir() / c.name, now - c.age);
  }
  auto removed = store_->sweep_orphan_blobs(600s, now);
  ASSERT_TRUE(removed) << removed.error().text();
  // The count covers files really removed: 99.bmb alone.
  EXPECT_EQ(*removed, 1u);
  for (const auto& c : cases) EXPECT_EQ(!fs::exists(store_->blobs_dir() / c.name), c.removed) << c.name;
}

TEST_F(RetentionTest, GcEndsDeadSessionsDeletesRowsThenFiles) {
  session("dead", 111);
  session("alive", 222);
  session("ended-empty", 333, /*ended=*/true);
  session("ended-keeps", 444, /*ended=*/true);
  command("ended-keeps", 1000);
  // Left running by a session whose process the callback reports as gone, so gc has to close the
  // row along with the session.
  const std::int64_t running = command("dead", 1000, /*running=*/true);
  const std::int64_t old = command("alive", 40 * kDayMs, false, 3);
  const std::int64_t keep = command("alive", 1000, false, 3);
  // Has one command, and that is too old. The session becomes empty only during this gc, so its
  // removal shows that empty sessions are looked for after the rows are deleted.
  session("ended-emptied", 555, true);
  const std::int64_t last = command("ended-emptied", 40 * kDayMs, false, 3);
  for (auto id : {old, keep, last}) write_file(store_->blobs_dir() / (std::to_string(id) + ".bmb"), "out");

  std::vector<std::uint32_t> asked;
  // Stands in for the check whether a process is alive, and records each pid to show which
  // sessions were asked about.
  auto done = store_->gc(kWrapperPolicy, [&](std::uint32_t pid) {
    asked.push_back(pid);
    return pid != 111;
  });
  ASSERT_TRUE(done) << done.error().text();

  EXPECT_EQ(asked, (std::vector<std::uint32_t>{111, 222}));  // open sessions only, in row order
  const std::string ended = db_->one("SELECT ended_at FROM sessions WHERE id = 'dead'");
  EXPECT_NE(ended, "NULL");
  // gc is given no time and reads the clock itself, later than SetUp did, hence a lower bound
  // instead of an exact value.
  EXPECT_GE(std::stoll(ended), now_);
  // The command gets the very same end time as its session. Having ended just now, it is inside
  // the retention limits, which is why the dead session still has a command and keeps its row.
  EXPECT_EQ(db_->rows("SELECT status, ended_at FROM commands WHERE id = " + std::to_string(running)),
            "unterminated|" + ended);
  EXPECT_EQ(db_->one("SELECT ended_at FROM sessions WHERE id = 'alive'"), "NULL");
  // Ended sessions left without commands go; the dead one keeps its row.
  EXPECT_EQ(db_->rows("SELECT id FROM sessions ORDER BY id"), "alive\ndead\nended-keeps");
  EXPECT_EQ(db_->one("SELECT count(*) FROM commands WHERE id IN (" + std::to_string(old) + ", " +
                     std::to_string(last) + ")"),
            "0");
  EXPECT_FALSE(fs::exists(store_->blobs_dir() / (std::to_string(old) + ".bmb")));
  EXPECT_FALSE(fs::exists(store_->blobs_dir() / (std::to_string(last) + ".bmb")));
  EXPECT_TRUE(fs::exists(store_->blobs_dir() / (std::to_string(keep) + ".bmb")));
}

TEST_F(RetentionTest, GcWithAPidOutOfRangeFailsAndChangesNothing) {
  // One below and one above the range of an unsigned 32-bit integer, whose highest value is
  // 4294967295.
  for (const char* pid : {"-1", "4294967296"}) {
    SCOPED_TRACE(pid);
    db_->exec("DELETE FROM commands; DELETE FROM sessions;");
    session("dead", 111);
    const std::int64_t running = command("dead", 1000, true);
    const std::int64_t old = command("dead", 40 * kDayMs, false, 3);
    write_file(store_->blobs_dir() / (std::to_string(old) + ".bmb"), "out");
    // Added after the dead session, so gc, which asks in row order, meets a session it could end
    // before it reaches the bad pid. Nothing done for that first one may remain.
    session("odd", std::stoll(pid));

    auto done = store_->gc(kWrapperPolicy, [](std::uint32_t) { return false; });
    ASSERT_FALSE(done);
    EXPECT_TRUE(done.error().is<StoreError::Sqlite>());
    // rfind with position 0 can match only at the start, so this tests for the prefix.
    EXPECT_EQ(done.error().text().rfind("database: ", 0), 0u);
    // The callback calls every process dead, so without the failure this row would be unterminated
    // and the 40-day-old one deleted along with its file.
    EXPECT_EQ(db_->one("SELECT status FROM commands WHERE id = " + std::to_string(running)), "running");
    EXPECT_EQ(db_->one("SELECT count(*) FROM commands"), "2");
    EXPECT_TRUE(fs::exists(store_->blobs_dir() / (std::to_string(old) + ".bmb")));
  }
}

TEST_F(RetentionTest, GcNeverRemovesAFileOutsideBlobs) {
  // Another program wrote a row naming a path, not a file name.
  session("a", 1);
  write_file(tmp_ / "precious", "keep me");
  // An end time of 0 is far beyond the 30 days, so the row is certain to be chosen. The row itself
  // must go, while the blob value, which climbs out of the blobs directory, must not be followed.
  db_->exec("INSERT INTO commands (session_id, seq, cmd, cwd, started_at, ended_at, status, blob, blob_bytes) "
            "VALUES ('a', 1, 'c', '/', 0, 0, 'completed', '../precious', 7)");
  ASSERT_TRUE(store_->gc(kWrapperPolicy, [](std::uint32_t) { return true; }));
  EXPECT_EQ(db_->one("SELECT count(*) FROM commands"), "0");
  EXPECT_TRUE(fs::exists(tmp_ / "precious"));
}

// The clean-up after the first reads only what changed since; whatever other
// writers did in between, it must choose exactly the rows that a choice over
// every row chooses. Each step changes the store as some writer could, then
// one clean-up runs on the tracker's own connection.
TEST_F(RetentionTest, TrackedCleanUpChoosesWhatAFullChoiceChooses) {
  const RetentionPolicy small{3, 1000, 2592000s};
  // Lives through all the steps, since what it remembers from one run to the next is the thing
  // under test.
  retention::Tracker tracker;
  RawDb mine(tmp_ / "db.sqlite");  // the clean-up's connection
  auto clean_up = [&](const RetentionPolicy& policy) {
    const std::string before = db_->rows("SELECT id FROM commands ORDER BY id");
    // The full choice has to be made before remove() deletes the rows it should find. Both choices
    // see the same rows because nothing writes in between.
    auto full = retention::over_retention(mine.get(), policy, now_);
    EXPECT_TRUE(full);
    // Takes the write lock at once, so no other connection can change rows between the choice and
    // the removal.
    mine.exec("BEGIN IMMEDIATE");
    auto chosen = tracker.choose(mine.get(), policy, now_);
    EXPECT_TRUE(chosen);
    EXPECT_TRUE(tracker.remove(mine.get(), *chosen));
    EXPECT_TRUE(tracker.settle(mine.get()));
    mine.exec("COMMIT");
    // Called only after COMMIT: choose, remove and settle run inside the transaction, and the
    // tracker is told separately that it has ended.
    tracker.committed();
    EXPECT_EQ(*chosen, *full) << "rows before: " << before;
  };
  // Ends a row in place, as a writer does when a command finishes: no new id appears, so looking
  // at new rows alone would miss the change.
  auto finish = [&](std::int64_t id, std::int64_t bytes, const char* status = "completed") {
    db_->exec("UPDATE commands SET status = '" + std::string(status) + "', ended_at = " + std::to_string(now_) +
              ", blob = '" + std::to_string(id) + ".bmb', blob_bytes = " + std::to_string(bytes) +
              " WHERE id = " + std::to_string(id));
  };
  // Shared by reference between the steps: one step starts the row and a later one finishes it.
  std::int64_t running = 0;

  struct Step {
    const char* what;
    std::function<void()> change;
    RetentionPolicy policy;
    bool reads_all;  // the memo cannot serve this run
  };
  // The steps build on each other's rows, so their order matters and a step inserted in the middle
  // changes the numbers for those after it.
  const std::vector<Step> steps = {
      {"first run", [&] {
         session("a", 1);
         session("b", 1);
         for (int i = 0; i < 5; ++i) command("a", 1000, false, 10);
         running = command("b", 60'000, /*running=*/true);
         // Four newer rows push the running one beyond the limit of 3. It stays only while it
         // runs, and falls due in the step that ends it.
         for (int i = 0; i < 4; ++i) command("b", 1000, false, 10);
       }, small, true},
      {"nothing changed", [] {}, small, false},
      {"new rows in one session", [&] {
         for (int i = 0; i < 2; ++i) command("a", 500, false, 10);
       }, small, false},
      {"a running row beyond the limit ends without a new row",
       [&] { finish(running, 0, "unterminated"); }, small, false},
      {"a row that was running gets a big output later", [&] {
         running = command("b", 100, true);
         // Makes the running row no longer the newest. When it later ends with 990 bytes, the
         // total is 1040, and the four oldest rows of 10 bytes go to free the 40.
         command("b", 50, false, 10);
       }, small, false},
      {"that row finishes with a big output", [&] { finish(running, 990); }, small, false},
      {"one more output after it", [&] { command("a", 10, false, 15); }, small, false},
      {"rows too old by now", [&] {
         session("c", 1);
         // Goes by age, while the 29-day-old row below stays.
         command("c", 40 * kDayMs, false, 10);
         command("c", 29 * kDayMs);
       }, small, false},
      {"another writer deletes an older row", [&] {
         // By now the lowest id is the row with 990 bytes. A remembered total would give 990 + 800
         // and delete something, but really only 800 bytes are left, under the limit of 1000.
         db_->exec("DELETE FROM commands WHERE id = (SELECT MIN(id) FROM commands)");
         command("a", 10, false, 400);
         command("a", 5, false, 400);
       }, small, true},
      {"the newest row is forgotten", [&] {
         // Unless the id column is AUTOINCREMENT, SQLite may give the freed highest id to the next
         // insert, so the highest id alone cannot show that a row was replaced.
         db_->exec("DELETE FROM commands WHERE id = (SELECT MAX(id) FROM commands)");
         command("c", 1, false, 10);
       }, small, true},
      {"a wider policy", [] {}, {5, 2000, 2592000s}, true},
      {"everything erased, a new session", [&] {
         db_->exec("DELETE FROM commands; DELETE FROM sessions;");
         session("d", 1);
         // 1800 bytes are within the 2000 allowed, so the count of 5 alone decides and the oldest
         // row goes.
         for (int i = 0; i < 6; ++i) command("d", 100, false, 300);
       }, {5, 2000, 2592000s}, true},
      {"a row of another writer's making", [&] {
         // A session id as bytes, not text: a session of its own to SQLite.
         db_->exec("INSERT INTO commands (session_id, seq, cmd, cwd, started_at, ended_at, status, blob_bytes) "
                   "VALUES (X'64', 1, 'c', '/', 0, 0, 'completed', 0)");
         // The sixth row of the text session 'd', which pushes out its oldest. The row above has
         // the same byte as its session id but must not be counted here; it goes by age, having
         // ended at 0.
         command("d", 10, false, 10);
       }, {5, 2000, 2592000s}, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    clean_up(step.policy);
    // Equal choices alone would also pass if the tracker read every row each time, so this pins
    // down which runs must be served from memory.
    EXPECT_EQ(tracker.read_all(), step.reads_all);
  }
}

}  // namespace
}  // namespace brumlet_core::store
