// A store that cannot be used as it stands, said where the user looks: the
// terminal's debug log, bm, and bm doctor. Real bash through the real
// wrapper; bm run as the application runs it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/store.hpp"
#include "tests/shell/wrapped_session.hpp"

namespace {

using namespace brumlet_test;

class UnusableStore : public WrappedSession {
 protected:
  // Opens a terminal without waiting for its command to be stored.
  void open_terminal() {
    term_.emplace(std::vector<std::string>{kWrapper}, env());
    term_->send("echo \"RE\"\"ADY\"\r");
    ASSERT_TRUE(term_->expect("READY")) << term_->output();
  }

  // bm fails with `said`, and bm doctor says the store cannot be read for it.
  void expect_bm_says(const std::string& said) {
    const auto listed = bm({"--list"});
    EXPECT_EQ(listed.status, 1);
    EXPECT_NE(listed.err.find(said), std::string::npos) << listed.err;
    const auto doctor = bm({"doctor"});
    EXPECT_EQ(doctor.status, 1);
    EXPECT_NE(doctor.out.find("the store cannot be read: " + said), std::string::npos) << doctor.out;
    EXPECT_EQ(doctor.out.find("nothing recorded yet"), std::string::npos) << doctor.out;
  }

  void exec_sql(const std::string& sql) {
    ASSERT_TRUE(brumlet_core::store::Store::open(data()));
    ASSERT_EQ(sqlite3_exec(db(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db());
    sqlite3_close(db_);
    db_ = nullptr;
  }
};

// The link's target lies on a disk that is not mounted: nothing replaces
// the link, everyone names it, and the terminal's commands are stored once
// the target can be reached.
TEST_P(UnusableStore, ADanglingLinkIsNamedByEveryoneAndNeverReplaced) {
  const fs::path target = home_ / "disk" / "db.sqlite";
  fs::create_directories(data());
  fs::create_symlink(target, data() / "db.sqlite");
  const std::string said = (data() / "db.sqlite").string() + " is a symbolic link to " + target.string();

  ASSERT_NO_FATAL_FAILURE(open_terminal());
  EXPECT_TRUE(wait_log("store not ready (will retry): " + said)) << log();
  expect_bm_says(said);
  EXPECT_TRUE(fs::is_symlink(data() / "db.sqlite"));

  // The disk comes: the command that waited is stored through the link.
  fs::create_directories(target.parent_path());
  ASSERT_TRUE(wait_rows(1)) << log();
  EXPECT_TRUE(fs::is_symlink(data() / "db.sqlite"));
  EXPECT_TRUE(fs::is_regular_file(target));
  EXPECT_EQ(rows().front().cmd, "echo \"RE\"\"ADY\"");
  EXPECT_EQ(bm({"doctor"}).out.find("cannot be read"), std::string::npos);
}

// Another program dropped a column: the store is damaged, not locked.
TEST_P(UnusableStore, AStoreThatLostAColumnIsDamagedAndReplaced) {
  exec_sql("ALTER TABLE commands DROP COLUMN branch");
  const auto before = bm({"doctor"});
  EXPECT_EQ(before.status, 1);
  EXPECT_NE(before.out.find("the store cannot be written: the database is damaged (database: the table commands "
                            "has lost its column branch)"),
            std::string::npos)
      << before.out;

  ASSERT_NO_FATAL_FAILURE(start());
  EXPECT_TRUE(wait_log("store damaged: moved aside into " + (data() / "damaged-").string())) << log();
  Row r = run("echo after");
  EXPECT_EQ(r.status, "completed");
  EXPECT_TRUE(r.blob);
  EXPECT_EQ(log().find("locked"), std::string::npos) << log();

  const auto listed = bm({"--list"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("echo after"), std::string::npos) << listed.out;
  const auto doctor = bm({"doctor"});
  EXPECT_NE(doctor.out.find("damaged-"), std::string::npos) << doctor.out;
  EXPECT_EQ(doctor.out.find("the store cannot be"), std::string::npos) << doctor.out;
}

// A newer program's store is left as it is; the terminal says so in its
// debug log only, bm and bm doctor say it outright.
TEST_P(UnusableStore, ANewerStoreIsRefusedAndSaidSo) {
  exec_sql("PRAGMA user_version = 4");
  const std::string said = "the recording database is from a newer Brumlet (schema v4) than this copy (v3)";

  ASSERT_NO_FATAL_FAILURE(open_terminal());
  EXPECT_TRUE(wait_log("storage disabled: " + said)) << log();
  expect_bm_says(said);

  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db(), "PRAGMA user_version", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 4);
  sqlite3_finalize(st);
  EXPECT_TRUE(rows().empty());
}

INSTANTIATE_TEST_SUITE_P(Bash, UnusableStore, testing::Values(ShellCase{"bash", "/bin/bash", Shell::Bash}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
