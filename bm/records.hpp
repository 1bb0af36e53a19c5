// The JSON records bm prints for the application: `CommandInfo` and
// `SessionInfo`, keys in snake_case, optional keys left out when they have
// no value. Pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bm/output.hpp"
#include "bm/queries.hpp"

namespace brumlet_bm::records {

using Json = nlohmann::ordered_json;

/// "running", "exit N", or "unterminated" (also for a completed row without
/// an exit status, which the store never writes).
std::string status_text(const queries::CommandRow& row);

/// The application's reading of a failed command: completed with an exit
/// status other than 0 and 130 (an interrupt).
bool failed(const queries::CommandRow& row);

struct CommandExtras {
  const output::Output* output = nullptr;  // with the output fields when given
  std::optional<std::string> markdown;
  std::int64_t now_ms = 0;  // for the duration of a running command
  // A live snapshot's own figures: the store's row of a running command
  // says nothing of its output yet.
  std::optional<std::uint64_t> snapshot_bytes;
};

Json command(const queries::CommandRow& row, const CommandExtras& extras);

Json session(const queries::SessionRow& row, Json running, std::optional<Json> last);

/// Serialises for standard output: invalid UTF-8 from the store is replaced,
/// never fatal.
std::string dump(const Json& value);

}  // namespace brumlet_bm::records
