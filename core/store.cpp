#include "core/store.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <thread>
#include <utility>

#include "core/blob.hpp"
#include "core/capture.hpp"
#include "platform/fd.hpp"
#include "core/git.hpp"
#include "core/store/sql.hpp"

namespace brumlet_core::store {

namespace fd = brumlet_platform::fd;

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// How long opening keeps retrying a busy database, and how long each
// statement waits for a lock before it reports busy.
constexpr auto kOpenDeadline = std::chrono::seconds(2);
constexpr int kBusyTimeoutMs = 2000;

// Version 1 of the schema. Every database, new ones included, is built by
// this and then the later steps, so all of them have the same column order.
constexpr std::string_view kSchemaV1 = R"sql(
CREATE TABLE IF NOT EXISTS sessions (
  id TEXT PRIMARY KEY,
  pid INTEGER NOT NULL,
  tty TEXT,
  terminal TEXT,
  started_at INTEGER NOT NULL,
  ended_at INTEGER
);
CREATE TABLE IF NOT EXISTS commands (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  session_id TEXT NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
  seq INTEGER NOT NULL,
  cmd TEXT NOT NULL,
  cwd TEXT NOT NULL,
  started_at INTEGER NOT NULL,
  ended_at INTEGER,
  status TEXT NOT NULL CHECK (status IN ('running', 'completed', 'unterminated')),
  exit_code INTEGER,
  bytes INTEGER NOT NULL DEFAULT 0,
  omitted INTEGER NOT NULL DEFAULT 0,
  truncated INTEGER NOT NULL DEFAULT 0,
  partial INTEGER NOT NULL DEFAULT 0,
  interactive INTEGER NOT NULL DEFAULT 0,
  cols INTEGER,
  rows INTEGER,
  blob TEXT,
  blob_bytes INTEGER NOT NULL DEFAULT 0,
  UNIQUE (session_id, seq)
);
CREATE INDEX IF NOT EXISTS idx_commands_session ON commands (session_id, status, ended_at);
CREATE INDEX IF NOT EXISTS idx_commands_ended ON commands (ended_at);
)sql";

constexpr std::string_view kSchemaV2Column = "ALTER TABLE commands ADD COLUMN hook_seq INTEGER;";
// Made even when another program added the column without it: lookups by
// the shell's counter rely on it.
constexpr std::string_view kSchemaV2Index =
    "CREATE INDEX IF NOT EXISTS idx_commands_hook_seq ON commands (session_id, hook_seq);";

constexpr std::string_view kSchemaV3 = "ALTER TABLE commands ADD COLUMN branch TEXT;";

// Marks a session's running commands as cut off at ?2.
constexpr std::string_view kUnterminateRunning =
    "UPDATE commands SET status = 'unterminated', ended_at = ?2 WHERE session_id = ?1 AND status = 'running'";

StoreError io_error(std::error_code ec) { return StoreError::Io{ec}; }
StoreError io_errno() { return StoreError::Io{fd::last_error()}; }

std::expected<void, StoreError> chmod_retrying(const fs::path& path, mode_t mode) {
  while (::chmod(path.c_str(), mode) != 0) {
    if (errno != EINTR) return std::unexpected(io_errno());
  }
  return {};
}

// Runs `ddl` unless table `commands` already has `column` (another program
// may have added it before the version was raised).
std::expected<void, StoreError> add_column_once(sqlite3* db, std::string_view column, std::string_view ddl) {
  auto has = has_column(db, column);
  if (!has) return std::unexpected(has.error());
  if (*has) return {};
  return sql::exec_batch(db, ddl);
}

