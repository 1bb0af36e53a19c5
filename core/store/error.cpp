/*
 * Reduces a StoreError's held case to a bare SQLite result code for comparisons, or to one text
 * for display.
 */
#include "core/store/error.hpp"


namespace brumlet_core::store {

int StoreError::sqlite_primary() const noexcept {
  const auto* s = get<Sqlite>();
  // The low byte of an extended code is its primary code: 266 (SQLITE_IOERR_READ) gives 10
  // (SQLITE_IOERR). For the other cases 0 doesn't mean success.
  return s ? (s->code & 0xff) : 0;
}

std::string StoreError::text() const {
  struct Visitor {
    std::string operator()(const Sqlite& e) const { return "database: " + e.message; }
    std::string operator()(const Io& e) const { return "storage: " + e.error.message(); }
    std::string operator()(const Other& e) const { return e.text; }
    std::string operator()(const TooNew& e) const {
      return "the recording database is from a newer Brumlet (schema v" + std::to_string(e.found) +
             ") than this copy (v" + std::to_string(kSchemaVersion) +
             "): update this copy (`which -a bm` lists every bm on your PATH)";
    }
    std::string operator()(const StillCreating&) const {
      return "the recording database is still being created";
    }
  };
  // Visitor has no catch-all, so a case added to the variant won't compile until it has a text
  // here.
  return std::visit(Visitor{}, case_);
}

}  // namespace brumlet_core::store
