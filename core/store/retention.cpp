#include "core/store/retention.hpp"

#include <dirent.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "core/store.hpp"
#include "core/store/sql.hpp"

namespace brumlet_core::store {
namespace retention {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

// Calls `visit(name, path)` for every entry of `dir` but "." and "..";
// an unreadable directory yields nothing.
template <class Visit>
void for_each_entry(const fs::path& dir, Visit visit) {
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(dir.c_str()), ::closedir);
  if (!listing) return;
  while (const dirent* entry = ::readdir(listing.get())) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    visit(name, dir / entry->d_name);
  }
}

// Age of the entry itself (a symlink is not followed) at `now`; none when its
// metadata cannot be read or its time lies in the future.
std::optional<Clock::duration> age_of(const fs::path& path, Clock::time_point now) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  auto modified = Clock::time_point(std::chrono::duration_cast<Clock::duration>(
      std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
  if (modified > now) return std::nullopt;
  return now - modified;
}

// The part after the last dot; a name that is only a dot and the extension
// (".tmp") has none.
std::string_view extension(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

bool is_plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

}  // namespace

std::expected<void, StoreError> collect(sqlite3* db, RetentionList& list, std::string_view query,
                                        std::int64_t param) {
  auto stmt = sql::Statement::prepare(db, query);
  if (!stmt) return std::unexpected(stmt.error());
  if (auto b = stmt->bind(1, param); !b) return b;
  for (;;) {
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return {};
    if (!stmt->is_integer(0) || !(stmt->is_null(1) || stmt->is_text(1)))
      return std::unexpected(sql::mismatch("commands.id or commands.blob"));
    list.push_back({stmt->integer(0), stmt->is_null(1) ? std::nullopt : std::optional(stmt->text(1))});
  }
}

std::int64_t age_cutoff(const RetentionPolicy& policy, std::int64_t now_ms) {
  // Wrapping arithmetic: an absurd max_age must not be undefined behaviour.
  const auto age_ms = std::chrono::duration_cast<std::chrono::milliseconds>(policy.max_age).count();
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(now_ms) - static_cast<std::uint64_t>(age_ms));
}

std::expected<RetentionList, StoreError> over_retention(sqlite3* db, const RetentionPolicy& policy,
                                                        std::int64_t now_ms) {
  RetentionList list;
  const std::int64_t cutoff = age_cutoff(policy, now_ms);

  if (auto r = collect(db, list,
                       "SELECT id, blob FROM commands WHERE status != 'running' "
                       "AND COALESCE(ended_at, started_at) < ?1",
                       cutoff);
      !r)
    return std::unexpected(r.error());

  // Running rows count among a session's newest but are never chosen.
  if (auto r = collect(db, list,
                       "SELECT id, blob FROM ("
                       "SELECT id, blob, status, ROW_NUMBER() OVER (PARTITION BY session_id ORDER BY seq DESC) AS rn "
                       "FROM commands) "
                       "WHERE rn > ?1 AND status != 'running'",
                       policy.per_session);
      !r)
    return std::unexpected(r.error());

  // Output files over the size limit go oldest end first. The total counts
  // every row, those already chosen included, and so does the walk: it
  // frees at least the excess, possibly more, never less.
  auto total = sql::query_integer(db, "SELECT COALESCE(SUM(blob_bytes), 0) FROM commands");
  if (!total) return std::unexpected(total.error());
  if (auto r = collect_oldest(db, list, *total - policy.max_bytes); !r) return std::unexpected(r.error());
  sort_unique(list);
  return list;
}

std::expected<void, StoreError> collect_oldest(sqlite3* db, RetentionList& list, std::int64_t excess) {
  if (excess <= 0) return {};
  auto stmt = sql::Statement::prepare(db,
                                      "SELECT id, blob, blob_bytes FROM commands "
                                      "WHERE status != 'running' AND blob_bytes > 0 ORDER BY ended_at ASC, id ASC");
  if (!stmt) return std::unexpected(stmt.error());
  while (excess > 0) {
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    if (!stmt->is_integer(0) || !(stmt->is_null(1) || stmt->is_text(1)) || !stmt->is_integer(2))
      return std::unexpected(sql::mismatch("commands.id, commands.blob or commands.blob_bytes"));
    list.push_back({stmt->integer(0), stmt->is_null(1) ? std::nullopt : std::optional(stmt->text(1))});
    excess -= stmt->integer(2);
  }
  return {};
}

