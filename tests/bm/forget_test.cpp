/*
 * Checks that forgetting commands removes their rows, their output files and their text from the
 * data directory on disk, and that what must stay does stay. Each test gets a fresh temporary
 * directory with one open session, records commands into it, then calls forget_ids, forget_all or
 * the command-line entry command. Results are judged both by what the call returns and by reading
 * the store or the raw files afterwards, so the recorded text has to be distinctive enough to
 * search for.
 */
#include "bm/forget.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/capture.hpp"
#include "tests/bm/fake_asker.hpp"
#include "core/store/sql.hpp"
#include "tests/bm/read_file.hpp"
#include "tests/support/temp_dir.hpp"

namespace brumlet_bm::forget {
namespace {

namespace fs = std::filesystem;
using brumlet_core::capture::CommandOutcome;
using brumlet_core::capture::CommandRecord;
using brumlet_core::store::Clock;
using brumlet_core::store::Store;
using brumlet_test::slurp;
using brumlet_test::TempDir;
using ::testing::HasSubstr;

class Forget : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = Store::open(dir_.path());
    ASSERT_TRUE(s) << s.error().text();
    store_.emplace(std::move(*s));
    // The session is left open, which the forget_all test relies on: it expects this row to
    // survive and to accept another command.
    ASSERT_TRUE(store_->start_session({session_, 1, {}, {}}));
  }

  // A command recorded the way the wrapper records it: inserted running,
  // then finished with its output (the row is written twice).
  std::int64_t record(const std::string& cmd, const std::string& output) {
    const auto t = Clock::now();
    // The counter is raised before use, so the first command gets 1, and the finished record below
    // must carry the same number.
    auto id = store_->insert_running(session_, cmd, "/", t, ++seq_);
    EXPECT_TRUE(id);
    // The whole output goes in head, with tail empty and omitted at 0, so bytes equals the
    // output's size and nothing counts as truncated.
    CommandRecord r{.seq = seq_, .cmd = cmd, .cwd = "/", .resizes = {}, .head = output, .tail = {}, .omitted = 0,
                    .bytes = output.size(), .outcome = CommandOutcome{CommandOutcome::Completed{0}},
                    .started_at = t, .ended_at = t, .cols = 80, .rows = 24, .truncated = false};
    EXPECT_TRUE(store_->finish_command(*id, r, {}));
    return *id;
  }

  std::int64_t rows() {
    // A failed query gives -1, a count that no test expects, so it cannot pass for an empty table.
    auto n = brumlet_core::store::sql::query_integer(store_->connection(), "SELECT COUNT(*) FROM commands");
    return n ? *n : -1;
  }

  // Every byte of the database, its WAL and the output files.
  std::string everything() {
    std::string all;
    for (const auto& e : fs::recursive_directory_iterator(dir_.path()))
      if (e.is_regular_file()) all += slurp(e.path());
    return all;
  }

  TempDir dir_;
  std::optional<Store> store_;
  std::string session_ = std::string(32, 'b');
  std::uint64_t seq_ = 0;
};

TEST_F(Forget, IdLeavesNoTraceOfTheCommandAnywhere) {
  // The text is 322 characters long and must be found whole before the deletion. Afterwards only
  // its short prefix is searched for, so even a leftover fragment of the command fails the test.
  const std::string secret = "echo zq-unique-" + std::string(300, 'x') + "-marker";
  const std::int64_t keep = record("ls", "kept output");
  const std::int64_t id = record(secret, "output of the secret command");
  ASSERT_THAT(everything(), HasSubstr(secret)) << "the check below would prove nothing";
  const fs::path blob = store_->blobs_dir() / (std::to_string(id) + ".bmb");
  ASSERT_TRUE(fs::exists(blob));

  const std::int64_t ids[] = {id};
  auto gone = forget_ids(*store_, ids);
  ASSERT_TRUE(gone) << gone.error();
  ASSERT_EQ(gone->size(), 1u);
  EXPECT_EQ(gone->front().cmd, secret);
  EXPECT_FALSE(fs::exists(blob));
  EXPECT_EQ(everything().find("zq-unique-"), std::string::npos);
  EXPECT_TRUE(fs::exists(store_->blobs_dir() / (std::to_string(keep) + ".bmb")));
  EXPECT_EQ(rows(), 1);
}

