// The bash hook takes short roads on every line: the prompt keeps the history
// entry read at the line's start while HISTCMD says no entry was added or
// removed since, the directory's field is kept while the directory stays, the
// prompt command is looked at again only when it changed, and the trap has
// nothing to do between a line's start and the next prompt. These are the
// cases where a short road could take a wrong turn.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

std::optional<int> exit_of(const CommandRecord& rec) {
  if (auto* done = std::get_if<CommandOutcome::Completed>(&rec.outcome.value)) return done->exit;
  return std::nullopt;
}

std::unique_ptr<ShellHarness> start_bash(std::string before, std::string after = "") {
  ShellHarness::Options options(Shell::Bash);
  options.before_hook = std::move(before);
  options.after_hook = std::move(after);
  auto sh = ShellHarness::start(std::move(options));
  if (sh && !sh->wait_for_quiet()) ADD_FAILURE() << "bash never showed a prompt";
  return sh;
}

// Every line typed is recorded once, as typed, with its number in order: a
// line history left out (a blank in front under ignorespace) keeps its
// blank, so it stays private, whatever happened to the history before it.
TEST(BashHookShortcuts, EveryLineIsRecordedAsTypedWhateverTheHistoryDid) {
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
TEST(BashHookShortcuts, OnlyTypedLinesStart) {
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
TEST(BashHookShortcuts, StrictOptionsKeepTheShellAndItsLines) {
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
TEST(BashHookShortcuts, EachLineCarriesItsOwnDirectory) {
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
