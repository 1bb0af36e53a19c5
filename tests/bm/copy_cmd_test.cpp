// The prompt forms of bm run as a program inside a (simulated) recorded
// terminal: BRUMLET_SESSION and BRUMLET_CMD_SEQ as the hook exports them,
// over a store that holds what that terminal ran.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <iterator>

#include "tests/bm/fixture.hpp"
#include "tests/support/process.hpp"
#include "tests/shell/outer_terminal.hpp"

namespace {

using namespace bm_test;

// Ids of the two recorded terminals. env() exports kHere, so a bm run with it counts as typed in
// that terminal, and rows under kOther are reached only by forms that look beyond it.
const std::string kHere = "aaaaaaaaaaaaaaaabbbbbbbbbbbbbbbb";
const std::string kOther = "cccccccccccccccccccccccccccccccc";

// GoogleTest builds a new fixture for each test, so every test starts from the same four rows in a
// directory of its own. Rows are numbered in the order they are added: 1 to 3 belong to kHere and
// 4 is the `ls` in kOther, so the first row a test adds gets id 5. Expected lists and messages
// quote these ids, so adding a row to SetUp or moving one breaks them.
class Prompt : public ::testing::Test {
 protected:
  void SetUp() override {
    store_.session(kHere);
    store_.session(kOther);
    store_.add({.session = kHere, .cmd = "echo one", .output = "one\r\n", .hook_seq = 1});
    store_.add({.session = kHere, .cmd = "echo two", .output = "two\r\n", .hook_seq = 2});
    // Stands for the bm under test: it is still running, has no exit code, and its hook_seq is the
    // number env() exports by default. Counting back from it, `echo two` is the previous command
    // and `echo one` the one before.
    store_.add({.session = kHere, .cmd = "bm --print", .status = "running", .exit_code = {}, .hook_seq = 3});
    // Newer, but in another terminal.
    store_.add({.session = kOther, .cmd = "ls", .started_at = 1'800'000'000'000, .output = "a b\r\n",
                .hook_seq = 1});
  }

  // seq is the number of the command now running. A test that adds rows up to hook_seq n passes n
  // + 1, so that they all lie in the past. HOME is the store's own directory, which is why a path
  // below it is listed with `~`. No display, TMUX or clipboard variable is set here; tests that
  // need one add it to the returned copy.
  std::map<std::string, std::string> env(std::int64_t seq = 3) {
    return {{"BRUMLET_HOME", dir_.path().string()},
            {"HOME", dir_.path().string()},
            {"BRUMLET_SESSION", kHere},
            {"BRUMLET_CMD_SEQ", std::to_string(seq)}};
  }

  // Must stay above store_: members are built in order of declaration and store_ opens its files
  // under this path. In the reverse order of destruction the store then goes before its directory.
  TempDir dir_;
  Store store_{dir_.path()};
};

TEST_F(Prompt, PrintTakesThisTerminalsPreviousCommands) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // The stored `\r\n` comes out as a plain `\n`. `-2` picks a single command, the second one back,
  // while `--last 2` takes both, oldest first, with a blank line between the blocks. `--global`
  // drops the limit to this terminal, so the later `ls` wins.
  const Case cases[] = {
      {{"--print"}, "```\n$ echo two\ntwo\n```\n"},
      {{"-2", "--print"}, "```\n$ echo one\none\n```\n"},
      {{"--print", "--last", "2"}, "```\n$ echo one\none\n```\n\n```\n$ echo two\ntwo\n```\n"},
      {{"--print", "--global"}, "```\n$ ls\na b\n```\n"},
  };
  for (const auto& c : cases) {
    auto r = run_bm(c.args, env());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out) << testing::PrintToString(c.args);
  }
}

TEST_F(Prompt, OutputThatCannotBeWrittenIsAFailure) {
  struct Case {
    const char* what;
    fs::path to;  // empty: standard output closed
    std::string says;
  };
  // The two ways a write can fail here: the device accepts the open but refuses the data (ENOSPC),
  // or there is no descriptor to write to (EBADF). The message ends with the system's text for the
  // error.
  const Case cases[] = {
      {"a full device", "/dev/full", "bm: cannot write the output: No space left on device\n"},
      {"standard output closed", "", "bm: cannot write the output: Bad file descriptor\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Runs the fenced text and the JSON list, so that both kinds of output have to notice a failed
    // write. The whole of standard error is compared, so the failure must be reported exactly
    // once.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--print", "--global"},
                                                 std::vector<std::string>{"--json", "--list", "5", "--global"}}) {
      auto r = run_bm(args, env(), std::chrono::seconds(20), "/dev/null", c.to);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, c.says);
    }
  }
}

