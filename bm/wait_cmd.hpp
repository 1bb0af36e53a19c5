// `bm wait [--id N]`: waits for a running command to finish, then prints
// it. Sleeps on inotify events for the store's `changed` file, never polls
// busily.
#pragma once

#include <functional>

#include "bm/cli.hpp"

namespace brumlet_bm::cli {

std::function<Result(Context&)> define_wait(CLI::App& sub, Context& ctx);

}  // namespace brumlet_bm::cli
