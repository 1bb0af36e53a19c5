// `bm wait [--id N]`: waits for a running command to finish, then prints
// it. Sleeps on inotify events for the store's `changed` file, never polls
// busily.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <stop_token>

#include "bm/cli.hpp"
#include "bm/queries.hpp"

namespace brumlet_bm::cli {

std::function<Result(Context&)> define_wait(CLI::App& sub, Context& ctx);

/// The command `bm wait` waits for: that id, else the newest running
/// command outside this terminal (none when nothing runs).
std::expected<std::optional<queries::CommandRow>, BmError> wait_target(queries::Reader& store,
                                                                       std::optional<std::int64_t> id);

/// Waits until `row` is no longer running, until `deadline` or until `stop`
/// is stopped; gives the row as last read (still running when the deadline
/// passed or the stop came first).
std::expected<queries::CommandRow, BmError> wait_until_finished(
    queries::Reader& store, queries::CommandRow row,
    std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt, std::stop_token stop = {});

}  // namespace brumlet_bm::cli
