#include "bm/queries.hpp"

#include <sqlite3.h>

#include "bm/ascii_fold.hpp"
#include "bm/command_match.hpp"
#include "bm/copy_form.hpp"
#include "core/claim.hpp"
#include "core/store.hpp"
#include "core/store/sql.hpp"

#include <algorithm>
#include <limits>
#include <system_error>
#include <utility>

namespace brumlet_bm::queries {
namespace {

using brumlet_core::store::StoreError;
using brumlet_core::store::sql::Statement;

using brumlet_core::store::kSchemaVersion;

constexpr const char* kColumns =
    "id, session_id, cmd, cwd, started_at, ended_at, status, exit_code, bytes, omitted, "
    "truncated, blob, hook_seq, branch, blob_bytes";

BmError failed(const StoreError& e) { return BmError::failure(e.text()); }

std::optional<std::string> opt_text(const Statement& s, int i) {
  if (s.is_null(i)) return std::nullopt;
  return s.text(i);
}
std::optional<std::int64_t> opt_int(const Statement& s, int i) {
  if (s.is_null(i)) return std::nullopt;
  return s.integer(i);
}

CommandRow read_command(const Statement& s) {
  CommandRow r;
  r.id = s.integer(0);
  r.session = s.text(1);
  r.cmd = s.text(2);
  r.cwd = s.text(3);
  r.started_at = s.integer(4);
  r.ended_at = opt_int(s, 5);
  r.status = s.text(6);
  if (auto code = opt_int(s, 7)) r.exit_code = static_cast<std::int32_t>(*code);
  r.bytes = static_cast<std::uint64_t>(std::max<std::int64_t>(0, s.integer(8)));
  r.omitted = static_cast<std::uint64_t>(std::max<std::int64_t>(0, s.integer(9)));
  r.truncated = s.integer(10) != 0;
  r.blob = opt_text(s, 11);
  r.hook_seq = opt_int(s, 12);
  r.branch = opt_text(s, 13);
  r.blob_bytes = s.integer(14);
  return r;
}

// Prepares `sql`, binds `args` as ?1.. and reads every row with `read`.
template <class Row, class... Args>
std::expected<std::vector<Row>, BmError> read_rows(sqlite3* db, const std::string& sql, Row (*read)(const Statement&),
                                                   const Args&... args) {
  auto st = Statement::prepare(db, sql);
  if (!st) return std::unexpected(failed(st.error()));
  if (auto bound = st->bind_all(args...); !bound) return std::unexpected(failed(bound.error()));
  std::vector<Row> rows;
  while (true) {
    auto row = st->step();
    if (!row) return std::unexpected(failed(row.error()));
    if (!*row) return rows;
    rows.push_back(read(*st));
  }
}

template <class... Args>
std::expected<std::vector<CommandRow>, BmError> commands(sqlite3* db, const std::string& sql, const Args&... args) {
  return read_rows(db, sql, read_command, args...);
}

// `commands` through a statement kept in `cache`, reset when done so that it
// holds no snapshot between runs. A row below `end_below`, when given, ends
// the run and is left out.
template <class... Args>
std::expected<std::vector<CommandRow>, BmError> kept_commands(brumlet_core::store::sql::StatementCache& cache,
                                                              sqlite3* db, const std::string& sql,
                                                              std::optional<std::int64_t> end_below,
                                                              const Args&... args) {
  auto st = cache.get(db, sql);
  if (!st) return std::unexpected(failed(st.error()));
  Statement& statement = **st;
  if (auto bound = statement.bind_all(args...); !bound) return std::unexpected(failed(bound.error()));
  std::vector<CommandRow> rows;
  while (true) {
    auto row = statement.step();
    // Read before the reset: a reset statement has no row to read.
    const bool ended = !row || !*row || (end_below && statement.integer(0) < *end_below);
    if (ended) statement.reset();
    if (!row) return std::unexpected(failed(row.error()));
    if (ended) return rows;
    rows.push_back(read_command(statement));
  }
}

constexpr const char* kSessionColumns = "id, pid, tty, terminal, started_at, ended_at";

SessionRow read_session(const Statement& s) {
  SessionRow r;
  r.id = s.text(0);
  r.pid = s.integer(1);
  r.tty = opt_text(s, 2);
  r.terminal = opt_text(s, 3);
  r.started_at = s.integer(4);
  r.ended_at = opt_int(s, 5);
  return r;
}

template <class... Args>
std::expected<std::vector<SessionRow>, BmError> session_rows(sqlite3* db, const std::string& sql,
                                                             const Args&... args) {
  return read_rows(db, sql, read_session, args...);
}

}  // namespace

std::expected<std::optional<Reader>, BmError> Reader::open(const std::filesystem::path& dir) {
  auto opened = peek::open(dir);
  if (!opened) return std::unexpected(BmError::failure(opened.error()));
  if (!*opened) return std::optional<Reader>();
  sqlite3* db = opened->value().get();
  // Reads through a memory map cost no system call per page.
  (void)brumlet_core::store::sql::exec(db, "PRAGMA mmap_size = 268435456");
  auto version = brumlet_core::store::sql::query_integer(db, "PRAGMA user_version");
  if (!version) return std::unexpected(failed(version.error()));
  if (*version > kSchemaVersion) {
    return std::unexpected(
        BmError::failure(StoreError(StoreError::TooNew{*version}).text()));
  }
  // A database the wrapper has not finished creating holds no commands yet.
  if (*version < kSchemaVersion) return std::optional<Reader>();
  return std::optional<Reader>(Reader(std::move(**opened), dir));
}

void Reader::leave_to_exit() && { (void)db_.release(); }

bool Reader::hold_snapshot() { return brumlet_core::store::sql::exec(db_.get(), "BEGIN").has_value(); }

void Reader::release_snapshot() { (void)brumlet_core::store::sql::exec(db_.get(), "COMMIT"); }

std::string Reader::like_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::expected<bool, BmError> Reader::terminal_alive(std::string_view session) {
  if (gone_.contains(session)) return false;
  auto rows = session_rows(db_.get(), std::string("SELECT ") + kSessionColumns + " FROM sessions WHERE id = ?1", session);
  if (!rows) return std::unexpected(rows.error());
  return rows->empty() || alive(rows->front());
}

bool Reader::alive(const SessionRow& s) {
  if (gone_.contains(s.id)) return false;
  if (!s.ended_at && brumlet_core::claim::session_alive(s.pid, s.started_at)) return true;
  gone_.emplace(s.id);
  return false;
}

std::expected<std::vector<CommandRow>, BmError> Reader::checked(std::expected<std::vector<CommandRow>, BmError> rows) {
  if (!rows) return rows;
  for (auto& r : *rows) {
    if (r.status != "running") continue;
    auto alive = terminal_alive(r.session);
    if (!alive) return std::unexpected(alive.error());
    if (*alive) continue;
    r.status = "unterminated";
    r.gone = true;
  }
  return rows;
}

std::expected<std::vector<SessionRow>, BmError> Reader::checked(std::expected<std::vector<SessionRow>, BmError> rows,
                                                                bool include_closed) {
  if (!rows) return rows;
  std::vector<SessionRow> out;
  out.reserve(rows->size());
  for (auto& s : *rows) {
    if (!s.ended_at) {
      if (!alive(s)) {
        if (!include_closed) continue;
        // The moment it died is not known: its last sign of life stands for it.
        auto last = brumlet_core::store::sql::query_integer(
            db_.get(),
            "SELECT coalesce(max(max(started_at, coalesce(ended_at, started_at))), ?2) FROM commands "
            "WHERE session_id = ?1",
            s.id, s.started_at);
        if (!last) return std::unexpected(failed(last.error()));
        s.ended_at = std::max(s.started_at, *last);
      }
    }
    out.push_back(std::move(s));
  }
  return out;
}

std::expected<std::optional<CommandRow>, BmError> Reader::command(std::int64_t id) {
  auto rows = checked(commands(db_.get(), std::string("SELECT ") + kColumns + " FROM commands WHERE id = ?1", id));
  if (!rows) return std::unexpected(rows.error());
  if (rows->empty()) return std::optional<CommandRow>();
  return std::optional<CommandRow>(std::move(rows->front()));
}

std::string newest_query(const Scope& scope, bool before) {
  std::string where = "1";
  if (scope.session) where += " AND session_id = ?1";
  if (scope.below_seq) where += " AND (hook_seq IS NULL OR hook_seq < ?2)";
  if (scope.finished_only) where += " AND status != 'running'";
  if (before) where += " AND id < ?3";
  std::string sql = std::string("SELECT ") + kColumns + " FROM commands WHERE ";
  if (scope.session) {
    // Within one session `seq` rises with the row id (both are handed out
    // in the insert's transaction), so the session's newest rows are a walk
    // down its (session_id, seq) index from the end: no sort of all its
    // rows, and the table is read only for the rows kept.
    sql += "id IN (SELECT id FROM commands WHERE " + where + " ORDER BY seq DESC LIMIT ?4) ORDER BY id DESC";
  } else {
    sql += where + " ORDER BY id DESC LIMIT ?4";
  }
  return sql;
}

std::expected<std::vector<CommandRow>, BmError> Reader::newest(const Scope& scope, std::int64_t limit,
                                                               std::optional<std::int64_t> before_id) {
  // Unused parameters stay unbound (NULL): the text names only those it needs.
  return checked(commands(db_.get(), newest_query(scope, before_id.has_value()), scope.session, scope.below_seq,
                          before_id, limit));
}

std::expected<std::vector<CommandRow>, BmError> Reader::search_commands(std::string_view needle,
                                                                        std::int64_t limit,
                                                                        std::optional<std::int64_t> before_id,
                                                                        std::optional<std::int64_t> from_id) {
  const std::string escaped = like_escape(needle);
  const std::string pattern = "%" + escaped + "%";
  // SQLite refuses a longer pattern with "LIKE or GLOB pattern too complex".
  const int most = sqlite3_limit(db_.get(), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1);
  if (most >= 0 && pattern.size() > static_cast<std::size_t>(most))
    return std::unexpected(BmError::usage("the query is too long to search for (" + copy_form::thousands(needle.size()) +
                                          " bytes; at most " + copy_form::thousands(static_cast<std::uint64_t>(most - 2)) +
                                          ")"));
  // Only the bounds given are in the text: SQLite then walks just that range
  // of the table's key, where "?2 IS NULL OR id < ?2" reads every row from
  // the newest down. Unused parameters stay unbound; the limit, numbered
  // last, keeps every number in the statement's range.
  // An ASCII query is found by our own search, LIKE's answer at a fraction
  // of its cost on every row; any other keeps LIKE. An ESCAPE clause costs
  // LIKE a little on every row: it is named only when the pattern holds an
  // escape.
  std::string sql = std::string("SELECT ") + kColumns + " FROM commands WHERE ";
  if (command_match::exact_for(needle)) {
    // The walk's own function: without a lower bound, on the text alone;
    // with one, also on the id, and the first row below the bound, which
    // is no answer, ends the walk.
    if (!span_) {
      auto walk = std::make_unique<command_match::SpanWalk>();
      if (command_match::add_span_function(db_.get(), walk.get())) span_ = std::move(walk);
    }
    if (span_) {
      span_->needle_lower = ascii_fold::ascii_lower(needle);
      span_->from = from_id.value_or(std::numeric_limits<std::int64_t>::min());
      sql += std::string(command_match::kSpanFunction) + (from_id ? "(id, cmd)" : "(cmd)");
      if (before_id) sql += " AND id < ?2";
      // ?1 and ?3 are not in the text: they stay NULL.
      return checked(kept_commands(searches_, db_.get(), sql + " ORDER BY id DESC LIMIT ?4", from_id, std::nullopt,
                                   before_id, std::nullopt, limit));
    }
  }
  std::string bound = pattern;
  if (command_match::exact_for(needle) && (has_fold_ || (has_fold_ = command_match::add_function(db_.get())))) {
    sql += std::string(command_match::kFunction) + "(cmd, ?1)";
    bound = ascii_fold::ascii_lower(needle);
  } else {
    sql += "cmd LIKE ?1";
    if (escaped.size() != needle.size()) sql += " ESCAPE '\\'";
  }
  if (before_id) sql += " AND id < ?2";
  if (from_id) sql += " AND id >= ?3";
  return checked(kept_commands(searches_, db_.get(), sql + " ORDER BY id DESC LIMIT ?4", std::nullopt, bound,
                               before_id, from_id, limit));
}

namespace {

std::expected<std::optional<std::int64_t>, BmError> optional_integer(sqlite3* db, std::string_view sql,
                                                                     std::optional<std::int64_t> arg = {}) {
  auto st = Statement::prepare(db, sql);
  if (!st) return std::unexpected(failed(st.error()));
  if (arg)
    if (auto bound = st->bind(1, *arg); !bound) return std::unexpected(failed(bound.error()));
  auto row = st->step();
  if (!row) return std::unexpected(failed(row.error()));
  if (!*row || st->is_null(0)) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>(st->integer(0));
}

}  // namespace

std::expected<std::optional<std::int64_t>, BmError> Reader::oldest_id() {
  return optional_integer(db_.get(), "SELECT min(id) FROM commands");
}

std::expected<std::optional<std::int64_t>, BmError> Reader::oldest_of_newest_finished(std::int64_t count) {
  return optional_integer(
      db_.get(), "SELECT min(id) FROM (SELECT id FROM commands WHERE status != 'running' ORDER BY id DESC LIMIT ?1)",
      count);
}

std::expected<std::vector<SessionRow>, BmError> Reader::sessions(bool include_closed) {
  std::string sql = std::string("SELECT ") + kSessionColumns + " FROM sessions";
  if (!include_closed) sql += " WHERE ended_at IS NULL";
  sql += " ORDER BY started_at DESC, id";
  return checked(session_rows(db_.get(), sql), include_closed);
}

std::expected<std::optional<SessionRow>, BmError> Reader::session(std::string_view id) {
  auto rows = checked(
      session_rows(db_.get(), std::string("SELECT ") + kSessionColumns + " FROM sessions WHERE id = ?1", id), true);
  if (!rows) return std::unexpected(rows.error());
  if (rows->empty()) return std::optional<SessionRow>();
  return std::optional<SessionRow>(std::move(rows->front()));
}

std::expected<bool, BmError> Reader::stored_before(std::string_view session, std::int64_t hook_seq) {
  constexpr std::string_view kStored =
      "SELECT EXISTS (SELECT 1 FROM commands c WHERE c.session_id = ?1 "
      "AND (c.hook_seq = ?2 OR (c.hook_seq = ?2 - 1 AND c.status != 'running')) "
      "AND NOT EXISTS (SELECT 1 FROM commands d WHERE d.session_id = ?1 AND d.id > c.id "
      "AND d.hook_seq <= c.hook_seq))";
  auto found = brumlet_core::store::sql::query_integer(db_.get(), kStored, session, hook_seq);
  if (!found) return std::unexpected(failed(found.error()));
  return *found != 0;
}

namespace {

// Only the rows still running once a gone terminal's are read as ended.
std::expected<std::vector<CommandRow>, BmError> still_running(std::expected<std::vector<CommandRow>, BmError> rows) {
  if (rows) std::erase_if(*rows, [](const CommandRow& r) { return r.status != "running"; });
  return rows;
}

}  // namespace

std::expected<std::vector<CommandRow>, BmError> Reader::running_in(std::string_view session) {
  return still_running(checked(commands(db_.get(), std::string("SELECT ") + kColumns +
                                                       " FROM commands WHERE session_id = ?1 AND status = 'running' "
                                                       "ORDER BY id DESC",
                                        session)));
}

std::expected<std::vector<CommandRow>, BmError> Reader::running_any() {
  return still_running(checked(
      commands(db_.get(), std::string("SELECT ") + kColumns + " FROM commands WHERE status = 'running' ORDER BY id DESC")));
}

}  // namespace brumlet_bm::queries
