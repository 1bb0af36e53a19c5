// `bm mcp` on the command line: serves the agent server on standard input
// and output, or with `--print-config <client id>` prints the snippet that
// registers it with that client, naming this bm's absolute path.
// One run, one thread.
#pragma once

#include <functional>

#include "bm/cli.hpp"

namespace brumlet_bm::cli {

std::function<Result(Context&)> define_mcp(CLI::App& sub, Context& ctx);

}  // namespace brumlet_bm::cli
