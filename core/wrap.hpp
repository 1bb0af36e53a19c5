// Terminal and pane recognition for a starting shell, from its environment
// alone: which terminal it runs in, whether that terminal is refused, and
// which multiplexer pane it sits in. The environment is read only through an
// `EnvLookup` that the caller passes in, so decisions are pure and testable.
// Everything here is a pure function or a value type; safe on any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace brumlet_core::wrap {

/// Gives a variable's value: none when unset or not valid UTF-8; an empty
/// value is present.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

/// A lookup over this process's environment (getenv at each call).
EnvLookup process_env();

/// The recognised terminal: one of seventeen fixed terminals, or `Other` with
/// an application identifier (made only by the wrap decision, from the
/// configuration's `terminals`). Terminals compare by their name texts.
class Terminal {
 public:
  enum class Kind : std::uint8_t {
    Ghostty,
    Iterm2,
    AppleTerminal,
    Wezterm,
    Kitty,
    Vscode,
    Alacritty,
    Zed,
    ClaudeDesktop,
    Vte,
    Konsole,
    WindowsTerminal,
    Foot,
    Tmux,
    Screen,
    Xterm,
    Unknown,
    Other,
  };

  /// A fixed terminal. `Kind::Other` belongs to `other()`.
  constexpr explicit Terminal(Kind kind) noexcept : kind_(kind) {}
  /// The free form: a terminal application named by its identifier.
  static Terminal other(std::string identifier);

  Kind kind() const noexcept { return kind_; }
  /// "ghostty", "iterm2", ..., "unknown", or the identifier of `Other`.
  std::string_view name() const noexcept;

  friend bool operator==(const Terminal& a, const Terminal& b) noexcept { return a.name() == b.name(); }

 private:
  Kind kind_;
  std::string identifier_;  // only for Kind::Other
};

/// Why a shell start is not wrapped.
struct SkipReason {
  struct AlreadyInside {
    friend bool operator==(AlreadyInside, AlreadyInside) = default;
  };
  /// A live wrapper claims the tty.
  struct TtyClaimed {
    std::uint32_t pid = 0;
    bool same_user = false;  // the claim file belongs to the effective user
    friend bool operator==(const TtyClaimed&, const TtyClaimed&) = default;
  };
  struct Disabled {
    friend bool operator==(Disabled, Disabled) = default;
  };
  /// A refused terminal, by its display name ("Warp", "the Emacs terminal"...).
  struct Unsupported {
    std::string_view name;  // always a static text
    friend bool operator==(const Unsupported&, const Unsupported&) = default;
  };
  struct NoTty {
    friend bool operator==(NoTty, NoTty) = default;
  };
  struct DumbTerminal {
    friend bool operator==(DumbTerminal, DumbTerminal) = default;
  };

  std::variant<AlreadyInside, TtyClaimed, Disabled, Unsupported, NoTty, DumbTerminal> value;

  template <class T>
  bool is() const noexcept { return std::holds_alternative<T>(value); }
  friend bool operator==(const SkipReason&, const SkipReason&) = default;
};

/// The wrap decision: Wrap(terminal) or Skip(reason).
struct WrapDecision {
  struct Wrap {
    Terminal terminal;
    friend bool operator==(const Wrap&, const Wrap&) = default;
  };
  struct Skip {
    SkipReason reason;
    friend bool operator==(const Skip&, const Skip&) = default;
  };

  std::variant<Wrap, Skip> value;

  bool wraps() const noexcept { return std::holds_alternative<Wrap>(value); }
  friend bool operator==(const WrapDecision&, const WrapDecision&) = default;
};

/// The terminal the environment shows, or a refusal (`Unsupported` or
/// `DumbTerminal` only). Refusals win over everything, a multiplexer over
/// the terminal around it.
std::expected<Terminal, SkipReason> recognize(const EnvLookup& env);

/// "tmux:<session>:<pane>", "screen:<session>:<window>" or
/// "zellij:<session>:<pane>" from the multiplexer's own variables; none
/// outside every multiplexer.
std::optional<std::string> pane_id(const EnvLookup& env);

/// True when `pane_id` gives an identity and `BRUMLET_PANE` is absent or
/// differs from it.
bool is_new_pane(const EnvLookup& env);

}  // namespace brumlet_core::wrap
