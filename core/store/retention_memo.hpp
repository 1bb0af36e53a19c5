// The steady-state clean-up: `Tracker` chooses exactly the rows
// `over_retention` would, but reads only what changed since the last
// clean-up of the same connection. After a committed clean-up it keeps a
// `Memo` of what that run established; the next run checks that the memo
// still describes the database (the same newest row, no row of those it saw
// deleted by anyone else) and then reads the rows written since, the rows
// that were still open, and, through indexes, the sessions that got new rows
// and the rows old enough or big enough to go. Without a memo, or when
// anything does not fit it, every row is read once, and rows of unusual
// types send the choice to `over_retention` itself.
//
// It relies on what every writer of the store does: row ids only grow
// (AUTOINCREMENT), a session's newest rows have its highest `seq`, and a
// completed row's `blob_bytes` never changes again.
//
// Thread safety: one `Tracker` per `Store`, used on that store's thread,
// inside the clean-up's immediate transaction.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "core/store/error.hpp"
#include "core/store/retention.hpp"

struct sqlite3;

namespace brumlet_core::store::retention {

/// What a committed clean-up left behind, as far as the next one needs it.
struct Memo {
  RetentionPolicy policy;
  /// The newest row then (0: the table was empty), with its session and seq:
  /// a replaced database does not hold the same row under the same id.
  std::int64_t seen_id = 0;
  std::string seen_session;
  std::int64_t seen_seq = 0;
  /// How many rows there were (all of them had ids up to `seen_id`).
  std::int64_t rows = 0;
  /// The output sizes of the completed rows among them.
  std::int64_t settled_bytes = 0;
  /// Ids of the rows that were not completed: a finish may still give them
  /// an output file. Ascending.
  std::vector<std::int64_t> unsettled;
  /// Sessions left with more rows than the policy keeps (the surplus was
  /// running). Ascending.
  std::vector<std::string> crowded;
};

class Tracker {
 public:
  /// The rows `over_retention` would choose at `now_ms`, in its order.
  /// Reads only; call inside the clean-up's transaction.
  std::expected<RetentionList, StoreError> choose(sqlite3* db, const RetentionPolicy& policy, std::int64_t now_ms);

  /// Deletes `doomed` ("DELETE FROM commands WHERE id = ?1", one row at a
  /// time), keeping the sums of what is left.
  std::expected<void, StoreError> remove(sqlite3* db, const RetentionList& doomed);

  /// After `remove`, inside the same transaction: notes the newest row, so
  /// that `committed` can keep the memo.
  std::expected<void, StoreError> settle(sqlite3* db);

  /// The clean-up committed: its memo serves the next one.
  void committed();

  /// The clean-up failed or the database was replaced: the next one reads
  /// every row.
  void forget();

  /// Whether the last `choose` read every row (no memo, or one that no
  /// longer fitted) rather than what changed since the memo.
  bool read_all() const { return read_all_; }

 private:
  std::optional<Memo> memo_;
  // The memo being made by the running clean-up; none when it cannot be.
  std::optional<Memo> next_;
  bool read_all_ = true;
};

}  // namespace brumlet_core::store::retention
