// The recording store: the per-user data directory with its SQLite database
// of sessions and commands and the compressed output files in blobs/.
//
// A `Store` is one connection, opened without SQLite's per-connection mutex:
// it is owned by one thread at a time and never shared. Other processes (other
// wrappers, bm) use the same files at once; SQLite's locking (WAL, a 2000 ms
// busy time-out, immediate transactions for multi-statement writes) and
// output files that appear only under their final name keep them consistent.
//
// Data directory:
//   db.sqlite (0600)     the database (+ -wal, -shm while in use)
//   blobs/ (0700)        <row id>.bmb per command with kept output, written
//                        as <row id>.tmp and renamed
//   damaged-<ms>/ (0700) what recovery moved aside from an unreadable database
//                        (found by opening or by any later statement)
// Schema version 3 (PRAGMA user_version): tables `sessions` and `commands`;
// see kSchemaV1 in store.cpp for the columns and the later migration steps.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/error.hpp"
#include "core/store/retention.hpp"
#include "core/store/retention_memo.hpp"
#include "core/store/sql.hpp"

struct sqlite3;

namespace brumlet_core::capture {
struct CommandRecord;
}

namespace brumlet_core::store {

using Clock = std::chrono::system_clock;
using retention::RetentionPolicy;

/// What replaces a command line that begins with a blank: never its text.
inline constexpr std::string_view kPrivatePlaceholder = " (private)";

/// The start of a wrapped session.
struct NewSession {
  std::string id;  ///< 32 lowercase hex digits
  std::uint32_t pid = 0;
  std::optional<std::string> tty;
  std::optional<std::string> terminal;
};

/// The third argument of finish_command. The wrapper sets only `no_output`.
struct FinishFlags {
  bool no_output = false;  ///< keep no output file
  bool partial = false;
  bool interactive = false;
};

/// How a command ended, as its row keeps it (everything of a finished record
/// but the output itself).
struct CommandEnd {
  Clock::time_point ended_at;
  std::optional<std::int32_t> exit_code;  ///< set: completed with it; none: unterminated
  std::uint64_t bytes = 0;
  std::uint64_t omitted = 0;
  bool truncated = false;
  std::uint16_t cols = 0;
  std::uint16_t rows = 0;

  /// How `record` ended.
  static CommandEnd of(const capture::CommandRecord& record);
};

/// Unix milliseconds of `t`; 0 for a time before 1970.
std::int64_t unix_ms(Clock::time_point t) noexcept;

/// The data directory: BRUMLET_HOME (non-empty; made absolute against the
/// current directory, lexically), else $XDG_DATA_HOME/brumlet when that is
/// absolute, else $HOME/.local/share/brumlet; none without a home.
std::optional<std::filesystem::path> default_dir();

/// Makes `path` with missing parents (new ones 0777 less umask), then sets
/// its own mode to 0700.
std::expected<void, StoreError> create_private_dir(const std::filesystem::path& path);

/// PRAGMA user_version of the connection.
std::expected<std::int64_t, StoreError> user_version(sqlite3* db);

/// Whether both tables are there with every column of the schema: a store
/// that lost one is damaged (NOTADB, naming what is missing).
std::expected<void, StoreError> schema_intact(sqlite3* db);

/// Whether table `commands` has a column named `name`.
std::expected<bool, StoreError> has_column(sqlite3* db, std::string_view name);

class Store;

/// How often the clean-up lists blobs/ for stray files (crashed writers'
/// leftovers, files whose removal failed): a listing of a large store costs
/// more than all the rest of a run, and a stray file waits for at least
/// `retention::kStrayAge` anyway.
inline constexpr std::chrono::seconds kSweepInterval{3600};

/// One opening attempt after another while the database is busy or locked,
/// for at most 2 s, with a per-process spread of 5-24 ms sleeps between them.
std::expected<Store, StoreError> retry_busy(const std::filesystem::path& dir);

class Store {
 public:
  /// Creates the directories, opens and migrates the database, retries while
  /// it is busy and moves a damaged database aside (into damaged-<ms>/) for a
  /// fresh one. A database of a newer schema is refused untouched (TooNew).
  static std::expected<Store, StoreError> open(const std::filesystem::path& dir);
  /// The same, waiting at most `patience` (instead of 2 s) for another
  /// process's lock before the busy error: for a caller that must not stall
  /// and tries again later itself.
  static std::expected<Store, StoreError> open(const std::filesystem::path& dir, std::chrono::milliseconds patience);

  Store(Store&&) noexcept;
  Store& operator=(Store&&) noexcept;
  ~Store();

  const std::filesystem::path& dir() const noexcept { return dir_; }
  std::filesystem::path blobs_dir() const { return dir_ / "blobs"; }
  /// The connection, for read queries kept in other modules (bm). It stays
  /// owned by the store and shares its one-thread rule.
  sqlite3* connection() const noexcept { return db_.get(); }

  /// Records a session's start; an id already stored is opened again with
  /// the new pid (its tty, terminal and start time stay).
  std::expected<void, StoreError> start_session(const NewSession& session);

  /// Inserts a running command (seq = one above the session's highest) and
  /// marks whatever the session still had running as unterminated at
  /// `started`. A command line beginning with a blank is stored as the
  /// placeholder. Returns the new row id.
  std::expected<std::int64_t, StoreError> insert_running(std::string_view session, std::string_view cmd,
                                                         std::string_view cwd, Clock::time_point started,
                                                         std::optional<std::uint64_t> hook_seq);

  /// Completes row `id` from a finished record and writes its output file
  /// (unless it has no output bytes or `flags.no_output`). An encoding
  /// failure is a storage error.
  std::expected<void, StoreError> finish_command(std::int64_t id, const capture::CommandRecord& record,
                                                 FinishFlags flags);

