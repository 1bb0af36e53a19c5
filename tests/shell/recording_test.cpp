// brumlet-shell recording real bash, zsh and fish sessions into the store,
// driven through a real outer terminal.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include "core/blob.hpp"
#include "tests/shell/wrapped_session.hpp"
#include "tests/support/process.hpp"

namespace {

namespace fs = std::filesystem;
using brumlet_core::hooks::Shell;
using brumlet_test::now_ms;
using brumlet_test::Row;
using brumlet_test::ShellCase;
using namespace std::chrono_literals;

using Recording = brumlet_test::WrappedSession;

std::int64_t mtime_ns(const fs::path& p) {
  struct stat st{};
  if (::stat(p.c_str(), &st) != 0) return 0;
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

TEST_P(Recording, CommandsLeaveRowsAndOutputFilesAndTheWrapperFollowsCd) {
  fs::create_directories(home_ / "repo/.git");
  brumlet_test::write_file(home_ / "repo/.git/HEAD", "ref: refs/heads/feature\n");
  ASSERT_NO_FATAL_FAILURE(start());
  const std::string repo = (home_ / "repo").string();

  // `shows`: text the kept output must hold; none for a private command,
  // which keeps no output at all. (Shells also print terminal controls of
  // their own around a command, so even `false` may have output bytes.)
  struct Expect {
    std::string line, cmd, cwd;
    int exit;
    std::optional<std::string> shows;
  };
  const std::string start_dir = fs::current_path().string();  // the wrapper's, inherited
  const Expect cases[] = {
      {"cd " + repo, "cd " + repo, start_dir, 0, ""},
      {"echo hi", "echo hi", repo, 0, "hi\r\n"},
      {"false", "false", repo, 1, ""},
      {"ls /nonexistent", "ls /nonexistent", repo, 2, "No such file or directory"},
      {" echo secret", " (private)", repo, 0, std::nullopt},
      {"op item get x", "op item get x", repo, 127, std::nullopt},
      {"cd /tmp", "cd /tmp", repo, 0, ""},
  };
  std::size_t files = 1;  // READY's
  auto changed = mtime_ns(data() / "changed");
  for (const auto& c : cases) {
    auto before_ms = static_cast<std::int64_t>(now_ms());
    Row r = run(c.line);
    EXPECT_EQ(r.cmd, c.cmd);
    EXPECT_EQ(r.cwd, c.cwd) << c.line;
    EXPECT_EQ(r.status, "completed") << c.line;
    EXPECT_EQ(r.exit_code, c.exit) << c.line;
    if (c.cwd == repo) {
      EXPECT_EQ(r.branch, "feature") << c.line;
    }
    EXPECT_GE(r.started_at, before_ms - 1000);
    EXPECT_GE(r.ended_at, r.started_at);
    EXPECT_EQ(r.blob.has_value(), c.shows && r.bytes > 0) << c.line << " bytes=" << r.bytes;
    if (r.blob) {
      ++files;
      EXPECT_NE(kept_output(*r.blob).find(*c.shows), std::string::npos) << c.line;
    }
    auto now_changed = mtime_ns(data() / "changed");
    EXPECT_GT(now_changed, changed) << "the change signal follows every command";
    changed = now_changed;
  }
  // Exactly the commands that keep output have a file.
  EXPECT_EQ(std::distance(fs::directory_iterator(data() / "blobs"), fs::directory_iterator()),
            static_cast<std::ptrdiff_t>(files));
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(term_->pid()) + "/cwd"), "/tmp");
  EXPECT_NE(log().find("start cmd=<private> cwd=\"" + repo + "\""), std::string::npos) << log();
}

