// What a copy puts on the clipboard and what bm says after it: the fenced
// markdown form of a command with its cut output, and the one status line
// the application's notices show ("✓ make · exit 0 · 3,200 → 240 lines").
// Pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bm/output.hpp"
#include "bm/queries.hpp"

namespace brumlet_bm::copy_form {

/// A fence longer than any backtick run inside; "$ " + the command line,
/// the text, the closing fence; then "exit N", "unterminated" or "running"
/// on its own line when the command failed or did not finish.
std::string markdown(const queries::CommandRow& row, std::string_view shown_cmd,
                     const std::optional<std::string>& text);

/// Several commands in one paste, in the given order, a blank line between.
std::string join(const std::vector<std::string>& forms);

struct Summary {
  const queries::CommandRow* row;
  std::string shown_cmd;
  const output::Output* output;
};

/// The status line of one command, or of several.
std::string status_line(const std::vector<Summary>& copied);

/// 12408 → "12,408".
std::string thousands(std::uint64_t n);

}  // namespace brumlet_bm::copy_form

