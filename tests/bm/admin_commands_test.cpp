// The maintenance commands as the user and the application run them: the
// real `bm` and `brumlet-shell` programs, a temporary HOME and data
// directory, and new shells started on a pseudo-terminal the way a terminal
// starts them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "bm/peek.hpp"
#include "core/hooks.hpp"
#include "core/store/sql.hpp"
#include "tests/bm/pty_shell.hpp"
#include "tests/support/process.hpp"
#include "tests/bm/read_file.hpp"
#include "tests/support/temp_dir.hpp"

namespace brumlet_bm {
namespace {

namespace fs = std::filesystem;
using brumlet_test::PtyShell;
using brumlet_test::RunResult;
using brumlet_test::slurp;
using brumlet_test::TempDir;
using ::testing::HasSubstr;
using ::testing::Not;

const fs::path kBin = BRUMLET_BIN_DIR;

struct Row {
  std::int64_t id = 0;
  std::string cmd;
  std::string status;
  std::optional<std::string> blob;
};

class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(home_ / ".local/share/fish/generated_completions");
  }

  // The environment of a fresh login: no BRUMLET_* of the test's own shell.
  std::vector<std::string> env(const std::string& shell = "/bin/bash") const {
    return {"HOME=" + home_.string(),
            "PATH=" + kBin.string() + ":/usr/local/bin:/usr/bin:/bin",
            "TERM=xterm-256color",
            "LANG=C.UTF-8",
            "SHELL=" + shell,
            "USER=tester",
            "XDG_CONFIG_HOME=" + (home_ / ".config").string(),
            "XDG_DATA_HOME=" + (home_ / ".local/share").string(),
            "BRUMLET_HOME=" + data_.string()};
  }

  RunResult bm(std::vector<std::string> args) {
    args.insert(args.begin(), (kBin / "bm").string());
    brumlet_test::RunOptions o;
    o.env = {"BRUMLET", "BRUMLET_SESSION", "BRUMLET_NONCE", "BRUMLET_CMD_SEQ", "BRUMLET_CONFIG", "ZDOTDIR"};
    for (const std::string& e : env()) o.env.push_back(e);
    o.cwd = home_.string();
    return brumlet_test::run(args, o);
  }

  nlohmann::json doctor() {
    auto r = bm({"--json", "doctor"});
    EXPECT_TRUE(r.status == 0 || r.status == 1) << r.err;
    return nlohmann::json::parse(r.out);
  }
  static nlohmann::json first(const nlohmann::json& checks, const std::string& id) {
    for (const auto& c : checks)
      if (c["id"] == id) return c;
    return nullptr;
  }

  std::unique_ptr<PtyShell> start(const std::string& shell) {
    const auto program = brumlet_core::hooks::find_in_path("/usr/local/bin:/usr/bin:/bin", shell);
    if (!program) return nullptr;
    auto sh = std::make_unique<PtyShell>(std::vector<std::string>{program->string()}, env(program->string()), home_);
    EXPECT_TRUE(sh->started());
    return sh;
  }