TEST_P(Recording, NothingIsStoredWhilePausedAndAPauseMidCommandDropsItsOutput) {
  ASSERT_NO_FATAL_FAILURE(start());
  brumlet_test::write_file(data() / "paused", std::to_string(now_ms()) + " " + std::to_string(now_ms() + 60000) + "\n");
  term_->send("echo \"PAU\"\"SED\"\r");
  ASSERT_TRUE(term_->expect("PAUSED"));
  // The recorder has judged the command once the debug log, the last sink,
  // shows its end.
  ASSERT_TRUE(wait_log("end cmd=<private>")) << log();
  fs::remove(data() / "paused");
  Row after = run("echo after");
  EXPECT_EQ(after.cmd, "echo after") << "the paused command left no row";

  term_->send("echo \"O\"\"NE\"; sleep 1; echo \"TW\"\"O\"\r");
  ASSERT_TRUE(term_->expect("ONE"));
  // Well after the start (whose time the recorder takes a moment later than
  // the terminal shows it) and well before the end.
  std::this_thread::sleep_for(300ms);
  brumlet_test::write_file(data() / "paused", std::to_string(now_ms()) + " " + std::to_string(now_ms() + 100) + "\n");
  ASSERT_TRUE(term_->expect("TWO"));
  ASSERT_TRUE(wait_rows(3)) << log();
  Row mid = rows().back();
  EXPECT_EQ(mid.status, "completed");
  EXPECT_GT(mid.bytes, 0);
  EXPECT_FALSE(mid.blob) << "output that met a pause is not kept";
}

INSTANTIATE_TEST_SUITE_P(Shells, Recording,
                         testing::Values(ShellCase{"bash", "/bin/bash", Shell::Bash},
                                         ShellCase{"zsh", "/bin/zsh", Shell::Zsh},
                                         ShellCase{"fish", "/usr/bin/fish", Shell::Fish}),
                         [](const auto& info) { return std::string(info.param.name); });

class BashRecording : public Recording {};

TEST_P(BashRecording, ALongOutputKeepsHeadAndTailAndCountsEverything) {
  constexpr std::size_t kSize = 20u << 20;
  {
    std::string body(kSize, 'x');
    for (std::size_t i = 0; i < kSize; i += 4096) body[i] = static_cast<char>('a' + (i / 4096) % 26);
    brumlet_test::write_file(home_ / "big", body);
  }
  ASSERT_NO_FATAL_FAILURE(start());
  term_->send("cat ~/big; echo\r");
  ASSERT_TRUE(wait_rows(2, 60s)) << log();
  Row r = rows().back();
  EXPECT_FALSE(r.truncated);
  EXPECT_EQ(r.bytes, static_cast<std::int64_t>(kSize) + 2);  // and echo's "\r\n"
  EXPECT_EQ(r.omitted, r.bytes - (1 << 20) - (4 << 20));
  ASSERT_TRUE(r.blob);
  std::uint64_t gap = 0;
  std::string kept = kept_output(*r.blob, &gap);
  EXPECT_EQ(gap, static_cast<std::uint64_t>(r.omitted));
  EXPECT_EQ(kept.size(), 5u << 20);
  EXPECT_EQ(kept.substr(0, 3), "axx");
}

TEST_P(BashRecording, ASubshellLineKeepsItsOutputAndOneLeftOutOfHistoryLeavesNoTrace) {
  ASSERT_NO_FATAL_FAILURE(start());
  EXPECT_EQ(run("HISTCONTROL=ignorespace").cmd, "HISTCONTROL=ignorespace");
  Row sub = run("(echo sub-$((6 * 7)))");
  EXPECT_EQ(sub.cmd, "(echo sub-$((6 * 7)))");
  EXPECT_EQ(sub.status, "completed");
  EXPECT_LE(sub.started_at, sub.ended_at);
  ASSERT_TRUE(sub.blob);
  EXPECT_NE(kept_output(*sub.blob).find("sub-42"), std::string::npos);

  term_->send(" (echo hidden-$((6 * 7)))\r");
  ASSERT_TRUE(term_->expect("hidden-42")) << term_->output();
  Row after = run("echo after");
  EXPECT_EQ(after.cmd, "echo after");
  const auto all = rows();
  ASSERT_EQ(all.size(), 4u) << log();  // READY's, and the three above
  for (const auto& r : all)
    if (r.blob) { EXPECT_EQ(kept_output(*r.blob).find("hidden-42"), std::string::npos) << r.cmd; }
}

