// brumlet-shell recording real bash, zsh and fish sessions into the store,
// driven through a real outer terminal.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/blob.hpp"
#include "core/hooks.hpp"
#include "core/pause.hpp"
#include "tests/shell/outer_terminal.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using brumlet_core::hooks::Shell;
using brumlet_test::OuterTerminal;
using namespace std::chrono_literals;

const std::string kWrapper = std::string(BRUMLET_BIN_DIR) + "/brumlet-shell";

struct ShellCase {
  const char* name;
  const char* path;
  Shell shell;
};

struct Row {
  std::string cmd, cwd, status;
  std::optional<std::string> branch, blob;
  std::optional<std::int64_t> exit_code;
  std::int64_t started_at = 0, ended_at = 0, bytes = 0, omitted = 0;
  bool truncated = false;
};

std::optional<std::string> text_column(sqlite3_stmt* st, int i) {
  if (sqlite3_column_type(st, i) == SQLITE_NULL) return std::nullopt;
  return reinterpret_cast<const char*>(sqlite3_column_text(st, i));
}

std::uint64_t now_ms() { return brumlet_core::pause::unix_millis(std::chrono::system_clock::now()); }

// A wrapped shell whose start-up file loads the hook script the way the
// installed start-up lines do, recording into a data directory of its own.
class Recording : public testing::TestWithParam<ShellCase> {
 protected:
  void SetUp() override {
    const ShellCase& c = GetParam();
    if (!brumlet_core::hooks::is_program(c.path)) GTEST_SKIP() << c.path << " is not installed";
    const std::string ext = c.shell == Shell::Bash ? "bash" : c.shell == Shell::Zsh ? "zsh" : "fish";
    brumlet_test::write_file(home_ / ("hook." + ext), c.shell.script());
    switch (c.shell.kind()) {
      case Shell::Bash:
        brumlet_test::write_file(home_ / ".bashrc", "PS1='$ '\n[ -n \"$BRUMLET_NONCE\" ] && source ~/hook.bash\n");
        break;
      case Shell::Zsh:
        brumlet_test::write_file(home_ / ".zshrc", "PS1='%# '\n[[ -n $BRUMLET_NONCE ]] && source ~/hook.zsh\n");
        break;
      default:
        fs::create_directories(home_ / ".config/fish");
        fs::create_directories(home_ / ".local/share/fish/generated_completions");
        brumlet_test::write_file(home_ / ".config/fish/config.fish",
                                 "set -g fish_greeting ''\nif set -q BRUMLET_NONCE; source ~/hook.fish; end\n");
        break;
    }
  }

  void TearDown() override {
    if (db_) sqlite3_close(db_);
  }

  std::vector<std::string> env() const {
    return {"PATH=" + std::string(BRUMLET_BIN_DIR) + ":/usr/local/bin:/usr/bin:/bin",
            "HOME=" + home_.path().string(),
            "SHELL=" + std::string(GetParam().path),
            "TERM=xterm-256color",
            "LANG=C.UTF-8",
            "XDG_CONFIG_HOME=" + (home_ / ".config").string(),
            "XDG_DATA_HOME=" + (home_ / ".local/share").string(),
            "BRUMLET_HOME=" + data().string(),
            "BRUMLET_DEBUG_LOG=" + (home_ / "debug.log").string()};
  }

  // Starts the wrapper and waits for the shell to run its first command.
  void start() {
    term_.emplace(std::vector<std::string>{kWrapper}, env());
    term_->send("echo \"RE\"\"ADY\"\r");
    ASSERT_TRUE(term_->expect("READY")) << term_->output();
    ASSERT_TRUE(wait_rows(1)) << log();
  }

  fs::path data() const { return home_ / "data"; }

