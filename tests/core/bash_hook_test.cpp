// The bash hook in a real interactive bash on a pty: every typed line gives
// exactly one start and one end marker, with the text as typed, alongside the
// user's own traps, prompt commands and prompt tools.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/hooks.hpp"
#include "tests/support/shell_harness.hpp"

namespace {

using brumlet_core::capture::CommandOutcome;
using brumlet_core::capture::CommandRecord;
using brumlet_core::hooks::Shell;
using brumlet_test::ShellHarness;
using ::testing::HasSubstr;
using ::testing::Not;

std::optional<int> exit_of(const CommandRecord& rec) {
  if (auto* done = std::get_if<CommandOutcome::Completed>(&rec.outcome.value)) return done->exit;
  return std::nullopt;
}

std::unique_ptr<ShellHarness> start_bash(std::string before = "", std::string after = "") {
  ShellHarness::Options options(Shell::Bash);
  options.before_hook = std::move(before);
  options.after_hook = std::move(after);
  auto sh = ShellHarness::start(std::move(options));
  if (sh && !sh->wait_for_quiet()) ADD_FAILURE() << "bash never showed a prompt";
  return sh;
}

// Types `line`, waits for its end, and checks that it was exactly one command.
CommandRecord run_one(ShellHarness& sh, const std::string& line) {
  std::size_t before = sh.commands().size();
  auto rec = sh.run(line);
  EXPECT_TRUE(rec) << "no end marker for: " << line;
  EXPECT_EQ(sh.commands().size(), before + 1) << "for: " << line;
  return rec.value_or(CommandRecord{});
}

TEST(BashHook, FileParsesWithThisBash) {
  std::string cmd = std::string("bash -n '") + BRUMLET_SOURCE_DIR + "/core/hook_scripts/bash.bash'";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST(BashHook, OneCommandPerTypedLine) {
  auto sh = start_bash();
  ASSERT_TRUE(sh);
  struct Case {
    std::string line;
    int exit;
  };
  const std::vector<Case> cases = {
      {"echo hi", 0},
      {"ls /nonexistent-brumlet; pwd", 0},
      {"false", 1},
      {"echo a | cat | grep -q b", 1},
      {"(cd /tmp && echo sub)", 0},
      {"(exit 3) | cat; (exit 4)", 4},
      {"((i = 1 + 1))", 0},
      {"f() { echo in-f; }; f", 0},
  };
  std::uint64_t seq = 0;
  for (const auto& c : cases) {
    CommandRecord rec = run_one(*sh, c.line);
    EXPECT_EQ(rec.cmd, c.line);
    EXPECT_EQ(exit_of(rec), c.exit) << c.line;
    EXPECT_EQ(rec.seq, ++seq) << c.line;
    EXPECT_EQ(rec.cwd, sh->home().string()) << c.line;
  }
  // Every accepted start carried a number the recorder had not seen, except
  // the early marker's repeat for a line that opens with a subshell.
  EXPECT_EQ(sh->ends().size(), cases.size());
}

TEST(BashHook, NothingStartsWithoutATypedCommand) {
  auto sh = start_bash("", "bind -x '\"\\C-t\": echo key-ran'");
  ASSERT_TRUE(sh);
  run_one(*sh, "echo first");
  std::size_t starts = sh->starts().size();

  sh->type("\r");  // an empty line
  sh->type("\r");
  std::size_t mark = sh->output().size();
  sh->type("\x14");  // the bound key
  ASSERT_TRUE(sh->wait_for_output_after(mark, "key-ran"));
  ASSERT_TRUE(sh->wait_for_quiet());
  EXPECT_EQ(sh->starts().size(), starts);

  CommandRecord rec = run_one(*sh, "echo second");
  EXPECT_EQ(rec.cmd, "echo second");
  EXPECT_EQ(sh->starts().size(), starts + 1);
}

TEST(BashHook, TextFollowsHistoryRules) {
  struct Case {
    std::string name, before, line, recorded;
  };
  const std::vector<Case> cases = {
      // A leading blank keeps the command private, whether or not history kept it.
      {"ignorespace", "HISTCONTROL=ignorespace", " echo secret", " echo secret"},
      {"ignoreboth", "HISTCONTROL=ignoreboth", " echo secret", " echo secret"},
      {"history keeps blank", "", " echo kept", " echo kept"},
      // Ignored by pattern is not private: no blank is added.
      {"histignore", "HISTCONTROL=ignorespace; HISTIGNORE='echo ign*'", "echo ignored", "echo ignored"},
      // An alias left out of history is recorded as typed, not expanded.
      {"alias private", "HISTCONTROL=ignorespace; alias ll='echo LL'", " ll x", " ll x"},
      {"alias ignored", "HISTIGNORE='ll*'; alias ll='echo LL'", "ll", "ll"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto sh = start_bash(c.before);
    ASSERT_TRUE(sh);
    EXPECT_EQ(run_one(*sh, c.line).cmd, c.recorded);
  }
}

TEST(BashHook, RepeatedLineUnderIgnoredupsIsTheWholeLine) {
  auto sh = start_bash("HISTCONTROL=ignoredups");
  ASSERT_TRUE(sh);
  EXPECT_EQ(run_one(*sh, "echo dup; true").cmd, "echo dup; true");
  EXPECT_EQ(run_one(*sh, "echo dup; true").cmd, "echo dup; true");
}

TEST(BashHook, KeepsStatusTrapsAndNounset) {
  auto sh = start_bash(
      "trap 'debug_count=$((${debug_count:-0} + 1))' DEBUG\n"
      "PROMPT_COMMAND='pc_status=$?'\n"
      "set -u");
  ASSERT_TRUE(sh);
  EXPECT_EQ(exit_of(run_one(*sh, "false")), 1);
  CommandRecord rec = run_one(*sh, "echo \"pc=$pc_status last=$? dbg=${debug_count:+yes}\"");
  EXPECT_EQ(exit_of(rec), 0);
  EXPECT_THAT(sh->output(), HasSubstr("pc=1 last=1 dbg=yes"));

  // The user's trap still runs, before ours.
  run_one(*sh, "trap -p DEBUG");
  EXPECT_THAT(sh->output(), HasSubstr("debug_count"));
  std::size_t user = sh->output().rfind("debug_count");
  std::size_t ours = sh->output().rfind("_brumlet_debug");
  ASSERT_NE(ours, std::string::npos);
  EXPECT_LT(user, ours);

  run_one(*sh, "case $- in *u*) echo NOUNSET-ON;; esac");
  EXPECT_THAT(sh->output(), HasSubstr("NOUNSET-ON"));
  EXPECT_THAT(sh->output(), Not(HasSubstr("unbound variable")));
}

TEST(BashHook, PromptHookAddedLaterIsNeverTakenForTheLine) {
  // A prompt tool appends itself after the hook loaded, in both forms.
  for (std::string after : {std::string("PROMPT_COMMAND+='; tool_ran=1'"),
                            std::string("PROMPT_COMMAND+=($'tool_ran=1')")}) {
    SCOPED_TRACE(after);
    auto sh = start_bash("", after);
    ASSERT_TRUE(sh);
    const std::vector<std::string> typed = {"echo one", "echo two", "echo \"tool=$tool_ran\""};
    for (const auto& line : typed) EXPECT_EQ(run_one(*sh, line).cmd, line);
    EXPECT_THAT(sh->output(), HasSubstr("tool=1"));
    std::vector<std::string> started;
    for (const auto& start : sh->starts()) started.push_back(start.cmd);
    EXPECT_EQ(started, typed);
    // Folded in front of our last step: nothing of ours runs after it.
    run_one(*sh, "declare -p PROMPT_COMMAND");
    std::string out = sh->output();
    std::size_t tool = out.rfind("tool_ran=1");
    std::size_t ready = out.rfind("_brumlet_ready");
    ASSERT_NE(ready, std::string::npos);
    EXPECT_LT(tool, ready);
  }
}

// The least of bash-preexec that the hook relies on: it owns the DEBUG trap
// and calls the functions in its two arrays.
constexpr const char* kFakeBashPreexec = R"bash(
bash_preexec_imported=defined
preexec_functions=(); precmd_functions=()
__bp_preexec_interactive_mode=
__bp_set_ret() { return "$1"; }
__bp_precmd_invoke_cmd() {
  local s=$? f
  for f in "${precmd_functions[@]}"; do __bp_set_ret "$s"; "$f"; done
  __bp_preexec_interactive_mode=on
}
__bp_preexec_invoke_exec() {
  [ -n "${COMP_LINE-}" ] && return
  [ -z "$__bp_preexec_interactive_mode" ] && return
  case $BASH_COMMAND in __bp_*) return ;; esac
  __bp_preexec_interactive_mode=
  local f
  for f in "${preexec_functions[@]}"; do "$f" "$(history 1)"; done
}
trap '__bp_preexec_invoke_exec' DEBUG
PROMPT_COMMAND='__bp_precmd_invoke_cmd'
)bash";

TEST(BashHook, UsesBashPreexecWhenItOwnsTheTrap) {
  auto sh = start_bash(kFakeBashPreexec);
  ASSERT_TRUE(sh);
  CommandRecord a = run_one(*sh, "echo hi; echo there");
  EXPECT_EQ(a.cmd, "echo hi; echo there");
  EXPECT_EQ(exit_of(run_one(*sh, "false")), 1);
  run_one(*sh, "echo \"${preexec_functions[*]}|${precmd_functions[*]}\"; trap -p DEBUG");
  EXPECT_THAT(sh->output(), HasSubstr("_brumlet_bp_preexec|"));
  EXPECT_THAT(sh->output(), HasSubstr("_brumlet_bp_precmd"));
  EXPECT_THAT(sh->output(), Not(HasSubstr("_brumlet_debug'")));
}

TEST(BashHook, SubshellLineUnderBashPreexecIsRecordedOnce) {
  // bash-preexec sees no command of a line that is one subshell: the line
  // is recorded at the next prompt, with its status, once.
  auto sh = start_bash(kFakeBashPreexec);
  ASSERT_TRUE(sh);
  run_one(*sh, "echo before");
  CommandRecord sub = run_one(*sh, "(exit 5)");
  EXPECT_EQ(sub.cmd, "(exit 5)");
  EXPECT_EQ(exit_of(sub), 5);
  EXPECT_EQ(sub.seq, 2u);
  EXPECT_EQ(run_one(*sh, "echo after").seq, 3u);
}

TEST(BashHook, SubshellLineKeepsItsOutput) {
  // Before bash 5.3 a line that opens with a subshell fires no trap in the
  // shell, yet what it prints is its own, whoever drives the trap.
  struct Case {
    std::string name, before, line, out;
  };
  const std::vector<Case> cases = {
      {"trap", "", "(echo sub-out)", "sub-out"},
      {"trap, piped", "", "(echo sub-$((6 * 7))) | cat", "sub-42"},
      {"trap, functrace", "set -T", "(echo sub-$((6 * 7)))", "sub-42"},
      {"bash-preexec", kFakeBashPreexec, "(echo sub-out)", "sub-out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto sh = start_bash(c.before);
    ASSERT_TRUE(sh);
    run_one(*sh, "echo before");
    CommandRecord sub = run_one(*sh, c.line);
    EXPECT_EQ(sub.cmd, c.line);
    EXPECT_THAT(sub.head, HasSubstr(c.out));
    EXPECT_THAT(sub.head, Not(HasSubstr("echo")));  // the output, not the typed line
    EXPECT_EQ(exit_of(sub), 0);
    EXPECT_EQ(sub.seq, 2u);
    EXPECT_EQ(run_one(*sh, "echo after").seq, 3u);
  }
}

TEST(BashHook, SubshellLineHistoryLeftOutLeavesNoTrace) {
  // Its text cannot be known, so neither can whether it is private: its
  // output is dropped, and the next line is counted and recorded as usual.
  auto sh = start_bash("HISTCONTROL=ignorespace");
  ASSERT_TRUE(sh);
  run_one(*sh, "echo before");
  ASSERT_TRUE(sh->wait_for_prompt());
  std::size_t mark = sh->output().size();
  sh->line(" (echo sub-$((6 * 7)))");
  ASSERT_TRUE(sh->wait_for_output_after(mark, "sub-42"));
  ASSERT_TRUE(sh->wait_for_prompt());
  CommandRecord after = run_one(*sh, "echo after");
  EXPECT_EQ(after.seq, 2u);
  EXPECT_THAT(after.head, Not(HasSubstr("sub-42")));
  EXPECT_EQ(sh->commands().size(), 2u);
}

TEST(BashHook, RemoteShellSendsNoPendingMarker) {
  // A remote start carries no number to match a pending marker with.
  ShellHarness::Options options(Shell::Bash);
  options.env = {"BRUMLET_REMOTE=web1"};
  auto sh = ShellHarness::start(std::move(options));
  ASSERT_TRUE(sh);
  ASSERT_TRUE(sh->wait_for_quiet());
  EXPECT_EQ(run_one(*sh, "echo hi").cwd, "web1:" + sh->home().string());
  EXPECT_EQ(run_one(*sh, "(echo sub)").cmd, "(echo sub)");
  EXPECT_THAT(sh->raw(), Not(HasSubstr(";pending;")));
}

TEST(BashHook, TakesTheStatusStarshipSaved) {
  // starship keeps the user's prompt command and runs it inside its own
  // function, after taking `$?` itself.
  auto sh = start_bash("", R"bash(
_PRESERVED_PROMPT_COMMAND=$PROMPT_COMMAND
starship_precmd() { STARSHIP_CMD_STATUS=$?; true; eval "$_PRESERVED_PROMPT_COMMAND"; STARSHIP_CMD_STATUS=; }
PROMPT_COMMAND=starship_precmd
)bash");
  ASSERT_TRUE(sh);
  EXPECT_EQ(exit_of(run_one(*sh, "false")), 1);
  EXPECT_EQ(exit_of(run_one(*sh, "(exit 7)")), 7);
  EXPECT_EQ(run_one(*sh, "echo ok").cmd, "echo ok");
}

TEST(BashHook, EvaluatedHookInstallsTheTrapAtOnce) {
  // `eval "$(brumlet-shell hook bash)"` in the start-up file: no prompt needed.
  ShellHarness::Options options(Shell::Bash);
  options.load_hook = false;
  options.after_hook = "eval \"$(cat \"$HOME/hook.bash\")\"\ntrap -p DEBUG > \"$HOME/trap-at-load\"";
  auto sh = ShellHarness::start(std::move(options));
  ASSERT_TRUE(sh);
  ASSERT_TRUE(sh->wait_for_quiet());
  EXPECT_EQ(run_one(*sh, "cat ~/trap-at-load").cmd, "cat ~/trap-at-load");
  EXPECT_THAT(sh->output(), HasSubstr("_brumlet_safe _brumlet_debug"));
}

// The hook takes short roads on every line: the prompt keeps the history
// entry read at the line's start while HISTCMD says no entry was added or
// removed since, the directory's field is kept while the directory stays, the
// prompt command is looked at again only when it changed, and the trap has
// nothing to do between a line's start and the next prompt. The tests below
// are the cases where a short road could take a wrong turn.

// Every line typed is recorded once, as typed, with its number in order: a
// line history left out (a blank in front under ignorespace) keeps its
// blank, so it stays private, whatever happened to the history before it.
TEST(BashHook, EveryLineIsRecordedAsTypedWhateverTheHistoryDid) {
  struct Case {
    std::string name, before, after;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"entry rewritten by the line", "HISTCONTROL=ignorespace", "",
       {"echo one", "history -s rewritten", " echo secret", "echo two", " echo secret again"}},
      {"entry rewritten by a prompt command", "HISTCONTROL=ignorespace",
       "PROMPT_COMMAND+=$'\\n''history -s from-the-prompt'",
       {"echo one", " echo secret", "echo two", " echo secret again"}},
      {"history cleared", "HISTCONTROL=ignorespace", "", {"echo one", "history -c", " echo secret", "echo two"}},
      {"entry deleted", "HISTCONTROL=ignorespace", "",
       {"echo one", "echo two", "history -d 1", " echo secret", "echo three"}},
      {"erasedups moves entries", "HISTCONTROL=erasedups:ignorespace", "",
       {"echo a", "echo b", "echo a", "echo a", "{ echo c; }", "echo b", "{ echo c; }", " echo secret", "echo b"}},
      {"ignoredups", "HISTCONTROL=ignoreboth", "", {"echo a", "echo a", " echo secret", "echo a"}},
      {"history shared through the file", "HISTCONTROL=ignorespace; HISTFILE=~/.hist; : > ~/.hist",
       "PROMPT_COMMAND+=$'\\n''history -a; history -c; history -r'",
       {"echo one", "echo two", " echo secret", "echo three"}},
      {"history off", "HISTCONTROL=ignorespace", "", {"echo one", "set +o history", "echo two", "set -o history",
                                                     "echo three"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto sh = start_bash(c.before, c.after);
    ASSERT_TRUE(sh);
    std::uint64_t seq = 0;
    for (const auto& line : c.lines) {
      auto rec = sh->run(line);
      ASSERT_TRUE(rec) << line;
      EXPECT_EQ(rec->cmd, line);
      EXPECT_EQ(rec->seq, ++seq) << line;
    }
    EXPECT_EQ(sh->commands().size(), c.lines.size());
  }
}

// A line of several commands, a pipeline, commands run by a trap of the
// user's or by prompt commands: one record for the line, none for the rest,
// and the user's trap and prompt command still run for every line.
TEST(BashHook, OnlyTypedLinesStart) {
  auto sh = start_bash(
      "trap 'dbg=$((${dbg:-0} + 1))' DEBUG\n"
      "trap 'echo usr1-ran' USR1\n"
      "PROMPT_COMMAND='pcs=$((${pcs:-0} + 1)); echo pc-out >/dev/null'");
  ASSERT_TRUE(sh);
  const std::vector<std::pair<std::string, int>> lines = {
      {"echo a; echo b | cat | grep -q c", 1},
      {"kill -USR1 $$; (echo sub); true", 0},
      {"for i in 1 2 3; do :; done", 0},
      {"f() { echo in-f; return 3; }; f", 3},
  };
  for (const auto& [line, status] : lines) {
    auto rec = sh->run(line);
    ASSERT_TRUE(rec) << line;
    EXPECT_EQ(rec->cmd, line);
    EXPECT_EQ(exit_of(*rec), status) << line;
  }
  EXPECT_THAT(sh->output(), HasSubstr("usr1-ran"));
  auto rec = sh->run("echo \"pcs=$pcs dbg=$((dbg > 8))\"");
  ASSERT_TRUE(rec);
  EXPECT_THAT(sh->output(), HasSubstr("pcs=5 dbg=1"));
  EXPECT_EQ(sh->commands().size(), lines.size() + 1);
  EXPECT_EQ(sh->starts().size(), lines.size() + 1);
}

// `set -e` and `set -u` stay the user's, and a status that `set -e` lets
// pass on a line (a failing `&&` list, an interrupted prompt) must not end
// the shell when the prompt commands hand it on.
TEST(BashHook, StrictOptionsKeepTheShellAndItsLines) {
  for (std::string options : {"set -e", "set -u", "set -eu"}) {
    SCOPED_TRACE(options);
    auto sh = start_bash(options);
    ASSERT_TRUE(sh);
    auto failed = sh->run("false && true");
    ASSERT_TRUE(failed);
    EXPECT_EQ(exit_of(*failed), 1);
    auto after = sh->run("echo \"opts=$-\"");
    ASSERT_TRUE(after) << "the shell ended";
    EXPECT_EQ(after->cmd, "echo \"opts=$-\"");
    EXPECT_EQ(after->seq, 2u);
    for (char opt : std::string(options.substr(5))) {
      EXPECT_THAT(after->head, ::testing::ContainsRegex(std::string("opts=[a-zA-Z]*") + opt));
    }
    EXPECT_THAT(sh->output(), ::testing::Not(HasSubstr("unbound variable")));
    // The trap was put in place at the first prompt under these options too.
    ASSERT_TRUE(sh->run("trap -p DEBUG"));
    EXPECT_THAT(sh->output(), HasSubstr("_brumlet_safe _brumlet_debug"));
  }
}

// The directory's field is made again when the directory changes, also for
// names that must be escaped.
TEST(BashHook, EachLineCarriesItsOwnDirectory) {
  auto sh = start_bash("");
  ASSERT_TRUE(sh);
  const std::filesystem::path home = sh->home();
  for (const std::string name : {"plain", "semi;colon", "back\\slash", "tab\there"}) {
    std::filesystem::create_directories(home / name);
  }
  struct Step {
    std::string line;
    std::filesystem::path cwd;
  };
  const std::vector<Step> steps = {
      {"cd plain", home},  // a line starts where it was typed
      {"true", home / "plain"},
      {"cd ../'semi;colon'", home / "plain"},
      {"true", home / "semi;colon"},
      {"cd ../'back\\slash'", home / "semi;colon"},
      {"true", home / "back\\slash"},
      {"cd ../$'tab\\there'", home / "back\\slash"},
      {"true", home / "tab\there"},
      {"cd", home / "tab\there"},
      {"true", home},
  };
  for (const auto& step : steps) {
    auto rec = sh->run(step.line);
    ASSERT_TRUE(rec) << step.line;
    EXPECT_EQ(rec->cmd, step.line);
    EXPECT_EQ(rec->cwd, step.cwd.string()) << step.line;
  }
  // The end marker carries the directory the line left the shell in.
  const auto ends = sh->ends();
  ASSERT_EQ(ends.size(), steps.size());
  EXPECT_EQ(ends[0].cwd, std::optional((home / "plain").string()));
  EXPECT_EQ(ends[6].cwd, std::optional((home / "tab\there").string()));
}

}  // namespace