// Brings a schema of version 0 (new file), 1 or 2 up to 3 in one immediate
// transaction. The version is read again under the write lock: another
// process may have migrated in between.
std::expected<void, StoreError> migrate(sqlite3* db) {
  auto tx = sql::ImmediateTransaction::begin(db);
  if (!tx) return std::unexpected(tx.error());
  auto v = user_version(db);
  if (!v) return std::unexpected(v.error());
  // A newer program got here first: refuse it rather than write to its schema.
  if (*v > kSchemaVersion) return std::unexpected(StoreError::TooNew{*v});
  if (*v < 1) {
    if (auto r = sql::exec_batch(db, kSchemaV1); !r) return r;
  }
  if (*v < 2) {
    if (auto r = add_column_once(db, "hook_seq", kSchemaV2Column); !r) return r;
    if (auto r = sql::exec_batch(db, kSchemaV2Index); !r) return r;
  }
  if (*v < 3) {
    if (auto r = add_column_once(db, "branch", kSchemaV3); !r) return r;
  }
  // PRAGMA takes no parameters; the value is our own constant.
  if (auto r = sql::exec_batch(db, "PRAGMA user_version = " + std::to_string(kSchemaVersion)); !r) return r;
  return tx->commit();
}

bool is_damaged(const StoreError& e) {
  int primary = e.sqlite_primary();
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Damage that SQLite cannot see for itself: the database's path is no file
// (a directory, a socket), or a database of the current version that lacks
// its tables. Told as SQLITE_NOTADB so that it goes the way of other damage.
StoreError not_a_store(std::string why) { return StoreError::Sqlite{SQLITE_NOTADB, std::move(why)}; }

std::expected<void, StoreError> tables_present(sqlite3* db) {
  auto n = sql::query_integer(
      db, "SELECT COUNT(*) FROM sqlite_schema WHERE type = 'table' AND name IN ('sessions', 'commands')");
  if (!n) return std::unexpected(n.error());
  if (*n != 2) return std::unexpected(not_a_store("the database has lost its tables"));
  return {};
}

// Every column the schema gives each table; a table that lost one takes no
// write of ours, which names them all.
constexpr std::pair<std::string_view, std::array<std::string_view, 20>> kColumnsOf[] = {
    {"sessions", {"id", "pid", "tty", "terminal", "started_at", "ended_at"}},
    {"commands", {"id", "session_id", "seq", "cmd", "cwd", "started_at", "ended_at", "status", "exit_code", "bytes",
                  "omitted", "truncated", "partial", "interactive", "cols", "rows", "blob", "blob_bytes", "hook_seq",
                  "branch"}},
};

// The text of a dangling symbolic link at `file`: none when it is none.
std::optional<std::string> dangling_link(const fs::path& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
  if (::stat(file.c_str(), &st) == 0) return std::nullopt;
  std::error_code ec;
  const fs::path target = fs::read_symlink(file, ec);
  return file.string() + " is a symbolic link to " + (ec ? std::string("?") : target.string()) +
         ", which cannot be reached (" + fd::last_error().message() + ")";
}

bool is_busy(const StoreError& e) {
  int primary = e.sqlite_primary();
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Moves the unreadable database and its output files into damaged-<ms>/,
// which it returns.
// The data directory locked against other processes' moving of its files
// (flock: released when the descriptor closes, also by a crash).
std::expected<fd::UniqueFd, StoreError> lock_dir(const fs::path& dir) {
  fd::UniqueFd lock(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!lock) return std::unexpected(io_errno());
  while (::flock(lock.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return std::unexpected(io_errno());
  }
  return lock;
}

// SQLite's close removes the -wal and -shm files by their names. A
// connection whose file was replaced or removed must not: those names may
// be another store's now.
void keep_journal(sqlite3* db) {
  int keep = 1;
  if (db) (void)sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
}

std::expected<fs::path, StoreError> move_aside(const fs::path& dir) {
  fs::path damaged = dir / ("damaged-" + std::to_string(unix_ms(Clock::now())));
  if (auto made = create_private_dir(damaged); !made) return std::unexpected(made.error());
  for (const char* name : {"db.sqlite", "db.sqlite-wal", "db.sqlite-shm", "blobs"}) {
    if (::rename((dir / name).c_str(), (damaged / name).c_str()) != 0 && errno != ENOENT)
      return std::unexpected(io_errno());
  }
  return damaged;
}

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;  // empty counts as unset
  return std::string(value);
}

// Lexically absolute: no symlinks or ".." resolved. When the current
// directory cannot be read the path is returned unchanged.
fs::path absolute_lexically(const fs::path& p) {
  if (p.is_absolute()) return p;
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (ec) return p;
  return cwd / p;
}

// The optional text as bound to a parameter: NULL when absent.
std::optional<std::string_view> view(const std::optional<std::string>& s) {
  if (!s) return std::nullopt;
  return std::string_view(*s);
}

}  // namespace

std::int64_t unix_ms(Clock::time_point t) noexcept {
  auto ms = std::chrono::duration_cast<milliseconds>(t.time_since_epoch()).count();
  return ms < 0 ? 0 : ms;
}

std::optional<fs::path> default_dir() {
  if (auto home = env("BRUMLET_HOME")) return absolute_lexically(*home);
  if (auto xdg = env("XDG_DATA_HOME"); xdg && xdg->starts_with('/')) return fs::path(*xdg) / "brumlet";
  if (auto home = env("HOME")) return absolute_lexically(fs::path(*home) / ".local/share/brumlet");
  return std::nullopt;
}

std::expected<void, StoreError> create_private_dir(const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) return std::unexpected(io_error(ec));
  return chmod_retrying(path, 0700);
}

