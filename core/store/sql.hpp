// Thin RAII layer over SQLite's C interface: prepared statements with bound
// parameters (the only way this code runs SQL that carries values), and an
// immediate transaction that rolls back unless committed. Objects here belong
// to the connection's one thread; none of them is thread-safe.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/store/error.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace brumlet_core::store::sql {

/// The connection's current error as a `StoreError::Sqlite` (rc is the code
/// the failing call returned; the message is the connection's when it matches).
StoreError error(sqlite3* db, int rc);

/// A failure of this layer's own checks (a value of an unexpected type).
StoreError mismatch(std::string_view what);

class Statement {
 public:
  Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) { other.stmt_ = nullptr; }
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  /// Compiles one statement; text after it is an error (no hidden batches).
  static std::expected<Statement, StoreError> prepare(sqlite3* db, std::string_view text);

  /// Binds parameter ?index (1-based). std::nullopt and empty optionals bind NULL.
  std::expected<void, StoreError> bind(int index, std::int64_t value);
  std::expected<void, StoreError> bind(int index, std::string_view text);
  std::expected<void, StoreError> bind(int index, std::nullopt_t);
  template <class T>
  std::expected<void, StoreError> bind(int index, const std::optional<T>& value) {
    if (!value) return bind(index, std::nullopt);
    return bind(index, *value);
  }
  // Integers of every width go through the 64-bit form; text through string_view.
  template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, std::int64_t>)
  std::expected<void, StoreError> bind(int index, T value) {
    return bind(index, static_cast<std::int64_t>(value));
  }
  std::expected<void, StoreError> bind(int index, const std::string& text) {
    return bind(index, std::string_view(text));
  }
  std::expected<void, StoreError> bind(int index, const char* text) {
    return bind(index, std::string_view(text));
  }

  /// Binds ?1, ?2, ... in order.
  template <class... Args>
  std::expected<void, StoreError> bind_all(const Args&... args) {
    int index = 0;
    std::expected<void, StoreError> result;
    ((result = result ? bind(++index, args) : result), ...);
    return result;
  }

  /// One step: true when a row is ready, false when the statement is done.
  std::expected<bool, StoreError> step();
  /// Makes the statement ready to run again (bindings stay).
  void reset();
  /// Steps until done, ignoring rows.
  std::expected<void, StoreError> run();

  bool is_null(int column) const;
  bool is_integer(int column) const;
  bool is_text(int column) const;
  std::int64_t integer(int column) const;
  std::string text(int column) const;

 private:
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  sqlite3* db_;
  sqlite3_stmt* stmt_;
};

/// Prepares `text`, binds `args` as ?1.. and runs it to the end.
template <class... Args>
std::expected<void, StoreError> exec(sqlite3* db, std::string_view text, const Args&... args) {
  auto stmt = Statement::prepare(db, text);
  if (!stmt) return std::unexpected(stmt.error());
  if (auto bound = stmt->bind_all(args...); !bound) return bound;
  return stmt->run();
}

/// Runs a query whose first row's first column is an integer.
template <class... Args>
std::expected<std::int64_t, StoreError> query_integer(sqlite3* db, std::string_view text,
                                                      const Args&... args) {
  auto stmt = Statement::prepare(db, text);
  if (!stmt) return std::unexpected(stmt.error());
  if (auto bound = stmt->bind_all(args...); !bound) return std::unexpected(bound.error());
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::unexpected(mismatch("query returned no row"));
  if (!stmt->is_integer(0)) return std::unexpected(mismatch("expected an integer"));
  return stmt->integer(0);
}

/// Statements of one connection compiled once and run again: compiling one
/// costs more than running the small writes a recorder makes per command.
/// Keyed by the statement's text; a call for another connection starts over
/// (statements belong to theirs). A kept statement keeps its connection from
/// closing: the owner clears the cache before it closes the connection.
class StatementCache {
 public:
  /// The kept statement for `text` on `db`, reset, or a new one compiled and kept.
  std::expected<Statement*, StoreError> get(sqlite3* db, std::string_view text);
  void clear() noexcept { entries_.clear(); }

 private:
  struct Entry {
    std::string text;
    Statement statement;
  };
  sqlite3* db_ = nullptr;
  std::vector<Entry> entries_;
};

/// exec through `cache`. The statement is reset when done, so that a kept
/// statement holds no lock or snapshot between runs.
template <class... Args>
std::expected<void, StoreError> exec(StatementCache& cache, sqlite3* db, std::string_view text,
                                     const Args&... args) {
  auto stmt = cache.get(db, text);
  if (!stmt) return std::unexpected(stmt.error());
  auto done = (*stmt)->bind_all(args...);
  if (done) done = (*stmt)->run();
  (*stmt)->reset();
  return done;
}

/// Runs a batch of fixed statements without parameters (schema changes).
std::expected<void, StoreError> exec_batch(sqlite3* db, std::string_view statements);

/// "BEGIN IMMEDIATE" taken on construction; rolled back on destruction unless
/// committed. A failed COMMIT leaves the transaction open, so the destructor
/// rolls it back then too (its own failure ignored: the first error counts).
class ImmediateTransaction {
 public:
  static std::expected<ImmediateTransaction, StoreError> begin(sqlite3* db);
  ImmediateTransaction(ImmediateTransaction&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
  ImmediateTransaction& operator=(ImmediateTransaction&&) = delete;
  ~ImmediateTransaction();
  std::expected<void, StoreError> commit();

 private:
  explicit ImmediateTransaction(sqlite3* db) : db_(db) {}
  sqlite3* db_;
};

}  // namespace brumlet_core::store::sql
