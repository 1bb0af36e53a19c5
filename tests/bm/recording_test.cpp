// From setup to a recorded command, with the real programs: the start-up
// files that setup writes make a new interactive bash, zsh or fish (started
// the way a terminal starts it, on a fresh pseudo-terminal) replace itself
// with the real brumlet-shell, which records what is typed into a store in
// a temporary data directory. Pausing and resuming act on that recording.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bm/pause_cmd.hpp"
#include "bm/peek.hpp"
#include "bm/setup.hpp"
#include "core/hooks.hpp"
#include "core/notify.hpp"
#include "core/pause.hpp"
#include "core/store.hpp"
#include "core/store/sql.hpp"
#include "tests/bm/pty_shell.hpp"
#include "tests/support/temp_dir.hpp"

namespace brumlet_bm {
namespace {

namespace fs = std::filesystem;
using brumlet_core::hooks::Shell;
using brumlet_test::PtyShell;
using brumlet_test::TempDir;

struct Row {
  std::string cmd;
  std::string status;
  bool has_output = false;
};

class Recording : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(home_ / ".local/share/fish/generated_completions");
    setup::Home h{home_, home_, home_ / ".config"};
    auto p = setup::plan(h, setup::targets(h, {Shell::Bash, Shell::Zsh, Shell::Fish}), {BRUMLET_BIN_DIR, "", false});
    ASSERT_TRUE(p) << p.error();
    ASSERT_TRUE(setup::apply(*p));
  }

  std::unique_ptr<PtyShell> start(const std::string& shell) {
    const auto program = brumlet_core::hooks::find_in_path("/usr/local/bin:/usr/bin:/bin", shell);
    if (!program) return nullptr;
    std::vector<std::string> env = {
        "HOME=" + home_.string(),
        "PATH=/usr/local/bin:/usr/bin:/bin",
        "TERM=xterm-256color",
        "LANG=C.UTF-8",
        "SHELL=" + program->string(),
        "USER=tester",
        "XDG_CONFIG_HOME=" + (home_ / ".config").string(),
        "XDG_DATA_HOME=" + (home_ / ".local/share").string(),
        "BRUMLET_HOME=" + data_.string(),
    };
    auto sh = std::make_unique<PtyShell>(std::vector<std::string>{program->string()}, env, home_);
    EXPECT_TRUE(sh->started());
    return sh;
  }

  std::vector<Row> rows() {
    std::vector<Row> out;
    auto db = peek::open(data_);
    if (!db || !*db) return out;
    namespace sql = brumlet_core::store::sql;
    auto stmt = sql::Statement::prepare(db->value().get(), "SELECT cmd, status, blob IS NOT NULL FROM commands ORDER BY id");
    if (!stmt) return out;
    while (true) {
      auto row = stmt->step();
      if (!row || !*row) break;
      out.push_back({stmt->text(0), stmt->text(1), stmt->integer(2) != 0});
    }
    return out;
  }

  std::optional<Row> row(const std::string& cmd, const std::string& status = "completed") {
    for (const Row& r : rows())
      if (r.cmd == cmd && r.status == status) return r;
    return std::nullopt;
  }

  // Types a command and waits until the store has it in `status`.
  bool run(PtyShell& sh, const std::string& cmd, const std::string& status = "completed") {
    sh.type(cmd + "\r");
    return sh.wait_until([&] { return row(cmd, status).has_value(); });
  }

  void pause_for(std::optional<std::uint64_t> ms) {
    const auto now = brumlet_core::pause::unix_millis(std::chrono::system_clock::now());
    const fs::path file = brumlet_core::pause::global_path(data_);
    ASSERT_TRUE(pause_cmd::write(file, pause_cmd::paused(brumlet_core::pause::read(file), now, ms, 0)));
    brumlet_core::notify::signal_change(data_);
  }
  void resume() {
    const auto now = brumlet_core::pause::unix_millis(std::chrono::system_clock::now());
    const fs::path file = brumlet_core::pause::global_path(data_);
    auto windows = pause_cmd::resumed(brumlet_core::pause::read(file), now, 0);
    ASSERT_TRUE(windows);
    ASSERT_TRUE(pause_cmd::write(file, *windows));
  }

  TempDir dir_;
  fs::path home_ = dir_ / "home";
  fs::path data_ = dir_ / "data";
};

TEST_F(Recording, NewShellsOfEveryKindAreWrappedAndRecorded) {
  for (const std::string shell : {"bash", "zsh", "fish"}) {
    SCOPED_TRACE(shell);
    auto sh = start(shell);
    ASSERT_TRUE(sh) << shell << " is not installed";
    const std::string cmd = "echo hi-from-" + shell;
    EXPECT_TRUE(run(*sh, cmd)) << sh->output();
    auto r = row(cmd);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->has_output);
    // The store can be ahead of the terminal: the recorder never waits for it.
    EXPECT_TRUE(sh->wait_for_output("hi-from-" + shell + "\r\n")) << sh->output();
  }
}

TEST_F(Recording, PauseSkipsAndResumeRecordsAgain) {
  auto sh = start("bash");
  ASSERT_TRUE(run(*sh, "echo ready")) << sh->output();

  pause_for(3'600'000);
  sh->type("echo during-$((1+1))\r");
  ASSERT_TRUE(sh->wait_for_output("during-2\r\n")) << sh->output();
  resume();
  ASSERT_TRUE(run(*sh, "echo after-$((2+2))")) << sh->output();
  EXPECT_TRUE(row("echo after-$((2+2))")->has_output);
  for (const Row& r : rows()) EXPECT_NE(r.cmd, "echo during-$((1+1))") << "started inside the pause: not stored";

  // A command running while a pause came and went keeps no output.
  ASSERT_TRUE(run(*sh, "read x; echo overlap-$((3+3))", "running")) << sh->output();
  pause_for(3'600'000);
  resume();
  sh->type("go\r");
  ASSERT_TRUE(sh->wait_until([&] { return row("read x; echo overlap-$((3+3))").has_value(); })) << sh->output();
  EXPECT_FALSE(row("read x; echo overlap-$((3+3))")->has_output);
  EXPECT_TRUE(sh->wait_for_output("overlap-6")) << sh->output();
}

}  // namespace
}  // namespace brumlet_bm
