// The colour that tells a command's state at a glance, the same in the
// picker's rows and its preview header: blue while it counts as running; red
// when it completed with an exit code other than 0 and 130; gray when it has
// no exit code or another non-zero one (unterminated, interrupted with 130,
// or still running while listed among finished rows); green for exit 0.
//
// A pure function; any thread.
#pragma once

#include "BrumletBar/widgets/NamedColors.hpp"
#include "BrumletKit/CommandInfo.hpp"

namespace BrumletBar {

/// `running`: the caller shows the command as running (a card's running
/// row, or the preview of a command the model knows to run).
NamedColors::Color statusColor(const BrumletKit::CommandInfo& command, bool running);

}  // namespace BrumletBar