std::expected<void, StoreError> schema_intact(sqlite3* db) {
  if (auto present = tables_present(db); !present) return present;
  for (const auto& [table, columns] : kColumnsOf) {
    auto stmt = sql::Statement::prepare(db, "SELECT name FROM pragma_table_info(?1)");
    if (!stmt) return std::unexpected(stmt.error());
    if (auto b = stmt->bind_all(table); !b) return std::unexpected(b.error());
    std::vector<std::string> present;
    for (;;) {
      auto row = stmt->step();
      if (!row) return std::unexpected(row.error());
      if (!*row) break;
      present.emplace_back(stmt->text(0));
    }
    for (std::string_view column : columns) {
      if (!column.empty() && std::ranges::find(present, column) == present.end())
        return std::unexpected(
            not_a_store("the table " + std::string(table) + " has lost its column " + std::string(column)));
    }
  }
  return {};
}

std::expected<std::int64_t, StoreError> user_version(sqlite3* db) {
  return sql::query_integer(db, "PRAGMA user_version");
}

std::expected<bool, StoreError> has_column(sqlite3* db, std::string_view name) {
  auto stmt = sql::Statement::prepare(db, "SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2");
  if (!stmt) return std::unexpected(stmt.error());
  if (auto b = stmt->bind_all("commands", name); !b) return std::unexpected(b.error());
  return stmt->step();
}

void Store::Close::operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }

Store::Store(std::unique_ptr<sqlite3, Close> db, fs::path dir) : db_(std::move(db)), dir_(std::move(dir)) {}
Store::Store(Store&&) noexcept = default;
Store& Store::operator=(Store&&) noexcept = default;
Store::~Store() {
  // The -wal and -shm files at the database's names may be another
  // store's by now: closing would remove them.
  if (db_ && lost_its_file()) keep_journal(db_.get());
}

