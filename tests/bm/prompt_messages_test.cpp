// What bm says at a real prompt: shells recorded by the real wrapper (and by
// scripts/run) on a real terminal, bm typed at the prompt.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/hooks.hpp"
#include "tests/bm/fixture.hpp"
#include "tests/bm/prompt_env.hpp"
#include "tests/shell/outer_terminal.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using brumlet_core::hooks::Shell;
using brumlet_test::OuterTerminal;
using namespace std::chrono_literals;

const std::string kBin = BRUMLET_BIN_DIR;
const std::string kWrapper = kBin + "/brumlet-shell";

using bm_test::zsh_path;

class AtThePrompt : public testing::Test {
 protected:
  void SetUp() override {
    if (::access("/usr/bin/zsh", X_OK) != 0 && ::access("/bin/zsh", X_OK) != 0) GTEST_SKIP() << "no zsh";
    brumlet_test::write_file(home_ / ".zshrc", "PS1='bm> '\n");
  }

  std::vector<std::string> env(const std::string& shell) const { return bm_test::prompt_env(home_.path(), shell); }

  // A zsh recorded by the wrapper, loading the hook through the lines of
  // `bm setup` in ~/.zshrc.
  std::unique_ptr<OuterTerminal> wrapped_zsh(const std::string& login_shell) {
    auto e = env(login_shell);
    e.push_back("BRUMLET_SHELL=" + zsh_path());
    auto t = std::make_unique<OuterTerminal>(std::vector<std::string>{kWrapper}, e);
    EXPECT_TRUE(prompt(*t)) << t->output();
    return t;
  }

  static bool prompt(OuterTerminal& t, std::chrono::milliseconds limit = 20s) {
    const bool ok = t.expect("bm> ", limit).has_value();
    if (!ok) ADD_FAILURE() << testing::PrintToString(t.output());
    return ok;
  }

  // Types a line and waits for `shown` (a regular expression), then the prompt.
  static bool run(OuterTerminal& t, const std::string& line, const std::string& shown) {
    t.send(line + "\r");
    const bool seen = t.expect(shown, 20s).has_value();
    if (!seen) ADD_FAILURE() << "no " << shown << " after " << line << " in " << testing::PrintToString(t.output());
    return prompt(t) && seen;
  }

  brumlet_test::TempDir home_;
};

TEST_F(AtThePrompt, NothingToCopySaysWhy) {
  brumlet_test::write_file(home_ / "hook.zsh", std::string(Shell(Shell::Zsh).script()));
  brumlet_test::write_file(home_ / ".zshrc", "PS1='bm> '\n[[ -n $BRUMLET_NONCE ]] && source ~/hook.zsh\n");
  // An empty store: bm is the first command of the first terminal.
  auto a = wrapped_zsh(zsh_path());
  EXPECT_TRUE(run(*a, "bm --print; echo status=$?", "bm: nothing recorded yet.*\r\nstatus=1\r\n"));

  // Another terminal has commands, this one none.
  ASSERT_TRUE(run(*a, "echo one", "one\r\n"));
  // Until that command is committed the store may still look empty.
  a->send("for i in {1..50}; do bm --global --print >/dev/null 2>&1 && break; sleep 0.2; done\r");
  ASSERT_TRUE(prompt(*a, 60s));
  auto b = wrapped_zsh(zsh_path());
  EXPECT_TRUE(run(*b, "bm --print; echo status=$?",
                  "bm: nothing recorded in this terminal yet \\(bm --global takes the newest of any terminal\\)\r\n"
                  "status=1\r\n"));

  // Further back than this terminal's history.
  EXPECT_TRUE(run(*a, "bm -999 --print; echo status=$?", "bm: this terminal has only [0-9]+ commands?\r\nstatus=1\r\n"));
}

TEST_F(AtThePrompt, DoctorChecksTheShellItRunsInAndThisTerminalsPause) {
  // Set up for every shell, then take bash's lines out again: the login
  // shell (bash) is not set up, the shell in use (zsh) is.
  auto r = bm_test::run_bm({"setup", "--yes", "--bin", kBin},
                           {{"HOME", home_.path().string()}, {"XDG_CONFIG_HOME", (home_ / ".config").string()},
                            {"PATH", "/usr/bin:/bin"}});
  ASSERT_EQ(r.status, 0) << r.err;
  fs::remove(home_ / ".bashrc");
  auto t = wrapped_zsh("/bin/bash");
  EXPECT_TRUE(run(*t, "bm doctor", "[\a\n]ok    ~/.zshrc starts Brumlet's recorder in new zsh shells\r\n"));
  EXPECT_EQ(t->output().find("~/.bashrc"), std::string::npos) << t->output();

  EXPECT_TRUE(run(*t, "bm pause --here", "Recording paused in this terminal"));
  EXPECT_TRUE(run(*t, "bm doctor", "warn  this terminal is recorded, but paused until you run bm resume\r\n"
                                   "      → bm resume starts it again\r\n"));
  EXPECT_TRUE(run(*t, "bm resume; bm doctor", "ok    this terminal is recorded\r\n"));
}

// scripts/run records a shell without start-up lines of the user's: doctor
// says so instead of failing the setup.
TEST_F(AtThePrompt, DoctorInAScriptsRunShell) {
  auto e = env(zsh_path());
  e.push_back("BRUMLET_BUILD_DIR=" + fs::path(kBin).parent_path().string());
  const std::string script = std::string(BRUMLET_SOURCE_DIR) + "/scripts/run";
  OuterTerminal t({"/bin/bash", script}, e);
  // The build is checked first: nothing to do, but configuring takes a while.
  ASSERT_TRUE(t.expect("scripts/run: recording zsh through ", 300s)) << t.output();
  ASSERT_TRUE(prompt(t, 60s));
  EXPECT_TRUE(run(t, "bm doctor",
                  "[\a\n]warn  this terminal is recorded for this run only: ~/.zshrc does not start Brumlet's recorder, "
                  "so new terminals are not recorded\r\n      → run bm setup to record every new terminal\r\n"));
  EXPECT_EQ(t.output().find("fail  ~/.zshrc"), std::string::npos);
  // The shell ends the wrapper and the script; whatever is left goes with the terminal.
  t.send("exit\r");
}

}  // namespace