  /// The row half of finish_command, for a caller holding the encoded output
  /// file (`output`; none or `flags.no_output`: no file). The file is written
  /// under a temporary name, renamed, and removed again if the row update
  /// fails; an id without a row is no error (and keeps no file).
  std::expected<void, StoreError> finish_encoded(std::int64_t id, const CommandEnd& end, FinishFlags flags,
                                                 std::optional<std::string_view> output);

  /// finish_encoded for output already written to `spooled`, a file inside
  /// blobs/ (written while the database could not be, so that only the row
  /// had to wait): the file is renamed to the row's name and the row
  /// completed. When the update fails the file gets its spooled name back
  /// for a later try; when the file is gone (a recovery took blobs/ aside)
  /// the row is completed without output.
  std::expected<void, StoreError> finish_spooled(std::int64_t id, const CommandEnd& end, FinishFlags flags,
                                                 const std::filesystem::path& spooled, std::uint64_t size);

  /// Ends a session and its running commands; a second call changes nothing.
  std::expected<void, StoreError> end_session(std::string_view session);

  /// Replaces command lines that begin with a blank (stored by older
  /// programs) by the placeholder, with secure_delete on. Run by open.
  std::expected<void, StoreError> scrub_private_commands();

  /// The clean-up: ends sessions whose process `alive` says is dead, deletes
  /// rows beyond `policy` with their output files and ended sessions left
  /// empty, and removes stray files from blobs/. Rows change in one immediate
  /// transaction; files go only after it committed. After the first run on
  /// this store, a run reads only what changed since the last (see
  /// core/store/retention_memo.hpp) and lists blobs/ for stray files at most
  /// every `kSweepInterval`.
  std::expected<void, StoreError> gc(const RetentionPolicy& policy,
                                     const std::function<bool(std::uint32_t)>& alive);

  /// Removes "*.bmb" files that no row names and that are older than
  /// `min_age` at `now`. Returns how many were removed.
  std::expected<std::size_t, StoreError> sweep_orphan_blobs(std::chrono::nanoseconds min_age,
                                                            Clock::time_point now = Clock::now());

  /// Where a damaged database was moved since the last call (the
  /// damaged-<ms>/ folders), by `open` or by a write that found the database
  /// damaged: for the caller's log. Every write recovers the same way as
  /// `open` (move aside, fresh store, the session started again) and is then
  /// tried once more on the fresh store.
  std::vector<std::filesystem::path> take_recovered();

 private:
  struct Close {
    void operator()(sqlite3* db) const noexcept;
  };
  Store(std::unique_ptr<sqlite3, Close> db, std::filesystem::path dir);
  /// Marks the session's running commands unterminated and the session ended
  /// at `at_ms` (a session already ended keeps its time). The caller holds
  /// the transaction.
  std::expected<void, StoreError> end_session_rows(std::string_view session, std::int64_t at_ms);
  std::expected<void, StoreError> start_session_row(const NewSession& session);
  std::expected<void, StoreError> finish_row(std::int64_t id, const CommandEnd& end, FinishFlags flags,
                                             std::optional<std::string_view> output);
  std::expected<void, StoreError> finish_spooled_row(std::int64_t id, const CommandEnd& end, FinishFlags flags,
                                                     const std::filesystem::path& spooled, std::uint64_t size);
  std::expected<void, StoreError> update_finished(std::int64_t id, const CommandEnd& end, FinishFlags flags,
                                                  const std::optional<std::string>& blob, std::int64_t blob_bytes);
  std::expected<void, StoreError> gc_rows(const RetentionPolicy& policy,
                                          const std::function<bool(std::uint32_t)>& alive);
  friend std::expected<Store, StoreError> open_once(const std::filesystem::path& dir, int busy_timeout_ms);

  // Runs `op`; when it meets a damaged database, recovers and runs it once
  // more on the fresh store. A store whose recovery could not open a fresh
  // database (no connection) tries again first.
  template <class Op>
  auto recovering(Op op) -> decltype(op()) {
    if (!db_) {
      if (auto r = reopen(); !r) return std::unexpected(r.error());
    }
    // The file was removed or replaced (by a directory, say) under this
    // connection, whose writes would go to a file no one reads.
    if (lost_its_file()) {
      if (auto r = recover_lost(); !r) return std::unexpected(r.error());
    }
    auto result = op();
    if (!result && recover(result.error())) result = op();
    return result;
  }
  // Moves a damaged database aside (unless another process already did) and
  // opens a fresh one in its place. False when `error` is no damage or the
  // recovery failed.
  bool recover(const StoreError& error);
  // Whether db.sqlite is no longer the file this connection reads.
  bool lost_its_file() const;
  // recover() for a file that is gone or replaced.
  std::expected<void, StoreError> recover_lost();
  // A new connection to the database now at db.sqlite, and the session
  // started again in it.
  std::expected<void, StoreError> reopen();

  std::unique_ptr<sqlite3, Close> db_;
  // The writes made for every command, compiled once per connection.
  // Declared after db_, so it goes first; cleared wherever db_ changes.
  sql::StatementCache statements_;
  std::filesystem::path dir_;
  // Which file the connection reads: recovery moves only that one.
  std::uint64_t file_dev_ = 0;
  std::uint64_t file_ino_ = 0;
  std::optional<NewSession> session_;  // started on this store, started again after a recovery
  retention::Tracker retention_;
  // When the clean-up next lists blobs/ for stray files; none: at its next run.
  std::optional<std::chrono::steady_clock::time_point> next_sweep_;
  std::vector<std::filesystem::path> recovered_;
};

}  // namespace brumlet_core::store
