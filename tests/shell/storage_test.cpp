// A session's storage started before its shell: the session row is in the
// store before any command, a store locked by another process is left to the
// recorder thread, and no data directory is said plainly.
#include "shell/storage.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.hpp"

namespace brumlet_shell::record {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kSession(32, 'c');

class StartStorage : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto name : {"HOME", "BRUMLET_HOME", "XDG_DATA_HOME", "BRUMLET_CONFIG", "XDG_CONFIG_HOME"}) {
      if (const char* v = ::getenv(name)) saved_.emplace_back(name, v);
      ::unsetenv(name);
    }
    ::setenv("BRUMLET_CONFIG", (dir_ / "config.toml").c_str(), 1);
  }
  void TearDown() override {
    if (other_) sqlite3_close(other_);
    for (auto name : {"HOME", "BRUMLET_HOME", "XDG_DATA_HOME", "BRUMLET_CONFIG", "XDG_CONFIG_HOME"})
      ::unsetenv(name);
    for (auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }

  fs::path data() const { return dir_ / "data"; }
  sqlite3* other() {
    if (!other_) sqlite3_open((data() / "db.sqlite").c_str(), &other_);
    return other_;
  }

  brumlet_test::TempDir dir_;
  std::vector<std::pair<std::string, std::string>> saved_;
  sqlite3* other_ = nullptr;
};

TEST_F(StartStorage, TheSessionIsInTheStoreBeforeTheShellRuns) {
  ::setenv("BRUMLET_HOME", data().c_str(), 1);
  brumlet_test::write_file(dir_ / "config.toml", "[record]\nignore = 5\n");
  Storage s = start_storage(kSession, "kitty", kStartLockWait);
  ASSERT_TRUE(s.store) << s.disabled.value_or("");
  EXPECT_FALSE(s.disabled);
  EXPECT_TRUE(s.config_warning) << "the recorder logs it";
  EXPECT_EQ(s.dir, data());
  EXPECT_TRUE(fs::exists(data() / "changed"));

  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(other(), "SELECT pid, terminal, ended_at IS NULL FROM sessions WHERE id = ?1", -1, &st,
                               nullptr),
            SQLITE_OK);
  sqlite3_bind_text(st, 1, kSession.c_str(), -1, SQLITE_TRANSIENT);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int64(st, 0), ::getpid());
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), "kitty");
  EXPECT_EQ(sqlite3_column_int(st, 2), 1);
  sqlite3_finalize(st);
}

TEST_F(StartStorage, AStoreLockedByAnotherProcessIsLeftToTheRecorder) {
  ::setenv("BRUMLET_HOME", data().c_str(), 1);
  ASSERT_TRUE(brumlet_core::store::Store::open(data()));
  ASSERT_EQ(sqlite3_exec(other(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  const auto before = std::chrono::steady_clock::now();
  Storage s = start_storage(kSession, std::nullopt, kStartLockWait);
  // Far below the store's own 2 s bound, even on a loaded machine.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1500ms);
  EXPECT_TRUE(s.locked);
  EXPECT_FALSE(s.store);
  // The recorder's store sink writes the session's row once the lock goes,
  // into the store opened here.
  EXPECT_TRUE(s.may_come);
  EXPECT_TRUE(s.unstarted);
  ASSERT_TRUE(s.disabled);
  EXPECT_NE(s.disabled->find("locked"), std::string::npos) << *s.disabled;
}

TEST_F(StartStorage, WithoutADataDirectoryStorageIsOff) {
  Storage s = start_storage(kSession, std::nullopt, kStartLockWait);
  EXPECT_FALSE(s.store);
  EXPECT_FALSE(s.locked);
  EXPECT_FALSE(s.may_come);
  EXPECT_EQ(s.disabled, "no data directory (HOME unset)");
}

}  // namespace
}  // namespace brumlet_shell::record
