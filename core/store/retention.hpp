// Retention: which command rows are too old or too many, and the sweeps of
// stray files in blobs/. `Store::gc` (store.hpp) ties them together. The free
// functions take the caller's connection and run on the caller's thread; they
// hold no state.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/error.hpp"

struct sqlite3;

namespace brumlet_core::store::retention {

/// The limits the clean-up applies.
struct RetentionPolicy {
  std::int64_t per_session = 0;  ///< newest commands kept per session (by seq)
  std::int64_t max_bytes = 0;    ///< total size of all output files
  std::chrono::nanoseconds max_age{0};
  friend bool operator==(const RetentionPolicy&, const RetentionPolicy&) = default;
};

/// One command row chosen for deletion, with the output file it names.
struct Doomed {
  std::int64_t id = 0;
  std::optional<std::string> blob;
  friend auto operator<=>(const Doomed&, const Doomed&) = default;
};

/// Rows chosen for deletion; after `over_retention`, by ascending id, each once.
using RetentionList = std::vector<Doomed>;

/// Rows the policy no longer keeps at `now_ms` (by age, by count per
/// session, then oldest-ended first until the output files fit). Reads only.
std::expected<RetentionList, StoreError> over_retention(sqlite3* db, const RetentionPolicy& policy,
                                                        std::int64_t now_ms);

/// Runs `query` with ?1 = `param` and appends (id, blob) from the first two
/// columns of every row; a value of another type is an error.
std::expected<void, StoreError> collect(sqlite3* db, RetentionList& list, std::string_view query,
                                        std::int64_t param);

/// The end time before which a finished row is too old at `now_ms`.
std::int64_t age_cutoff(const RetentionPolicy& policy, std::int64_t now_ms);

/// Appends finished rows with output files, oldest end first (the lower id
/// first on a tie), until their `blob_bytes` add up to `excess`; nothing
/// when `excess` is 0 or below.
std::expected<void, StoreError> collect_oldest(sqlite3* db, RetentionList& list, std::int64_t excess);

/// Orders `list` by id (no file before any file) and drops repeats.
void sort_unique(RetentionList& list);

/// Age beyond which a file in blobs/ counts as stray: long enough that no
/// writer is still between creating it and naming it in a row.
inline constexpr std::chrono::seconds kStrayAge{600};

/// Output written while the database was locked waits under this extension
/// until its row is written (the recorder's spooled files).
inline constexpr std::string_view kSpooledExtension = "spooled";
/// A spooled file this old belongs to a recorder that died before it could
/// write the row: no lock is held that long.
inline constexpr std::chrono::seconds kSpooledAge{24 * 3600};

/// Removes "*.tmp" files in `blobs` last modified more than 600 s before
/// `now` (a crashed writer's leftovers) and "*.spooled" files older than
/// `kSpooledAge`. Never fails; symlinks are not followed.
void sweep_stale_tmp(const std::filesystem::path& blobs,
                     std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace brumlet_core::store::retention