TEST_F(Prompt, OutsideARecordedShellIsGlobal) {
  // Without BRUMLET_SESSION there is no terminal to narrow the choice to, so the result is the
  // same as with `--global`: the newest command of any session.
  auto r = run_bm({"--print"}, {{"BRUMLET_HOME", dir_.path().string()}});
  EXPECT_EQ(r.out, "```\n$ ls\na b\n```\n");
}

TEST_F(Prompt, SkippedCommandsAreNotThePreviousOne) {
  store_.add({.session = kHere, .cmd = "clear", .output = "\x1b[H\x1b[2J", .hook_seq = 4});
  store_.add({.session = kHere, .cmd = "bm --list", .output = "...", .hook_seq = 5});
  store_.add({.session = kHere, .cmd = "cd /tmp", .hook_seq = 6});
  // Looking back from 7, bm passes over the successful `cd`, the `bm --list`, the `clear` and the
  // fixture's own `bm --print` at 3 before it reaches `echo two` at 2.
  auto r = run_bm({"--print"}, env(7));
  EXPECT_EQ(r.out, "```\n$ echo two\ntwo\n```\n");
  // A failed `cd` is worth copying.
  store_.add({.session = kHere, .cmd = "cd /nope", .exit_code = 1, .output = "cd: no such file\r\n", .hook_seq = 7});
  r = run_bm({"--print"}, env(8));
  // A non-zero status adds an `exit 1` line after the closing fence; the successful commands above
  // have no such line.
  EXPECT_EQ(r.out, "```\n$ cd /nope\ncd: no such file\n```\nexit 1\n");
  // A line typed with a leading blank is kept only as a placeholder.
  store_.add({.session = kHere, .cmd = " echo private", .output = "private\r\n", .hook_seq = 8});
  // The blank-led line at 8 is now the nearest one, yet the failed `cd` at 7 is still the answer:
  // a placeholder holds nothing to copy and is stepped over.
  r = run_bm({"--print"}, env(9));
  EXPECT_EQ(r.out, "```\n$ cd /nope\ncd: no such file\n```\nexit 1\n");
}

TEST_F(Prompt, CopiesThroughTheClipboardCommandAndSaysWhatItCopied) {
  const auto clip = dir_.path() / "clip";
  auto e = env();
  // With `sh -c SCRIPT ARG` the first argument after the script becomes `$0`, so this writes what
  // bm pipes in to the clip file. The single quotes have to survive bm's own splitting of the
  // variable, so the test covers that as well.
  e["BRUMLET_CLIPBOARD"] = "sh -c 'cat > \"$0\"' " + clip.string();
  auto r = run_bm({}, e);
  ASSERT_EQ(r.status, 0) << r.err;
  // Standard output stays empty when copying; the report goes to standard error.
  EXPECT_EQ(r.out, "");
  std::ifstream in(clip);
  std::string copied((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The copied text has no newline after the closing fence, unlike the text from `--print`.
  EXPECT_EQ(copied, "```\n$ echo two\ntwo\n```");
  EXPECT_EQ(r.err, "✓ echo two · exit 0 · 1 line · copied with sh (BRUMLET_CLIPBOARD)\n");

  // With more than one command the report gives totals in place of a command line and its status:
  // one line of output from each of the two commands makes 2 lines.
  r = run_bm({"--last", "2"}, e);
  EXPECT_EQ(r.err, "✓ 2 commands · 2 lines · copied with sh (BRUMLET_CLIPBOARD)\n");
}

TEST_F(Prompt, AFailingClipboardCommandIsAnError) {
  auto e = env();
  // `false` starts and exits with 1, whereas the helper below cannot be started at all. The two
  // get different messages, and only the beginning of the second is checked because the system's
  // reason follows it.
  e["BRUMLET_CLIPBOARD"] = "false";
  auto r = run_bm({}, e);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "bm: false failed (exit 1)\n");
  e["BRUMLET_CLIPBOARD"] = "/no/such/helper";
  r = run_bm({}, e);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.starts_with("bm: cannot run /no/such/helper")) << r.err;
}

