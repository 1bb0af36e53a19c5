/*
 * Carries the store's SQL over SQLite's C interface and turns its failure codes into `StoreError`
 * values. A `Statement` owns one compiled statement: it is prepared, bound, stepped until no row
 * is left, and finalized when destroyed. `StatementCache` keeps such statements for one connection
 * at a time and hands them out reset. `ImmediateTransaction` holds the connection until its commit
 * succeeds, and its destructor uses that to decide whether to roll back.
 */
#include "core/store/sql.hpp"

#include <sqlite3.h>

#include <climits>

namespace brumlet_core::store::sql {

StoreError error(sqlite3* db, int rc) {
  // The connection's message is more specific ("no such table: x") but only
  // describes this failure when its code is the one we were handed.
  bool current = db && (sqlite3_extended_errcode(db) == rc || sqlite3_errcode(db) == rc);
  // Otherwise the generic text for `rc` is used, which needs no connection, so a null `db` works
  // too.
  const char* message = current ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return StoreError::Sqlite{rc, message ? message : "unknown error"};
}

StoreError mismatch(std::string_view what) {
  return StoreError::Sqlite{SQLITE_MISMATCH, std::string(sqlite3_errstr(SQLITE_MISMATCH)) + ": " + std::string(what)};
}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    // The old statement has to be finalized before its pointer is overwritten, or it would leak
    // and keep its connection from closing. Finalizing null does nothing.
    sqlite3_finalize(stmt_);
    db_ = other.db_;
    stmt_ = other.stmt_;
    other.stmt_ = nullptr;
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

std::expected<Statement, StoreError> Statement::prepare(sqlite3* db, std::string_view text) {
  // The length is passed to SQLite as an int, so a longer text would be cut or turn negative in
  // the cast.
  if (text.size() > INT_MAX) return std::unexpected(error(db, SQLITE_TOOBIG));
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(db, text.data(), static_cast<int>(text.size()), &stmt, &tail);
  if (rc != SQLITE_OK) return std::unexpected(error(db, rc));
  // Ownership is taken before the checks below, so their early returns finalize the statement.
  Statement out(db, stmt);
  // Text of only blanks or comments compiles without an error but yields no statement.
  if (!stmt) return std::unexpected(mismatch("empty statement"));
  // "SELECT 1; " passes, while "SELECT 1; -- x" is refused, since a comment after the semicolon
  // counts as more text.
  for (const char* p = tail; p && p < text.data() + text.size(); ++p) {
    if (*p != ' ' && *p != '\n' && *p != '\t' && *p != ';')
      return std::unexpected(mismatch("more than one statement"));
  }
  return out;
}

std::expected<void, StoreError> Statement::bind(int index, std::int64_t value) {
  int rc = sqlite3_bind_int64(stmt_, index, value);
  if (rc != SQLITE_OK) return std::unexpected(error(db_, rc));
  return {};
}

std::expected<void, StoreError> Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go away before the
  // step.
  int rc = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (rc != SQLITE_OK) return std::unexpected(error(db_, rc));
  return {};
}

std::expected<void, StoreError> Statement::bind(int index, std::nullopt_t) {
  int rc = sqlite3_bind_null(stmt_, index);
  if (rc != SQLITE_OK) return std::unexpected(error(db_, rc));
  return {};
}

std::expected<bool, StoreError> Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Reset so the statement releases its locks; the step's code is the error.
  sqlite3_reset(stmt_);
  return std::unexpected(error(db_, rc));
}

void Statement::reset() { sqlite3_reset(stmt_); }

std::expected<void, StoreError> Statement::run() {
  for (;;) {
    auto row = step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return {};
  }
}

bool Statement::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
bool Statement::is_integer(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_INTEGER; }
bool Statement::is_text(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_TEXT; }
std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string Statement::text(int column) const {
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  if (!data) return {};
  // The size is read after the text call, which may convert the value: an integer 42 gives "42"
  // and 2 bytes. NULL comes back as an empty string; `is_null` tells them apart.
  return std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::expected<Statement*, StoreError> StatementCache::get(sqlite3* db, std::string_view text) {
  if (db != db_) {
    entries_.clear();
    db_ = db;
  }
  for (auto& entry : entries_) {
    if (entry.text == text) {
      // SQLite refuses to bind to a statement that has been stepped and not reset.
      entry.statement.reset();
      return &entry.statement;
    }
  }
  auto stmt = Statement::prepare(db, text);
  if (!stmt) return std::unexpected(stmt.error());
  entries_.push_back(Entry{std::string(text), std::move(*stmt)});
  // The pointer lasts only until a later `get` adds an entry or changes connection, because
  // growing the vector moves its entries.
  return &entries_.back().statement;
}

std::expected<void, StoreError> exec_batch(sqlite3* db, std::string_view statements) {
  std::string text(statements);  // sqlite3_exec wants a terminated string
  int rc = sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return std::unexpected(error(db, rc));
  return {};
}

std::expected<ImmediateTransaction, StoreError> ImmediateTransaction::begin(sqlite3* db) {
  if (auto begun = exec(db, "BEGIN IMMEDIATE"); !begun) return std::unexpected(begun.error());
  return ImmediateTransaction(db);
}

ImmediateTransaction::~ImmediateTransaction() {
  // SQLite ends the transaction itself on some errors, such as a full disk; autocommit is then
  // back on and there is nothing to roll back.
  if (db_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

std::expected<void, StoreError> ImmediateTransaction::commit() {
  auto done = exec(db_, "COMMIT");
  if (done) db_ = nullptr;
  return done;
}

}  // namespace brumlet_core::store::sql
