// Start-up of a wrapped shell: which real shell runs, the session's ids, and
// the set-up of the pseudo-terminal session, with the rule that a shell start
// never fails because of recording: every set-up error ends in an exec of the
// real shell with one line on standard error. Runs on the main thread before
// any other thread exists.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/claim.hpp"
#include "core/wrap.hpp"
#include "shell/environment.hpp"
#include "shell/error.hpp"

namespace brumlet_shell {

/// Everything the wrap decision looks at, so that it can be decided over
/// made-up worlds. `decide()` fills it from this process.
struct DecisionInputs {
  brumlet_core::wrap::EnvLookup env;
  /// The tty name of standard input; none when standard input is no terminal.
  std::optional<std::string> tty;
  /// The live wrapper that claims the tty, if any.
  std::function<std::optional<brumlet_core::claim::Holder>(std::optional<std::string_view> tty)> tty_claimed;
  /// The configuration's extra terminals; read only when needed.
  std::function<std::vector<std::string>()> configured_terminals;
  /// The identifier of the application that started us, if known.
  std::function<std::optional<std::string>()> launching_application;
};

/// Wrap(terminal) or Skip(reason) for `in`.
brumlet_core::wrap::WrapDecision decide(const DecisionInputs& in);

/// The decision for this process.
brumlet_core::wrap::WrapDecision decide();

/// The executable name of the nearest ancestor that is not a shell,
/// brumlet-shell, login, su or sudo: the terminal application on Linux.
std::optional<std::string> launching_application();

/// 32 lowercase hexadecimal digits from 16 bytes of getentropy.
std::expected<std::string, Error> random_hex();

/// The real shell to run for `env`: BRUMLET_SHELL when it names a program,
/// else SHELL, the user's passwd shell, /bin/zsh, /bin/bash, /bin/sh, the
/// first that is a program.
std::string choose_shell(const Environment& env);

/// Replaces the process with `shell`. With an error, first prints the
/// fallback line and sets the pane, terminal and depth variables. Exits 127
/// when the exec fails.
[[noreturn]] void exec_shell(const std::string& shell, const std::optional<brumlet_core::wrap::Terminal>& terminal,
                             const std::optional<Error>& error);

/// Sets up a recorded session around `shell` and runs it; the exit status to
/// leave with. Falls back to exec_shell on any set-up error.
int wrap_shell(const std::string& shell, const std::optional<brumlet_core::wrap::Terminal>& terminal);

/// The session's environment edits, in order, applied to `env`: BRUMLET,
/// BRUMLET_SHELL removed, BRUMLET_PANE, BRUMLET_DEPTH, BRUMLET_SESSION,
/// BRUMLET_NONCE, BRUMLET_TERMINAL, BRUMLET_TTY.
void prepare_session_env(Environment& env, const std::string& session_id, const std::string& nonce,
                         const std::optional<brumlet_core::wrap::Terminal>& terminal,
                         const std::optional<std::string>& tty);

}  // namespace brumlet_shell
