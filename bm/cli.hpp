// The bm command line: global options, the command registry and the
// dispatcher. See cli.cpp's top comment for how to add a command.
// One `Context` per run, used by one thread.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bm/cut.hpp"
#include "bm/error.hpp"

namespace CLI {
class App;
}

namespace brumlet_bm::cli {

/// Options that may stand anywhere on the command line, before or after a
/// command word.
struct Globals {
  bool json = false;
  bool global = false;
  bool running = false;
  bool print = false;
  bool version = false;
  std::optional<cut::Mode> mode;    // --mode; none: the configured default
  std::vector<std::int64_t> ids;    // --id, repeatable, order kept
  std::optional<std::int64_t> last; // --last N
  bool list = false;                // --list [N]
  std::optional<std::int64_t> list_limit;
  std::optional<std::int64_t> back; // -N: the Nth previous command
};

/// What a run prints. Commands append here; main writes it out.
struct Context {
  Globals globals;
  std::string out;
  std::string err;
  /// The word after a `verbatim_first_operand` command word, exactly as
  /// typed (may be empty or begin with "-"); none when the line ends there.
  std::optional<std::string> operand;
  /// For a `takes_rest` command: the words after "--", as typed (a command
  /// line to save, the line the saved-commands key found); none without "--".
  std::optional<std::vector<std::string>> rest;
  /// The run is the last work of its process (bm at the prompt, not the
  /// agent server): what it holds goes back to the system at the exit.
  bool ends_process = false;

  /// Prints "bm: " + the message as the run's error line.
  void error_line(const std::string& message);
};

using Result = std::expected<void, BmError>;

/// One registered command word.
struct Command {
  const char* name;
  /// The word right after the command word is its QUERY, taken as typed even
  /// when it begins with "-" or is empty (a search query is what the user
  /// typed); it reaches the action as `Context::operand`.
  bool verbatim_first_operand;
  /// Adds the subcommand's options to `sub` and returns the action to run
  /// when the subcommand was given.
  std::function<Result(Context&)> (*define)(CLI::App& sub, Context& ctx);
  /// The words after "--" reach the action as `Context::rest`, never as
  /// options or positionals.
  bool takes_rest = false;
};

/// Runs bm with `args` (without the program name) and returns the exit
/// status; what it prints is left in `ctx.out` and `ctx.err`.
int run(const std::vector<std::string>& args, Context& ctx);

/// The program's entry: runs, writes the output, returns the exit status.
int main(int argc, char** argv);

}  // namespace brumlet_bm::cli