std::expected<Store, StoreError> open_once(const fs::path& dir, int busy_timeout_ms) {
  const fs::path file = dir / "db.sqlite";
  // Looked at before SQLite opens it: a fifo would hold the open forever.
  struct stat before {};
  const bool exists = ::stat(file.c_str(), &before) == 0;
  if (exists && !S_ISREG(before.st_mode))
    return std::unexpected(not_a_store("the database's path is not a file"));
  // A store in WAL mode keeps its header in the file from its first moment.
  // No file, or an empty one, beside a journal with pages in it: the file was
  // removed, replaced or emptied under a running connection, and SQLite
  // would read that connection's journal as this file's.
  // A dangling link is left as it is: its target may be on a disk that is
  // not there yet.
  const auto link = dangling_link(file);
  struct stat wal {};
  if (!link && (!exists || before.st_size == 0) && ::stat((dir / "db.sqlite-wal").c_str(), &wal) == 0 &&
      wal.st_size > 0)
    return std::unexpected(not_a_store("the database's file was removed or emptied under its journal"));
  sqlite3* raw = nullptr;
  // No URI flag: a data directory is a path, never a set of options.
  int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  std::unique_ptr<sqlite3, Store::Close> db(raw);
  if (rc != SQLITE_OK && link) return std::unexpected(StoreError::Other{*link});
  if (rc != SQLITE_OK) return std::unexpected(sql::error(raw, rc));
  sqlite3_extended_result_codes(raw, 1);

  // SQLite gives the -wal and -shm files the database file's mode, so this
  // one chmod keeps all three private.
  if (auto m = chmod_retrying(file, 0600); !m) return std::unexpected(m.error());
  sqlite3_busy_timeout(raw, busy_timeout_ms);
  if (auto r = sql::exec(raw, "PRAGMA foreign_keys = ON"); !r) return std::unexpected(r.error());

  // The version is checked before journal_mode: switching a file to WAL
  // rewrites its header, and a newer program's file must stay untouched.
  auto v = user_version(raw);
  if (!v) return std::unexpected(v.error());
  if (*v > kSchemaVersion) return std::unexpected(StoreError::TooNew{*v});

  if (auto r = sql::exec(raw, "PRAGMA journal_mode = WAL"); !r) return std::unexpected(r.error());
  if (auto r = sql::exec(raw, "PRAGMA synchronous = NORMAL"); !r) return std::unexpected(r.error());

  if (*v < kSchemaVersion) {
    if (auto m = migrate(raw); !m) return std::unexpected(m.error());
  } else if (auto present = schema_intact(raw); !present) {
    return std::unexpected(present.error());
  }

  Store store(std::move(db), dir);
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) {
    store.file_dev_ = st.st_dev;
    store.file_ino_ = st.st_ino;
  }
  // Opening must not fail for this: the rows stay as they were and the next
  // opening tries again. Unless the scrub found the file damaged: that is
  // for the recovery.
  if (auto scrubbed = store.scrub_private_commands(); !scrubbed && is_damaged(scrubbed.error()))
    return std::unexpected(scrubbed.error());
  return store;
}

namespace {

// retry_busy within `patience`, each statement of an attempt waiting at most
// that long for a lock. The opened store waits the usual time from then on.
std::expected<Store, StoreError> retry_busy_within(const fs::path& dir, milliseconds patience) {
  const auto deadline = steady_clock::now() + patience;
  const int wait_ms = static_cast<int>(std::min<std::int64_t>(patience.count(), kBusyTimeoutMs));
  // Spread the retries of processes that collide by their pid.
  const std::uint64_t pid = static_cast<std::uint32_t>(::getpid());
  auto result = open_once(dir, wait_ms);
  for (std::uint64_t n = 0; !result && is_busy(result.error()) && steady_clock::now() < deadline; ++n) {
    std::this_thread::sleep_for(
        std::min<milliseconds>(milliseconds((7 * n + 7 + pid) % 20 + 5),
                               std::chrono::ceil<milliseconds>(deadline - steady_clock::now())));  // resumes after EINTR
    result = open_once(dir, wait_ms);
  }
  if (result) sqlite3_busy_timeout(result->connection(), kBusyTimeoutMs);
  return result;
}

}  // namespace

std::expected<Store, StoreError> retry_busy(const fs::path& dir) { return retry_busy_within(dir, kOpenDeadline); }

std::expected<Store, StoreError> Store::open(const fs::path& given) { return open(given, kOpenDeadline); }

std::expected<Store, StoreError> Store::open(const fs::path& given, milliseconds patience) {
  const fs::path dir = absolute_lexically(given);
  if (auto made = create_private_dir(dir); !made) return std::unexpected(made.error());
  if (auto made = create_private_dir(dir / "blobs"); !made) return std::unexpected(made.error());

  auto store = retry_busy_within(dir, patience);
  if (store || !is_damaged(store.error())) return store;

  // One process at a time moves files: another one that found the same
  // damage may have made a fresh store here meanwhile, which is looked at
  // again under the lock.
  auto lock = lock_dir(dir);
  if (!lock) return std::unexpected(lock.error());
  store = retry_busy_within(dir, patience);
  if (store || !is_damaged(store.error())) return store;

  // The history is lost either way; keeping the damaged files aside lets the
  // user look at them, and recording goes on in a fresh database. There is
  // no second recovery: a fresh file that is damaged too is reported.
  auto moved = move_aside(dir);
  if (!moved) return std::unexpected(moved.error());
  if (auto made = create_private_dir(dir / "blobs"); !made) return std::unexpected(made.error());
  auto fresh = retry_busy_within(dir, patience);
  if (fresh) fresh->recovered_.push_back(std::move(*moved));
  return fresh;
}

