// A query found in command lines as the store's `cmd LIKE '%query%'` (the
// query's `%`, `_` and `\` escaped) finds it, without LIKE. LIKE decodes
// both sides as UTF-8 character by character, leniently, through a
// recursive pattern walk, and is most of the cost of a search that must read
// every command line. For a query of ASCII bytes other than NUL its answer
// is plain byte search with ASCII case ignored, stopped at the text's first
// NUL (where LIKE's reading of the text ends): an ASCII byte is always a
// character of its own in SQLite's decoding, and no other character equals
// an ASCII one, even folded. Any other query keeps LIKE. Pure, apart from
// the SQL function added to a connection.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

struct sqlite3;

namespace brumlet_bm::command_match {

/// The SQL function `holds_folded(text, needle)`: for a `needle` that
/// `exact_for` accepts, given ASCII-lower-cased and no longer than LIKE takes
/// (the search refuses longer ones first), the value of
/// `text LIKE '%' || escaped(needle) || '%' ESCAPE '\'` for every value of
/// `text` (NULL stays NULL; a BLOB never matches where SQLite was built so).
inline constexpr const char* kFunction = "holds_folded";

/// Whether `holds` answers for `needle` exactly as LIKE: ASCII without NUL.
bool exact_for(std::string_view needle);

/// Whether `text` up to its first NUL holds `needle_lower` (ASCII,
/// lower-cased, no NUL) with ASCII case ignored. An empty needle is held by
/// every text.
bool holds(std::string_view text, std::string_view needle_lower);

/// Adds `kFunction` to the connection; false when SQLite refused it.
bool add_function(sqlite3* db);

/// The SQL function `span_holds_folded(id, text)` of a walk down the table
/// by id: for a row at or above `from`, `kFunction(text, needle_lower)`;
/// for the first row below it, true, so that the walk returns that row and
/// its reader ends there. `span_holds_folded(text)`: the same without a
/// lower bound. A bound in the statement costs a comparison on every row,
/// and a parameter read on every row costs a lookup: both are read here
/// from the walk's own state, set before each run.
inline constexpr const char* kSpanFunction = "span_holds_folded";

struct SpanWalk {
  std::string needle_lower;  // as `kFunction` takes it
  std::int64_t from = std::numeric_limits<std::int64_t>::min();
};

/// Adds `kSpanFunction` over `walk`, which must outlive every statement
/// that calls it; false when SQLite refused it.
bool add_span_function(sqlite3* db, const SpanWalk* walk);

}  // namespace brumlet_bm::command_match
