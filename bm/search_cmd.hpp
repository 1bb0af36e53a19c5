// `bm search QUERY [-n N]`: commands whose line contains QUERY, then those
// whose output does among the last 200 recorded. The query is bound as a
// LIKE parameter with its wildcards escaped, never pasted into SQL.
#pragma once

#include <functional>

#include "bm/cli.hpp"

namespace brumlet_bm::cli {

std::function<Result(Context&)> define_search(CLI::App& sub, Context& ctx);

/// The search itself, `query` taken as it is: what `bm search QUERY -n
/// LIMIT` prints (JSON when `ctx.globals.json`).
Result search(Context& ctx, const std::string& query, std::int64_t limit);

}  // namespace brumlet_bm::cli
