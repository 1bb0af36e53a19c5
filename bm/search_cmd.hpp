// `bm search QUERY [-n N]`: commands whose line contains QUERY, then those
// whose output does among the last 200 recorded. The query is bound as a
// LIKE parameter with its wildcards escaped, never pasted into SQL.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <vector>

#include "bm/cli.hpp"
#include "bm/queries.hpp"

namespace brumlet_bm::cli {

std::function<Result(Context&)> define_search(CLI::App& sub, Context& ctx);

/// The command lines with ids below `below` that hold `query` once redacted
/// (running bm invocations left out), newest first, at most `limit`: what
/// one walk down the table finds, found by `threads` threads at once over
/// spans of the ids from `oldest`, the table's lowest.
std::expected<std::vector<queries::CommandRow>, BmError> lines_below(const std::filesystem::path& dir,
                                                                     const std::string& query, std::int64_t limit,
                                                                     std::int64_t oldest, std::int64_t below,
                                                                     unsigned threads);

/// The search itself, `query` taken as it is: what `bm search QUERY -n
/// LIMIT` prints (JSON when `ctx.globals.json`).
Result search(Context& ctx, const std::string& query, std::int64_t limit);

}  // namespace brumlet_bm::cli
