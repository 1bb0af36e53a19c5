// `bm mcp`: the agent server, speaking the Model Context Protocol over
// standard input and output (JSON-RPC 2.0, one message a line). It answers
// initialize, ping, tools/list and tools/call (the tools of bm/mcp_tools),
// ignores notifications but one that cancels a call, and writes nothing to
// its output but protocol messages: anything else a library might print goes
// to standard error.
// One thread reads and answers the quick requests in the order they come; a
// call that waits (wait_for_command) runs on a thread of its own beside it,
// so a ping is answered while a wait goes on. Answers go out as they are
// ready, each one whole line through one writer; a cancelled call sends none.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace brumlet_bm::mcp_server {

/// How deep a message may nest its arrays and objects. Parsing, copying and
/// printing a JSON value all recurse once per level: a line that nests
/// deeper is answered with the parse error before any of them runs.
inline constexpr std::size_t kMaxDepth = 256;

/// Whether the JSON text `line` nests its arrays and objects at most
/// `max_depth` deep (strings, escapes included, are skipped; the text need
/// not be valid JSON).
bool nesting_within(std::string_view line, std::size_t max_depth);

/// The protocol versions spoken, newest first.
inline constexpr std::string_view kVersions[] = {"2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"};

/// At most this many calls wait at once: each holds a thread, a watch on
/// the store (inotify instances are few per user) and a database
/// connection. A call beyond them is refused.
inline constexpr std::size_t kMaxWaiting = 8;

/// What one line of input asks of the server.
struct Step {
  /// The answer to send now; none for a notification, a response, a blank
  /// line or a call that runs later.
  std::optional<std::string> answer;
  /// A call that waits, to run beside the reader: its answer, given the
  /// token that is stopped when the call is cancelled.
  std::function<std::string(std::stop_token)> later;
  /// The call's id as JSON text (1 and "1" differ), for a later cancel.
  std::string id;
  /// notifications/cancelled: the id (as JSON text) of the call to stop.
  std::optional<std::string> cancel;
};

/// One conversation with a client.
class Session {
 public:
  /// Reads one line.
  Step take(std::string_view line);

  /// Answers one line, running a waiting call to its end; none for a
  /// notification, a response or a blank line.
  std::optional<std::string> handle(std::string_view line);

 private:
  std::string version_{kVersions[0]};
};

/// Serves the client on `in` and `out` until the end of input; 0 then, 1
/// when the client cannot be written to.
int serve(int in, int out);

/// `bm mcp` on the process's standard input and output.
int serve_stdio();

}  // namespace brumlet_bm::mcp_server