void sort_unique(RetentionList& list) {
  std::sort(list.begin(), list.end());  // by id, then no file before any file
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

void sweep_stale_tmp(const fs::path& blobs, Clock::time_point now) {
  for_each_entry(blobs, [&](std::string_view name, const fs::path& path) {
    const std::string_view ext = extension(name);
    std::optional<std::chrono::seconds> limit;
    if (ext == "tmp") limit = kStrayAge;
    else if (ext == kSpooledExtension) limit = kSpooledAge;
    if (!limit) return;
    auto age = age_of(path, now);
    if (age && *age > *limit) ::unlink(path.c_str());
  });
}

}  // namespace retention

std::expected<std::size_t, StoreError> Store::sweep_orphan_blobs(std::chrono::nanoseconds min_age,
                                                                 Clock::time_point now) {
  std::set<std::string, std::less<>> named;
  {
    auto stmt = sql::Statement::prepare(connection(), "SELECT blob FROM commands WHERE blob IS NOT NULL");
    if (!stmt) return std::unexpected(stmt.error());
    for (;;) {
      auto row = stmt->step();
      if (!row) return std::unexpected(row.error());
      if (!*row) break;
      if (!stmt->is_text(0)) return std::unexpected(sql::mismatch("commands.blob"));
      named.insert(stmt->text(0));
    }
  }
  std::size_t removed = 0;
  retention::for_each_entry(blobs_dir(), [&](std::string_view name, const std::filesystem::path& path) {
    if (retention::extension(name) != "bmb" || named.contains(name)) return;
    auto age = retention::age_of(path, now);
    if (age && *age > min_age && ::unlink(path.c_str()) == 0) ++removed;
  });
  return removed;
}

std::expected<void, StoreError> Store::gc_rows(const RetentionPolicy& policy,
                                               const std::function<bool(std::uint32_t)>& alive) {
  const auto monotonic = std::chrono::steady_clock::now();
  const bool sweep = !next_sweep_ || monotonic >= *next_sweep_;
  if (sweep) retention::sweep_stale_tmp(blobs_dir());
  const std::int64_t now = unix_ms(Clock::now());
  sqlite3* db = connection();
  retention::RetentionList doomed;
  {
    auto tx = sql::ImmediateTransaction::begin(db);
    if (!tx) return std::unexpected(tx.error());

    // Read every open session before changing any: the liveness tests run
    // while the write lock is held, so no writer changes them in between.
    std::vector<std::pair<std::string, std::uint32_t>> open;
    {
      auto stmt = sql::Statement::prepare(db, "SELECT id, pid FROM sessions WHERE ended_at IS NULL");
      if (!stmt) return std::unexpected(stmt.error());
      for (;;) {
        auto row = stmt->step();
        if (!row) return std::unexpected(row.error());
        if (!*row) break;
        if (!stmt->is_text(0) || !stmt->is_integer(1) || stmt->integer(1) < 0 || stmt->integer(1) > UINT32_MAX)
          return std::unexpected(sql::mismatch("sessions.id or sessions.pid"));
        open.emplace_back(stmt->text(0), static_cast<std::uint32_t>(stmt->integer(1)));
      }
    }
    for (const auto& [session, pid] : open) {
      if (alive(pid)) continue;
      if (auto r = end_session_rows(session, now); !r) return r;
    }

    auto chosen = retention_.choose(db, policy, now);
    if (!chosen) return std::unexpected(chosen.error());
    doomed = std::move(*chosen);
    if (auto r = retention_.remove(db, doomed); !r) return r;
    if (auto r = sql::exec(db,
                           "DELETE FROM sessions WHERE ended_at IS NOT NULL "
                           "AND NOT EXISTS (SELECT 1 FROM commands c WHERE c.session_id = sessions.id)");
        !r)
      return r;
    if (auto r = retention_.settle(db); !r) return r;
    if (auto c = tx->commit(); !c) return c;
    retention_.committed();
  }

  // Only now that the deletions are committed may their files go; a file
  // whose removal fails is picked up by the orphan sweep of a later run.
  // The names come from the database, which other programs write too: only
  // a plain file name is joined to blobs/, never a path that leads elsewhere.
  for (const auto& row : doomed) {
    if (row.blob && retention::is_plain_name(*row.blob)) ::unlink((blobs_dir() / *row.blob).c_str());
  }
  if (!sweep) return {};
  auto swept = sweep_orphan_blobs(retention::kStrayAge);
  if (!swept) return std::unexpected(swept.error());
  next_sweep_ = monotonic + kSweepInterval;
  return {};
}

}  // namespace brumlet_core::store
