// A store the wrapper cannot use when its terminal opens: held locked by
// another process, or replaced under a wrapper already running. The
// terminal's commands wait for it with their output and are all stored once
// it can be used. Real bash through the real wrapper on a real terminal.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "core/store.hpp"
#include "tests/shell/wrapped_session.hpp"

namespace {

namespace fs = std::filesystem;
using brumlet_core::hooks::Shell;
using brumlet_test::OuterTerminal;
using brumlet_test::ShellCase;
using namespace std::chrono_literals;

class LateStore : public brumlet_test::WrappedSession {
 protected:
  // Opens a terminal and runs `n` commands in it, each printing two lines
  // that name it; gives once the shell has printed every one.
  std::unique_ptr<OuterTerminal> open_and_run(const std::string& name, int n) {
    auto t = std::make_unique<OuterTerminal>(std::vector<std::string>{brumlet_test::kWrapper}, env());
    for (int i = 1; i <= n; ++i) {
      t->send(line(name, i) + "\r");
      EXPECT_TRUE(t->expect(name + "-" + std::to_string(i) + "-B", 5s)) << "the terminal stalled: " << t->output();
    }
    return t;
  }
  static std::string line(const std::string& name, int i) {
    return "printf '%s\\n' \"" + name + "-" + std::to_string(i) + "-\"A \"" + name + "-" + std::to_string(i) + "-\"B";
  }

  // Every command of terminal `name` is stored, completed, with its output.
  void expect_stored(const std::string& name, int n) {
    std::map<std::string, brumlet_test::Row> by_cmd;
    for (auto& r : rows()) by_cmd[r.cmd] = r;
    for (int i = 1; i <= n; ++i) {
      auto found = by_cmd.find(line(name, i));
      ASSERT_NE(found, by_cmd.end()) << line(name, i) << " is not stored\n" << log();
      EXPECT_EQ(found->second.status, "completed") << line(name, i);
      ASSERT_TRUE(found->second.blob) << line(name, i) << " has no output file";
      const std::string id = name + "-" + std::to_string(i);
      const std::string kept = kept_output(*found->second.blob);
      EXPECT_NE(kept.find(id + "-A\r\n" + id + "-B\r\n"), std::string::npos) << kept;
    }
  }

  // Waits until `n` rows whose command line names `name` are finished.
  bool wait_finished(const std::string& name, int n, std::chrono::milliseconds timeout) {
    for (auto deadline = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < deadline;) {
      int done = 0;
      for (const auto& r : rows()) done += r.status == "completed" && r.cmd.find(name + "-") != std::string::npos;
      if (done >= n) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  // Another process holds the store with `lock` (run on a connection of
  // its own) for 5 s while a terminal opens and runs its commands.
  void locked_at_start(const char* lock) {
    ASSERT_TRUE(brumlet_core::store::Store::open(data()));
    ASSERT_EQ(sqlite3_exec(db(), lock, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db());
    const auto locked = std::chrono::steady_clock::now();
    auto t = open_and_run("late", 3);
    EXPECT_TRUE(wait_log("store not ready (will retry): database: ")) << log();
    // The recorder has taken every command in while nothing could be written.
    EXPECT_TRUE(wait_log("end cmd=\"printf '%s\\\\n' \\\"late-3")) << log();
    std::this_thread::sleep_until(locked + 5s);
    ASSERT_EQ(sqlite3_exec(db(), "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db());
    // An exclusive locking mode keeps its lock until the connection closes.
    sqlite3_close(db_);
    db_ = nullptr;
    ASSERT_TRUE(wait_finished("late", 3, 15s)) << log();
    expect_stored("late", 3);
    EXPECT_EQ(log().find("storage disabled"), std::string::npos) << log();
    EXPECT_EQ(log().find("left out"), std::string::npos) << log();
  }
};

// A write lock: the store opens, but the session's row must wait.
TEST_P(LateStore, ATerminalOpenedWhileTheStoreIsWriteLockedRecordsOnceTheLockGoes) {
  locked_at_start("BEGIN EXCLUSIVE; INSERT INTO sessions (id, pid, started_at) VALUES ('x', 1, 0)");
}

// A lock that keeps every other connection out, readers too: even opening
// the store must wait.
TEST_P(LateStore, ATerminalOpenedWhileTheStoreCannotEvenBeOpenedRecordsOnceTheLockGoes) {
  locked_at_start(
      "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; INSERT INTO sessions (id, pid, started_at) VALUES ('x', 1, 0)");
}

// The store is replaced by an empty file, then truncated, while a terminal
// runs: terminals opened after either record, and so does the one that ran
// through it.
TEST_P(LateStore, TerminalsOpenedAfterTheStoreWasReplacedOrTruncatedRecord) {
  ASSERT_NO_FATAL_FAILURE(start());
  auto first = open_and_run("before", 1);
  ASSERT_TRUE(wait_finished("before", 1, 15s)) << log();

  const fs::path file = data() / "db.sqlite";
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  brumlet_test::write_file(data() / "replacement", "");
  fs::rename(data() / "replacement", file);
  auto second = open_and_run("replaced", 2);
  ASSERT_TRUE(wait_finished("replaced", 2, 15s)) << log();
  expect_stored("replaced", 2);

  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  fs::resize_file(file, 0);
  auto third = open_and_run("truncated", 2);
  ASSERT_TRUE(wait_finished("truncated", 2, 15s)) << log();
  expect_stored("truncated", 2);

  // The terminal open all along writes into the store that stands now.
  first->send(line("after", 1) + "\r");
  ASSERT_TRUE(first->expect("after-1-B", 5s));
  ASSERT_TRUE(wait_finished("after", 1, 15s)) << log();
  expect_stored("after", 1);
  // Its old connection went without taking the journal of the store that
  // stands now (the names were that store's): what was written there stays.
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  expect_stored("truncated", 2);
  EXPECT_NE(log().find("store damaged: moved aside into "), std::string::npos) << log();
}

INSTANTIATE_TEST_SUITE_P(Bash, LateStore, testing::Values(ShellCase{"bash", "/bin/bash", Shell::Bash}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
