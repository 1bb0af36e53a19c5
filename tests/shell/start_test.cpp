#include "shell/start.hpp"

#include <gtest/gtest.h>

#include <map>

#include "core/hooks.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace brumlet_shell;
namespace wrap = brumlet_core::wrap;
using Vars = std::map<std::string, std::string>;

wrap::WrapDecision wraps(wrap::Terminal t) { return {wrap::WrapDecision::Wrap{std::move(t)}}; }
wrap::WrapDecision skips(wrap::SkipReason r) { return {wrap::WrapDecision::Skip{std::move(r)}}; }
const wrap::Terminal kUnknown{wrap::Terminal::Kind::Unknown};
const wrap::Terminal kTmux{wrap::Terminal::Kind::Tmux};
const wrap::Terminal kKitty{wrap::Terminal::Kind::Kitty};

struct World {
  Vars env;
  std::optional<std::string> tty = "/dev/pts/4";
  std::optional<brumlet_core::claim::Holder> claim;  // of /dev/pts/4
  std::vector<std::string> terminals;                // in the configuration
  std::optional<std::string> launcher;
};

World world(Vars env, std::optional<std::string> tty = "/dev/pts/4",
            std::optional<brumlet_core::claim::Holder> claim = std::nullopt, std::vector<std::string> terminals = {},
            std::optional<std::string> launcher = std::nullopt) {
  return World{std::move(env), std::move(tty), claim, std::move(terminals), std::move(launcher)};
}

struct Outcome {
  wrap::WrapDecision decision;
  int config_reads = 0;
};

Outcome decide_in(const World& w) {
  Outcome o{skips({wrap::SkipReason::NoTty{}})};
  DecisionInputs in{
      [&](std::string_view name) -> std::optional<std::string> {
        auto it = w.env.find(std::string(name));
        return it == w.env.end() ? std::nullopt : std::optional(it->second);
      },
      w.tty,
      [&](std::optional<std::string_view> tty) {
        return tty && *tty == "/dev/pts/4" ? w.claim : std::nullopt;
      },
      [&] {
        ++o.config_reads;
        return w.terminals;
      },
      [&] { return w.launcher; },
  };
  o.decision = decide(in);
  return o;
}

const Vars kInTmuxPane2 = {{"TMUX", "/tmp/tmux-0/default,99,0"}, {"TMUX_PANE", "%2"}};

Vars with(Vars base, const Vars& more) {
  for (const auto& [k, v] : more) base[k] = v;
  return base;
}

TEST(Decide, Table) {
  const brumlet_core::claim::Holder live{4242, true};
  struct Case {
    const char* what;
    World world;
    wrap::WrapDecision expected;
  } cases[] = {
      {"a terminal nobody knows is wrapped", world({}), wraps(kUnknown)},
      {"inside a wrapped shell", world({{"BRUMLET", "1"}}), skips({wrap::SkipReason::AlreadyInside{}})},
      {"inside, in the terminal it was wrapped in",
       world({{"BRUMLET", "1"}, {"BRUMLET_TERMINAL", "kitty"}, {"KITTY_WINDOW_ID", "1"}}),
       skips({wrap::SkipReason::AlreadyInside{}})},
      {"inside, but started by another terminal",
       world({{"BRUMLET", "1"}, {"BRUMLET_TERMINAL", "vte"}, {"KITTY_WINDOW_ID", "1"}}),
       wraps(kKitty)},
      {"a new tmux pane of a wrapped shell, whose tty some wrapper claims",
       world(with(kInTmuxPane2, {{"BRUMLET", "1"}, {"BRUMLET_PANE", "tmux:/tmp/tmux-0/default:%1"}}), "/dev/pts/4", live),
       wraps(kTmux)},
      {"the same tmux pane",
       world(with(kInTmuxPane2, {{"BRUMLET", "1"}, {"BRUMLET_PANE", "tmux:/tmp/tmux-0/default:%2"}})),
       skips({wrap::SkipReason::AlreadyInside{}})},
      {"a new pane three wrappers deep",
       world(with(kInTmuxPane2, {{"BRUMLET", "1"}, {"BRUMLET_DEPTH", "3"}, {"BRUMLET_PANE", "tmux:x:%1"}})),
       skips({wrap::SkipReason::AlreadyInside{}})},
      {"a new pane two wrappers deep",
       world(with(kInTmuxPane2, {{"BRUMLET", "1"}, {"BRUMLET_DEPTH", "+2"}, {"BRUMLET_PANE", "tmux:x:%1"}})),
       wraps(kTmux)},
      {"disabled by an empty value", world({{"BRUMLET_DISABLE", ""}}), skips({wrap::SkipReason::Disabled{}})},
      {"disabled in a new pane too",
       world(with(kInTmuxPane2, {{"BRUMLET", "1"}, {"BRUMLET_DISABLE", "1"}})),
       skips({wrap::SkipReason::Disabled{}})},
      {"standard input is no terminal", world({}, std::nullopt), skips({wrap::SkipReason::NoTty{}})},
      {"a dumb terminal", world({{"TERM", "dumb"}}), skips({wrap::SkipReason::DumbTerminal{}})},
      {"a dumb terminal, forced", world({{"TERM", "dumb"}, {"BRUMLET_FORCE", ""}}), wraps(kUnknown)},
      {"a refused terminal",
       world({{"INSIDE_EMACS", "29.1,comint"}}),
       skips({wrap::SkipReason::Unsupported{"the Emacs terminal"}})},
      {"a tty claimed by a live wrapper", world({}, "/dev/pts/4", live), skips({wrap::SkipReason::TtyClaimed{4242, true}})},
      {"a claim of another tty does not count", world({}, "/dev/pts/5", live), wraps(kUnknown)},
      {"a dumb terminal that the configuration lists",
       world({{"TERM", "dumb"}}, "/dev/pts/4", std::nullopt, {"kitty", "my-term"}, "my-term"),
       wraps(wrap::Terminal::other("my-term"))},
      {"an unknown terminal that the configuration lists",
       world({}, "/dev/pts/4", std::nullopt, {"my-term"}, "my-term"),
       wraps(wrap::Terminal::other("my-term"))},
      {"an application the configuration does not list",
       world({{"TERM", "dumb"}}, "/dev/pts/4", std::nullopt, {"My-Term"}, "my-term"),
       skips({wrap::SkipReason::DumbTerminal{}})},
  };
  for (const auto& c : cases) EXPECT_EQ(decide_in(c.world).decision, c.expected) << c.what;
}

