// The command line of brumlet-shell, run as the real program.
#include <gtest/gtest.h>

#include <cstring>

#include "core/hooks.hpp"
#include "tests/support/process.hpp"

namespace {

using brumlet_test::run;
using brumlet_test::RunOptions;

const std::string kWrapper = std::string(BRUMLET_BIN_DIR) + "/brumlet-shell";

TEST(CommandLine, StatusesAndMessages) {
  const std::string usage = "usage: brumlet-shell hook zsh|bash|fish|nushell\n";
  const std::string general =
      "usage: brumlet-shell [hook zsh|bash|fish|nushell | --should-wrap | --nonce PID | --version | --help]\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  } cases[] = {
      {{"--version"}, 0, "brumlet-shell " BRUMLET_VERSION "\n", ""},
      {{"--version", "--bogus", "more"}, 0, "brumlet-shell " BRUMLET_VERSION "\n", ""},
      {{"--Version"}, 2, "", "brumlet-shell: unknown argument \"--Version\"\n" + general},
      {{"--help"}, 0, general, ""},
      {{"-h", "more"}, 0, general, ""},
      {{"say \"hi\"\t"}, 2, "", "brumlet-shell: unknown argument \"say \\\"hi\\\"\\t\"\n" + general},
      {{"hook"}, 2, "", usage},
      {{"hook", "tcsh"}, 2, "", usage},
      {{"hook", "Zsh"}, 2, "", usage},
      {{"hook", "\xff"}, 2, "", usage},
      {{"--nonce"}, 1, "", ""},
      {{"--nonce", "-1"}, 1, "", ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{kWrapper};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto r = run(argv);
    EXPECT_EQ(r.status, c.status) << c.args[0];
    // Help is the usage line, then what each form does.
    if (c.args[0] == "--help" || c.args[0] == "-h") {
      EXPECT_TRUE(r.out.starts_with(c.out + "\n")) << r.out;
      EXPECT_NE(r.out.find("bm --help"), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(r.out, c.out) << c.args[0];
    }
    EXPECT_EQ(r.err, c.err) << c.args[0];
  }
}

TEST(CommandLine, HookPrintsTheScriptBehindItsBmLines) {
  namespace hooks = brumlet_core::hooks;
  for (auto [arg, shell] : {std::pair{"zsh", hooks::Shell::Zsh}, {"bash", hooks::Shell::Bash},
                            {"fish", hooks::Shell::Fish}, {"nu", hooks::Shell::Nushell},
                            {"nushell", hooks::Shell::Nushell}}) {
    auto r = run({kWrapper, "hook", arg});
    EXPECT_EQ(r.status, 0) << arg;
    EXPECT_TRUE(r.err.empty()) << arg;
    std::string_view script = hooks::Shell(shell).script();
    if (shell == hooks::Shell::Nushell) {
      EXPECT_TRUE(r.out.starts_with(script)) << arg;
    } else {
      EXPECT_TRUE(r.out.ends_with(script)) << arg;
    }
    // The bm beside the wrapper is the one the lines name.
    if (hooks::is_program(std::string(BRUMLET_BIN_DIR) + "/bm")) {
      EXPECT_NE(r.out.find(std::string(BRUMLET_BIN_DIR) + "/bm"), std::string::npos) << arg;
    }
  }
}

// Without a terminal there is nothing to record: one line says so, and the
// user still gets a working shell, told apart by BRUMLET=fallback.
TEST(Fallback, NoTerminalStillGivesAWorkingShell) {
  const std::string line = std::string("brumlet: recording disabled for this shell (enable raw mode: ENOTTY: ") +
                           strerrordesc_np(ENOTTY) + ")\n";
  RunOptions opts;
  opts.feed_input = true;
  // `yes | head -1` shows SIGPIPE back at its default in the shell.
  opts.input = "yes | head -1 >/dev/null; echo \"B=$BRUMLET D=$BRUMLET_DEPTH\"; exit 5\n";
  struct Case {
    const char* what;
    std::vector<std::string> env;
    std::string out;
  } cases[] = {
      {"a usable SHELL", {"SHELL=/bin/bash", "BRUMLET", "BRUMLET_DEPTH", "BRUMLET_DISABLE"}, "B=fallback D=1\n"},
      {"an unusable SHELL", {"SHELL=/nonexistent/zsh", "BRUMLET_SHELL=/etc/passwd", "BRUMLET", "BRUMLET_DEPTH"},
       "B=fallback D=1\n"},
      {"an inherited depth", {"SHELL=/bin/sh", "BRUMLET", "BRUMLET_DEPTH=2"}, "B=fallback D=3\n"},
  };
  for (const auto& c : cases) {
    opts.env = c.env;
    auto r = run({kWrapper}, opts);
    EXPECT_EQ(r.status, 5) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, line) << c.what;
  }

  // Started from a recorded shell: stay out of the way without a word.
  opts.env = {"SHELL=/bin/sh", "BRUMLET=1", "BRUMLET_DEPTH=1"};
  auto inside = run({kWrapper}, opts);
  EXPECT_EQ(inside.status, 5);
  EXPECT_EQ(inside.out, "B=1 D=1\n");
  EXPECT_EQ(inside.err, "");

  auto should = run({kWrapper, "--should-wrap"}, {"BRUMLET"});
  EXPECT_EQ(should.status, 1) << "standard input is no terminal";
  EXPECT_EQ(should.out + should.err, "");
}

}  // namespace
