// Verdicts about a command line that the application takes from bm as they
// are: `skip` (not a "latest" command) and `screen` (a full-screen program).
// Pure functions.
#pragma once

#include <string_view>

namespace brumlet_bm::verdicts {

/// Runs the bm tool itself: the first word after `NAME=value` words is `bm`
/// or ends in "/bm".
bool is_bm_invocation(std::string_view cmd);

/// Not the user's work as a "latest" command: bm itself, a private command's
/// placeholder, `exit`/`logout`,
/// and a lone `clear`, `reset`, `cd`, `pushd`, `popd`, `tput clear|reset`
/// that exited 0.
bool skip(std::string_view cmd, bool exited_zero);

/// A full-screen program by its name (the alternate screen is judged from the
/// output).
bool screen(std::string_view cmd);

}  // namespace brumlet_bm::verdicts
