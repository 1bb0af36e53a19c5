// `bm completions <shell>`: Tab completion of bm's commands and options for
// bash, zsh, fish and nushell. The hook scripts load it on first use: bash
// and zsh evaluate it and call `_bm`, fish sources it, and `brumlet-shell
// hook nushell` appends it to the nushell hook. Every script is made from
// one table of commands and options, so the four never disagree.
// Pure functions.
#pragma once

#include <string>

#include "bm/outcome.hpp"
#include "core/hooks.hpp"

namespace brumlet_bm::completions {

/// The completion script for `shell`. bash and zsh: defines `_bm` and
/// registers it for `bm`; fish: `complete` rules; nushell: `extern`
/// signatures with value completers.
std::string script(brumlet_core::hooks::Shell shell);

/// `bm completions <shell>`: the script; a usage error for another word.
Outcome command(std::string_view shell);

}  // namespace brumlet_bm::completions
