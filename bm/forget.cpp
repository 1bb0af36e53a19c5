#include "bm/forget.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "bm/secrets.hpp"
#include "platform/fd.hpp"
#include "core/notify.hpp"
#include "core/store/sql.hpp"

namespace brumlet_bm::forget {
namespace {

namespace fs = std::filesystem;
namespace sql = brumlet_core::store::sql;
using brumlet_platform::fd::UniqueFd;
using brumlet_core::store::Store;
using brumlet_core::store::StoreError;

std::string text(const StoreError& e) { return e.text(); }

// A name that stays inside blobs/: no separator, not "." or "..".
bool plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// Overwrites an output file with zeros before removing it, so its bytes do
// not linger in the file system's free space on file systems that write in
// place. Best effort: what cannot be overwritten is still removed.
void shred(const fs::path& file) {
  UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat st {};
  if (fd && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode)) {
    const std::string zeros(64 * 1024, '\0');
    for (off_t left = st.st_size; left > 0;) {
      const auto n = static_cast<std::size_t>(std::min<off_t>(left, static_cast<off_t>(zeros.size())));
      if (!brumlet_platform::fd::write_all(fd.get(), std::string_view(zeros).substr(0, n))) break;
      left -= static_cast<off_t>(n);
    }
    (void)::fsync(fd.get());
  }
  ::unlink(file.c_str());
}

// The WAL still holds the pages as they were before the delete: fold it back
// into the database file (whose freed space secure_delete zeroed) and empty
// it. A reader in another process can hold the checkpoint back for a moment.
std::expected<void, std::string> scrub(sqlite3* db) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  for (;;) {
    auto stmt = sql::Statement::prepare(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    if (!stmt) return std::unexpected(text(stmt.error()));
    auto row = stmt->step();
    // The first column is 1 when the checkpoint could not finish.
    if (row && *row && stmt->is_integer(0) && stmt->integer(0) == 0) return {};
    if (std::chrono::steady_clock::now() >= deadline)
      return std::unexpected("the database is busy: its journal still holds the deleted text; run bm forget again");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void remove_files(const Store& store, const std::vector<std::string>& names) {
  for (const std::string& name : names)
    if (plain_name(name)) shred(store.blobs_dir() / name);
}

}  // namespace

std::expected<std::vector<Forgotten>, std::string> forget_ids(Store& store, std::span<const std::int64_t> ids) {
  sqlite3* db = store.connection();
  if (auto r = sql::exec(db, "PRAGMA secure_delete = ON"); !r) return std::unexpected(text(r.error()));
  std::vector<Forgotten> gone;
  std::vector<std::string> files;
  {
    auto tx = sql::ImmediateTransaction::begin(db);
    if (!tx) return std::unexpected(text(tx.error()));
    auto select = sql::Statement::prepare(db, "SELECT cmd, blob FROM commands WHERE id = ?1");
    auto remove = sql::Statement::prepare(db, "DELETE FROM commands WHERE id = ?1");
    if (!select) return std::unexpected(text(select.error()));
    if (!remove) return std::unexpected(text(remove.error()));
    for (std::int64_t id : ids) {
      if (std::ranges::any_of(gone, [&](const Forgotten& f) { return f.id == id; })) continue;
      select->reset();
      if (auto b = select->bind(1, id); !b) return std::unexpected(text(b.error()));
      auto row = select->step();
      if (!row) return std::unexpected(text(row.error()));
      if (!*row) return std::unexpected("no command has the id " + std::to_string(id));
      gone.push_back({id, select->is_text(0) ? select->text(0) : std::string()});
      if (select->is_text(1)) files.push_back(select->text(1));
      remove->reset();
      if (auto b = remove->bind(1, id); !b) return std::unexpected(text(b.error()));
      if (auto r = remove->run(); !r) return std::unexpected(text(r.error()));
    }
    if (auto c = tx->commit(); !c) return std::unexpected(text(c.error()));
  }
  remove_files(store, files);
  if (auto s = scrub(db); !s) return std::unexpected(s.error());
  return gone;
}

std::expected<std::size_t, std::string> forget_all(Store& store) {
  sqlite3* db = store.connection();
  if (auto r = sql::exec(db, "PRAGMA secure_delete = ON"); !r) return std::unexpected(text(r.error()));
  std::vector<std::string> files;
  std::int64_t count = 0;
  {
    auto tx = sql::ImmediateTransaction::begin(db);
    if (!tx) return std::unexpected(text(tx.error()));
    auto n = sql::query_integer(db, "SELECT COUNT(*) FROM commands");
    if (!n) return std::unexpected(text(n.error()));
    count = *n;
    auto stmt = sql::Statement::prepare(db, "SELECT blob FROM commands WHERE blob IS NOT NULL");
    if (!stmt) return std::unexpected(text(stmt.error()));
    for (;;) {
      auto row = stmt->step();
      if (!row) return std::unexpected(text(row.error()));
      if (!*row) break;
      if (stmt->is_text(0)) files.push_back(stmt->text(0));
    }
    if (auto r = sql::exec(db, "DELETE FROM commands"); !r) return std::unexpected(text(r.error()));
    if (auto r = sql::exec(db, "DELETE FROM sessions WHERE ended_at IS NOT NULL"); !r)
      return std::unexpected(text(r.error()));
    if (auto c = tx->commit(); !c) return std::unexpected(text(c.error()));
  }
  remove_files(store, files);
  // Output files that no row names any more (left by a crash) go too; a
  // file younger than a minute may belong to a command finishing right now.
  (void)store.sweep_orphan_blobs(std::chrono::minutes(1));
  if (auto s = scrub(db); !s) return std::unexpected(s.error());
  return static_cast<std::size_t>(count);
}

Outcome command(const CommandOptions& options, Asker& asker, const std::optional<fs::path>& data_dir) {
  if (options.all == !options.ids.empty())
    return Outcome::usage(options.all ? "--all and --id do not go together" : "forget needs --id N or --all");
  if (options.all && !options.yes) {
    if (!asker.interactive()) return Outcome::usage("forget --all without a terminal needs --yes");
    auto answer = asker.ask("Delete every recorded command and its output for good? [y/N] ");
    if (!answer || !said_yes(*answer)) return Outcome::ok("Nothing deleted.\n");
  }
  std::error_code ec;
  if (!data_dir || !fs::exists(*data_dir / "db.sqlite", ec)) return Outcome::failure("nothing recorded yet");
  auto store = Store::open(*data_dir);
  if (!store) return Outcome::failure(store.error().text());
  if (options.all) {
    auto n = forget_all(*store);
    if (!n) return Outcome::failure(n.error());
    brumlet_core::notify::signal_change(*data_dir);
    return Outcome::ok("Deleted " + std::to_string(*n) + (*n == 1 ? " command" : " commands") + " and their output.\n");
  }
  auto gone = forget_ids(*store, options.ids);
  if (!gone) return Outcome::failure(gone.error());
  brumlet_core::notify::signal_change(*data_dir);
  std::string out;
  for (const Forgotten& f : *gone) {
    // Redacted whole before it is shortened, so no cut shows part of a secret.
    const std::string shown = secrets::scrub(f.cmd).text;
    std::string line = shown.substr(0, shown.find('\n'));
    if (line.size() > 80) line = line.substr(0, 79) + "…";
    out += "Deleted command " + std::to_string(f.id) + ": " + line + "\n";
  }
  return Outcome::ok(out);
}

}  // namespace brumlet_bm::forget
