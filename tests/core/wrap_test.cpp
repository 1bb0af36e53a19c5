/*
 * Checks how environment variables decide which terminal is recognized, which pane the process is
 * in and whether that pane is new. Most tests build an Env map, turn it into an EnvLookup with
 * lookup and pass that to the wrap functions, so the real environment plays no part; only the last
 * test reads the process's own. The recognition tables flatten each result to one string through
 * recognized, which lets successes, refusals and dumb terminals share a table. One further test
 * covers equality of the Terminal and WrapDecision values.
 */
#include "core/wrap.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace {

using brumlet_core::wrap::EnvLookup;
using brumlet_core::wrap::SkipReason;
using brumlet_core::wrap::Terminal;
using brumlet_core::wrap::WrapDecision;
namespace wrap = brumlet_core::wrap;

using Env = std::map<std::string, std::string, std::less<>>;

// The map is captured by copy, so the returned function stays usable after a temporary argument is
// gone, and later changes to the caller's map don't reach it. Env's std::less<> lets find take the
// string_view without building a string.
EnvLookup lookup(const Env& env) {
  return [env](std::string_view name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
}

// What recognize gives, as one text: the terminal's name, "skip:<display
// name>" for a refused terminal, or "dumb".
std::string recognized(const Env& env) {
  auto result = wrap::recognize(lookup(env));
  if (result) return std::string(result->name());
  // A null from get_if means another reason, so control falls to the dumb check. A reason that is
  // neither yields text no table expects, and the case fails.
  if (auto* refused = std::get_if<SkipReason::Unsupported>(&result.error().value))
    return "skip:" + std::string(refused->name);
  if (result.error().is<SkipReason::DumbTerminal>()) return "dumb";
  return "unexpected reason";
}

struct RecognizeCase {
  const char* what;
  Env env;
  const char* expected;
};

TEST(Recognize, EachTerminalByItsOwnVariables) {
  // Each row sets one variable at most, so the result rests on that variable alone.
  const RecognizeCase cases[] = {
      {"nothing at all", {}, "unknown"},
      {"ghostty", {{"TERM_PROGRAM", "ghostty"}}, "ghostty"},
      {"iterm2", {{"TERM_PROGRAM", "iTerm.app"}}, "iterm2"},
      {"apple terminal", {{"TERM_PROGRAM", "Apple_Terminal"}}, "apple-terminal"},
      {"wezterm by pane", {{"WEZTERM_PANE", "0"}}, "wezterm"},
      {"wezterm by program", {{"TERM_PROGRAM", "WezTerm"}}, "wezterm"},
      {"kitty", {{"KITTY_WINDOW_ID", "1"}}, "kitty"},
      {"vscode", {{"TERM_PROGRAM", "vscode"}}, "vscode"},
      {"alacritty", {{"ALACRITTY_WINDOW_ID", "94"}}, "alacritty"},
      {"zed", {{"TERM_PROGRAM", "zed"}}, "zed"},
      {"claude desktop", {{"TERM_PROGRAM", "claude-desktop"}}, "claude-desktop"},
      {"vte (gnome terminal, tilix...)", {{"VTE_VERSION", "7006"}}, "vte"},
      {"konsole", {{"KONSOLE_VERSION", "230804"}}, "konsole"},
      {"windows terminal", {{"WT_SESSION", "abc"}}, "windows-terminal"},
      {"foot", {{"TERM", "foot"}}, "foot"},
      {"foot variant", {{"TERM", "foot-extra"}}, "foot"},
      {"tmux", {{"TMUX", "/tmp/tmux-0/default,1,0"}}, "tmux"},
      {"screen", {{"STY", "4711.pts-0.host"}}, "screen"},
      {"xterm", {{"XTERM_VERSION", "XTerm(379)"}}, "xterm"},
      {"presence is enough: empty value", {{"KITTY_WINDOW_ID", ""}}, "kitty"},
  };
  for (const auto& c : cases) EXPECT_EQ(recognized(c.env), c.expected) << c.what;
}

TEST(Recognize, PrecedenceAndNearMisses) {
  // Rows with two recognizable variables fix the order of the checks: TMUX, STY, KITTY_WINDOW_ID,
  // WEZTERM_PANE, TERM_PROGRAM, ALACRITTY_WINDOW_ID, KONSOLE_VERSION, VTE_VERSION, WT_SESSION,
  // then TERM. XTERM_VERSION gives way to the others because a terminal started from an xterm
  // inherits it. A TERM_PROGRAM that matches nothing doesn't end the search: Hyper beside
  // VTE_VERSION gives vte.
  const RecognizeCase cases[] = {
      {"multiplexer wins over the program", {{"TMUX", "x"}, {"TERM_PROGRAM", "iTerm.app"}}, "tmux"},
      {"tmux before screen", {{"TMUX", "x"}, {"STY", "y"}}, "tmux"},
      {"screen wins over kitty", {{"STY", "y"}, {"KITTY_WINDOW_ID", "1"}}, "screen"},
      {"kitty before wezterm pane", {{"KITTY_WINDOW_ID", "1"}, {"WEZTERM_PANE", "2"}}, "kitty"},
      {"wezterm pane before program", {{"WEZTERM_PANE", "2"}, {"TERM_PROGRAM", "vscode"}}, "wezterm"},
      {"program before alacritty", {{"TERM_PROGRAM", "zed"}, {"ALACRITTY_WINDOW_ID", "1"}}, "zed"},
      {"unknown program goes on", {{"TERM_PROGRAM", "Hyper"}, {"VTE_VERSION", "1"}}, "vte"},
      {"alacritty before konsole", {{"ALACRITTY_WINDOW_ID", "1"}, {"KONSOLE_VERSION", "1"}}, "alacritty"},
      {"konsole before vte", {{"KONSOLE_VERSION", "1"}, {"VTE_VERSION", "1"}}, "konsole"},
      {"vte before windows terminal", {{"VTE_VERSION", "1"}, {"WT_SESSION", "1"}}, "vte"},
      {"windows terminal before foot", {{"WT_SESSION", "1"}, {"TERM", "foot"}}, "windows-terminal"},
      {"a terminal started from xterm is itself", {{"XTERM_VERSION", "XTerm(379)"}, {"TERM", "foot"}}, "foot"},
      {"vte started from xterm", {{"XTERM_VERSION", "XTerm(379)"}, {"VTE_VERSION", "7006"}}, "vte"},
      {"tmux inside xterm", {{"XTERM_VERSION", "XTerm(379)"}, {"TMUX", "x"}}, "tmux"},
      {"program compared with its case", {{"TERM_PROGRAM", "iterm.app"}}, "unknown"},
      {"footx is not foot", {{"TERM", "footx"}}, "unknown"},
      {"xterm-256color is nothing special", {{"TERM", "xterm-256color"}}, "unknown"},
  };
  for (const auto& c : cases) EXPECT_EQ(recognized(c.env), c.expected) << c.what;
}

TEST(Recognize, RefusalsWinOverEverything) {
  // JetBrains is refused even inside tmux, but Warp is refused only when its turn as a program
  // comes, so TMUX beside it gives tmux. TERM needs more than the bare word: eat-truecolor is
  // refused, eat alone is not.
  const RecognizeCase cases[] = {
      {"jetbrains inside tmux", {{"TERMINAL_EMULATOR", "JetBrains-JediTerm"}, {"TMUX", "x"}},
       "skip:the JetBrains terminal"},
      {"JetBrain without s", {{"TERMINAL_EMULATOR", "JetBrain"}}, "unknown"},
      {"emacs, empty value", {{"INSIDE_EMACS", ""}, {"KITTY_WINDOW_ID", "1"}}, "skip:the Emacs terminal"},
      {"eat terminal", {{"TERM", "eat-truecolor"}}, "skip:the Emacs terminal"},
      {"TERM eat alone", {{"TERM", "eat"}}, "unknown"},
      {"warp", {{"TERM_PROGRAM", "WarpTerminal"}}, "skip:Warp"},
      {"warp under tmux is tmux", {{"TERM_PROGRAM", "WarpTerminal"}, {"TMUX", "x"}}, "tmux"},
      {"jetbrains before emacs", {{"TERMINAL_EMULATOR", "JetBrains"}, {"INSIDE_EMACS", "1"}},
       "skip:the JetBrains terminal"},
      {"emacs before dumb", {{"INSIDE_EMACS", "29"}, {"TERM", "dumb"}}, "skip:the Emacs terminal"},
  };
  for (const auto& c : cases) EXPECT_EQ(recognized(c.env), c.expected) << c.what;
}

TEST(Recognize, DumbTerminalUnlessForced) {
  // The dumb check comes after the Emacs refusal and before the multiplexers, so TMUX doesn't
  // rescue a dumb terminal. BRUMLET_FORCE lifts that check alone, and does so by being present,
  // even when empty.
  const RecognizeCase cases[] = {
      {"dumb", {{"TERM", "dumb"}}, "dumb"},
      {"dumb inside tmux", {{"TERM", "dumb"}, {"TMUX", "x"}}, "dumb"},
      {"forced inside tmux", {{"TERM", "dumb"}, {"TMUX", "x"}, {"BRUMLET_FORCE", ""}}, "tmux"},
      {"forced, nothing else", {{"TERM", "dumb"}, {"BRUMLET_FORCE", "1"}}, "unknown"},
      {"forced does not lift a refusal", {{"TERM", "dumb"}, {"BRUMLET_FORCE", "1"}, {"INSIDE_EMACS", ""}},
       "skip:the Emacs terminal"},
      {"dumb-emacs is not dumb", {{"TERM", "dumb-emacs"}}, "unknown"},
  };
  for (const auto& c : cases) EXPECT_EQ(recognized(c.env), c.expected) << c.what;
}

TEST(PaneId, EachMultiplexerNeedsBothVariables) {
  struct Case {
    const char* what;
    Env env;
    std::optional<std::string> expected;
  };
  // An identity is the multiplexer's name, its session and its pane, joined by colons. For tmux
  // the session is TMUX without its comma-separated tail: "/tmp/tmux-501/default,1234,0" with pane
  // %3 gives "tmux:/tmp/tmux-501/default:%3". A multiplexer with only one of its two variables is
  // passed over, and the next one is tried.
  const Case cases[] = {
      {"outside every multiplexer", {}, std::nullopt},
      {"tmux", {{"TMUX", "/tmp/tmux-501/default,1234,0"}, {"TMUX_PANE", "%3"}}, "tmux:/tmp/tmux-501/default:%3"},
      {"tmux without commas", {{"TMUX", "sock"}, {"TMUX_PANE", "%0"}}, "tmux:sock:%0"},
      {"tmux without pane falls through", {{"TMUX", "sock,1,0"}, {"STY", "4711.ttys003"}, {"WINDOW", "0"}},
       "screen:4711.ttys003:0"},
      {"screen without window falls through", {{"STY", "s"}, {"ZELLIJ_SESSION_NAME", "z"}, {"ZELLIJ_PANE_ID", "7"}},
       "zellij:z:7"},
      {"zellij without pane", {{"ZELLIJ_SESSION_NAME", "z"}}, std::nullopt},
      {"tmux pane alone is nothing", {{"TMUX_PANE", "%1"}}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(wrap::pane_id(lookup(c.env)), c.expected) << c.what;
}

TEST(PaneId, NewPaneComparesWithTheInheritedIdentity) {
  Env tmux = {{"TMUX", "sock,1,0"}, {"TMUX_PANE", "%3"}};
  EXPECT_FALSE(wrap::is_new_pane(lookup({})));
  // An inherited identity with no multiplexer around it doesn't count as a new pane.
  EXPECT_FALSE(wrap::is_new_pane(lookup({{"BRUMLET_PANE", "tmux:sock:%3"}})));
  EXPECT_TRUE(wrap::is_new_pane(lookup(tmux)));
  tmux["BRUMLET_PANE"] = "tmux:sock:%3";
  EXPECT_FALSE(wrap::is_new_pane(lookup(tmux)));
  tmux["BRUMLET_PANE"] = "tmux:sock:%4";
  EXPECT_TRUE(wrap::is_new_pane(lookup(tmux)));
  // An empty inherited identity differs from the current one, so it counts as new, just like a
  // missing one.
  tmux["BRUMLET_PANE"] = "";
  EXPECT_TRUE(wrap::is_new_pane(lookup(tmux)));
}

TEST(TerminalValue, ComparesByNameAndCopiesItsIdentifier) {
  Terminal other = Terminal::other("xterm");
  Terminal copy = other;
  EXPECT_EQ(copy.name(), "xterm");
  EXPECT_EQ(copy.kind(), Terminal::Kind::Other);
  // Equality goes by name, not kind: an Other called "kitty" equals the built-in Kitty.
  EXPECT_EQ(Terminal::other("kitty"), Terminal(Terminal::Kind::Kitty));
  EXPECT_NE(Terminal(Terminal::Kind::Vte), Terminal(Terminal::Kind::Konsole));

  WrapDecision wrap{WrapDecision::Wrap{Terminal(Terminal::Kind::Tmux)}};
  WrapDecision skip{WrapDecision::Skip{SkipReason{SkipReason::TtyClaimed{42, true}}}};
  EXPECT_TRUE(wrap.wraps());
  EXPECT_FALSE(skip.wraps());
  // The extra parentheses keep the macro from splitting its argument at the comma in {42, true},
  // since braces don't shield commas from the preprocessor.
  EXPECT_EQ(skip, (WrapDecision{WrapDecision::Skip{SkipReason{SkipReason::TtyClaimed{42, true}}}}));
  EXPECT_NE(skip, (WrapDecision{WrapDecision::Skip{SkipReason{SkipReason::TtyClaimed{42, false}}}}));
}

TEST(ProcessEnv, InvalidUtf8CountsAsAbsentAndEmptyAsPresent) {
  ::setenv("BRUMLET_WRAP_TEST_EMPTY", "", 1);
  ::setenv("BRUMLET_WRAP_TEST_BAD", "a\xff", 1);
  ::unsetenv("BRUMLET_WRAP_TEST_UNSET");
  // The variables are set before this call, so the test doesn't depend on whether the environment
  // is read here or at each lookup.
  EnvLookup env = wrap::process_env();
  EXPECT_EQ(env("BRUMLET_WRAP_TEST_EMPTY"), "");
  EXPECT_EQ(env("BRUMLET_WRAP_TEST_BAD"), std::nullopt);
  EXPECT_EQ(env("BRUMLET_WRAP_TEST_UNSET"), std::nullopt);
}

}  // namespace
