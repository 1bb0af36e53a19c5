// Read queries of the recording store for bm, on the read-only connection of
// `peek` (no create, `query_only`); every statement is prepared with bound
// parameters. A `Reader` belongs to one thread.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bm/command_match.hpp"
#include "bm/error.hpp"
#include "bm/peek.hpp"
#include "core/store/sql.hpp"

namespace brumlet_bm::queries {

struct CommandRow {
  std::int64_t id = 0;
  std::string session;
  std::string cmd;
  std::string cwd;
  std::int64_t started_at = 0;
  std::optional<std::int64_t> ended_at;
  std::string status;  // running | completed | unterminated
  std::optional<std::int32_t> exit_code;
  std::uint64_t bytes = 0;
  std::uint64_t omitted = 0;
  bool truncated = false;
  std::optional<std::string> blob;  // file name inside blobs/
  std::int64_t blob_bytes = 0;       // that file's size
  std::optional<std::int64_t> hook_seq;
  std::optional<std::string> branch;
  /// Running in the store, but the terminal that ran it is gone (killed
  /// before it could say so): read as unterminated.
  bool gone = false;
};

struct SessionRow {
  std::string id;
  std::int64_t pid = 0;
  std::optional<std::string> tty;
  std::optional<std::string> terminal;
  std::int64_t started_at = 0;
  std::optional<std::int64_t> ended_at;
};

/// Which commands a query walks, newest first.
struct Scope {
  std::optional<std::string> session;   // none: every terminal
  std::optional<std::int64_t> below_seq;  // only hook_seq below this (or unknown)
  bool finished_only = false;           // leave out running rows
};

/// The statement `Reader::newest` runs for `scope` (with `id < ?3` when
/// `before` is set): ?1 session, ?2 below_seq, ?3 before_id, ?4 limit.
std::string newest_query(const Scope& scope, bool before);

/// Every reader sees a command as running, and a session as open, only
/// while the terminal that recorded it runs (`claim::session_alive`): a
/// wrapper killed outright leaves its rows as they were, and they are read
/// as ended. The store itself is not changed (the wrapper's clean-up does
/// that).
class Reader {
 public:
  /// None when the data directory holds no database yet.
  static std::expected<std::optional<Reader>, BmError> open(const std::filesystem::path& dir);


  const std::filesystem::path& dir() const { return dir_; }

  std::expected<std::optional<CommandRow>, BmError> command(std::int64_t id);
  /// Up to `limit` rows of the scope, newest first, starting below `before_id`.
  std::expected<std::vector<CommandRow>, BmError> newest(const Scope& scope, std::int64_t limit,
                                                         std::optional<std::int64_t> before_id = {});
  /// Command lines containing `needle` (case-insensitive for ASCII), newest
  /// first, starting below `before_id` and going down to `from_id`.
  std::expected<std::vector<CommandRow>, BmError> search_commands(std::string_view needle, std::int64_t limit,
                                                                  std::optional<std::int64_t> before_id = {},
                                                                  std::optional<std::int64_t> from_id = {});
  /// The lowest command id; none when there is no command.
  std::expected<std::optional<std::int64_t>, BmError> oldest_id();
  /// The lowest id among the `count` newest finished commands; none when no
  /// command has finished.
  std::expected<std::optional<std::int64_t>, BmError> oldest_of_newest_finished(std::int64_t count);
  std::expected<std::vector<SessionRow>, BmError> sessions(bool include_closed);
  std::expected<std::optional<SessionRow>, BmError> session(std::string_view id);
  /// Whether the store holds everything `session` ran before its command
  /// numbered `hook_seq` (by the shell's counter): that command's own row,
  /// or the one numbered just before it, finished. Only rows of the shell's
  /// present run count: a row followed by the same or a lower number belongs
  /// to a shell that has since been replaced (exec).
  std::expected<bool, BmError> stored_before(std::string_view session, std::int64_t hook_seq);
  std::expected<std::vector<CommandRow>, BmError> running_in(std::string_view session);
  std::expected<std::vector<CommandRow>, BmError> running_any();

  /// Reads from one snapshot of the store until `release_snapshot`: the
  /// statements run meanwhile take the store's read lock once, where each
  /// would take and leave it (file locks behind one process-wide mutex, on
  /// every thread's connection). False when it could not: then each
  /// statement reads as before.
  bool hold_snapshot();
  void release_snapshot();

  /// Ends the Reader without closing its connection, which stays open until
  /// the process exits: the exit gives its mapped pages back at a fraction
  /// of what unmapping them costs while other threads of the process run (a
  /// TLB flush on every core they ran on, for every batch of pages).
  void leave_to_exit() &&;

  /// Escapes `%`, `_` and the escape character itself for LIKE ... ESCAPE '\'.
  static std::string like_escape(std::string_view text);

  /// Whether the terminal that records `session` still runs; a session the
  /// store does not hold counts as running (nothing says otherwise).
  std::expected<bool, BmError> terminal_alive(std::string_view session);

 private:
  // Whether the terminal of session row `s` still runs.
  bool alive(const SessionRow& s);
  // Marks the running rows of terminals that are gone, in place.
  std::expected<std::vector<CommandRow>, BmError> checked(std::expected<std::vector<CommandRow>, BmError> rows);
  // `sessions`' rows with those whose terminal is gone ended (at their last
  // command) or, unless `include_closed`, left out.
  std::expected<std::vector<SessionRow>, BmError> checked(std::expected<std::vector<SessionRow>, BmError> rows,
                                                          bool include_closed);

  Reader(peek::Db db, std::filesystem::path dir) : db_(std::move(db)), dir_(std::move(dir)) {}
  peek::Db db_;
  std::filesystem::path dir_;
  bool has_fold_ = false;  // command_match's function is on the connection
  // The state of command_match's span function, once it is on the
  // connection: where the statement must find it, whatever moves the Reader.
  std::unique_ptr<command_match::SpanWalk> span_;
  // The searches of command lines: a walk of the table in spans runs the
  // same few statements again and again. Ended before the connection.
  brumlet_core::store::sql::StatementCache searches_;
  // Sessions found gone: a terminal does not come back.
  std::set<std::string, std::less<>> gone_;
};

}  // namespace brumlet_bm::queries
