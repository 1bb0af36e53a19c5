// A real shell wrapped by brumlet-shell on a real outer terminal, recording
// into a data directory of its own; what the store and the debug log hold is
// read back with deadlines. Shared by the recording and live-session tests.
#pragma once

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
#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

namespace brumlet_test {

namespace fs = std::filesystem;
using brumlet_core::hooks::Shell;
using namespace std::chrono_literals;

inline const std::string kWrapper = std::string(BRUMLET_BIN_DIR) + "/brumlet-shell";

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

inline std::optional<std::string> text_column(sqlite3_stmt* st, int i) {
  if (sqlite3_column_type(st, i) == SQLITE_NULL) return std::nullopt;
  return reinterpret_cast<const char*>(sqlite3_column_text(st, i));
}

inline std::uint64_t now_ms() { return brumlet_core::pause::unix_millis(std::chrono::system_clock::now()); }

// A wrapped shell whose start-up file loads the hook script the way the
// installed start-up lines do, recording into a data directory of its own.
class WrappedSession : public testing::TestWithParam<ShellCase> {
 protected:
  void SetUp() override {
    const ShellCase& c = GetParam();
    if (!brumlet_core::hooks::is_program(c.path)) GTEST_SKIP() << c.path << " is not installed";
    const std::string ext = c.shell == Shell::Bash ? "bash" : c.shell == Shell::Zsh ? "zsh" : "fish";
    brumlet_test::write_file(home_ / ("hook." + ext), c.shell.script());
    switch (c.shell.kind()) {
      case Shell::Bash:
        // As the installed start-up lines do, a shell that replaced the wrapped
        // one (exec bash, exec zsh) asks the wrapper for the session's nonce.
        brumlet_test::write_file(home_ / ".bashrc",
                                 "PS1='$ '\n"
                                 "if [ -z \"$BRUMLET_NONCE\" ] && [ \"$BRUMLET\" = 1 ] &&\n"
                                 "   BRUMLET_NONCE=$(brumlet-shell --nonce $$); then\n"
                                 "  export BRUMLET_NONCE BRUMLET_REEXEC=1\n"
                                 "fi\n"
                                 "[ -n \"$BRUMLET_NONCE\" ] && source ~/hook.bash\n");
        break;
      case Shell::Zsh:
        brumlet_test::write_file(home_ / ".zshrc",
                                 "PS1='%# '\n"
                                 "if [[ -z $BRUMLET_NONCE && $BRUMLET = 1 ]] &&\n"
                                 "   BRUMLET_NONCE=$(brumlet-shell --nonce $$); then\n"
                                 "  export BRUMLET_NONCE BRUMLET_REEXEC=1\n"
                                 "fi\n"
                                 "[[ -n $BRUMLET_NONCE ]] && source ~/hook.zsh\n");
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

  // Starts the wrapper (with `extra_env` added to env()) and waits for the
  // shell to run its first command.
  void start(const std::vector<std::string>& extra_env = {}) {
    auto environment = env();
    environment.insert(environment.end(), extra_env.begin(), extra_env.end());
    term_.emplace(std::vector<std::string>{kWrapper}, environment);
    term_->send("echo \"RE\"\"ADY\"\r");
    ASSERT_TRUE(term_->expect("READY")) << term_->output();
    ASSERT_TRUE(wait_rows(1)) << log();
  }

  fs::path data() const { return home_ / "data"; }

  sqlite3* db() {
    if (!db_) {
      // SQLite hands out a connection even when opening fails: it is closed,
      // and the next call tries again.
      if (sqlite3_open_v2((data() / "db.sqlite").c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db_, 1000);
      } else {
        sqlite3_close(db_);
        db_ = nullptr;
      }
    }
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

  // bm over this data directory, run as the application runs it: no
  // terminal of its own, no session.
  RunResult bm(std::vector<std::string> args) {
    args.insert(args.begin(), std::string(BRUMLET_BIN_DIR) + "/bm");
    RunOptions o;
    o.env = {"BRUMLET_HOME=" + data().string(), "HOME=" + home_.path().string(), "BRUMLET_CONFIG=/nonexistent",
             "BRUMLET_SESSION", "BRUMLET_CMD_SEQ", "COLUMNS=300"};
    o.timeout = 30s;
    return brumlet_test::run(args, o);
  }

  std::string log() {
    std::ifstream in(home_ / "debug.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  brumlet_test::TempDir home_;
  std::optional<OuterTerminal> term_;
  sqlite3* db_ = nullptr;
};

}  // namespace brumlet_test
