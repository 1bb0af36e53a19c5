/*
 * Loads the completion scripts into real shells and compares what they offer or define with what
 * is expected. The text from script() is written to a temporary file and sourced in a child
 * process, or handed to the shell harness for a live prompt. Bash's function is driven by setting
 * its completion variables by hand, fish is asked through its own complete -C, and for zsh and
 * nushell the definitions are looked up.
 */
#include "bm/completions.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/process.hpp"
#include "tests/support/shell_harness.hpp"
#include "tests/support/temp_dir.hpp"

namespace brumlet_bm::completions {
namespace {

using brumlet_core::hooks::Shell;
using brumlet_test::run;
using brumlet_test::TempDir;
using brumlet_test::write_file;
using ::testing::HasSubstr;

// What bash's `_bm` offers for a command line whose last word is being typed.
std::string bash_offers(const std::string& line_words) {
  TempDir dir;
  write_file(dir / "c.bash", script(Shell::Bash));
  // COMP_CWORD is the index of the last word: bm --mo gives two words and index 1. A '' in the
  // line is an empty word just begun, as after a space. The offers come back joined by spaces on
  // one line, so no offer at all reads as a bare newline.
  auto r = run({"bash", "--norc", "--noprofile", "-c",
                "source " + (dir / "c.bash").string() + " && COMP_WORDS=(" + line_words +
                    ") && COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 )) && _bm && echo \"${COMPREPLY[*]}\""});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  return r.out;
}

TEST(Bash, DefinesAndRegistersUnderscoreBm) {
  TempDir dir;
  write_file(dir / "c.bash", script(Shell::Bash));
  // set -u turns a read of an unset variable while the script loads into a failure.
  auto r = run({"bash", "--norc", "--noprofile", "-c", "set -u; source " + (dir / "c.bash").string() + " && complete -p bm"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "complete -o bashdefault -o default -F _bm bm\n");
}

TEST(Bash, OffersCommandsOptionsAndValues) {
  const std::pair<const char*, const char*> cases[] = {
      {"bm --mo", "--mode\n"},
      {"bm --mode f", "full\n"},
      {"bm se", "search sessions setup\n"},
      {"bm --mode full res", "resume\n"},  // the value of --mode is no command word
      {"bm setup --saved-key ''", "ctrl-g none\n"},
      {"bm setup --d", "--dry-run\n"},
      {"bm completions ''", "bash zsh fish nushell --json --help\n"},
      {"bm pause --for ''", "\n"},
      {"bm mcp --print-config cl", "claude-code claude-desktop\n"},
  };
  for (const auto& [line, offers] : cases) EXPECT_EQ(bash_offers(line), offers) << line;
}

// zsh -f skips the user's start-up files, so the compdef seen in the first run is the test's own.
TEST(Zsh, DefinesUnderscoreBmAndRegistersItWhenCompsysIsThere) {
  TempDir dir;
  write_file(dir / "c.zsh", script(Shell::Zsh));
  // compinit itself is slow (it reads every completion function); a
  // stand-in compdef shows what the script asks of it.
  auto r = run({"zsh", "-f", "-c",
                "compdef() { print -r -- \"compdef $*\"; }; source " + (dir / "c.zsh").string() + " && whence -w _bm"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "compdef _bm bm\n_bm: function\n");
  // Without compsys it still loads quietly (the hook only calls it from completion).
  r = run({"zsh", "-f", "-c", "source " + (dir / "c.zsh").string() + " && whence -w _bm"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "_bm: function\n");
}

TEST(Fish, OffersCommandsOptionsAndValues) {
  TempDir dir;
  write_file(dir / "c.fish", script(Shell::Fish));
  const std::pair<const char*, const char*> cases[] = {
      {"bm --mo", "--mode\toutput kept: smart, full or errors\n"},
      {"bm --mode ", "errors\nfull\nsmart\n"},  // fish sorts them
      {"bm completions ", "bash\nfish\nnushell\nzsh\n"},
      {"bm setup --saved-key ", "ctrl-g\nnone\n"},
  };
  for (const auto& [line, offers] : cases) {
    // The quotes keep the blank at the end of the line, which makes fish offer values for a new
    // word instead of finishing the last one.
    auto r = run({"fish", "--no-config", "-c",
                  "source " + (dir / "c.fish").string() + "; and complete -C " + std::string("'") + line + "'"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Values come with the option's description behind a tab.
    std::string got;
    for (std::size_t at = 0; at < r.out.size();) {
      std::size_t nl = r.out.find('\n', at);
      std::string row = r.out.substr(at, nl - at);
      // A row of errors, a tab and a description becomes errors; a row without a tab is kept
      // whole, as find then gives npos. A line that ends in a word keeps the description, so the
      // --mo row compares it too.
      if (std::string(line).ends_with(' ')) row = row.substr(0, row.find('\t'));
      got += row + "\n";
      at = nl + 1;
    }
    EXPECT_EQ(got, offers) << line;
  }
}

TEST(Nushell, LoadsAndDeclaresEveryCommand) {
  if (!brumlet_core::hooks::is_program(BRUMLET_NU_BINARY)) GTEST_SKIP() << "no nushell here";
  TempDir dir;
  write_file(dir / "c.nu", script(Shell::Nushell));
  auto r = run({BRUMLET_NU_BINARY, "-n", "-c",
                "source " + (dir / "c.nu").string() +
                    "; print (scope externs | where name =~ '^bm' | length); print (nu-complete bm completions)"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The count of externs whose name begins with bm. A command added to or dropped from the script
  // changes it here and in the prompt test below.
  EXPECT_THAT(r.out, HasSubstr("14\n"));
  EXPECT_THAT(r.out, HasSubstr("nushell"));
}

// brumlet-shell appends the completions to the nushell hook, which runs as a
// pre-prompt hook: what it defines must stay defined at the prompt.
TEST(Nushell, DefinitionsMadeInAPrePromptHookStay) {
  if (!brumlet_test::shell_available(Shell::Nushell)) GTEST_SKIP() << "no nushell here";
  brumlet_test::ShellHarness::Options o(Shell::Nushell);
  o.script = script(Shell::Nushell);
  auto sh = brumlet_test::ShellHarness::start(o);
  ASSERT_TRUE(sh);
  ASSERT_TRUE(sh->wait_for_quiet());
  // Only output from here on is searched. The typed line itself contains externs=( and not
  // externs=14, so its echo cannot pass for the answer.
  const std::size_t before = sh->output().size();
  sh->line("print $'externs=(scope externs | where name =~ \"^bm\" | length)'");
  EXPECT_TRUE(sh->wait_for_output_after(before, "externs=14")) << sh->output().substr(before);
}

TEST(Command, NamesTheShellsItKnows) {
  for (const char* shell : {"bash", "zsh", "fish", "nushell"}) EXPECT_EQ(command(shell).status, 0) << shell;
  EXPECT_EQ(command("tcsh").status, 2);
  EXPECT_EQ(command("").status, 2);
}

}  // namespace
}  // namespace brumlet_bm::completions
