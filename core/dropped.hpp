// The commands a recorder had to leave out: when the store stays locked so
// long that the rows waiting for it pass their bound, the oldest waiting
// commands are dropped, and each is named by a line of the data directory's
// `dropped` file (0600) for `bm doctor`, which warns while the file is there.
// A line holds no command text: "<start ms> <session id> <shell's number or ->".
// Safe on any thread; appends are one write each.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brumlet_core::dropped {

inline constexpr std::string_view kFileName = "dropped";

struct Dropped {
  std::int64_t at_ms = 0;  ///< when the command started (Unix ms)
  std::string session;
  std::optional<std::uint64_t> seq;  ///< the shell's number of the command
  bool operator==(const Dropped&) const = default;
};

/// Adds one line to `<data_dir>/dropped` (created 0600, never through a
/// link). False when it cannot be written.
bool append(const std::filesystem::path& data_dir, const Dropped& d);

/// The lines of `<data_dir>/dropped`, oldest first: at most the last 64 KiB
/// are read, lines that do not parse are passed over. Empty without a file.
std::vector<Dropped> read(const std::filesystem::path& data_dir);

}  // namespace brumlet_core::dropped