std::vector<fs::path> Store::take_recovered() { return std::exchange(recovered_, {}); }

bool Store::lost_its_file() const {
  struct stat st {};
  if (::stat((dir_ / "db.sqlite").c_str(), &st) != 0) return errno != EINTR;
  return st.st_dev != file_dev_ || st.st_ino != file_ino_;
}

std::expected<void, StoreError> Store::recover_lost() {
  StoreError lost = not_a_store("the database's file was replaced");
  if (recover(lost)) return {};
  if (!db_) {
    if (auto r = reopen(); !r) return r;
  }
  return std::unexpected(std::move(lost));
}

bool Store::recover(const StoreError& error) {
  // A failure other than damage may still come from damage SQLite does not
  // report as such: tables or columns dropped under this connection.
  const bool damaged = is_damaged(error) || (error.sqlite_primary() == SQLITE_ERROR && db_ &&
                                             !schema_intact(db_.get()).has_value());
  if (!damaged) return false;
  // One process at a time moves files, and only the file this connection
  // reads: another process may have moved it already and made a fresh one.
  auto lock = lock_dir(dir_);
  if (!lock) return false;
  struct stat st {};
  const bool found = ::stat((dir_ / "db.sqlite").c_str(), &st) == 0;
  const bool ours = found && st.st_dev == file_dev_ && st.st_ino == file_ino_;
  // This connection closes first: closed later, it would remove the -wal
  // and -shm files by name, and by then those names are the fresh store's.
  // When they already are another store's, it closes keeping them.
  // Its kept statements would hold it open.
  if (!ours) keep_journal(db_.get());
  statements_.clear();
  db_.reset();
  // What stands there now is moved too when it is no file at all: no
  // process can have made a fresh store of it.
  auto set_aside = [&] {
    auto moved = move_aside(dir_);
    if (!moved) return false;
    recovered_.push_back(std::move(*moved));
    return create_private_dir(blobs_dir()).has_value();
  };
  bool moved = false;
  if (ours || (found && !S_ISREG(st.st_mode))) {
    if (!set_aside()) return false;
    moved = true;
  }
  auto reopened = reopen();
  // Another file stood in place of ours, and it is damaged too: under the
  // lock no process is making it, so it goes aside as well, once.
  if (!reopened && !moved && is_damaged(reopened.error())) {
    if (!set_aside()) return false;
    reopened = reopen();
  }
  return reopened.has_value();
}

std::expected<void, StoreError> Store::reopen() {
  auto fresh = retry_busy(dir_);
  if (!fresh) return std::unexpected(fresh.error());
  statements_.clear();
  db_ = std::move(fresh->db_);
  file_dev_ = fresh->file_dev_;
  file_ino_ = fresh->file_ino_;
  // Another database: what the clean-up knew of the old one does not hold.
  retention_.forget();
  next_sweep_.reset();
  if (session_) return start_session_row(*session_);
  return {};
}

std::expected<void, StoreError> Store::scrub_private_commands() {
  constexpr std::string_view kExists =
      "SELECT EXISTS (SELECT 1 FROM commands WHERE substr(cmd, 1, 1) = ' ' AND cmd != ?1)";
  constexpr std::string_view kScrub = "UPDATE commands SET cmd = ?1 WHERE substr(cmd, 1, 1) = ' ' AND cmd != ?1";
  auto any = sql::query_integer(connection(), kExists, kPrivatePlaceholder);
  if (!any) return std::unexpected(any.error());
  if (*any == 0) return {};
  // Overwrite the freed pages too, and fold the WAL (which holds the old
  // text) back into the file and empty it.
  if (auto r = sql::exec(connection(), "PRAGMA secure_delete = ON"); !r) return r;
  if (auto r = sql::exec(connection(), kScrub, kPrivatePlaceholder); !r) return r;
  (void)sql::exec(connection(), "PRAGMA wal_checkpoint(TRUNCATE)");
  return {};
}

std::expected<void, StoreError> Store::start_session(const NewSession& s) {
  session_ = s;
  return recovering([&] { return start_session_row(s); });
}