  sqlite3* db() {
    if (!db_ && sqlite3_open_v2((data() / "db.sqlite").c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
      sqlite3_busy_timeout(db_, 1000);
    return db_;
  }

  std::vector<Row> rows() {
    std::vector<Row> out;
    if (!db()) return out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db(),
                           "SELECT cmd, cwd, status, branch, blob, exit_code, started_at, ended_at, bytes, "
                           "omitted, truncated FROM commands ORDER BY id",
                           -1, &st, nullptr) != SQLITE_OK)
      return out;
    while (sqlite3_step(st) == SQLITE_ROW) {
      Row r;
      r.cmd = *text_column(st, 0);
      r.cwd = *text_column(st, 1);
      r.status = *text_column(st, 2);
      r.branch = text_column(st, 3);
      r.blob = text_column(st, 4);
      if (sqlite3_column_type(st, 5) != SQLITE_NULL) r.exit_code = sqlite3_column_int64(st, 5);
      r.started_at = sqlite3_column_int64(st, 6);
      r.ended_at = sqlite3_column_int64(st, 7);
      r.bytes = sqlite3_column_int64(st, 8);
      r.omitted = sqlite3_column_int64(st, 9);
      r.truncated = sqlite3_column_int(st, 10) != 0;
      out.push_back(std::move(r));
    }
    sqlite3_finalize(st);
    return out;
  }

  // Waits until `n` commands are finished in the store.
  bool wait_rows(std::size_t n, std::chrono::milliseconds timeout = 15s) {
    for (auto deadline = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < deadline;) {
      std::size_t done = 0;
      for (const auto& r : rows()) done += r.status != "running" ? 1 : 0;
      if (done >= n) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  // Types a command line and waits for its row.
  Row run(const std::string& line) {
    std::size_t before = rows().size();
    term_->send(line + "\r");
    EXPECT_TRUE(wait_rows(before + 1)) << line << "\n" << log();
    auto all = rows();
    return all.size() > before ? all[before] : Row{};
  }

  bool wait_log(std::string_view needle, std::chrono::milliseconds timeout = 10s) {
    for (auto deadline = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < deadline;) {
      if (log().find(needle) != std::string::npos) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  // The output bytes a blob file keeps (gaps left out).
  std::string kept_output(const std::string& blob_name, std::uint64_t* gap = nullptr) {
    std::ifstream in(data() / "blobs" / blob_name, std::ios::binary);
    std::string file((std::istreambuf_iterator<char>(in)), {});
    auto blob = brumlet_core::blob::Blob::decode(file);
    EXPECT_TRUE(blob) << blob_name;
    std::string kept;
    if (!blob) return kept;
    for (const auto& e : blob->events) {
      if (auto* b = std::get_if<brumlet_core::blob::BlobEvent::Bytes>(&e.value)) kept += b->data;
      if (auto* g = std::get_if<brumlet_core::blob::BlobEvent::Gap>(&e.value); g && gap) *gap += g->count;
    }
    return kept;
  }

  std::string log() {
    std::ifstream in(home_ / "debug.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  brumlet_test::TempDir home_;
  std::optional<OuterTerminal> term_;
  sqlite3* db_ = nullptr;
};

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

TEST_P(BashRecording, ALockedStoreNeverHoldsTheTerminalAndCatchesUpAfterwards) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_EQ(sqlite3_exec(db(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  for (int i = 1; i <= 6; ++i) {
    auto before = std::chrono::steady_clock::now();
    term_->send("echo \"LOC\"\"KED" + std::to_string(i) + "\"\r");
    ASSERT_TRUE(term_->expect("LOCKED" + std::to_string(i), 1500ms)) << "the terminal stalled";
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1500ms);
  }
  // The recorder keeps retrying while the lock is held: let it fail once.
  EXPECT_TRUE(wait_log("store write failed (will retry): database: ")) << log();
  ASSERT_EQ(sqlite3_exec(db(), "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);

  ASSERT_TRUE(wait_rows(7, 30s)) << log();
  auto all = rows();
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(all[static_cast<std::size_t>(i)].cmd, "echo \"LOC\"\"KED" + std::to_string(i) + "\"");
    EXPECT_TRUE(all[static_cast<std::size_t>(i)].blob);
  }
}

INSTANTIATE_TEST_SUITE_P(Bash, BashRecording, testing::Values(ShellCase{"bash", "/bin/bash", Shell::Bash}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
