// A quick read-only look into the recording store for the maintenance
// commands (pause, doctor): opened without creating anything and with
// `query_only`, so nothing here can change the store. The connection is
// read-write at the SQLite level only because WAL readers need the
// shared-memory file. One thread.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

struct sqlite3;

namespace brumlet_bm::peek {

struct CloseDb {
  void operator()(sqlite3* db) const noexcept;
};
using Db = std::unique_ptr<sqlite3, CloseDb>;

/// For a process that runs once per request, before its first connection:
/// SQLite's page cache takes memory a page at a time as pages are read,
/// instead of setting out (and touching) twenty pages at the first read; bm
/// reads few pages into it, the rest come through the memory map.
void cache_pages_as_read();

/// The store's database in `data_dir`; none when there is none yet.
std::expected<std::optional<Db>, std::string> open(const std::filesystem::path& data_dir);

}  // namespace brumlet_bm::peek