TEST_F(Forget, UnknownIdChangesNothing) {
  const std::int64_t a = record("one", "1");
  // Only one command exists, so a + 100 is sure to be unknown. The valid id comes first to show
  // that it is not deleted before the bad one is noticed.
  const std::int64_t ids[] = {a, a + 100};
  auto r = forget_ids(*store_, ids);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "no command has the id " + std::to_string(a + 100));
  EXPECT_EQ(rows(), 1) << "the known id is kept too: nothing half done";
}

TEST_F(Forget, RepeatedIdIsForgottenOnce) {
  const std::int64_t a = record("one", "1");
  const std::int64_t ids[] = {a, a};
  auto r = forget_ids(*store_, ids);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->size(), 1u);
  EXPECT_EQ(rows(), 0);
}

TEST_F(Forget, AllKeepsOpenSessionsRecording) {
  record("zq-first", "a");
  record("zq-second", "b");
  // The second session has no commands and is ended at once, so the count of 2 below is of
  // commands, not sessions.
  ASSERT_TRUE(store_->start_session({std::string(32, 'c'), 2, {}, {}}));
  ASSERT_TRUE(store_->end_session(std::string(32, 'c')));
  auto n = forget_all(*store_);
  ASSERT_TRUE(n) << n.error();
  EXPECT_EQ(*n, 2u);
  EXPECT_EQ(rows(), 0);
  EXPECT_TRUE(fs::is_empty(store_->blobs_dir()));
  EXPECT_EQ(everything().find("zq-"), std::string::npos);
  auto sessions = brumlet_core::store::sql::query_integer(store_->connection(), "SELECT COUNT(*) FROM sessions");
  EXPECT_EQ(sessions, 1) << "the ended session goes, the open one stays";
  record("after", "still recording");
  EXPECT_EQ(rows(), 1);
}

TEST_F(Forget, CommandAsksBeforeForgettingEverything) {
  const std::int64_t a = record("zq-one", "1");
  record("zq-two", "2");
  brumlet_test::FakeAsker no_terminal(false);
  EXPECT_EQ(command({{}, true, false}, no_terminal, dir_.path()).status, 2) << "--all without a terminal needs --yes";
  brumlet_test::FakeAsker says_no(true, {"n"});
  // Refusing to run and being told no must both leave the two rows in place, which the row count
  // after them confirms.
  EXPECT_EQ(command({{}, true, false}, says_no, dir_.path()).out, "Nothing deleted.\n");
  EXPECT_EQ(rows(), 2);

  // Naming an id needs no confirmation, so the asker without a terminal is enough. One row is then
  // left, hence the count of 1 in the next message.
  Outcome r = command({{a}, false, false}, no_terminal, dir_.path());
  EXPECT_EQ(r.out, "Deleted command " + std::to_string(a) + ": zq-one\n");
  brumlet_test::FakeAsker says_yes(true, {"yes"});
  r = command({{}, true, false}, says_yes, dir_.path());
  EXPECT_EQ(r.out, "Deleted 1 command and their output.\n");
  EXPECT_EQ(rows(), 0);

  const std::string token = "ghp_" + std::string(36, 'Q');
  const std::int64_t secret = record("curl -H 'Authorization: token " + token + "' https://api.example", "{}");
  r = command({{secret}, false, false}, no_terminal, dir_.path());
  // Twenty of the 36 Qs are searched for instead of the whole token, so masking just its ends
  // would still fail.
  EXPECT_EQ(r.out.find(token.substr(4, 20)), std::string::npos) << r.out;
  EXPECT_THAT(r.out, HasSubstr("[REDACTED:"));

  EXPECT_EQ(command({{}, false, false}, no_terminal, dir_.path()).status, 2);
  // The id was deleted above, but the directory does not exist either, and the missing store is
  // what gets reported.
  EXPECT_EQ(command({{a}, false, false}, no_terminal, dir_.path() / "none").error, "nothing recorded yet");
}

}  // namespace
}  // namespace brumlet_bm::forget
