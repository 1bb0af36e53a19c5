// Features of the zsh, fish and nushell hook scripts beyond the markers:
// the saved-commands key, bmssh and the terminal integrations, each tried in
// the real shell on a pseudo-terminal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/hook_script_fixture.hpp"
#include "tests/support/shell_harness.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using brumlet_core::hooks::Shell;
using brumlet_test::HookScript;
using brumlet_test::ShellHarness;

// What the saved-commands key ended up as, for each kind of request.
TEST_P(HookScript, SavedKeyTexts) {
  struct Case {
    std::optional<std::string> key;
    std::string active;
    std::string before_hook;
  };
  std::vector<Case> cases = {
      {std::nullopt, "ctrl-g", ""},
      {"", "ctrl-g", ""},
      {"none", "none", ""},
      {"ctrl-y", "ctrl-y", ""},
      {"ctrl-j", "none (ctrl-j is the terminal's own key)", ""},
      {"ctrl-G", "none (BRUMLET_SAVED_KEY=ctrl-G is not ctrl-<letter> or none)", ""},
      {"ctrl-gg", "none (BRUMLET_SAVED_KEY=ctrl-gg is not ctrl-<letter> or none)", ""},
  };
  switch (shell().kind()) {
    case Shell::Zsh:
      cases.push_back({std::nullopt, "none (navi uses ctrl-g)", "_navi_widget() { :; }; zle -N _navi_widget"});
      break;
    case Shell::Fish:
      cases.push_back({std::nullopt, "none (navi uses ctrl-g)", "function _navi_smart_replace; end"});
      break;
    default:
      // Compared without regard to case; an unnamed binding is described.
      cases.push_back({"ctrl-y", "none (ctrl-y is already bound to mine in $env.config.keybindings)",
                       "$env.config.keybindings ++= [{name: mine, modifier: CONTROL, keycode: Char_Y, "
                       "mode: emacs, event: {send: menu, name: completion_menu}}]"});
      cases.push_back({"ctrl-y", "none (ctrl-y is already bound to a keybinding of your own in $env.config.keybindings)",
                       "$env.config.keybindings ++= [{modifier: control, keycode: char_y, "
                       "mode: emacs, event: {send: menu, name: completion_menu}}]"});
      break;
  }
  // All shells start at once; each is asked in turn.
  std::vector<std::unique_ptr<ShellHarness>> shells;
  for (const Case& c : cases) {
    auto o = options();
    o.env = {c.key ? "BRUMLET_SAVED_KEY=" + *c.key : "BRUMLET_SAVED_KEY"};
    o.before_hook = c.before_hook;
    shells.push_back(ShellHarness::start(o));
    ASSERT_TRUE(shells.back());
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::Message() << (c.key ? *c.key : "(unset)") << " " << c.before_hook);
    auto& sh = shells[i];
    auto shown = sh->run(via_sh("echo \"[$BRUMLET_SAVED_KEY_ACTIVE]\""));
    ASSERT_TRUE(shown);
    EXPECT_THAT(shown->head, testing::HasSubstr("[" + c.active + "]"));
  }
}

// The key runs `bm saved --pick -- <line>`: a pick replaces the line, a
// cancel (status 1) leaves it. The bm path comes from the snippet.
TEST_P(HookScript, SavedKeyReplacesTheLineWithThePick) {
  brumlet_test::TempDir tools;
  const fs::path bm = tools / "bm";
  // It leaves one line in "calls" as it ends, so the test knows when it ran.
  brumlet_test::write_file(bm,
                           "#!/bin/sh\n"
                           "trap 'echo \"$4\" >> \"$(dirname \"$0\")/calls\"' EXIT\n"
                           "[ \"$1 $2 $3\" = 'saved --pick --' ] || exit 2\n"
                           "[ \"$4\" = 'echo keep' ] && exit 1\n"
                           "printf 'echo picked:%s\\n' \"$4\"\n",
                           0755);
  auto o = options();
  o.snippet = shell().bm_snippet(bm.string());
  auto sh = start(o);
  ASSERT_TRUE(sh);
  std::size_t calls = 0;
  const auto calls_made = [&] {
    std::ifstream in(tools / "calls");
    std::size_t lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
  };
  for (const std::string typed : {"abc", "echo keep"}) {
    SCOPED_TRACE(typed);
    const std::size_t before = sh->commands().size();
    ASSERT_TRUE(sh->wait_for_prompt());
    sh->wait_for_quiet(o.settle);
    sh->type(typed + "\x07");
    // Return only once the widget is done: nushell drops keys typed while it
    // runs a host command.
    ASSERT_TRUE(sh->wait_until([&] { return calls_made() > calls; }));
    ++calls;
    sh->wait_for_quiet(o.settle);
    sh->type("\r");
    ASSERT_TRUE(sh->wait_for_commands(before + 1));
  }
  const auto starts = sh->starts();
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0].cmd, "echo picked:abc");
  EXPECT_THAT(sh->commands()[0].head, testing::HasSubstr("picked:abc"));
  EXPECT_EQ(starts[1].cmd, "echo keep");
}

