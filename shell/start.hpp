// Start-up of a wrapped shell: which real shell runs, the session's ids, and
// the set-up of the pseudo-terminal session, with the rule that a shell start
// never fails because of recording: every set-up error ends in an exec of the
// real shell with one line on standard error. Runs on the main thread before
// any other thread exists.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "shell/environment.hpp"
#include "shell/error.hpp"

namespace brumlet_shell {

/// 32 lowercase hexadecimal digits from 16 bytes of getentropy.
std::expected<std::string, Error> random_hex();

/// The real shell to run for `env`: BRUMLET_SHELL when it names a program,
/// else SHELL, the user's passwd shell, /bin/zsh, /bin/bash, /bin/sh, the
/// first that is a program.
std::string choose_shell(const Environment& env);

/// True for a regular file (symbolic links followed) with an execute bit.
bool is_program(const std::string& path);

/// Replaces the process with `shell`. With an error, first prints the
/// fallback line and sets the pane, terminal and depth variables. Exits 127
/// when the exec fails.
[[noreturn]] void exec_shell(const std::string& shell, const std::optional<std::string>& terminal,
                             const std::optional<Error>& error);

/// Sets up a recorded session around `shell` and runs it; the exit status to
/// leave with. Falls back to exec_shell on any set-up error.
int wrap_shell(const std::string& shell, const std::optional<std::string>& terminal);

}  // namespace brumlet_shell