std::expected<void, StoreError> Store::gc(const RetentionPolicy& policy,
                                          const std::function<bool(std::uint32_t)>& alive) {
  return recovering([&] { return gc_rows(policy, alive); });
}

std::expected<void, StoreError> Store::start_session_row(const NewSession& s) {
  return sql::exec(connection(),
                   "INSERT INTO sessions (id, pid, tty, terminal, started_at) VALUES (?1, ?2, ?3, ?4, ?5) "
                   "ON CONFLICT (id) DO UPDATE SET pid = excluded.pid, ended_at = NULL",
                   s.id, s.pid, view(s.tty), view(s.terminal), unix_ms(Clock::now()));
}

std::expected<std::int64_t, StoreError> Store::insert_running(std::string_view session, std::string_view cmd,
                                                              std::string_view cwd, Clock::time_point started,
                                                              std::optional<std::uint64_t> hook_seq) {
  // Files first: the branch is read before the write lock is taken so other
  // writers never wait on this process's file system.
  const std::optional<std::string> branch = git::branch(cwd);
  const std::string_view stored_cmd = (!cmd.empty() && cmd.front() == ' ') ? kPrivatePlaceholder : cmd;
  std::optional<std::int64_t> stored_seq;
  if (hook_seq && *hook_seq <= static_cast<std::uint64_t>(INT64_MAX)) stored_seq = static_cast<std::int64_t>(*hook_seq);
  const std::int64_t at = unix_ms(started);

  return recovering([&]() -> std::expected<std::int64_t, StoreError> {
    sqlite3* db = connection();
    auto tx = sql::ImmediateTransaction::begin(db);
    if (!tx) return std::unexpected(tx.error());
    if (auto r = sql::exec(statements_, db, kUnterminateRunning, session, at); !r) return std::unexpected(r.error());
    auto inserted = sql::exec(statements_, db,
                              "INSERT INTO commands (session_id, seq, cmd, cwd, started_at, status, hook_seq, branch) "
                              "VALUES (?1, (SELECT COALESCE(MAX(seq), 0) + 1 FROM commands WHERE session_id = ?1), "
                              "?2, ?3, ?4, 'running', ?5, ?6)",
                              session, stored_cmd, cwd, at, stored_seq, view(branch));
    if (!inserted) return std::unexpected(inserted.error());
    const std::int64_t id = sqlite3_last_insert_rowid(db);
    if (auto c = tx->commit(); !c) return std::unexpected(c.error());
    return id;
  });
}

std::expected<void, StoreError> Store::finish_encoded(std::int64_t id, const CommandEnd& end, FinishFlags flags,
                                                      std::optional<std::string_view> output) {
  // After a recovery the row is gone with the damaged file: the update then
  // changes nothing and the output file is removed again.
  return recovering([&] { return finish_row(id, end, flags, output); });
}