// bmssh runs ssh -t with the user's arguments and one remote command that
// hands the nonce to the remote shell.
TEST_P(HookScript, BmsshHandsTheNonceToTheRemoteShell) {
  brumlet_test::TempDir tools;
  brumlet_test::write_file(tools / "ssh", "#!/bin/sh\nfor a; do printf '[%s]' \"$a\"; done; echo\n", 0755);
  auto o = options();
  o.path = tools.path().string() + ":" + std::getenv("PATH");
  auto sh = start(o);
  ASSERT_TRUE(sh);
  auto ssh = sh->run("bmssh web1 -p 2222");
  ASSERT_TRUE(ssh);
  EXPECT_THAT(ssh->head, testing::HasSubstr("[-t][web1][-p][2222][BRUMLET=1 BRUMLET_NONCE=" + o.nonce +
                                            " BRUMLET_REMOTE=$(hostname -s 2>/dev/null || hostname)"
                                            " exec ${SHELL:-/bin/sh} -li]"));
}

// bm completion is set up without starting bm; the first Tab after "bm "
// loads what `bm completions <shell>` prints and completes with it.
TEST_P(HookScript, BmCompletionLoadsOnFirstUse) {
  if (shell() == Shell::Nushell) GTEST_SKIP() << "nushell's completions come with the hook text";
  brumlet_test::TempDir tools;
  brumlet_test::write_file(tools / "bm",
                           "#!/bin/sh\n"
                           "echo \"$*\" >> \"$(dirname \"$0\")/calls\"\n"
                           "case \"$1 $2\" in\n"
                           "  'completions zsh') echo '_bm() { compadd hello-from-bm; }' ;;\n"
                           "  'completions fish') echo 'complete -c bm -f -a hello-from-bm' ;;\n"
                           "esac\n",
                           0755);
  auto o = options();
  o.path = tools.path().string() + ":" + std::getenv("PATH");
  if (shell() == Shell::Zsh) o.before_hook = "autoload -Uz compinit && compinit -u -D";
  auto sh = start(o);
  ASSERT_TRUE(sh);
  ASSERT_TRUE(sh->wait_for_prompt());
  EXPECT_FALSE(fs::exists(tools / "calls")) << "bm ran at start-up";
  auto completed = sh->run("bm \t");
  ASSERT_TRUE(completed);
  EXPECT_THAT(completed->cmd, testing::StartsWith("bm hello-from-bm"));
}

INSTANTIATE_TEST_SUITE_P(Shells, HookScript, testing::Values(Shell::Zsh, Shell::Fish, Shell::Nushell),
                         brumlet_test::shell_name);

