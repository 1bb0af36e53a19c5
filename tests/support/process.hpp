// Running a program to completion from a test: argument vector in, exit
// status and captured output out, with a deadline instead of a hope.
//
//   auto r = brumlet_test::run({"zsh", "-f", "-c", "printf %s hi"});
//   EXPECT_EQ(r.out, "hi");
//
// The program gets /dev/null as standard input unless `input` is given, the
// test's environment plus `env` ("NAME=value" entries replace same-named
// ones; "NAME" alone removes it), and is killed (its whole process group)
// when `timeout` passes; `timed_out` then says so. Thread-compatible: each
// call owns its child and reaps it before returning.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace brumlet_test {

struct RunResult {
  int status = -1;         ///< exit code, 128 + signal after a signal, -1 when it could not start
  std::string out;         ///< everything written to standard output
  std::string err;         ///< everything written to standard error
  bool timed_out = false;  ///< killed at the deadline
};

struct RunOptions {
  std::vector<std::string> env;  ///< changes to the environment (see above)
  std::string input;             ///< written to standard input, which is then closed
  bool feed_input = false;       ///< give `input` as standard input instead of /dev/null
  std::string cwd;               ///< working directory; empty: the test's own
  std::chrono::milliseconds timeout{20000};
};

RunResult run(const std::vector<std::string>& argv, const RunOptions& options = {});
/// run() with only environment changes.
RunResult run(const std::vector<std::string>& argv, std::vector<std::string> env_changes);

/// Whether a child of this process whose command name is `name` holds an
/// inotify descriptor: a bm that has reached its wait on the store's changes.
bool child_waits_on_inotify(const std::string& name);

/// The environment of this process with `changes` applied (same rules as
/// RunOptions::env), as "NAME=value" texts.
std::vector<std::string> environment_with(const std::vector<std::string>& changes);

}  // namespace brumlet_test
