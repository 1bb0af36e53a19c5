/*
 * Fills temporary stores through the fixture and checks what the queries return and how SQLite
 * would run them. One table of scopes drives two tests: one reads the query plan of the SQL text,
 * the other compares the reader's rows with the same scope applied in memory to an unfiltered
 * listing. A scope added to the table is therefore checked both ways, provided it names a session.
 * The last test builds its own store, with one live and one gone terminal.
 */
#include "bm/queries.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "tests/bm/fixture.hpp"

namespace {

using brumlet_bm::queries::Reader;
using brumlet_bm::queries::Scope;
using brumlet_bm::queries::newest_query;

const std::string kA = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
const std::string kB = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";

struct Case {
  const char* what;
  Scope scope;
  // Exclusive upper bound on the row id, for paging; empty means start from the newest row.
  std::optional<std::int64_t> before;
};

std::vector<Case> cases() {
  return {
      {"a session", {.session = kA}, {}},
      {"below the shell's counter", {.session = kA, .below_seq = 7}, {}},
      {"finished only", {.session = kA, .finished_only = true}, {}},
      {"a further page", {.session = kA, .below_seq = 9, .finished_only = true}, 12},
      {"every terminal", {}, 30},
  };
}

// Two terminals' commands interleaved, a few still running or cut off.
class QueriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bm_test::Store store(tmp_.path());
    store.session(kA);
    store.session(kB);
    // kB gets 3, 6, ... 18 and kA the other fourteen. The running rows, 7 and 14, both fall to kA,
    // so finished_only has something to drop there. With limit 3, the plain kA case gives make 20,
    // 19 and 17.
    for (int i = 1; i <= 20; ++i) {
      const std::string& session = i % 3 == 0 ? kB : kA;
      store.add({.session = session,
                 .cmd = "make " + std::to_string(i),
                 .status = i % 7 == 0 ? "running" : "completed",
                 .started_at = 1'700'000'000'000 + i * 1000,
                 .hook_seq = i});
    }
  }
  bm_test::TempDir tmp_;
};

// The newest rows of one terminal are a walk down an index from its end,
// not a sort of all the terminal's rows (which grows with the store).
TEST_F(QueriesTest, NewestOfATerminalNeedsNoSort) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2((tmp_.path() / "db.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  for (const Case& c : cases()) {
    // Without a session there is no session_id lookup for the plan to show.
    if (!c.scope.session) continue;
    SCOPED_TRACE(c.what);
    sqlite3_stmt* stmt = nullptr;
    // Explaining does not run the query, so its parameters can stay unbound.
    const std::string sql = "EXPLAIN QUERY PLAN " + newest_query(c.scope, c.before.has_value());
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // Column 3 of each plan row is the readable detail text.
    std::string plan;
    while (sqlite3_step(stmt) == SQLITE_ROW) plan += std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3))) + "\n";
    // sqlite3_close refuses to close a connection that still has unfinalized statements.
    sqlite3_finalize(stmt);
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
    // SQLite names this index itself, after the table's first UNIQUE or PRIMARY KEY constraint, so
    // reordering the constraints in the schema can break this match.
    EXPECT_NE(plan.find("sqlite_autoindex_commands_1 (session_id=?)"), std::string::npos) << plan;
  }
  sqlite3_close(db);
}

// Whatever the walk, the rows are the scope's newest by id, newest first.
TEST_F(QueriesTest, NewestGivesTheScopesNewestRowsByIdDescending) {
  auto opened = Reader::open(tmp_.path());
  ASSERT_TRUE(opened && *opened);
  Reader& reader = **opened;
  // The limit is far above the 20 rows stored, so nothing is cut off before filtering.
  auto all = reader.newest({}, 1000);
  ASSERT_TRUE(all);
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    // 1 and 3 cut every case short; 100 exceeds the whole store.
    for (std::int64_t limit : {1, 3, 100}) {
      std::vector<std::int64_t> expected;
      for (const auto& row : *all) {
        if (c.scope.session && row.session != *c.scope.session) continue;
        // The bound is exclusive, and a row without a hook_seq passes: below 7, kA keeps 5, 4, 2
        // and 1.
        if (c.scope.below_seq && row.hook_seq && *row.hook_seq >= *c.scope.below_seq) continue;
        if (c.scope.finished_only && row.status == "running") continue;
        if (c.before && row.id >= *c.before) continue;
        if (static_cast<std::int64_t>(expected.size()) < limit) expected.push_back(row.id);
      }
      auto rows = reader.newest(c.scope, limit, c.before);
      ASSERT_TRUE(rows);
      std::vector<std::int64_t> ids;
      for (const auto& row : *rows) ids.push_back(row.id);
      EXPECT_EQ(ids, expected) << "limit " << limit;
    }
  }
}

}  // namespace

namespace {

// A terminal whose wrapper was killed outright left its session open and a
// command running in the store: every query reads them ended; a live
// terminal's stay as they are.
TEST(GoneTerminal, ItsRunningRowsAndSessionReadAsEnded) {
  bm_test::TempDir tmp;
  bm_test::Store store(tmp.path());
  store.session(kA);
  store.session(kB, false, "/dev/pts/4", "kitty", static_cast<std::uint32_t>(brumlet_test::gone_pid()));
  const std::int64_t live = store.add({.session = kA, .cmd = "sleep 1", .status = "running"});
  store.add({.session = kB, .cmd = "make", .started_at = 1'700'000'000'000, .ended_at = 1'700'000'005'000});
  const std::int64_t dead = store.add({.session = kB, .cmd = "sleep 2", .status = "running",
                                        .started_at = 1'700'000'009'000});

  auto reader = Reader::open(tmp.path()).value();
  ASSERT_TRUE(reader);
  const auto gone = reader->command(dead).value();
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->status, "unterminated");
  EXPECT_TRUE(gone->gone);
  EXPECT_EQ(reader->command(live).value()->status, "running");

  const auto newest = reader->newest({}, 10).value();
  // Newest first: the dead terminal's sleep, its finished make, then the live sleep.
  ASSERT_EQ(newest.size(), 3u);
  EXPECT_EQ(newest[0].status, "unterminated");
  EXPECT_EQ(newest[2].status, "running");

  const auto running = reader->running_any().value();
  ASSERT_EQ(running.size(), 1u);
  EXPECT_EQ(running[0].id, live);
  EXPECT_TRUE(reader->running_in(kB).value().empty());

  const auto open = reader->sessions(false).value();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].id, kA);
  const auto all = reader->sessions(true).value();
  ASSERT_EQ(all.size(), 2u);
  for (const auto& s : all) {
    // Ended at its last sign of life: the start of its last command here.
    if (s.id == kB) {
      // The sleep began at ...009'000, after make ended at ...005'000, so it decides; the maximum
      // keeps the end from preceding the session's own start.
      EXPECT_EQ(s.ended_at, std::max<std::int64_t>(s.started_at, 1'700'000'009'000));
    } else {
      EXPECT_FALSE(s.ended_at);
    }
  }
  EXPECT_TRUE(reader->session(kB).value()->ended_at);
}

}  // namespace