// Terminal integrations that the replaced shell had are loaded again, once,
// and the variables that point at them do not reach shells further down.
TEST(TerminalIntegrations, LoadedOnceAndNotPassedOn) {
  brumlet_test::TempDir files;
  const fs::path ghostty = files / "ghostty";
  fs::create_directories(ghostty / "shell-integration" / "zsh");
  fs::create_directories(ghostty / "shell-integration" / "fish" / "vendor_conf.d");
  brumlet_test::write_file(ghostty / "shell-integration" / "zsh" / "ghostty-integration",
                           "_ghostty_state=1; echo ghostty-loaded\n");
  brumlet_test::write_file(ghostty / "shell-integration" / "fish" / "vendor_conf.d" / "ghostty-shell-integration.fish",
                           "function __ghostty_setup; end; echo ghostty-loaded\n");
  brumlet_test::write_file(files / "kitty.zsh", "_ksi_state=1; echo kitty-loaded\n");
  brumlet_test::write_file(files / "kitty.fish", "function __ksi_schedule; end; echo kitty-loaded\n");
  fs::create_directories(files / "vscode");
  brumlet_test::write_file(files / "vscode" / ".zshrc", "__vsc_precmd() { :; }; echo vscode-loaded:${VSCODE_INJECTION-gone}\n");
  brumlet_test::write_file(files / "iterm2.zsh", "iterm2_precmd() { :; }; echo iterm2-loaded\n");
  fs::create_directories(files / "it2");
  brumlet_test::write_file(files / "it2" / "iterm2_shell_integration.fish", "function iterm2_preexec; end; echo iterm2-loaded\n");

  struct Case {
    Shell shell;
    std::vector<std::string> env;
    std::string before_hook;  // an integration already loaded
    std::string expect;       // printed at load; empty: nothing loaded
  };
  const std::string g = "GHOSTTY_RESOURCES_DIR=" + ghostty.string();
  const Case cases[] = {
      {Shell::Zsh, {"BRUMLET_GHOSTTY=1", g}, "", "ghostty-loaded"},
      {Shell::Zsh, {"BRUMLET_GHOSTTY=1", g}, "_ghostty_state=1", ""},
      {Shell::Zsh, {"BRUMLET_KITTY_ZSH=" + (files / "kitty.zsh").string(), "KITTY_SHELL_INTEGRATION=enabled"}, "", "kitty-loaded"},
      {Shell::Zsh, {"BRUMLET_KITTY_ZSH=" + (files / "kitty.zsh").string()}, "", ""},  // kitty's own switch is off
      {Shell::Zsh, {"BRUMLET_VSCODE_ZDOTDIR=" + (files / "vscode").string(), "VSCODE_INJECTION=1"}, "", "vscode-loaded:gone"},
      {Shell::Zsh, {"BRUMLET_ITERM2_ZSH=" + (files / "iterm2.zsh").string()}, "", "iterm2-loaded"},
      {Shell::Zsh, {"BRUMLET_ITERM2_ZSH=" + (files / "missing").string()}, "", ""},
      {Shell::Fish, {"BRUMLET_GHOSTTY=", g}, "", "ghostty-loaded"},
      {Shell::Fish, {"BRUMLET_GHOSTTY=1", g}, "function __ghostty_mark_prompt_start; end", ""},
      {Shell::Fish, {"BRUMLET_KITTY_FISH=" + (files / "kitty.fish").string(), "KITTY_SHELL_INTEGRATION="}, "", "kitty-loaded"},
      {Shell::Fish, {"IT2_FISH_XDG_DATA_DIRS=" + (files / "it2").string()}, "", "iterm2-loaded"},
  };
  std::vector<std::unique_ptr<ShellHarness>> shells;
  for (const Case& c : cases) {
    ShellHarness::Options o(c.shell);
    o.env = c.env;
    o.before_hook = c.before_hook;
    shells.push_back(ShellHarness::start(o));
    ASSERT_TRUE(shells.back());
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::Message() << c.shell.name() << " " << testing::PrintToString(c.env) << " " << c.before_hook);
    auto& sh = shells[i];
    auto left = sh->run("sh -c 'echo left=${BRUMLET_GHOSTTY-}${BRUMLET_KITTY_ZSH-}${BRUMLET_KITTY_FISH-}.'");
    ASSERT_TRUE(left);
    EXPECT_THAT(left->head, testing::HasSubstr("left=."));
    const std::size_t shown = sh->output().find("-loaded");
    if (c.expect.empty()) {
      EXPECT_EQ(shown, std::string::npos);
    } else {
      EXPECT_THAT(sh->output(), testing::HasSubstr(c.expect));
      EXPECT_EQ(sh->output().find("-loaded", shown + 1), std::string::npos) << "loaded twice";
    }
  }
}

}  // namespace
