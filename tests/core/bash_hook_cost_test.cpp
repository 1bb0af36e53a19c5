// What the bash hook costs a typed line: no process at all. Every fork of an
// interactive shell costs milliseconds, and the hook runs for every line; here
// a fork shows in the shell's count of its waited-for children's page faults,
// which stays put while only the hook and builtins run. The history entry
// read without a process must be the text a command substitution gave.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/hooks.hpp"
#include "tests/support/shell_harness.hpp"

namespace {

using brumlet_core::hooks::Shell;
using brumlet_test::ShellHarness;

std::unique_ptr<ShellHarness> start_bash(std::string before) {
  ShellHarness::Options options(Shell::Bash);
  options.before_hook = std::move(before);
  auto sh = ShellHarness::start(std::move(options));
  if (sh && !sh->wait_for_quiet()) ADD_FAILURE() << "bash never showed a prompt";
  return sh;
}

// Minor page faults of the children the process has waited for (cminflt,
// field 11 of /proc/<pid>/stat).
std::optional<unsigned long long> children_faults(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  for (int i = 0; i < 8 && fields >> field; ++i) {
  }
  unsigned long long faults = 0;
  if (!(fields >> faults)) return std::nullopt;
  return faults;
}

std::size_t count_of(const std::string& text, std::string_view needle) {
  std::size_t n = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

TEST(BashHookCost, TypedLinesStartNoProcess) {
  // Lines history keeps and lines it leaves out (found again through the
  // aliases), with noclobber on: nothing the hook does may need a process.
  // PS0 as the hook leaves it gives every line that runs its pending marker
  // from the shell itself, and lines that run nothing get none.
  auto sh = start_bash("HISTCONTROL=ignorespace\nalias ll='echo LL'\nset -C");
  ASSERT_TRUE(sh);
  ASSERT_TRUE(sh->run("true"));
  const auto before = children_faults(sh->pid());
  ASSERT_TRUE(before);
  const std::size_t pending = count_of(sh->raw(), ";pending;");

  const std::vector<std::string> lines = {"true", "echo listed", " echo private", " ll x", "ll", "false"};
  for (const auto& line : lines) {
    auto rec = sh->run(line);
    ASSERT_TRUE(rec) << line;
    EXPECT_EQ(rec->cmd, line);
  }
  ASSERT_TRUE(sh->run("# a comment"));
  sh->type("\r");  // an empty line
  ASSERT_TRUE(sh->wait_for_quiet());
  EXPECT_EQ(children_faults(sh->pid()), before);
  EXPECT_EQ(count_of(sh->raw(), ";pending;"), pending + lines.size());
}

TEST(BashHookCost, StartingUpStartsNoProcess) {
  // Loading the hook and the first prompt, which reads the DEBUG trap set
  // before it, start no process either: a new terminal pays for each. Loaded
  // as the start-up lines do (sourced), as text given to eval (older lines),
  // and sourced with functrace on, each after a DEBUG trap of the user's that
  // must keep running in front of ours.
  struct Case {
    const char* name;
    std::string before;
    bool source;
  };
  const std::string user_trap = "trap '_user_dbg=1' DEBUG";
  const std::vector<Case> cases = {
      {"sourced", user_trap, true},
      {"eval", user_trap, false},
      {"functrace", user_trap + "\nset -T", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShellHarness::Options options(Shell::Bash);
    options.before_hook = c.before;
    options.load_hook = c.source;
    if (!c.source) options.after_hook = "IFS= read -r -d '' _t < ~/hook.bash\neval \"$_t\"";
    auto sh = ShellHarness::start(std::move(options));
    ASSERT_TRUE(sh);
    ASSERT_TRUE(sh->wait_for_quiet());
    auto rec = sh->run("trap -p DEBUG");
    ASSERT_TRUE(rec);
    EXPECT_THAT(sh->output(), ::testing::ContainsRegex("_user_dbg=1\r?\n_brumlet_safe _brumlet_debug' DEBUG"));
    ASSERT_TRUE(sh->run("echo second"));
    EXPECT_EQ(children_faults(sh->pid()), 0u);
  }
}

TEST(BashHookCost, EntryTextIsKeptWhole) {
  auto sh = start_bash("set -C");
  ASSERT_TRUE(sh);
  const std::vector<std::string> lines = {
      "echo 'blanks after'   ",
      "echo ünïcødé ✓ and a \\ backslash",
      "echo '\\n is not a line break'",
      "echo " + std::string(6000, 'x'),  // longer than one read
  };
  for (const auto& line : lines) {
    auto rec = sh->run(line);
    ASSERT_TRUE(rec) << line.substr(0, 40);
    EXPECT_EQ(rec->cmd, line);
  }
}

}  // namespace
