// What the TOML library may be given. The library recurses once per level of
// nesting (dotted keys and table headers included, which it does not bound)
// and reaches undefined behaviour on some non-ASCII characters where it tests
// for white space outside strings; `refuse` reads the text first, without
// recursion, and names the first such problem so the text never reaches it.
//
// Pure functions; safe on any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brumlet_core::toml_guard {

/// The deepest nesting of tables, keys and arrays a configuration may have.
/// A real file needs three levels; this leaves room and keeps the library's
/// recursion far from the end of any thread's stack.
inline constexpr std::size_t kMaxDepth = 32;

/// Why `text` must not be handed to the TOML library, as "line N: ..." (or
/// the UTF-8 complaint); none when it may be. Refused: text that is not
/// UTF-8; nesting deeper than `kMaxDepth` (header parts, key parts, arrays
/// and inline tables together); a non-ASCII character outside strings and
/// comments (never valid TOML); a non-ASCII character right after a
/// backslash, or after the blanks a line-ending backslash skips, in a
/// multi-line basic string.
std::optional<std::string> refuse(std::string_view text);

}  // namespace brumlet_core::toml_guard