TEST_P(BashRecording, ALockedStoreNeverHoldsTheTerminalAndCatchesUpAfterwards) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_EQ(sqlite3_exec(db(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  for (int i = 1; i <= 6; ++i) {
    auto before = std::chrono::steady_clock::now();
    term_->send("echo \"LOC\"\"KED" + std::to_string(i) + "\"\r");
    ASSERT_TRUE(term_->expect("LOCKED" + std::to_string(i), 1500ms)) << "the terminal stalled";
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1500ms);
  }
  // The recorder keeps retrying while the lock is held: let it fail once,
  // and take the last command's end (the debug log is the last sink).
  EXPECT_TRUE(wait_log("store write failed (will retry): database: ")) << log();
  EXPECT_TRUE(wait_log("end cmd=\"echo \\\"LOC\\\"\\\"KED6\\\"\"")) << log();
  ASSERT_EQ(sqlite3_exec(db(), "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);

  ASSERT_TRUE(wait_rows(7, 30s)) << log();
  auto all = rows();
  for (int i = 1; i <= 6; ++i) {
    const auto& r = all[static_cast<std::size_t>(i)];
    EXPECT_EQ(r.cmd, "echo \"LOC\"\"KED" + std::to_string(i) + "\"");
    EXPECT_EQ(r.status, "completed");
    EXPECT_GT(r.bytes, 0);
    // The rows waited in the store's queue; the output went to its file.
    ASSERT_TRUE(r.blob) << i;
    EXPECT_NE(kept_output(*r.blob).find("LOCKED" + std::to_string(i)), std::string::npos) << i;
  }
}

int env_int(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

// The store stays locked for a few seconds while commands of four output
// lines run in two terminals; for the long run by hand:
// BRUMLET_TEST_LOCK_SECONDS=67 BRUMLET_TEST_LOCK_COMMANDS=400. Every command
// is stored with its output once the lock goes, and the keys' echo during
// the lock is printed beside the echo before it.
TEST_P(BashRecording, EveryCommandRunWhileTheStoreIsLockedIsStoredWithItsOutputOnceItIsFree) {
  const int seconds = env_int("BRUMLET_TEST_LOCK_SECONDS", 3);
  const int commands = env_int("BRUMLET_TEST_LOCK_COMMANDS", 30);
  const std::size_t terminals = 2;
  ASSERT_NO_FATAL_FAILURE(start());
  std::vector<brumlet_test::OuterTerminal*> terms{&*term_};
  std::vector<std::unique_ptr<brumlet_test::OuterTerminal>> more;
  while (terms.size() < terminals) {
    more.push_back(std::make_unique<brumlet_test::OuterTerminal>(std::vector<std::string>{brumlet_test::kWrapper},
                                                                 env()));
    more.back()->send("echo \"RE\"\"ADY\"\r");
    ASSERT_TRUE(more.back()->expect("READY"));
    terms.push_back(more.back().get());
  }
  ASSERT_TRUE(wait_rows(terminals)) << log();
  for (auto* t : terms) ASSERT_TRUE(t->expect("\\$ "));

  // Four lines of output each, the first naming the command.
  auto line = [](int i) { return "printf '%s\\n' \"C\"\"N" + std::to_string(i) + "\" two three four"; };
  auto output = [](int i) { return "CN" + std::to_string(i) + "\ntwo\nthree\nfour\n"; };
  // Types command `i` (negative: before the lock) and gives how long its
  // keys took to come back.
  auto type = [&](int i) -> std::optional<std::chrono::microseconds> {
    auto& t = *terms[static_cast<std::size_t>(i < 0 ? -i : i) % terminals];
    const std::string cmd = i < 0 ? "echo \"P\"\"N" + std::to_string(-i) + "\"" : line(i);
    const std::string mark = i < 0 ? "\"N" + std::to_string(-i) + "\"" : "N" + std::to_string(i) + "\" two";
    const auto typed = std::chrono::steady_clock::now();
    t.send(cmd);
    if (!t.expect(mark, 1500ms)) return std::nullopt;
    const auto echo = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - typed);
    t.send("\r");
    if (!t.expect("\\$ ", 1500ms)) return std::nullopt;
    return echo;
  };
  auto median = [](std::vector<std::chrono::microseconds> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : static_cast<long long>(v[v.size() / 2].count());
  };
  std::vector<std::chrono::microseconds> free_echo, locked_echo;
  for (int i = 1; i <= 10; ++i) {
    auto echo = type(-i);
    ASSERT_TRUE(echo) << "the keys were not echoed";
    free_echo.push_back(*echo);
  }
  ASSERT_TRUE(wait_rows(terminals + 10)) << log();

  ASSERT_EQ(sqlite3_exec(db(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  const auto locked = std::chrono::steady_clock::now();
  const std::size_t before = rows().size();
  for (int i = 1; i <= commands; ++i) {
    // Spread over the lock, as people at their prompts would.
    std::this_thread::sleep_until(locked + std::chrono::milliseconds(seconds * 1000LL * (i - 1) / commands));
    auto echo = type(i);
    ASSERT_TRUE(echo) << "the terminal stalled at command " << i;
    locked_echo.push_back(*echo);
  }
  // The recorders keep up with their shells although nothing can be written
  // (the debug log, their last sink, has seen every last command end).
  for (int i = std::max(1, commands - static_cast<int>(terminals) + 1); i <= commands; ++i)
    EXPECT_TRUE(wait_log("end cmd=\"" + std::string("printf '%s\\\\n' \\\"C\\\"\\\"N") + std::to_string(i),
                         std::chrono::seconds(seconds) + 10s));
  std::this_thread::sleep_until(locked + std::chrono::seconds(seconds));

  // The terminals are idle from here on: only the retry timers write.
  ASSERT_EQ(sqlite3_exec(db(), "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  const auto released = std::chrono::steady_clock::now();
  // A session keeps its newest 200 commands: the rows from before may go.
  ASSERT_TRUE(wait_rows(std::min(before, terminals * 200 - static_cast<std::size_t>(commands)) +
                            static_cast<std::size_t>(commands),
                        30s))
      << log();
  const auto caught_up =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - released);
  std::printf("locked %d s, %d commands in %zu terminals: key echo median %lld us before the lock, %lld us during "
              "it (slowest %lld us); all stored %lld ms after the release\n",
              seconds, commands, terminals, median(free_echo), median(locked_echo),
              static_cast<long long>(std::max_element(locked_echo.begin(), locked_echo.end())->count()),
              static_cast<long long>(caught_up.count()));

  // Every command's row, and its output as bm prints it, byte for byte.
  std::map<std::string, std::int64_t> ids;
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db(), "SELECT id, cmd, status FROM commands WHERE blob IS NOT NULL", -1, &st, nullptr),
            SQLITE_OK);
  while (sqlite3_step(st) == SQLITE_ROW)
    ids[reinterpret_cast<const char*>(sqlite3_column_text(st, 1))] = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  const std::string bm = std::string(BRUMLET_BIN_DIR) + "/bm";
  for (int i = 1; i <= commands; ++i) {
    auto found = ids.find(line(i));
    ASSERT_NE(found, ids.end()) << line(i) << " is not stored with its output";
    const auto printed = brumlet_test::run({bm, "--print", "--id", std::to_string(found->second), "--mode", "full"},
                                           {"BRUMLET_HOME=" + data().string(), "HOME=" + home_.path().string(),
                                            "BRUMLET_CONFIG=/nonexistent", "BRUMLET_SESSION"})
                             .out;
    EXPECT_EQ(printed, "```\n$ " + line(i) + "\n" + output(i) + "```\n") << line(i);
  }
  EXPECT_EQ(log().find("store locked too long"), std::string::npos);
  EXPECT_EQ(log().find("output dropped"), std::string::npos);
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(data() / "blobs", ec))
    EXPECT_NE(e.path().extension(), ".spooled") << "a spooled file is left: " << e.path();
}

INSTANTIATE_TEST_SUITE_P(Bash, BashRecording, testing::Values(ShellCase{"bash", "/bin/bash", Shell::Bash}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
