// Markers of every hook script reach the terminal whatever the typed command
// redirects: compound commands and function calls sent to a file, a closed
// standard output, a subshell that redirects itself. Each case runs in the
// real shell; the file must hold exactly what the command wrote to it, and
// the command must be one recorded row with the output that did reach the
// terminal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "tests/support/hook_script_fixture.hpp"
#include "tests/support/shell_harness.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using brumlet_core::hooks::Shell;
using brumlet_test::HookScript;

struct Redirected {
  std::string line;
  std::string file;       // under HOME, the shell's working directory; empty: none
  std::string file_text;  // what the file must hold afterwards
  std::string shown;      // output that reaches the terminal and the row
};

// A file that exists before its case runs, for the appending cases.
constexpr std::string_view kAppendFile = "if.txt";
constexpr std::string_view kAppendOld = "old\n";

std::vector<Redirected> cases(Shell shell) {
  switch (shell.kind()) {
    case Shell::Bash:
    case Shell::Zsh:
      return {
          {"for i in 1 2; do echo line$i; done > for.txt; echo shown-for", "for.txt", "line1\nline2\n", "shown-for"},
          {"if true; then echo yes; fi >> if.txt; echo shown-if", "if.txt", "old\nyes\n", "shown-if"},
          {"while [ ${n:-0} -lt 2 ]; do echo w${n:-0}; n=$(( ${n:-0} + 1 )); done > while.txt", "while.txt",
           "w0\nw1\n", ""},
          {"{ echo b1; echo b2; } > brace.txt", "brace.txt", "b1\nb2\n", ""},
          {"f > func.txt; echo shown-func", "func.txt", "in-f\n", "shown-func"},
          {"for i in 1; do printf 'h%s\\n' idden; echo shown-closed >&2; done 1>&-", "", "", "shown-closed"},
          {"{ printf 'h%s\\n' idden; echo shown-brace-closed >&2; } 1>&-", "", "", "shown-brace-closed"},
          {"(exec >sub.txt; echo s1; echo s2); echo shown-sub", "sub.txt", "s1\ns2\n", "shown-sub"},
          // The shell's own output sent to a file, and back.
          {"exec 3>&1 >top.txt; echo t1", "top.txt", "t1\n", ""},
          {"echo t2; exec >&3 3>&-; echo shown-back", "top.txt", "t1\nt2\n", "shown-back"},
      };
    case Shell::Fish:
      return {
          {"for i in 1 2; echo line$i; end > for.txt; echo shown-for", "for.txt", "line1\nline2\n", "shown-for"},
          {"if true; echo yes; end >> if.txt; echo shown-if", "if.txt", "old\nyes\n", "shown-if"},
          {"set n 0; while test $n -lt 2; echo w$n; set n (math $n + 1); end > while.txt", "while.txt",
           "w0\nw1\n", ""},
          {"begin; echo b1; echo b2; end > brace.txt", "brace.txt", "b1\nb2\n", ""},
          {"f > func.txt; echo shown-func", "func.txt", "in-f\n", "shown-func"},
          {"begin; printf 'h%s\\n' idden; echo shown-closed >&2; end >&-", "", "", "shown-closed"},
      };
    case Shell::Nushell:
      return {
          {"do { for i in [1 2] { ^echo $'line($i)' } } o> for.txt; print shown-for", "for.txt", "line1\nline2\n",
           "shown-for"},
          {"if true { ^echo yes } o>> if.txt; print shown-if", "if.txt", "old\nyes\n", "shown-if"},
          {"do { mut n = 0; while $n < 2 { ^echo $'w($n)'; $n += 1 } } o> while.txt", "while.txt", "w0\nw1\n", ""},
          {"do { ^echo b1; ^echo b2 } o> brace.txt", "brace.txt", "b1\nb2\n", ""},
          {"f o> func.txt; print shown-func", "func.txt", "in-f\n", "shown-func"},
      };
  }
  return {};
}

std::string function_f(Shell shell) {
  switch (shell.kind()) {
    case Shell::Fish: return "function f; echo in-f; end";
    case Shell::Nushell: return "def f [] { ^echo in-f }";
    default: return "f() { echo in-f; }";
  }
}

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_P(HookScript, RedirectedCommandsKeepTheirMarkersOnTheTerminal) {
  auto o = options();
  o.before_hook = function_f(shell());
  auto sh = start(o);
  ASSERT_TRUE(sh);
  brumlet_test::write_file(sh->home() / kAppendFile, std::string(kAppendOld));

  const auto all = cases(shell());
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Redirected& c = all[i];
    SCOPED_TRACE(c.line);
    auto rec = sh->run(c.line);
    ASSERT_TRUE(rec) << sh->output();
    EXPECT_EQ(rec->cmd, c.line);
    EXPECT_EQ(rec->seq, i + 1);
    if (!c.file.empty()) { EXPECT_EQ(read_all(sh->home() / c.file), c.file_text); }
    EXPECT_THAT(rec->head, testing::HasSubstr(c.shown));
    EXPECT_THAT(rec->head, testing::Not(testing::HasSubstr("hidden")));
  }
  // A bash subshell line repeats its start with the same number.
  std::set<std::uint64_t> started;
  for (const auto& s : sh->starts()) started.insert(s.seq.value_or(0));
  EXPECT_EQ(started.size(), all.size()) << testing::PrintToString(sh->starts());
  EXPECT_EQ(sh->ends().size(), all.size());
  EXPECT_EQ(sh->commands().size(), all.size());
}

// Whatever the hook keeps open for its markers stays in the shell: a program
// it starts has only the descriptors it was given.
TEST_P(HookScript, ProgramsInheritNoDescriptorOfTheHook) {
  auto sh = start(options());
  ASSERT_TRUE(sh);
  auto rec = sh->run(via_sh("ls -l /proc/$$/fd | grep -c -e /dev/tty -e /dev/pts"));
  ASSERT_TRUE(rec) << sh->output();
  // Standard input, output and error.
  EXPECT_THAT(rec->head, testing::ContainsRegex("(^|[^0-9])3\r\n")) << rec->head;
}

INSTANTIATE_TEST_SUITE_P(Shells, HookScript, testing::Values(Shell::Bash, Shell::Zsh, Shell::Fish, Shell::Nushell),
                         brumlet_test::shell_name);

}  // namespace