TEST(Decide, ReadsTheConfigurationOnlyForAnUnknownOrDumbTerminal) {
  EXPECT_EQ(decide_in(world({{"TMUX", "/tmp/t,1,0"}})).config_reads, 0);
  EXPECT_EQ(decide_in(world({{"BRUMLET_DISABLE", "1"}})).config_reads, 0);
  EXPECT_EQ(decide_in(world({{"TERM", "dumb"}}, "/dev/pts/4", std::nullopt, {}, "xterm")).config_reads, 1);
}

TEST(SessionEnvironment, SetInOrderAndDepthCounted) {
  struct Case {
    std::optional<std::string> inherited;
    std::string expected;
  } depths[] = {{std::nullopt, "1"}, {"2", "3"}, {"+2", "3"}, {"x", "1"}, {"-1", "1"},
                {"4294967296", "1"}, {"4294967294", "4294967295"}, {"4294967295", "4294967295"}};
  for (const auto& d : depths) {
    Environment env({"HOME=/root", "BRUMLET_SHELL=fish", "TMUX=/tmp/t,1,0", "TMUX_PANE=%7"});
    if (d.inherited) env.set("BRUMLET_DEPTH", *d.inherited);
    prepare_session_env(env, "s", "n", wrap::Terminal(wrap::Terminal::Kind::Tmux), "/dev/pts/9");
    EXPECT_EQ(env.get("BRUMLET_DEPTH"), d.expected) << d.inherited.value_or("(unset)");
    EXPECT_EQ(env.get("BRUMLET_SHELL"), std::nullopt);
  }
  Environment env({"PATH=/bin"});
  prepare_session_env(env, "0123", "abcd", std::nullopt, std::nullopt);
  EXPECT_EQ(env.entries(), (std::vector<std::string>{"PATH=/bin", "BRUMLET=1", "BRUMLET_DEPTH=1",
                                                     "BRUMLET_SESSION=0123", "BRUMLET_NONCE=abcd"}));
  Environment full({"TMUX=/tmp/t,1,0", "TMUX_PANE=%7"});
  prepare_session_env(full, "s", "n", wrap::Terminal(wrap::Terminal::Kind::Tmux), "/dev/pts/9");
  EXPECT_EQ(full.entries(),
            (std::vector<std::string>{"TMUX=/tmp/t,1,0", "TMUX_PANE=%7", "BRUMLET=1", "BRUMLET_PANE=tmux:/tmp/t:%7",
                                      "BRUMLET_DEPTH=1", "BRUMLET_SESSION=s", "BRUMLET_NONCE=n",
                                      "BRUMLET_TERMINAL=tmux", "BRUMLET_TTY=/dev/pts/9"}));
}

TEST(ChooseShell, Table) {
  brumlet_test::TempDir dir;
  brumlet_test::write_file(dir / "fish", "#!/bin/sh\n", 0755);
  brumlet_test::write_file(dir / "notes", "text\n", 0644);
  const std::string path = "PATH=/nonexistent::" + dir.path().string() + ":/bin";
  const std::string fish = (dir / "fish").string();
  struct Case {
    std::vector<std::string> env;
    std::string expected;
  } cases[] = {
      {{"SHELL=/bin/bash"}, "/bin/bash"},
      {{"SHELL=/bin/bash", "BRUMLET_SHELL=-bash"}, "/bin/bash"},
      {{"SHELL=/bin/bash", "BRUMLET_SHELL=fish", path}, fish},
      {{"BRUMLET_SHELL=fish", path}, fish},
      {{"SHELL=/bin/bash", "BRUMLET_SHELL=" + (dir / "notes").string()}, "/bin/bash"},
      {{"SHELL=/bin/bash", "BRUMLET_SHELL=--"}, "/bin/bash"},
      {{"SHELL=/bin/bash", "BRUMLET_SHELL=relative/fish", path}, "/bin/bash"},
      {{"SHELL=/bin/sh", "BRUMLET_SHELL=" + fish}, fish},
  };
  for (const auto& c : cases) EXPECT_EQ(choose_shell(Environment(c.env)), c.expected) << c.env.back();

  // An unusable SHELL still gives a program, never the wrapper itself.
  for (std::string shell : {"SHELL=/usr/local/bin/brumlet-shell", "SHELL=zsh", "SHELL=", "SHELL=/nonexistent/zsh"}) {
    std::string chosen = choose_shell(Environment({shell}));
    EXPECT_TRUE(brumlet_core::hooks::is_program(chosen)) << shell << " gave " << chosen;
    EXPECT_FALSE(chosen.ends_with("brumlet-shell")) << shell;
  }
}

TEST(RandomHex, ThirtyTwoLowercaseDigitsAndNeverTheSame) {
  auto a = random_hex(), b = random_hex();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->size(), 32u);
  EXPECT_EQ(a->find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(*a, *b);
}

}  // namespace
