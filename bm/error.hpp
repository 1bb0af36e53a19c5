// The one error type of the bm tool: a message for standard error and the
// exit status. Messages never contain "bm: " (the application strips every
// occurrence of it from what we print).
#pragma once

#include <string>
#include <utility>

namespace brumlet_bm {

struct BmError {
  int status = 1;
  std::string message;
  /// Status 2 is followed by the command's usage line, unless the fault is
  /// not in the command line (no terminal to draw on).
  bool with_usage = true;

  static BmError failure(std::string m) { return BmError{1, std::move(m)}; }
  static BmError usage(std::string m) { return BmError{2, std::move(m)}; }
  /// Status 2 without the usage line.
  static BmError cannot(std::string m) { return BmError{2, std::move(m), false}; }
};

/// "nothing recorded yet", with " (run bm setup)" when no shell start-up file
/// holds the setup block.
BmError nothing_recorded();

/// The running-command failure the application falls back from.
inline BmError nothing_running() { return BmError::failure("no command is running"); }

}  // namespace brumlet_bm