  std::vector<Row> rows() {
    std::vector<Row> out;
    auto db = peek::open(data_);
    if (!db || !*db) return out;
    namespace sql = brumlet_core::store::sql;
    auto stmt = sql::Statement::prepare(db->value().get(), "SELECT id, cmd, status, blob FROM commands ORDER BY id");
    while (stmt) {
      auto row = stmt->step();
      if (!row || !*row) break;
      out.push_back({stmt->integer(0), stmt->text(1), stmt->text(2),
                     stmt->is_null(3) ? std::nullopt : std::optional(stmt->text(3))});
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

  // Every byte of the data directory's files.
  std::string data_bytes() {
    std::string all;
    for (const auto& e : fs::recursive_directory_iterator(data_))
      if (e.is_regular_file()) all += slurp(e.path());
    return all;
  }

  TempDir dir_;
  fs::path home_ = dir_ / "home";
  fs::path data_ = dir_ / "data";
};

TEST_F(Commands, SetupDoctorRecordRemove) {
  const std::string bashrc = "alias ll='ls -l'\n";
  brumlet_test::write_file(home_ / ".bashrc", bashrc);

  // Before setup: the dry run shows the blocks and writes nothing; doctor
  // sends the application to its first-setup window.
  auto dry = bm({"setup", "--dry-run", "--bin", kBin.string()});
  ASSERT_EQ(dry.status, 0) << dry.err;
  EXPECT_THAT(dry.out, HasSubstr("# >>> brumlet >>>"));
  EXPECT_TRUE(dry.out.ends_with("(dry run: nothing written)\n"));
  EXPECT_EQ(slurp(home_ / ".bashrc"), bashrc);
  EXPECT_FALSE(fs::exists(home_ / ".zshrc"));
  auto checks = doctor();
  EXPECT_EQ(checks[0]["id"], "rc");
  EXPECT_EQ(checks[0]["level"], "fail");
  EXPECT_EQ(bm({"--json", "doctor"}).status, 1);

  auto yes = bm({"setup", "--yes", "--bin", kBin.string()});
  ASSERT_EQ(yes.status, 0) << yes.err;
  const std::string written = slurp(home_ / ".bashrc");
  EXPECT_THAT(written, HasSubstr(bashrc));
  EXPECT_THAT(bm({"setup", "--yes", "--bin", kBin.string()}).out, HasSubstr("Nothing to change."));
  EXPECT_EQ(slurp(home_ / ".bashrc"), written);

  // A new terminal is recorded, in each shell.
  for (const std::string shell : {"bash", "zsh", "fish"}) {
    auto sh = start(shell);
    ASSERT_TRUE(sh) << shell;
    EXPECT_TRUE(run(*sh, "echo hi-" + shell)) << shell << ": " << sh->output();
  }
  checks = doctor();
  EXPECT_EQ(first(checks, "rc")["level"], "ok") << checks.dump();
  EXPECT_EQ(first(checks, "recording")["level"], "ok") << checks.dump();
  EXPECT_EQ(bm({"--json", "doctor"}).status, 0) << checks.dump();

  auto removed = bm({"setup", "--remove", "--yes"});
  ASSERT_EQ(removed.status, 0) << removed.err;
  EXPECT_EQ(slurp(home_ / ".bashrc"), bashrc);
  EXPECT_EQ(slurp(home_ / ".zshrc"), "");
  EXPECT_FALSE(fs::exists(home_ / ".config/fish/conf.d/brumlet.fish"));
}

TEST_F(Commands, NewTerminalsRunTheRecorderOnlyToWrap) {
  // The recorder leaves the hook in a private file for the start-up lines to
  // source, and tells the shell it starts that it is recorded already, so a
  // new terminal runs brumlet-shell only to ask whether to wrap and to wrap.
  // A stand-in brumlet-shell notes every call before handing over to the real
  // one.
  const fs::path bin = dir_ / "bin";
  const fs::path calls = dir_ / "calls";
  fs::create_directories(bin);
  brumlet_test::write_file(bin / "brumlet-shell",
                           "#!/bin/sh\nprintf '%s\\n' \"$*\" >>'" + calls.string() + "'\nexec '" +
                               (kBin / "brumlet-shell").string() + "' \"$@\"\n",
                           0755);
  auto yes = bm({"setup", "--yes", "--bin", bin.string()});
  ASSERT_EQ(yes.status, 0) << yes.err;

  for (const std::string shell : {"bash", "zsh", "fish"}) {
    SCOPED_TRACE(shell);
    fs::remove(calls);
    auto sh = start(shell);
    ASSERT_TRUE(sh);
    ASSERT_TRUE(run(*sh, "echo loaded-" + shell)) << sh->output();
    const std::size_t from = sh->output().size();
    sh->type("echo \"hook<$BRUMLET_HOOK>\"\r");
    ASSERT_TRUE(sh->wait_for_output(">\r\n", from)) << sh->output();
    const std::string shown = sh->output().substr(from);
    const auto open = shown.rfind("hook<"), close = shown.find('>', open);
    ASSERT_NE(open, std::string::npos);
    const fs::path hook = shown.substr(open + 5, close - open - 5);
    EXPECT_EQ(hook.extension(), "." + shell);
    EXPECT_EQ(fs::status(hook).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_THAT(slurp(hook), HasSubstr(std::string(brumlet_core::hooks::Shell::parse(shell)->script())));
    // Only the terminal's first shell asks whether to wrap; the one the
    // recorder starts asks nothing and does not load the hook through it.
    EXPECT_EQ(slurp(calls), "--should-wrap\n\n");
    // The file goes with the session.
    sh->type("exit\r");
    EXPECT_TRUE(sh->wait_until([&] { return !fs::exists(hook); })) << hook;
  }
}

TEST_F(Commands, MissingRecorderIsReportedForRelinking) {
  const fs::path old_bin = dir_ / "old copy";
  fs::create_directories(old_bin);
  fs::copy_file(kBin / "brumlet-shell", old_bin / "brumlet-shell");
  ASSERT_EQ(bm({"setup", "--yes", "--bin", old_bin.string()}).status, 0);
  fs::remove_all(old_bin);
  const auto binary = first(doctor(), "binary");
  ASSERT_FALSE(binary.is_null());
  EXPECT_EQ(binary["level"], "fail");
  EXPECT_EQ(binary["what"], "the rc file runs " + (old_bin / "brumlet-shell").string() + ", which is missing");
  // And a shell started now does not complain at every start.
  auto sh = start("bash");
  sh->type("echo plain-$((6*7))\r");
  EXPECT_TRUE(sh->wait_for_output("plain-42"));
  EXPECT_THAT(sh->output(), Not(HasSubstr("No such file")));
}

TEST_F(Commands, PauseResumeAndForgetFromThePrompt) {
  ASSERT_EQ(bm({"setup", "--yes", "--bin", kBin.string()}).status, 0);
  auto sh = start("bash");
  ASSERT_TRUE(run(*sh, "echo ready")) << sh->output();

  // Typed at the prompt, as a user does; bm's own lines are recorded too
  // (without output), so the store shows when each finished.
  ASSERT_TRUE(run(*sh, "bm pause --for 1h")) << sh->output();
  sh->type("echo during-$((1+1))\r");
  ASSERT_TRUE(sh->wait_for_output("during-2\r\n"));
  // Typed while paused, `bm resume` itself is not stored: wait for its answer.
  sh->type("bm resume\r");
  ASSERT_TRUE(sh->wait_for_output("Recording resumed.")) << sh->output();
  ASSERT_TRUE(run(*sh, "echo after-$((2+2))")) << sh->output();
  EXPECT_FALSE(row("echo during-$((1+1))")) << "started inside the pause";
  EXPECT_TRUE(row("echo after-$((2+2))")->blob);

  // A command that was running while a pause came and went keeps no output.
  ASSERT_TRUE(run(*sh, "read x; echo overlap-$((3+3))", "running"));
  ASSERT_EQ(bm({"pause", "--for", "15m"}).status, 0);
  ASSERT_EQ(bm({"resume"}).status, 0);
  sh->type("go\r");
  ASSERT_TRUE(sh->wait_until([&] { return row("read x; echo overlap-$((3+3))").has_value(); }));
  EXPECT_FALSE(row("read x; echo overlap-$((3+3))")->blob);

  // forget at the prompt: the previous command of this terminal.
  ASSERT_TRUE(run(*sh, "echo zq-previous-$((7*7))")) << sh->output();
  const std::size_t mark = sh->output().size();
  sh->type("bm forget\r");
  ASSERT_TRUE(sh->wait_for_output("Deleted command ", mark)) << sh->output().substr(mark);
  EXPECT_THAT(sh->output().substr(mark), HasSubstr(": echo zq-previous-$((7*7))"));
  EXPECT_FALSE(row("echo zq-previous-$((7*7))"));

  // forget --id: the row, its output file and every copy of its text go.
  const std::string secret = "echo zq-forget-me-$((5*5))";
  ASSERT_TRUE(run(*sh, secret)) << sh->output();
  const Row r = *row(secret);
  ASSERT_TRUE(r.blob);
  const fs::path blob = data_ / "blobs" / *r.blob;
  ASSERT_TRUE(fs::exists(blob));
  auto forgot = bm({"forget", "--id", std::to_string(r.id)});
  ASSERT_EQ(forgot.status, 0) << forgot.err;
  EXPECT_FALSE(row(secret));
  EXPECT_FALSE(fs::exists(blob));
  EXPECT_EQ(data_bytes().find("zq-forget-me"), std::string::npos);
  EXPECT_EQ(bm({"forget", "--id", std::to_string(r.id)}).status, 1) << "gone for good";

  // The application's "erase all".
  auto all = bm({"forget", "--all", "--yes"});
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_TRUE(rows().empty());
}

TEST_F(Commands, SetupAtATerminalAsksAndWrites) {
  // bm itself on the terminal, as when a person types `bm setup`.
  PtyShell sh({(kBin / "bm").string(), "setup"}, env(), home_);
  ASSERT_TRUE(sh.started());
  ASSERT_TRUE(sh.wait_for_output("[ctrl-g]: ")) << sh.output();
  sh.type("ctrl-t\r");
  ASSERT_TRUE(sh.wait_for_output("Write these changes? [y/N] ")) << sh.output();
  EXPECT_THAT(sh.output(), HasSubstr("~/.bashrc: new file with"));
  sh.type("y\r");
  ASSERT_TRUE(sh.wait_for_output("Done: open a new terminal")) << sh.output();
  EXPECT_THAT(slurp(home_ / ".bashrc"), HasSubstr("export BRUMLET_SAVED_KEY='ctrl-t'"));
}

TEST_F(Commands, ConfigAndCompletionsForTheApplicationAndTheShells) {
  auto init = bm({"--json", "config", "--init"});
  ASSERT_EQ(init.status, 0) << init.err;
  const fs::path file = home_ / ".config/brumlet/config.toml";
  EXPECT_EQ(nlohmann::json::parse(init.out), (nlohmann::json{{"path", file.string()}}));
  EXPECT_EQ(bm({"--json", "config", "--add-terminal", "foot"}).out, "[\"foot\"]\n");
  EXPECT_EQ(bm({"--json", "config", "--terminals"}).out, "[\"foot\"]\n");
  EXPECT_EQ(bm({"--json", "config", "--remove-terminal", "foot"}).out, "[]\n");
  EXPECT_NE(bm({"--json", "config", "--add-terminal", "-x"}).status, 0);

  for (const std::string shell : {"bash", "zsh", "fish", "nushell"}) {
    auto r = bm({"completions", shell});
    EXPECT_EQ(r.status, 0) << shell;
    EXPECT_FALSE(r.out.empty()) << shell;
  }
  auto loaded = brumlet_test::run({"bash", "--norc", "--noprofile", "-c",
                                   "eval \"$(" + (kBin / "bm").string() + " completions bash)\" && declare -F _bm"});
  EXPECT_EQ(loaded.out, "_bm\n") << loaded.err;
  auto bad = bm({"completions", "tcsh"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_THAT(bad.err, HasSubstr("bm: completions takes bash, zsh, fish or nushell"));
}

}  // namespace
}  // namespace brumlet_bm