TEST_F(Prompt, WithoutDisplayOrTerminalTheMessageNamesTheDisplay) {
  // Being inside tmux changes nothing here: without a terminal there is nowhere to send an OSC 52
  // sequence, so both rounds must give the same explanation.
  for (const bool in_tmux : {false, true}) {
    auto e = env();
    if (in_tmux) e["TMUX"] = "/tmp/tmux-0/default,1,0";
    auto r = run_bm({}, e);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with("bm: cannot copy: no display is reachable (DISPLAY and WAYLAND_DISPLAY are not set)"))
        << r.err;
    // The sentence about xclip depends on the machine, so it is checked only where xclip is
    // installed.
    if (::access("/usr/bin/xclip", X_OK) == 0) {
      EXPECT_NE(r.err.find("so xclip cannot copy"), std::string::npos) << r.err;
    }
    EXPECT_EQ(r.err.find("install"), std::string::npos) << "an installed tool is never called missing: " << r.err;
    EXPECT_NE(r.err.find("there is no terminal for OSC 52"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("set-clipboard"), std::string::npos) << "nothing was sent";
  }
}

TEST_F(Prompt, Osc52InsideTmuxSaysOnceHowTmuxPassesItOn) {
  // OuterTerminal takes its environment as KEY=VALUE strings, so the map from env() is flattened.
  // Here bm does have a terminal, which makes OSC 52 possible although no display is set.
  std::vector<std::string> e;
  for (const auto& [k, v] : env()) e.push_back(k + "=" + v);
  e.push_back("PATH=/usr/bin:/bin");
  e.push_back("TMUX=/tmp/tmux-0/default,1,0");
  const std::string hint = "tmux passes OSC 52 on to your terminal only with set-clipboard on";
  // The order matters: both rounds use the same home directory, and the hint may appear only in
  // the first. The second has to copy just as well but stay silent about tmux.
  for (const bool first : {true, false}) {
    // The shell prints the marker after bm has ended, so waiting for it both proves exit status 0
    // and ensures that everything bm wrote has arrived before the output is searched. The terminal
    // turns the `\n` into `\r\n`.
    brumlet_test::OuterTerminal t({"/bin/sh", "-c", std::string(BRUMLET_BIN_DIR) + "/bm; echo DONE=$?"}, e);
    ASSERT_TRUE(t.expect("DONE=0\r\n")) << t.output();
    const std::string out = t.output();
    // The opening of an OSC 52 sequence addressed to the clipboard; the encoded text follows it.
    EXPECT_NE(out.find("\x1b]52;c;"), std::string::npos) << out;
    EXPECT_NE(out.find("✓ echo two · exit 0 · 1 line · sent to the terminal (OSC 52)\r\n"), std::string::npos) << out;
    EXPECT_EQ(out.find(hint) != std::string::npos, first) << out;
  }
}

