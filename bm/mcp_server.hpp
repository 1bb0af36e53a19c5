// `bm mcp`: the agent server, speaking the Model Context Protocol over
// standard input and output (JSON-RPC 2.0, one message a line). It answers
// initialize, ping, tools/list and tools/call (the tools of bm/mcp_tools),
// ignores notifications, and writes nothing to its output but protocol
// messages: anything else a library might print goes to standard error.
// One thread: requests are answered in the order they come.
#pragma once

#include <cstddef>
#include <optional>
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

/// One conversation with a client.
class Session {
 public:
  /// Answers one line; none for a notification, a response or a blank line.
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
