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
    if (!c.scope.session) continue;
    SCOPED_TRACE(c.what);
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = "EXPLAIN QUERY PLAN " + newest_query(c.scope, c.before.has_value());
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    std::string plan;
    while (sqlite3_step(stmt) == SQLITE_ROW) plan += std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3))) + "\n";
    sqlite3_finalize(stmt);
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
    EXPECT_NE(plan.find("sqlite_autoindex_commands_1 (session_id=?)"), std::string::npos) << plan;
  }
  sqlite3_close(db);
}

// Whatever the walk, the rows are the scope's newest by id, newest first.
TEST_F(QueriesTest, NewestGivesTheScopesNewestRowsByIdDescending) {
  auto opened = Reader::open(tmp_.path());
  ASSERT_TRUE(opened && *opened);
  Reader& reader = **opened;
  auto all = reader.newest({}, 1000);
  ASSERT_TRUE(all);
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    for (std::int64_t limit : {1, 3, 100}) {
      std::vector<std::int64_t> expected;
      for (const auto& row : *all) {
        if (c.scope.session && row.session != *c.scope.session) continue;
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