TEST_F(Prompt, WaitSaysWhichCommandItWaitsFor) {
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // The other terminal's wrapper, killed outright while bm waits.
  brumlet_test::NamedProcess wrapper("brumlet-shell");
  // Ties kOther to a live process with the wrapper's name, so that bm at first sees a terminal
  // that is still there and starts to wait instead of giving up at once.
  store_.exec("UPDATE sessions SET pid = " + std::to_string(wrapper.pid()) + ", started_at = " + std::to_string(now) +
              " WHERE id = '" + kOther + "'");
  // Started 125,000 ms ago, which is 2 minutes 5 seconds and is shown as `2m ago`. The command has
  // two lines, so the message shows the first and an ellipsis.
  const auto id = store_.add({.session = kOther, .cmd = "make watch\n  --all", .status = "running", .exit_code = {},
                              .started_at = now - 125'000, .hook_seq = 2});
  // run_bm returns only when bm has ended, so it runs on a second thread while this one kills the
  // wrapper.
  auto waiting = std::async(std::launch::async, [&] { return run_bm({"wait"}, env(), std::chrono::seconds(30)); });
  // Polls until bm is really blocked on inotify. Killing the wrapper earlier would test a bm that
  // finds the terminal already gone, not one that notices while it waits.
  for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       !brumlet_test::child_waits_on_inotify("bm");) {
    // A failed assertion leaves the test at once, but the future from std::async blocks in its
    // destructor until run_bm returns, which its 30-second limit bounds.
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(wrapper.pid(), SIGKILL);  // not reaped until the end: gone all the same
  auto r = waiting.get();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "waiting for " + std::to_string(id) + " · make watch … (started 2m ago)\n"
                   "bm: the terminal running that command is gone\n");
}

TEST_F(Prompt, WrongCommandLinesGetAPlainSentenceAndTheUsageLine) {
  const std::string root = "usage: bm [OPTIONS] [-N]  or  bm COMMAND ...  (bm --help, bm COMMAND --help)\n";
  const std::string search = "usage: bm search QUERY [OPTIONS]\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // Status 2 means the command line itself is wrong, and the message is followed by the usage line
  // of the form that was typed. Status 1 means it was understood but could not be carried out, and
  // no usage line follows. In a conflict the two options are named in a fixed order, whichever was
  // typed first. The id of twenty nines does not fit in 64 bits and is refused like a word. `-9`
  // finds only 2 commands because the running bm is not counted.
  const Case cases[] = {
      // Missing and bad values.
      {{"--id"}, 2, "bm: --id needs a command id (a number)\n" + root},
      {{"--id", "abc"}, 2, "bm: --id takes a command id (a number), not \"abc\"\n" + root},
      {{"--print", "--id", "99999999999999999999"}, 2,
       "bm: --id takes a command id (a number), not \"99999999999999999999\"\n" + root},
      {{"--list", "abc"}, 2, "bm: --list takes a number, not \"abc\"\n" + root},
      {{"--list=x"}, 2, "bm: --list takes a number, not \"x\"\n" + root},
      {{"--last"}, 2, "bm: --last needs a number\n" + root},
      {{"--last", "0"}, 2, "bm: --last needs a count of at least 1\n" + root},
      {{"--mode"}, 2, "bm: --mode needs smart, full or errors\n" + root},
      {{"--mode", "Smart"}, 2, "bm: --mode takes smart, full or errors, not \"Smart\"\n" + root},
      {{"--print=yes"}, 2, "bm: --print takes no value\n" + root},
      // An empty value is given, not left out.
      {{"--mode", "", "--print"}, 2, "bm: --mode needs smart, full or errors, not an empty value\n" + root},
      {{"--mode="}, 2, "bm: --mode needs smart, full or errors, not an empty value\n" + root},
      {{"--id", ""}, 2, "bm: --id needs a command id (a number), not an empty value\n" + root},
      {{"config", "--add-terminal", ""}, 2,
       "bm: --add-terminal needs a terminal id, not an empty value\nusage: bm config [OPTIONS]\n"},
      {{"config", "--add-terminal", "-"}, 1, "bm: --add-terminal: a terminal id cannot begin with \"-\"\n"},
      {{"config", "--remove-terminal=-x"}, 1, "bm: --remove-terminal: a terminal id cannot begin with \"-\"\n"},
      {{"save", "", "--", "ls"}, 2,
       "bm: save needs a note saying what the command is for (bm save \"builds the docs\")\nusage: bm save NOTE\n"},
      {{"save", " \t", "--", "ls"}, 2,
       "bm: save needs a note saying what the command is for (bm save \"builds the docs\")\nusage: bm save NOTE\n"},
      // Ways of choosing commands that would drop one another.
      {{"--list", "--id", "2"}, 2, "bm: --list and --id do not go together\n" + root},
      {{"--id", "2", "--list", "5"}, 2, "bm: --list and --id do not go together\n" + root},
      {{"--last", "3", "--id", "2"}, 2, "bm: --id and --last do not go together\n" + root},
      {{"-2", "--list"}, 2, "bm: --list and -N do not go together\n" + root},
      {{"--list", "5", "-2"}, 2, "bm: --list and -N do not go together\n" + root},
      {{"-2", "--id", "2"}, 2, "bm: --id and -N do not go together\n" + root},
      {{"--list", "--last", "2"}, 2, "bm: --list and --last do not go together\n" + root},
      {{"-2", "-3"}, 2, "bm: one -N at a time (got -2 and -3)\n" + root},
      {{"-0"}, 2, "bm: -N counts back from 1 (bm -2 is the one before the previous command), not \"-0\"\n" + root},
      // Unknown words.
      {{"--frob"}, 2, "bm: unknown option \"--frob\"\n" + root},
      {{"frobnicate"}, 2, "bm: unknown command \"frobnicate\"\n" + root},
      {{"doctor", "now"}, 2, "bm: doctor takes no word \"now\"\nusage: bm doctor\n"},
      {{"completions"}, 2, "bm: completions needs a shell: bash, zsh, fish or nushell\nusage: bm completions SHELL\n"},
      // Options before and after the query.
      {{"search"}, 2, "bm: search needs a query: what to find (bm search make)\n" + search},
      {{"search", "tick", "-n"}, 2, "bm: -n needs a number\n" + search},
      {{"search", "tick", "-n", "x"}, 2, "bm: -n takes a number, not \"x\"\n" + search},
      {{"search", "tick", "-n", "0"}, 2, "bm: -n needs a count of at least 1\n" + search},
      {{"search", "tick", "--frob"}, 2, "bm: unknown option \"--frob\"\n" + search},
      {{"search", "tick", "tock"}, 2,
       "bm: search takes one query; quote it to find several words together: bm search 'tick tock'\n" + search},
      {{"-n", "3", "search", "tick"}, 2, "bm: -n is an option of bm search: bm search QUERY [OPTIONS]\n" + root},
      {{"search", std::string(60'000, 'x')}, 2,
       "bm: the query is too long to search for (60,000 bytes; at most 49,998)\n" + search},
      // Well formed, nothing to give.
      {{"--id", "999"}, 1, "bm: no command with id 999\n"},
      {{"-9", "--print"}, 1, "bm: this terminal has only 2 commands\n"},
      {{"search", "-rf", "--json"}, 0, ""},
  };
  for (const auto& c : cases) {
    auto r = run_bm(c.args, env());
    // One case has a query of 60,000 bytes; cutting the label keeps a failure readable.
    const std::string shown = testing::PrintToString(c.args).substr(0, 200);
    EXPECT_EQ(r.status, c.status) << shown;
    EXPECT_EQ(r.err, c.err) << shown;
  }
}

TEST_F(Prompt, HelpShowsTheUsageLineOfItsErrors) {
  auto r = run_bm({"--help"}, env());
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\nusage: bm [OPTIONS] [-N]  or  bm COMMAND ...  (bm --help, bm COMMAND --help)\n"),
            std::string::npos) << r.out;
  // `--help` and `-h` are the exception to the rule that the word after `search` is the query:
  // they give the help there as well as later in the line, and also when a global option comes
  // before `search`.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"search", "--help"}, {"search", "-h"},
                                              {"search", "tick", "--help"}, {"--json", "search", "--help"}}) {
    r = run_bm(args, env());
    EXPECT_EQ(r.status, 0) << testing::PrintToString(args);
    EXPECT_NE(r.out.find("\nusage: bm search QUERY [OPTIONS]\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(Prompt, SearchTakesTheWordAfterItAsTheQuery) {
  store_.add({.session = kOther, .cmd = "rm -rf build", .hook_seq = 2});
  store_.add({.session = kOther, .cmd = "echo tick", .output = "tick\r\n", .hook_seq = 3});
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> cmds;  // found, newest first
  };
  // `-rf` directly after `search` is searched for, not parsed as options. `-n 3 tick` is
  // different: a value and a further word follow, so `-n` sets the limit and `tick` is the query.
  // In the fourth case three command lines contain `echo`, and the limit of 2 drops the oldest,
  // `echo one`.
  const Case cases[] = {
      {{"--json", "search", "tick", "-n", "3"}, {"echo tick"}},
      {{"--json", "search", "-n", "3", "tick"}, {"echo tick"}},
      {{"search", "-rf", "--json"}, {"rm -rf build"}},
      {{"--json", "search", "echo", "-n", "2"}, {"echo tick", "echo two"}},
      // The application's form; an empty query is a query (every command
      // but a bm still running, as this search is).
      {{"--json", "search", "", "-n", "20", "--json"}, {"echo tick", "rm -rf build", "ls", "echo two", "echo one"}},
      {{"--json", "search", "", "-n", "2", "--json"}, {"echo tick", "rm -rf build"}},
  };
  for (const auto& c : cases) {
    auto r = run_bm(c.args, env());
    ASSERT_EQ(r.status, 0) << testing::PrintToString(c.args) << r.err;
    std::vector<std::string> found;
    for (const auto& row : nlohmann::json::parse(r.out)) found.push_back(row["cmd"]);
    EXPECT_EQ(found, c.cmds) << testing::PrintToString(c.args);
  }
}

TEST_F(Prompt, ListShowsIdsOldestFirstAtThePrompt) {
  auto e = env();
  // Fixes the table width, so that where the long command is cut does not depend on the terminal
  // running the tests.
  e["COLUMNS"] = "70";
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // Started 185 seconds ago, shown as `3m ago`, with 55 seconds to spare before it would read 4m.
  // It ran for 5,000 + 200,000 ms, which is 3m25s.
  store_.add({.session = kHere, .cmd = "make -j8 all", .cwd = dir_.path().string() + "/src/brumlet",
              .exit_code = 2, .started_at = now - 3 * 60'000 - 5'000, .ended_at = now - 3 * 60'000 + 200'000,
              .hook_seq = 4});
  // Ran for 700 ms, shown as `0.7s`. Its command is too long for the width and has a second line;
  // the list keeps only the beginning of the first line.
  store_.add({.session = kHere,
              .cmd = "printf '%s\\n' a-very-long-command-line-that-does-not-fit-in-seventy-columns\nsecond line",
              .cwd = "/", .started_at = now - 40'000, .ended_at = now - 39'300, .hook_seq = 5});
  auto r = run_bm({"--list"}, e);
  EXPECT_EQ(r.status, 0) << r.err;
  // Id 4 is absent because that row belongs to the other terminal. The fixture's rows have fixed
  // start times, so their age in days grows and is matched loosely; `4[0-9]s` leaves a slow run
  // about ten seconds.
  const std::regex expected(
      "     1  [0-9]+d ago    1.5s  exit 0    /home/u/project  echo one\n"
      "     2  [0-9]+d ago    1.5s  exit 0    /home/u/project  echo two\n"
      "     3  [0-9]+d ago  .* +/home/u/project  bm --print\n"  // ended by the next command
      "     5  3m ago    3m25s  exit 2    ~/src/brumlet  make -j8 all\n"
      "     6  4[0-9]s ago    0.7s  exit 0    /  printf '%s\\\\n' a-very-long-comma…\n");
  EXPECT_TRUE(std::regex_match(r.out, expected)) << r.out;
}

TEST_F(Prompt, SearchFindsCommandLinesAndOutput) {
  store_.add({.session = kOther, .cmd = "make test", .exit_code = 2,
              .output = "compiling\r\n  needle_in_output here\r\n", .hook_seq = 2});
  auto e = env();
  // Wide enough that no row is cut, so the patterns can match whole commands.
  e["COLUMNS"] = "200";
  auto r = run_bm({"search", "echo"}, e);
  // The table runs oldest first, as the list does; the JSON form of a search gives the newest
  // first.
  EXPECT_TRUE(std::regex_match(r.out, std::regex("     1  .*  echo one\n     2  .*  echo two\n"))) << r.out;
  // The case of the query does not matter. The word is only in the output, so the row is followed
  // by the line that matched, without its leading blanks.
  r = run_bm({"search", "NEEDLE_in", "-n", "5"}, e);
  EXPECT_TRUE(std::regex_match(r.out, std::regex("     5  .*exit 2 .*  make test\n        ↳ needle_in_output here\n")))
      << r.out;
  r = run_bm({"search", "-n"}, env());  // the word after search is the query, whatever it looks like
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "bm: no command matches \"-n\"\n");
  r = run_bm({"search", "xbm: y"}, env());  // no "bm: " inside a message, whatever the user typed
  EXPECT_EQ(r.err, "bm: no command matches \"xbm : y\"\n");
}

// A long table is searched in parts at once: what is found, and in which
// order, is what one walk from the newest row down finds. Outputs count only
// while all the command lines that match stay under the limit.
TEST_F(Prompt, SearchOfALongTableFindsWhatOneWalkFinds) {
  // Adds 20,000 rows in one statement. Each thousandth is `Deploy i`, so exactly 20 command lines
  // match, from 1000 to 20000, and the oldest lie far from the newest end of the table. These rows
  // are given no output, which leaves the `make` below as the only match by output.
  store_.exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
      "INSERT INTO commands (session_id, seq, cmd, cwd, started_at, ended_at, status, exit_code) "
      "SELECT '" + kOther + "', 100000 + i, CASE WHEN i % 1000 = 0 THEN 'Deploy ' || i ELSE 'job ' || i END, "
      "'/', 1000 * i, 1000 * i + 1, 'completed', 0 FROM n");
  // The newest command: its output holds the word, its line does not.
  store_.add({.session = kOther, .cmd = "make", .started_at = 1'900'000'000'000, .output = "deploy done\r\n",
              .hook_seq = 2});
  // The expected commands, newest first: deploys(20000, 5) gives 20000, 19000, 18000, 17000 and
  // 16000.
  auto deploys = [](int newest, int count) {
    std::vector<std::string> out;
    for (int i = newest; count-- > 0; i -= 1000) out.push_back("Deploy " + std::to_string(i));
    return out;
  };
  // `make` was started last, so once its output counts it comes before all the Deploy rows.
  auto with_make = [](std::vector<std::string> v) {
    v.insert(v.begin(), "make");
    return v;
  };
  struct Case {
    int limit;
    std::vector<std::string> cmds;  // newest first
  };
  // The edge lies between 20 and 21. With a limit of 20 the matching command lines fill the result
  // and `make` is left out, although it is newer than any of them. With 21 there is room, so it
  // appears first. The limit of 30 shows that these 21 are all there is.
  const Case cases[] = {
      {1, deploys(20000, 1)},  // found among the newest rows
      {5, deploys(20000, 5)},  // the rest in older parts of the table
      {20, deploys(20000, 20)},
      {21, with_make(deploys(20000, 20))},  // every line that matches is under the limit: the output counts
      {30, with_make(deploys(20000, 20))},
  };
  for (const auto& c : cases) {
    auto r = run_bm({"--json", "search", "deploy", "-n", std::to_string(c.limit), "--json"}, env());
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> found;
    for (const auto& row : nlohmann::json::parse(r.out)) found.push_back(row["cmd"]);
    EXPECT_EQ(found, c.cmds) << c.limit;
  }
}

