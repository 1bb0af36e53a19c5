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

}  // namespace brumlet_bm::command_match
