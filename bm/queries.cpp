#include "bm/queries.hpp"

#include <sqlite3.h>

#include "core/store.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

namespace brumlet_bm::queries {
namespace {

using brumlet_core::store::kSchemaVersion;

constexpr const char* kColumns =
    "id, session_id, cmd, cwd, started_at, ended_at, status, exit_code, bytes, omitted, "
    "truncated, blob, hook_seq, branch";

BmError db_error(sqlite3* db) { return BmError::failure(std::string("database: ") + sqlite3_errmsg(db)); }

// A prepared statement, finalized on every path.
class Stmt {
 public:
  Stmt(sqlite3* db, const std::string& sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK)
      stmt_ = nullptr;
  }
  ~Stmt() { sqlite3_finalize(stmt_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }
  void bind(int i, std::int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
  void bind(int i, std::string_view v) {
    sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }
  /// SQLITE_ROW, SQLITE_DONE or an error code.
  int step() { return sqlite3_step(stmt_); }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

std::string text_col(sqlite3_stmt* s, int i) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
  return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(s, i))) : std::string();
}
std::optional<std::string> opt_text(sqlite3_stmt* s, int i) {
  if (sqlite3_column_type(s, i) == SQLITE_NULL) return std::nullopt;
  return text_col(s, i);
}
std::optional<std::int64_t> opt_int(sqlite3_stmt* s, int i) {
  if (sqlite3_column_type(s, i) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_int64(s, i);
}

CommandRow read_command(sqlite3_stmt* s) {
  CommandRow r;
  r.id = sqlite3_column_int64(s, 0);
  r.session = text_col(s, 1);
  r.cmd = text_col(s, 2);
  r.cwd = text_col(s, 3);
  r.started_at = sqlite3_column_int64(s, 4);
  r.ended_at = opt_int(s, 5);
  r.status = text_col(s, 6);
  if (auto code = opt_int(s, 7)) r.exit_code = static_cast<std::int32_t>(*code);
  r.bytes = static_cast<std::uint64_t>(std::max<std::int64_t>(0, sqlite3_column_int64(s, 8)));
  r.omitted = static_cast<std::uint64_t>(std::max<std::int64_t>(0, sqlite3_column_int64(s, 9)));
  r.truncated = sqlite3_column_int64(s, 10) != 0;
  r.blob = opt_text(s, 11);
  r.hook_seq = opt_int(s, 12);
  r.branch = opt_text(s, 13);
  return r;
}

std::expected<std::vector<CommandRow>, BmError> collect(sqlite3* db, Stmt& st) {
  std::vector<CommandRow> rows;
  int rc;
  while ((rc = st.step()) == SQLITE_ROW) rows.push_back(read_command(st.get()));
  if (rc != SQLITE_DONE) return std::unexpected(db_error(db));
  return rows;
}

}  // namespace

std::expected<std::optional<Reader>, BmError> Reader::open(const std::filesystem::path& dir) {
  const auto file = dir / "db.sqlite";
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return std::optional<Reader>();

  sqlite3* db = nullptr;
  // No SQLITE_OPEN_CREATE: a database that vanished is not made again here.
  const int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    BmError e = db ? db_error(db) : BmError::failure("database: cannot open");
    sqlite3_close(db);
    if (rc == SQLITE_CANTOPEN) return std::optional<Reader>();
    return std::unexpected(e);
  }
  Reader reader(db, dir);
  sqlite3_busy_timeout(db, 2000);
  // Reads through a memory map cost no system call per page.
  sqlite3_exec(db, "PRAGMA query_only = ON; PRAGMA mmap_size = 268435456", nullptr, nullptr, nullptr);

  Stmt version(db, "PRAGMA user_version");
  if (!version.ok() || version.step() != SQLITE_ROW) return std::unexpected(db_error(db));
  const std::int64_t found = sqlite3_column_int64(version.get(), 0);
  if (found > kSchemaVersion) {
    return std::unexpected(BmError::failure(brumlet_core::store::StoreError(brumlet_core::store::StoreError::TooNew{found}).text()));
  }
  // A database the wrapper has not finished creating holds no commands yet.
  if (found < kSchemaVersion) return std::optional<Reader>();
  return std::optional<Reader>(std::move(reader));
}

Reader::Reader(Reader&& other) noexcept : db_(std::exchange(other.db_, nullptr)), dir_(std::move(other.dir_)) {}

