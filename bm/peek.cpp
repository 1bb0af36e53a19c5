#include "bm/peek.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "core/store/sql.hpp"

namespace brumlet_bm::peek {

void CloseDb::operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }

void cache_pages_as_read() {
  // No buffer and no pages: the cache's first allocation is of no pages.
  (void)sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
}

std::expected<std::optional<Db>, std::string> open(const std::filesystem::path& data_dir) {
  const std::filesystem::path file = data_dir / "db.sqlite";
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) {
    const int error = errno;
    // A link whose target is missing (a disk not mounted yet) is not "no
    // store yet": nothing is recorded until it is there again.
    std::error_code ec;
    if (const auto target = std::filesystem::read_symlink(file, ec); !ec)
      return std::unexpected(file.string() + " is a symbolic link to " + target.string() +
                             ", which cannot be reached (" + std::strerror(error) + ")");
    if (error == ENOENT) return std::nullopt;
    errno = error;
    return std::unexpected("cannot read " + file.string() + ": " + std::strerror(errno));
  }
  // bm never asks SQLite for its memory statistics, which otherwise take a
  // process-wide lock at every allocation: the search's connections on
  // several threads would queue on it. Only possible before SQLite starts.
  static const bool no_memory_statistics = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
  (void)no_memory_statistics;
  sqlite3* raw = nullptr;
  // No URI flag and no create: the path is a path, and a missing file stays missing.
  const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  Db db(raw);
  namespace sql = brumlet_core::store::sql;
  if (rc != SQLITE_OK) return std::unexpected(sql::error(raw, rc).text());
  sqlite3_busy_timeout(raw, 2000);
  if (auto r = sql::exec(raw, "PRAGMA query_only = ON"); !r) return std::unexpected(r.error().text());
  return std::optional<Db>(std::move(db));
}

}  // namespace brumlet_bm::peek
