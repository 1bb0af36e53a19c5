/*
 * Classifies a shell's surroundings by testing environment variables in a fixed order, where the
 * first match decides. Every read goes through the caller's lookup, so an unset variable and one
 * that is not valid UTF-8 look alike. Recognition walks two presence tables with the TERM_PROGRAM
 * test between them; the pane check builds an identity string and compares it with BRUMLET_PANE.
 */
#include "core/wrap.hpp"

#include <array>
#include <cstdlib>
#include <utility>

#include "platform/text.hpp"

namespace brumlet_core::wrap {

namespace text = brumlet_platform::text;

namespace {

using Kind = Terminal::Kind;

// Indexed by the numeric value of Kind, so the order must follow the enum: Kind::Tmux is 13 and
// kNames[13] is "tmux". Kind::Other has no entry.
constexpr std::array<std::string_view, 17> kNames = {
    "ghostty", "iterm2", "apple-terminal", "wezterm", "kitty", "vscode",
    "alacritty", "zed", "claude-desktop", "vte", "konsole", "windows-terminal",
    "foot", "tmux", "screen", "xterm", "unknown",
};

// TERM_PROGRAM values, compared exactly (case-sensitive).
constexpr std::array<std::pair<std::string_view, Kind>, 7> kTermPrograms = {{
    {"zed", Kind::Zed},
    {"vscode", Kind::Vscode},
    {"ghostty", Kind::Ghostty},
    {"WezTerm", Kind::Wezterm},
    {"iTerm.app", Kind::Iterm2},
    {"Apple_Terminal", Kind::AppleTerminal},
    {"claude-desktop", Kind::ClaudeDesktop},
}};

// Terminals recognised by the mere presence of a variable, in the order they
// are tried around the TERM_PROGRAM test.
constexpr std::array<std::pair<std::string_view, Kind>, 4> kBeforeTermProgram = {{
    {"TMUX", Kind::Tmux},
    {"STY", Kind::Screen},
    {"KITTY_WINDOW_ID", Kind::Kitty},
    {"WEZTERM_PANE", Kind::Wezterm},
}};
// A listed TERM_PROGRAM beats these: "vscode" with VTE_VERSION also set gives Vscode.
constexpr std::array<std::pair<std::string_view, Kind>, 4> kAfterTermProgram = {{
    {"ALACRITTY_WINDOW_ID", Kind::Alacritty},
    {"KONSOLE_VERSION", Kind::Konsole},
    {"VTE_VERSION", Kind::Vte},
    {"WT_SESSION", Kind::WindowsTerminal},
}};

// The reason keeps only a view of `name`, so pass string literals.
SkipReason unsupported(std::string_view name) { return SkipReason{SkipReason::Unsupported{name}}; }

}  // namespace

EnvLookup process_env() {
  return [](std::string_view name) -> std::optional<std::string> {
    // getenv needs a terminated string, which a string_view does not promise. The value is copied
    // out below because a later setenv may invalidate the pointer.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    std::string_view text(value);
    if (!text::is_valid_utf8(text)) return std::nullopt;
    return std::string(text);
  };
}

Terminal Terminal::other(std::string identifier) {
  Terminal t(Kind::Other);
  t.identifier_ = std::move(identifier);
  return t;
}

// For Other the view points into this object and must not outlive it.
std::string_view Terminal::name() const noexcept {
  if (kind_ == Kind::Other) return identifier_;
  return kNames[static_cast<std::size_t>(kind_)];
}

std::expected<Terminal, SkipReason> recognize(const EnvLookup& env) {
  auto present = [&](std::string_view name) { return env(name).has_value(); };
  const std::optional<std::string> term = env("TERM");

  if (auto emulator = env("TERMINAL_EMULATOR"); emulator && emulator->starts_with("JetBrains"))
    return std::unexpected(unsupported("the JetBrains terminal"));
  if (present("INSIDE_EMACS") || (term && term->starts_with("eat-")))
    return std::unexpected(unsupported("the Emacs terminal"));
  // An unset TERM does not equal "dumb". BRUMLET_FORCE counts by presence, even when empty.
  if (term == "dumb" && !present("BRUMLET_FORCE"))
    return std::unexpected(SkipReason{SkipReason::DumbTerminal{}});

  for (auto [variable, kind] : kBeforeTermProgram)
    if (present(variable)) return Terminal(kind);
  // An unlisted value is no failure; the later tests still run.
  if (auto program = env("TERM_PROGRAM")) {
    for (auto [value, kind] : kTermPrograms)
      if (*program == value) return Terminal(kind);
    if (*program == "WarpTerminal") return std::unexpected(unsupported("Warp"));
  }
  for (auto [variable, kind] : kAfterTermProgram)
    if (present(variable)) return Terminal(kind);
  if (term && (*term == "foot" || term->starts_with("foot-"))) return Terminal(Kind::Foot);
  // Last of all: every terminal started from an xterm inherits its variable,
  // so any sign of a terminal of its own wins.
  if (present("XTERM_VERSION")) return Terminal(Kind::Xterm);
  // Not a refusal: the caller gets a terminal named "unknown".
  return Terminal(Kind::Unknown);
}

std::optional<std::string> pane_id(const EnvLookup& env) {
  if (auto tmux = env("TMUX")) {
    if (auto pane = env("TMUX_PANE")) {
      // TMUX is "<socket path>,<server pid>,<session index>": the socket
      // names the server, TMUX_PANE the pane within it.
      std::string_view socket = std::string_view(*tmux).substr(0, tmux->find(','));
      // TMUX "/tmp/s,42,0" with pane "%3" gives "tmux:/tmp/s:%3". Without a comma, find returns
      // npos and the whole value is the socket.
      return "tmux:" + std::string(socket) + ":" + *pane;
    }
  }
  if (auto session = env("STY")) {
    if (auto window = env("WINDOW")) return "screen:" + *session + ":" + *window;
  }
  if (auto session = env("ZELLIJ_SESSION_NAME")) {
    if (auto pane = env("ZELLIJ_PANE_ID")) return "zellij:" + *session + ":" + *pane;
  }
  return std::nullopt;
}

bool is_new_pane(const EnvLookup& env) {
  std::optional<std::string> pane = pane_id(env);
  // An absent BRUMLET_PANE compares unequal to a present identity, so it counts as new.
  return pane && env("BRUMLET_PANE") != pane;
}

}  // namespace brumlet_core::wrap