Reader& Reader::operator=(Reader&& other) noexcept {
  if (this != &other) {
    sqlite3_close(db_);
    db_ = std::exchange(other.db_, nullptr);
    dir_ = std::move(other.dir_);
  }
  return *this;
}

Reader::~Reader() { sqlite3_close(db_); }

std::string Reader::like_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::expected<std::optional<CommandRow>, BmError> Reader::command(std::int64_t id) {
  Stmt st(db_, std::string("SELECT ") + kColumns + " FROM commands WHERE id = ?1");
  if (!st.ok()) return std::unexpected(db_error(db_));
  st.bind(1, id);
  const int rc = st.step();
  if (rc == SQLITE_ROW) return std::optional<CommandRow>(read_command(st.get()));
  if (rc == SQLITE_DONE) return std::optional<CommandRow>();
  return std::unexpected(db_error(db_));
}

std::expected<std::vector<CommandRow>, BmError> Reader::newest(const Scope& scope, std::int64_t limit,
                                                               std::optional<std::int64_t> before_id) {
  std::string where = "1";
  if (scope.session) where += " AND session_id = ?1";
  if (scope.below_seq) where += " AND (hook_seq IS NULL OR hook_seq < ?2)";
  if (scope.finished_only) where += " AND status != 'running'";
  if (before_id) where += " AND id < ?3";
  // One terminal's rows are found through an index that holds the row id, and
  // only the rows kept are read: a session with thousands of commands costs
  // an index walk, not thousands of table reads.
  std::string sql = std::string("SELECT ") + kColumns + " FROM commands WHERE ";
  if (scope.session) {
    sql += "id IN (SELECT id FROM commands WHERE " + where + " ORDER BY id DESC LIMIT ?4) ORDER BY id DESC";
  } else {
    sql += where + " ORDER BY id DESC LIMIT ?4";
  }
  Stmt st(db_, sql);
  if (!st.ok()) return std::unexpected(db_error(db_));
  if (scope.session) st.bind(1, *scope.session);
  if (scope.below_seq) st.bind(2, *scope.below_seq);
  if (before_id) st.bind(3, *before_id);
  st.bind(4, limit);
  return collect(db_, st);
}

std::expected<std::vector<CommandRow>, BmError> Reader::search_commands(std::string_view needle,
                                                                        std::int64_t limit) {
  Stmt st(db_, std::string("SELECT ") + kColumns +
                   " FROM commands WHERE cmd LIKE ?1 ESCAPE '\\' ORDER BY id DESC LIMIT ?2");
  if (!st.ok()) return std::unexpected(db_error(db_));
  st.bind(1, "%" + like_escape(needle) + "%");
  st.bind(2, limit);
  return collect(db_, st);
}

std::expected<std::vector<SessionRow>, BmError> Reader::sessions(bool include_closed) {
  std::string sql = "SELECT id, pid, tty, terminal, started_at, ended_at FROM sessions";
  if (!include_closed) sql += " WHERE ended_at IS NULL";
  sql += " ORDER BY started_at DESC, id";
  Stmt st(db_, sql);
  if (!st.ok()) return std::unexpected(db_error(db_));
  std::vector<SessionRow> rows;
  int rc;
  while ((rc = st.step()) == SQLITE_ROW) {
    SessionRow r;
    r.id = text_col(st.get(), 0);
    r.pid = sqlite3_column_int64(st.get(), 1);
    r.tty = opt_text(st.get(), 2);
    r.terminal = opt_text(st.get(), 3);
    r.started_at = sqlite3_column_int64(st.get(), 4);
    r.ended_at = opt_int(st.get(), 5);
    rows.push_back(std::move(r));
  }
  if (rc != SQLITE_DONE) return std::unexpected(db_error(db_));
  return rows;
}

std::expected<std::vector<CommandRow>, BmError> Reader::running_in(std::string_view session) {
  Stmt st(db_, std::string("SELECT ") + kColumns +
                   " FROM commands WHERE session_id = ?1 AND status = 'running' ORDER BY id DESC");
  if (!st.ok()) return std::unexpected(db_error(db_));
  st.bind(1, session);
  return collect(db_, st);
}

std::expected<std::vector<CommandRow>, BmError> Reader::running_any() {
  Stmt st(db_, std::string("SELECT ") + kColumns + " FROM commands WHERE status = 'running' ORDER BY id DESC");
  if (!st.ok()) return std::unexpected(db_error(db_));
  return collect(db_, st);
}

}  // namespace brumlet_bm::queries
