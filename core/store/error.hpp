// The recording store's one error type. A value: copyable, with a fixed
// readable text per case; safe to pass between threads.
#pragma once

#include <cstdint>
#include <string>
#include <system_error>
#include <type_traits>
#include <variant>

namespace brumlet_core::store {

/// The schema version this program writes and understands.
inline constexpr std::int64_t kSchemaVersion = 3;

class StoreError {
 public:
  /// A failure reported by SQLite: its extended result code and message.
  struct Sqlite {
    int code = 0;
    std::string message;
  };
  /// A failure of the file system.
  struct Io {
    std::error_code error;
  };
  /// Any other failure, shown by its own text.
  struct Other {
    std::string text;
  };
  /// The database was written by a newer program (schema version `found`).
  struct TooNew {
    std::int64_t found = 0;
  };
  /// Another process has not finished creating the database.
  struct StillCreating {};

  using Case = std::variant<Sqlite, Io, Other, TooNew, StillCreating>;

  /// Implicit from any case, so `return StoreError::Io{ec};` reads as it means.
  template <class C>
    requires std::is_constructible_v<Case, C>
  StoreError(C c) : case_(std::move(c)) {}  // NOLINT(google-explicit-constructor)

  const Case& value() const noexcept { return case_; }
  template <class C>
  bool is() const noexcept {
    return std::holds_alternative<C>(case_);
  }
  template <class C>
  const C* get() const noexcept {
    return std::get_if<C>(&case_);
  }

  /// SQLite's primary result code (the low byte) for `Sqlite`, else 0.
  int sqlite_primary() const noexcept;

  /// The display text: "database: …", "storage: …", the TooNew advice, ...
  std::string text() const;

 private:
  Case case_;
};

}  // namespace brumlet_core::store