TEST_F(Prompt, SearchSeesOnlyTheRedactedTextAndLeavesOutRunningBm) {
  // A made-up token in the form GitHub uses, `ghp_` and 36 characters, so that the built-in
  // redaction recognises it.
  const std::string token = "ghp_" + std::string(36, 'Z');
  store_.add({.session = kOther, .cmd = "gh auth login --with-token " + token, .output = "logged in\r\n",
              .hook_seq = 2});
  store_.add({.session = kOther, .cmd = "cat creds", .output = "token=" + token + " plumbago\r\n", .hook_seq = 3});
  // This search itself, still running.
  store_.add({.session = kHere, .cmd = "bm search " + token, .status = "running", .exit_code = {}, .hook_seq = 4});

  auto r = run_bm({"search", token}, env(4));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(r.out, "");
  // The first 24 characters, `ghp_` and 20 of the Zs. A search over the unredacted text would
  // match them and so confirm the secret piece by piece.
  r = run_bm({"search", token.substr(0, 24)}, env(4));
  EXPECT_EQ(r.status, 1) << "a guessed prefix of the secret finds nothing either: " << r.out;

  // The same row is found by a word beside the secret. This shows that the searches above failed
  // because of the redaction and not because the row was missing.
  r = run_bm({"search", "with-token"}, env(4));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("gh auth login --with-token [REDACTED:"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(token), std::string::npos) << r.out;
  r = run_bm({"search", "plumbago"}, env(4));
  EXPECT_NE(r.out.find("cat creds"), std::string::npos) << r.out;

  r = run_bm({"search", "search"}, env(4));
  EXPECT_EQ(r.status, 1) << "only the running search itself would match: " << r.out;

  // The user's own patterns hide text from search too.
  const auto config = dir_.path() / "config.toml";
  // The rows were stored before this file existed, so the pattern has to take effect when
  // searching. `plumbago`, found a moment ago, now matches nothing.
  Store::write_file(config, "[redact]\npatterns = [\"plumb[a-z]+\"]\n");
  auto e = env(4);
  e["BRUMLET_CONFIG"] = config.string();
  r = run_bm({"search", "plumbago"}, e);
  EXPECT_EQ(r.status, 1) << r.out;
}

