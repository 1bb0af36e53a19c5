#include "core/store/retention_memo.hpp"

#include <algorithm>
#include <utility>

#include "core/store/sql.hpp"

namespace brumlet_core::store::retention {
namespace {

// More open rows than this are read back one by one at every clean-up for
// too long: past it no memo is kept and the next run reads every row.
constexpr std::size_t kMostUnsettled = 10'000;

bool add(std::int64_t& sum, std::int64_t value) { return !__builtin_add_overflow(sum, value, &sum); }

// What the rows newer than a memo (or all rows) add to it. False when a row
// does not read as the store writes it, or a sum overflows: the caller then
// leaves the choice to `over_retention`.
struct Scan {
  std::int64_t rows = 0;
  std::vector<std::string> sessions;  // of the new rows, unsorted, with repeats
  bool plain = true;
};

std::expected<Scan, StoreError> scan_new(sqlite3* db, Memo& next, std::int64_t& open_bytes) {
  Scan scan;
  auto stmt = sql::Statement::prepare(db, "SELECT id, session_id, status, blob_bytes FROM commands WHERE id > ?1");
  if (!stmt) return std::unexpected(stmt.error());
  if (auto b = stmt->bind(1, next.seen_id); !b) return std::unexpected(b.error());
  std::string last_session;
  for (;;) {
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return scan;
    if (!stmt->is_integer(0) || !stmt->is_text(1) || !stmt->is_text(2) || !stmt->is_integer(3)) {
      scan.plain = false;
      return scan;
    }
    ++scan.rows;
    std::string session = stmt->text(1);
    if (session != last_session) {
      scan.sessions.push_back(session);
      last_session = std::move(session);
    }
    const bool completed = stmt->text(2) == "completed";
    if (!add(completed ? next.settled_bytes : open_bytes, stmt->integer(3))) {
      scan.plain = false;
      return scan;
    }
    if (!completed) next.unsettled.push_back(stmt->integer(0));
  }
}

// The open rows of the memo as they are now: a completed one joins the
// settled sum, the others add their current size to `open_bytes`. False
// when one of them is gone or reads oddly.
std::expected<bool, StoreError> reread_open(sqlite3* db, const Memo& memo, Memo& next, std::int64_t& open_bytes) {
  if (memo.unsettled.empty()) return true;
  auto stmt = sql::Statement::prepare(db, "SELECT status, blob_bytes FROM commands WHERE id = ?1");
  if (!stmt) return std::unexpected(stmt.error());
  for (std::int64_t id : memo.unsettled) {
    stmt->reset();
    if (auto b = stmt->bind(1, id); !b) return std::unexpected(b.error());
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (!*row || !stmt->is_text(0) || !stmt->is_integer(1)) return false;
    const bool completed = stmt->text(0) == "completed";
    if (!add(completed ? next.settled_bytes : open_bytes, stmt->integer(1))) return false;
    if (!completed) next.unsettled.push_back(id);
  }
  return true;
}

// Whether `memo` still describes the database: the same policy, and its
// newest row still there under its id. (Rows of others deleted since are
// found by the count in `choose`.)
std::expected<bool, StoreError> still_fits(sqlite3* db, const Memo& memo, const RetentionPolicy& policy) {
  if (!(memo.policy == policy)) return false;
  if (memo.seen_id == 0) return true;
  auto stmt = sql::Statement::prepare(db, "SELECT session_id, seq FROM commands WHERE id = ?1");
  if (!stmt) return std::unexpected(stmt.error());
  if (auto b = stmt->bind(1, memo.seen_id); !b) return std::unexpected(b.error());
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  return *row && stmt->is_text(0) && stmt->is_integer(1) && stmt->text(0) == memo.seen_session &&
         stmt->integer(1) == memo.seen_seq;
}

// Finished rows that ended before `cutoff` (a row without an end time by its
// start), through the index on ended_at: the same rows as the age rule's
// COALESCE over every row.
std::expected<void, StoreError> collect_old(sqlite3* db, RetentionList& list, std::int64_t cutoff) {
  if (auto r = collect(db, list, "SELECT id, blob FROM commands WHERE ended_at < ?1 AND status != 'running'", cutoff);
      !r)
    return r;
  return collect(db, list,
                 "SELECT id, blob FROM commands WHERE ended_at IS NULL AND status != 'running' AND started_at < ?1",
                 cutoff);
}

// The finished rows of `session` beyond its `per_session` newest by seq, by
// a walk down its (session_id, seq) index. Returns whether a running row
// stands among those beyond: the session then stays above the limit.
std::expected<bool, StoreError> collect_surplus(sql::Statement& stmt, RetentionList& list,
                                                const std::string& session, std::int64_t per_session) {
  stmt.reset();
  if (auto b = stmt.bind(1, std::string_view(session)); !b) return std::unexpected(b.error());
  if (auto b = stmt.bind(2, per_session); !b) return std::unexpected(b.error());
  bool running = false;
  for (;;) {
    auto row = stmt.step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return running;
    if (!stmt.is_integer(0) || !(stmt.is_null(1) || stmt.is_text(1)) || !stmt.is_text(2))
      return std::unexpected(sql::mismatch("commands.id, commands.blob or commands.status"));
    if (stmt.text(2) == "running") {
      running = true;
      continue;
    }
    list.push_back({stmt.integer(0), stmt.is_null(1) ? std::nullopt : std::optional(stmt.text(1))});
  }
}

}  // namespace

std::expected<RetentionList, StoreError> Tracker::choose(sqlite3* db, const RetentionPolicy& policy,
                                                         std::int64_t now_ms) {
  next_.reset();
  Memo base;
  if (memo_) {
    auto fits = still_fits(db, *memo_, policy);
    if (!fits) return std::unexpected(fits.error());
    if (*fits) base = *memo_;
  }
  memo_.reset();  // from here on, a failure leaves the next run to read everything

  for (bool fresh = base.seen_id == 0 && base.rows == 0;; fresh = true) {
    read_all_ = fresh;
    Memo next;
    next.policy = policy;
    next.seen_id = base.seen_id;
    next.settled_bytes = base.settled_bytes;
    std::int64_t open_bytes = 0;
    // The memo's open rows first, then the new ones: `unsettled` stays ascending.
    auto reread = reread_open(db, base, next, open_bytes);
    if (!reread) return std::unexpected(reread.error());
    auto scan = *reread ? scan_new(db, next, open_bytes) : std::expected<Scan, StoreError>(Scan{0, {}, false});
    if (!scan) return std::unexpected(scan.error());
    std::int64_t total = next.settled_bytes;
    if (!*reread || !scan->plain || !add(total, open_bytes)) {
      if (fresh) return over_retention(db, policy, now_ms);
      base = Memo{};
      continue;
    }
    next.rows = base.rows + scan->rows;
    if (!fresh) {
      // Rows only ever get higher ids: when the count is not what the memo
      // and the new rows make, some of the rows the memo saw were deleted
      // (by bm forget, another wrapper's clean-up) and its sums are stale.
      auto count = sql::query_integer(db, "SELECT count(*) FROM commands");
      if (!count) return std::unexpected(count.error());
      if (*count != next.rows) {
        base = Memo{};
        continue;
      }
    }

    RetentionList list;
    if (auto r = collect_old(db, list, age_cutoff(policy, now_ms)); !r) return std::unexpected(r.error());

    // Only sessions with new rows, or left above the limit last time, can
    // be above it now.
    std::vector<std::string> sessions = std::move(scan->sessions);
    sessions.insert(sessions.end(), base.crowded.begin(), base.crowded.end());
    std::ranges::sort(sessions);
    sessions.erase(std::unique(sessions.begin(), sessions.end()), sessions.end());
    auto surplus = sql::Statement::prepare(
        db, "SELECT id, blob, status FROM commands WHERE session_id = ?1 ORDER BY seq DESC LIMIT -1 OFFSET ?2");
    if (!surplus) return std::unexpected(surplus.error());
    for (const std::string& session : sessions) {
      auto crowded = collect_surplus(*surplus, list, session, policy.per_session);
      if (!crowded) return std::unexpected(crowded.error());
      if (*crowded) next.crowded.push_back(session);
    }

    if (auto r = collect_oldest(db, list, total - policy.max_bytes); !r) return std::unexpected(r.error());
    sort_unique(list);
    next_ = std::move(next);
    return list;
  }
}

std::expected<void, StoreError> Tracker::remove(sqlite3* db, const RetentionList& doomed) {
  auto stmt = sql::Statement::prepare(db, "DELETE FROM commands WHERE id = ?1 RETURNING status, blob_bytes");
  if (!stmt) return std::unexpected(stmt.error());
  for (const auto& row : doomed) {
    stmt->reset();
    if (auto b = stmt->bind(1, row.id); !b) return std::unexpected(b.error());
    auto deleted = stmt->step();
    if (!deleted) return std::unexpected(deleted.error());
    if (*deleted && next_) {
      --next_->rows;
      auto open = std::ranges::lower_bound(next_->unsettled, row.id);
      if (open != next_->unsettled.end() && *open == row.id) {
        next_->unsettled.erase(open);
      } else if (!stmt->is_integer(1) ||
                 __builtin_sub_overflow(next_->settled_bytes, stmt->integer(1), &next_->settled_bytes)) {
        next_.reset();
      }
    }
    // The delete is done by the first step; the statement ends at the last.
    for (bool more = *deleted; more;) {
      auto step = stmt->step();
      if (!step) return std::unexpected(step.error());
      more = *step;
    }
  }
  return {};
}

std::expected<void, StoreError> Tracker::settle(sqlite3* db) {
  if (!next_) return {};
  if (next_->unsettled.size() > kMostUnsettled) {
    next_.reset();
    return {};
  }
  auto stmt = sql::Statement::prepare(db, "SELECT id, session_id, seq FROM commands ORDER BY id DESC LIMIT 1");
  if (!stmt) return std::unexpected(stmt.error());
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) {
    next_->seen_id = 0;
    next_->seen_session.clear();
    next_->seen_seq = 0;
  } else if (stmt->is_integer(0) && stmt->is_text(1) && stmt->is_integer(2)) {
    next_->seen_id = stmt->integer(0);
    next_->seen_session = stmt->text(1);
    next_->seen_seq = stmt->integer(2);
  } else {
    next_.reset();
  }
  return {};
}

void Tracker::committed() { memo_ = std::exchange(next_, std::nullopt); }

void Tracker::forget() {
  memo_.reset();
  next_.reset();
}

}  // namespace brumlet_core::store::retention
