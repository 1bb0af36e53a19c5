#include "bm/search_cmd.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/bm/fixture.hpp"

namespace {

using namespace bm_test;

// A long table searched by several threads over spans of it gives the rows
// one walk from the newest down gives: none missed at a span's edge, none
// twice, newest first, and no more than asked for.
TEST(SearchLines, SpansOfALongTableGiveWhatOneWalkGives) {
  TempDir dir;
  Store store(dir.path());
  const std::string session(32, 'c');
  store.session(session);
  const std::string token = "ghp_" + std::string(36, 'Q');
  // Every 997th line matches; the 3rd of those is a bm still running, the
  // 5th holds the word only inside a secret: neither counts.
  store.exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
      "INSERT INTO commands (session_id, seq, cmd, cwd, started_at, ended_at, status, exit_code) "
      "SELECT '" + session + "', i, CASE WHEN i % 997 != 0 THEN 'job ' || i "
      "WHEN i / 997 = 3 THEN 'bm search Rollout' WHEN i / 997 = 5 THEN 'echo " + token + "Rollout' "
      "ELSE 'rollout ' || i END, '/', i, i + 1, CASE WHEN i / 997 = 3 THEN 'running' ELSE 'completed' END, 0 FROM n");
  std::vector<std::string> all;  // newest first
  for (int i = 30000 / 997 * 997; i > 0; i -= 997)
    if (i / 997 != 3 && i / 997 != 5) all.push_back("rollout " + std::to_string(i));
  for (unsigned threads : {1u, 2u, 3u, 8u}) {
    for (std::int64_t limit : {1, 4, 25, 28, 100}) {
      auto found = brumlet_bm::cli::lines_below(dir.path(), "ROLLOUT", limit, 1, 30001, threads);
      ASSERT_TRUE(found.has_value()) << found.error().message;
      std::vector<std::string> cmds;
      for (const auto& row : *found) cmds.push_back(row.cmd);
      const std::vector<std::string> expected(all.begin(), all.begin() + std::min<std::size_t>(all.size(), limit));
      EXPECT_EQ(cmds, expected) << threads << " threads, at most " << limit;
    }
  }
  // Where every line matches, a row missed or taken twice at a span's edge
  // shows.
  for (unsigned threads : {1u, 3u}) {
    auto every = brumlet_bm::cli::lines_below(dir.path(), "", 9000, 1, 9001, threads);
    ASSERT_TRUE(every.has_value());
    std::vector<std::int64_t> ids, expected;
    for (const auto& row : *every) ids.push_back(row.id);
    for (std::int64_t id = 9000; id >= 1; --id)
      if (id != 997 * 3) expected.push_back(id);
    EXPECT_EQ(ids, expected) << threads << " threads";
  }
  // Only the rows below the bound.
  auto found = brumlet_bm::cli::lines_below(dir.path(), "rollout", 100, 1, 997 * 9, 4);
  ASSERT_TRUE(found.has_value());
  std::vector<std::string> cmds;
  for (const auto& row : *found) cmds.push_back(row.cmd);
  EXPECT_EQ(cmds, std::vector<std::string>(all.end() - 6, all.end()));
}

// Forgotten commands leave ids out: a span that holds fewer rows than ids,
// or none at all, still ends at its own lower edge.
TEST(SearchLines, SpansOverMissingIdsGiveWhatOneWalkGives) {
  TempDir dir;
  Store store(dir.path());
  const std::string session(32, 'd');
  store.session(session);
  store.exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
      "INSERT INTO commands (session_id, seq, cmd, cwd, started_at, ended_at, status, exit_code) "
      "SELECT '" + session + "', i, CASE WHEN i % 7 = 0 THEN 'deploy ' || i ELSE 'job ' || i END, '/', i, i + 1, "
      "'completed', 0 FROM n");
  // Gaps of every size: most rows of one stretch, all of another, every
  // other row of a third.
  store.exec("DELETE FROM commands WHERE (id BETWEEN 3000 AND 9000 AND id % 10 != 0) OR id BETWEEN 12000 AND 15500 "
             "OR (id > 17000 AND id % 2 = 0)");
  std::vector<std::int64_t> all;  // newest first
  for (std::int64_t id = 20000; id >= 1; --id) {
    const bool gone = (id >= 3000 && id <= 9000 && id % 10 != 0) || (id >= 12000 && id <= 15500) ||
                      (id > 17000 && id % 2 == 0);
    if (id % 7 == 0 && !gone) all.push_back(id);
  }
  for (unsigned threads : {1u, 2u, 5u, 8u}) {
    for (std::int64_t limit : {3, 400, 100000}) {
      auto found = brumlet_bm::cli::lines_below(dir.path(), "DEPLOY", limit, 1, 20001, threads);
      ASSERT_TRUE(found.has_value()) << found.error().message;
      std::vector<std::int64_t> ids;
      for (const auto& row : *found) ids.push_back(row.id);
      const std::vector<std::int64_t> expected(all.begin(),
                                               all.begin() + std::min<std::size_t>(all.size(), limit));
      EXPECT_EQ(ids, expected) << threads << " threads, at most " << limit;
    }
  }
}

}  // namespace
