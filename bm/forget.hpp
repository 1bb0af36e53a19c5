// `bm forget`: deleting recorded commands for good. The rows go in one
// immediate transaction with SQLite's secure_delete on (freed space is
// zeroed); their output files are overwritten and removed once it committed.
// The WAL, which still holds the pages as they were, is then folded back and
// emptied (wal_checkpoint(TRUNCATE)). The caller sends the change signal.
// A `Store` belongs to one thread, and so does everything here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "bm/outcome.hpp"
#include "core/store.hpp"

namespace brumlet_bm::forget {

struct Forgotten {
  std::int64_t id = 0;
  std::string cmd;
};

/// Deletes the commands `ids`. An id without a row fails the whole call
/// before anything changes ("no command has the id N").
std::expected<std::vector<Forgotten>, std::string> forget_ids(brumlet_core::store::Store& store,
                                                               std::span<const std::int64_t> ids);

/// Deletes every command and every ended session; returns how many commands
/// went. Sessions still open keep their rows, so their wrappers can go on
/// recording.
std::expected<std::size_t, std::string> forget_all(brumlet_core::store::Store& store);

/// `bm forget --id N...` or `bm forget --all [--yes]` (the previous command
/// of this terminal is chosen by the caller and passed as an id). --all asks
/// at a terminal and needs --yes without one. Sends the change signal.
struct CommandOptions {
  std::vector<std::int64_t> ids;
  bool all = false;
  bool yes = false;
};
Outcome command(const CommandOptions& options, Asker& asker, const std::optional<std::filesystem::path>& data_dir);

}  // namespace brumlet_bm::forget