TEST_F(Prompt, OutputKindsInJson) {
  // Switches to the alternate screen, clears it, draws two lines and switches back. The text
  // expected below is what stood on that screen just before vim left it.
  const std::string vim = "\x1b[?1049h\x1b[H\x1b[2Jhello from vim\r\n~\r\n\x1b[?1049l";
  const auto vim_id = store_.add({.session = kOther, .cmd = "vim notes.txt", .output = vim, .hook_seq = 3});
  // The length is given because the bytes include NULs, at which a plain C string would end: 7f,
  // three letters, two NULs and a 1 make 7. The literal is split after `\x7f` because the E would
  // otherwise be read as another hex digit.
  const auto bin_id = store_.add({.session = kOther, .cmd = "cat /bin/true", .output = std::string("\x7f" "ELF\0\0\1", 7),
                                  .hook_seq = 4});
  std::string bar;
  // Eleven states of one progress bar, each starting with `\r` so that it overwrites the last; at
  // 30 it is three `#`, seven blanks and `30%`. Only the final state may remain, and the whole
  // counts as one original line.
  for (int i = 0; i <= 100; i += 10) bar += "\r[" + std::string(i / 10, '#') + std::string(10 - i / 10, ' ') + "] " + std::to_string(i) + "%";
  const auto bar_id = store_.add({.session = kOther, .cmd = "download", .output = bar + "\r\n", .hook_seq = 5});

  auto r = run_bm({"--json", "--id", std::to_string(vim_id)}, env());
  EXPECT_NE(r.out.find("\"text\":\"hello from vim\\n~\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"alt_screen\":true"), std::string::npos);
  EXPECT_NE(r.out.find("\"screen\":true"), std::string::npos);

  r = run_bm({"--json", "--id", std::to_string(bin_id)}, env());
  EXPECT_NE(r.out.find("\"binary\":true"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("\"text\""), std::string::npos);

  r = run_bm({"--json", "--id", std::to_string(bar_id)}, env());
  EXPECT_NE(r.out.find("\"text\":\"[##########] 100%\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"original_lines\":1"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(Prompt, SecretsAreRedactedInEveryModeBeforeTheCut) {
  const std::string token = "ghp_" + std::string(36, 'A');
  // The secret sits deep in a long log, on a line the cut would shorten,
  // next to an error so smart and errors modes both keep it.
  std::string log;
  for (int i = 0; i < 3000; ++i) {
    // The token takes columns 1992 to 2031 of this line. If the line were shortened before
    // redaction, a piece of the token could be left that no longer has the form of one and would
    // be printed.
    if (i == 1500) log += std::string(1990, 'x') + " " + token + "\r\n";
    else if (i == 1501) log += "error: push rejected for hunter2\r\n";
    else log += "line " + std::to_string(i) + "\r\n";
  }
  const auto id = store_.add({.session = kOther, .cmd = "git push https://u:" + token + "@example.com",
                              .exit_code = 1, .output = log, .hook_seq = 9});
  const auto config = dir_.path() / "config.toml";
  // The backslash is escaped twice, once for C++ and once for TOML, so the pattern that arrives is
  // `hunter\d`.
  Store::write_file(config, "[redact]\npatterns = [\"hunter\\\\d\"]\n");
  auto e = env();
  e["BRUMLET_CONFIG"] = config.string();

  for (const std::string mode : {"smart", "full", "errors"}) {
    auto r = run_bm({"--json", "--id", std::to_string(id), "--mode", mode}, e);
    ASSERT_EQ(r.status, 0) << r.err;
    // Looks for ten As rather than the whole token, so that a leftover piece fails the test too.
    EXPECT_EQ(r.out.find("AAAAAAAAAA"), std::string::npos) << mode;
    EXPECT_EQ(r.out.find("hunter2"), std::string::npos) << mode;
    EXPECT_NE(r.out.find("[REDACTED:custom]"), std::string::npos) << mode;
    // The log holds two secrets, the token and `hunter2`. The one in the command line would be a
    // third, so it is not part of this count.
    EXPECT_NE(r.out.find("\"redactions\":2"), std::string::npos) << mode;
    auto printed = run_bm({"--print", "--id", std::to_string(id), "--mode", mode}, e);
    EXPECT_EQ(printed.out.find("AAAAAAAAAA"), std::string::npos) << mode;
    // In the command line the token is the password part of a URL and is replaced as such; the
    // user name and the host stay readable.
    EXPECT_TRUE(printed.out.starts_with("```\n$ git push https://u:[REDACTED:url-password]@example.com\n"))
        << printed.out.substr(0, 200);
  }
}

}  // namespace
