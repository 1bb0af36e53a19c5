// The rows of bm's listings (`bm --list`, `bm search`, `bm sessions`) for
// people at a terminal: one line per command with its id, age, duration,
// exit, directory and command line, cut to the terminal's width. Pure
// functions, apart from `Style::from_env` which reads the environment and
// standard output's terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bm/queries.hpp"

namespace brumlet_bm::list_rows {

struct Style {
  std::int64_t now_ms = 0;
  std::string home;                 ///< shown as "~"; empty: none
  std::optional<std::size_t> width; ///< cut lines to this many characters

  /// Now, HOME, and the width of standard output's terminal (else COLUMNS;
  /// else no cut, as for a pipe).
  static Style from_env();
};

/// "12s ago", "3m ago", "5h ago", "2d ago".
std::string age(std::int64_t ms);

/// "0.4s", "12s", "3m04s", "1h02m", "2d05h".
std::string duration(std::int64_t ms);

/// `dir` with the home folder as "~", at most 30 characters (a longer one
/// keeps its end after "…").
std::string directory(std::string_view dir, std::string_view home);

/// `text` cut to `width` characters with "…" (a character is a code point).
std::string fit(std::string_view text, std::optional<std::size_t> width);

/// One row: id, age, duration, exit, directory, the command's first line.
std::string line(const queries::CommandRow& row, std::string_view shown_cmd, const Style& style);

/// The output line a search matched, shown under its row.
std::string match_line(std::string_view output_line, const Style& style);

}  // namespace brumlet_bm::list_rows
