// bm inside shells recorded by the real wrapper: brumlet-shell runs zsh with
// the hook on a real terminal, records into a temporary data directory and
// answers live questions on its socket; bm is typed at the prompt.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "core/hooks.hpp"
#include "tests/bm/prompt_env.hpp"
#include "tests/shell/outer_terminal.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using brumlet_core::hooks::Shell;
using brumlet_test::OuterTerminal;
using namespace std::chrono_literals;

const std::string kWrapper = std::string(BRUMLET_BIN_DIR) + "/brumlet-shell";

class Wrapped : public testing::Test {
 protected:
  void SetUp() override {
    if (::access("/usr/bin/zsh", X_OK) != 0 && ::access("/bin/zsh", X_OK) != 0) GTEST_SKIP() << "no zsh";
    brumlet_test::write_file(home_ / "hook.zsh", std::string(Shell(Shell::Zsh).script()));
    brumlet_test::write_file(home_ / ".zshrc", "PS1='bm> '\n[[ -n $BRUMLET_NONCE ]] && source ~/hook.zsh\n");
  }

  std::vector<std::string> env() const { return bm_test::prompt_env(home_.path(), bm_test::zsh_path()); }

  std::unique_ptr<OuterTerminal> terminal() {
    auto t = std::make_unique<OuterTerminal>(std::vector<std::string>{kWrapper}, env());
    t->send("echo \"RE\"\"ADY\"\r");
    EXPECT_TRUE(t->expect("READY\r?\n")) << t->output();
    EXPECT_TRUE(prompt(*t));
    return t;
  }

  // The next prompt (zsh clears below the cursor, then prints "bm> "): type
  // only then, or the terminal echoes the keys into the running command's output.
  static bool prompt(OuterTerminal& t) {
    const bool ok = t.expect("\x1b\\[Jbm> ").has_value();
    if (!ok) ADD_FAILURE() << testing::PrintToString(t.output());
    return ok;
  }

  // Types a command line at the prompt and waits for `shown`, then the prompt.
  static bool run(OuterTerminal& t, const std::string& line, const std::string& shown) {
    t.send(line + "\r");
    const bool seen = t.expect(shown).has_value();
    return prompt(t) && seen;
  }

  brumlet_test::TempDir home_;
};

TEST_F(Wrapped, PromptFormsCopyAndPrintThisTerminalsCommands) {
  auto t = terminal();
  ASSERT_TRUE(run(*t, "echo one", "one\r\n"));
  ASSERT_TRUE(run(*t, "echo two", "two\r\n"));
  EXPECT_TRUE(run(*t, "bm --print", "```\r\n\\$ echo two\r\ntwo\r\n```\r\n")) << t->output();
  EXPECT_TRUE(run(*t, "bm -2 --print", "```\r\n\\$ echo one\r\none\r\n```\r\n")) << t->output();
  EXPECT_TRUE(run(*t, "bm --last 2 --print", "```\r\n\\$ echo one\r\none\r\n```\r\n\r\n```\r\n\\$ echo two\r\ntwo\r\n```\r\n"))
      << t->output();
  EXPECT_TRUE(run(*t, "bm", "✓ echo two · exit 0 · 1 line · copied with sh \\(BRUMLET_CLIPBOARD\\)\r\n")) << t->output();
  std::ifstream in(home_ / "clip");
  std::string copied((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(copied, "```\n$ echo two\ntwo\n```");
}

TEST_F(Wrapped, RunningGivesAnotherTerminalsOutputSoFarThenSaysItEnded) {
  auto here = terminal();
  auto loop = terminal();
  loop->send("for i in 1 2 3 4 5 6; do echo tick $i; sleep 0.4; done; echo LOOP\"\"DONE\r");
  ASSERT_TRUE(loop->expect("tick 2\r\n"));

  here->send("bm --running --print\r");
  auto shown = here->expect("```\r\n\\$ for i in 1 2 3 4 5 6; do echo tick \\$i; sleep 0.4; done; echo LOOP\"\"DONE\r\n"
                            "tick 1\r\ntick 2\r\n(tick [3-6]\r\n)*```\r\nrunning\r\n");
  EXPECT_TRUE(shown) << here->output();
  ASSERT_TRUE(prompt(*here));

  ASSERT_TRUE(loop->expect("LOOPDONE\r\n", 15s));
  EXPECT_TRUE(run(*here, "bm --running --print; echo status=$?", "bm: no command is running\r\nstatus=1\r\n"))
      << here->output();
}

TEST_F(Wrapped, BmTypedAheadCopiesTheCommandStillPrinting) {
  auto t = terminal();
  // bm is typed while the output still streams to a terminal that draws it
  // slowly: the command has ended and bm starts while its end marker still
  // waits behind the output on its way to the recorder.
  t->slow_reading(1ms);
  for (int i = 0; i < 10; ++i) {
    t->send("seq 1 300000\r");
    t->send("bm --print\r");
    auto copied = t->expect("```\r\n\\$ ([^\r]*)\r\n", 30s);
    ASSERT_TRUE(copied) << "run " << i;
    EXPECT_EQ((*copied)[1], "seq 1 300000") << "run " << i;
    ASSERT_TRUE(t->expect("```\r\n"));
    ASSERT_TRUE(prompt(*t));
  }
}

TEST_F(Wrapped, BmWaitsUntilTheRecorderHasStoredThePreviousCommand) {
  auto e = env();
  e.push_back("BRUMLET_DEBUG_LOG=" + (home_ / "debug.log").string());
  OuterTerminal t(std::vector<std::string>{kWrapper}, e);
  ASSERT_TRUE(run(t, "echo one", "one\r\n"));
  // Whether the debug log comes to show `second` after `first`.
  auto log_shows = [&](const std::string& first, const std::string& second) {
    for (auto deadline = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(20ms)) {
      std::ifstream in(home_ / "debug.log");
      const std::string log((std::istreambuf_iterator<char>(in)), {});
      if (auto at = log.find(first); at != std::string::npos && log.find(second, at) != std::string::npos)
        return true;
    }
    return false;
  };

  // Another program holds the store's write lock: the recorder can store
  // neither `echo two` nor bm's own start until it is released.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((home_ / "data/db.sqlite").c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 10000);  // the recorder may still be storing `echo one`
  ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  t.send("echo two\r");
  t.send("bm --print\r");
  // bm is starting once the recorder has taken its start marker (the debug
  // log is the recorder's last sink); a bm that does not wait copies
  // `echo one` within moments.
  ASSERT_TRUE(log_shows("end cmd=\"echo two\"", "start cmd=<private>"));  // bm is private
  if (t.expect("```\r\n", 500ms)) ADD_FAILURE() << "copied while the previous command was not stored";
  ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  auto copied = t.expect("\\$ ([^\r]*)\r\n", 20s);
  ASSERT_TRUE(copied) << t.output();
  EXPECT_EQ((*copied)[1], "echo two") << t.output();
}

TEST_F(Wrapped, AFreshTerminalsThirdCommandIsCopied) {
  // Typed before the shell has even drawn its first prompt.
  OuterTerminal t(std::vector<std::string>{kWrapper}, env());
  t.send("echo one\r");
  t.send("echo two\r");
  t.send("bm --print\r");
  auto copied = t.expect("```\r\n\\$ ([^\r]*)\r\n([^\r]*)\r\n```\r\n", 20s);
  ASSERT_TRUE(copied) << t.output();
  EXPECT_EQ((*copied)[1], "echo two");
  EXPECT_EQ((*copied)[2], "two");
}

}  // namespace
