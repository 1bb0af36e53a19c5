// `bm sessions [--all]`: the recorded shell sessions (open ones, or all)
// with their running and last commands.
#pragma once

#include <functional>

#include "bm/cli.hpp"

namespace brumlet_bm::cli {

std::function<Result(Context&)> define_sessions(CLI::App& sub, Context& ctx);

}  // namespace brumlet_bm::cli
