// The tools bm's agent server offers: read-only questions about what ran in
// the user's terminals (terminals, recent commands, a command's output, a
// running command's output so far, waiting for one to end, search). Each
// answer is what bm prints for the same question with `--json`, redacted the
// same way; nothing here writes, deletes, pauses or runs anything.
// Calls may run on several threads at once: each opens its own store.
#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace brumlet_bm::mcp_tools {

using Json = nlohmann::ordered_json;

/// What a tool gives: the record (the `--json` answer; lists wrapped in an
/// object), the text an agent reads, and whether the call failed (the text
/// then says why).
struct Answer {
  Json record = Json::object();
  std::string text;
  bool error = false;

  static Answer failure(std::string why);
};

/// The tool definitions: name, title, one-line description, the JSON Schema
/// of the arguments and the read-only annotations.
Json definitions();

/// Runs tool `name` with `arguments` (an object); none when no tool has that
/// name. Arguments of the wrong type or out of range give a failed answer.
/// A tool that waits returns soon after `stop` is stopped, with an answer
/// that is of no use.
std::optional<Answer> call(std::string_view name, const Json& arguments, std::stop_token stop = {});

/// Whether tool `name` may take long (it waits for something to happen), so
/// that the server runs it beside its reading.
bool waits(std::string_view name);

}  // namespace brumlet_bm::mcp_tools