std::expected<void, StoreError> Store::finish_row(std::int64_t id, const CommandEnd& end, FinishFlags flags,
                                                  std::optional<std::string_view> output) {
  std::optional<std::string> blob;
  std::int64_t blob_bytes = 0;
  const fs::path final_path = blobs_dir() / (std::to_string(id) + ".bmb");

  if (output && !flags.no_output) {
    const fs::path tmp_path = blobs_dir() / (std::to_string(id) + ".tmp");
    auto write_file = [&]() -> std::expected<void, std::error_code> {
      fd::UniqueFd file(::open(tmp_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
      if (!file) return std::unexpected(fd::last_error());
      // A leftover file keeps its old mode through O_TRUNC; the output is private.
      if (::fchmod(file.get(), 0600) != 0) return std::unexpected(fd::last_error());
      if (auto w = fd::write_all(file.get(), *output); !w) return w;
      if (::rename(tmp_path.c_str(), final_path.c_str()) != 0) return std::unexpected(fd::last_error());
      return {};
    };
    if (auto written = write_file(); !written) {
      ::unlink(tmp_path.c_str());
      return std::unexpected(io_error(written.error()));
    }
    blob = final_path.filename().string();
    blob_bytes = static_cast<std::int64_t>(output->size());
  }

  auto updated = update_finished(id, end, flags, blob, blob_bytes);
  // A file is kept only while a row names it.
  if (blob && (!updated || sqlite3_changes(connection()) == 0)) ::unlink(final_path.c_str());
  return updated;
}

std::expected<void, StoreError> Store::update_finished(std::int64_t id, const CommandEnd& end, FinishFlags flags,
                                                       const std::optional<std::string>& blob,
                                                       std::int64_t blob_bytes) {
  const std::string_view status_text = end.exit_code ? "completed" : "unterminated";
  return sql::exec(statements_, connection(),
                           "UPDATE commands SET ended_at = ?2, status = ?3, exit_code = ?4, bytes = ?5, "
                           "omitted = ?6, truncated = ?7, partial = ?8, interactive = ?9, cols = ?10, rows = ?11, "
                           "blob = ?12, blob_bytes = ?13 WHERE id = ?1",
                           id, unix_ms(end.ended_at), status_text, end.exit_code, end.bytes, end.omitted,
                           end.truncated, flags.partial, flags.interactive, end.cols, end.rows, view(blob),
                           blob_bytes);
}

std::expected<void, StoreError> Store::finish_spooled(std::int64_t id, const CommandEnd& end, FinishFlags flags,
                                                      const fs::path& spooled, std::uint64_t size) {
  return recovering([&] { return finish_spooled_row(id, end, flags, spooled, size); });
}

std::expected<void, StoreError> Store::finish_spooled_row(std::int64_t id, const CommandEnd& end, FinishFlags flags,
                                                          const fs::path& spooled, std::uint64_t size) {
  if (flags.no_output) {
    ::unlink(spooled.c_str());
    return update_finished(id, end, flags, std::nullopt, 0);
  }
  const std::string name = std::to_string(id) + ".bmb";
  const fs::path final_path = blobs_dir() / name;
  if (::rename(spooled.c_str(), final_path.c_str()) != 0) {
    if (errno != ENOENT) return std::unexpected(io_errno());
    return update_finished(id, end, flags, std::nullopt, 0);
  }
  auto updated = update_finished(id, end, flags, name, static_cast<std::int64_t>(size));
  if (!updated) {
    // Kept for the next try under the name the caller holds.
    if (::rename(final_path.c_str(), spooled.c_str()) != 0) ::unlink(final_path.c_str());
    return updated;
  }
  if (sqlite3_changes(connection()) == 0) ::unlink(final_path.c_str());
  return updated;
}

CommandEnd CommandEnd::of(const capture::CommandRecord& record) {
  const auto* completed = std::get_if<capture::CommandOutcome::Completed>(&record.outcome.value);
  return CommandEnd{
      .ended_at = record.ended_at,
      .exit_code = completed ? std::optional(completed->exit) : std::nullopt,
      .bytes = record.bytes,
      .omitted = record.omitted,
      .truncated = record.truncated,
      .cols = record.cols,
      .rows = record.rows,
  };
}

std::expected<void, StoreError> Store::finish_command(std::int64_t id, const capture::CommandRecord& record,
                                                      FinishFlags flags) {
  const CommandEnd end = CommandEnd::of(record);
  if (record.bytes == 0 || flags.no_output) return finish_encoded(id, end, flags, std::nullopt);
  auto encoded = blob::encode_record(record);
  if (!encoded) {
    auto code = encoded.error() == blob::BlobError::TooLarge ? std::errc::file_too_large : std::errc::io_error;
    return std::unexpected(io_error(std::make_error_code(code)));
  }
  return finish_encoded(id, end, flags, *encoded);
}

std::expected<void, StoreError> Store::end_session(std::string_view session) {
  const std::int64_t now = unix_ms(Clock::now());
  return recovering([&]() -> std::expected<void, StoreError> {
    auto tx = sql::ImmediateTransaction::begin(connection());
    if (!tx) return std::unexpected(tx.error());
    if (auto r = end_session_rows(session, now); !r) return r;
    return tx->commit();
  });
}

std::expected<void, StoreError> Store::end_session_rows(std::string_view session, std::int64_t at_ms) {
  if (auto r = sql::exec(connection(), kUnterminateRunning, session, at_ms); !r) return r;
  return sql::exec(connection(), "UPDATE sessions SET ended_at = ?2 WHERE id = ?1 AND ended_at IS NULL", session,
                   at_ms);
}

}  // namespace brumlet_core::store
