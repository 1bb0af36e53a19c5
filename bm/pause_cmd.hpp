// `bm pause` and `bm resume`: the writing side of the pause files that the
// wrapper reads (core/pause.hpp has the format). A pause appends the window
// "now END" (END 0: until resumed) to `paused`, or to `paused-<session>` for
// this terminal only. Resuming ends every open window at now rather than
// deleting the file: the recorder still asks, when a command finishes,
// whether a pause met its run, and a command that overlapped the pause must
// keep no output. Windows are pruned only once no command can meet them any
// more (ended over 31 days ago and before the oldest running command).
// Every write goes to a temporary file renamed over the old one (0600).
// Plain functions over the data directory; one writer at a time is the
// user's own doing (the last rename wins).
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "bm/outcome.hpp"
#include "core/pause.hpp"

namespace brumlet_bm::pause_cmd {

/// How long ended windows are kept at least.
inline constexpr std::uint64_t kKeepMs = 31ull * 24 * 60 * 60 * 1000;

/// "<n>s", "<n>m", "<n>h", "<n>d", combinable ("1h30m"), in milliseconds;
/// none for anything else, for a zero total and for absurd lengths.
std::optional<std::uint64_t> parse_duration(std::string_view text);

/// A length for people: "2d 3h", "1h 59m", "2h", "5m", "40s".
std::string format_duration(std::uint64_t ms);

/// The windows a pause file should hold after appending "now END": an
/// unreadable file (which pauses everything) becomes "0 now" first, and
/// windows no command can meet any more are pruned (ended before `prune_before`).
brumlet_core::pause::Windows paused(const brumlet_core::pause::FileState& state, std::uint64_t now,
                                    std::optional<std::uint64_t> duration_ms, std::uint64_t prune_before);

/// The windows after resuming at `now`: open windows end at now, windows not
/// begun yet go, an unreadable file becomes "0 now". None when nothing is
/// paused at now (nothing to change).
std::optional<brumlet_core::pause::Windows> resumed(const brumlet_core::pause::FileState& state, std::uint64_t now,
                                                    std::uint64_t prune_before);

/// The text of a pause file.
std::string render(const brumlet_core::pause::Windows& windows);

/// Replaces a pause file atomically (0600), creating the data directory.
std::expected<void, std::string> write(const std::filesystem::path& file, const brumlet_core::pause::Windows& windows);

/// The start of the oldest command still running in the store (Unix ms);
/// none without a store or a running command. Windows that end after it
/// are kept.
std::optional<std::uint64_t> oldest_running_start(const std::filesystem::path& data_dir);

/// The cut-off for pruning at `now`: 31 days back, or earlier when a
/// command running since then may still meet an older window.
std::uint64_t prune_before(const std::filesystem::path& data_dir, std::uint64_t now);

/// The global pause at `now`, for `bm doctor`.
struct Status {
  bool paused = false;
  std::optional<std::uint64_t> until;  ///< none while paused: until resumed
};
Status global_status(const std::filesystem::path& data_dir, std::uint64_t now);
/// The pause of one terminal (`bm pause --here`) at `now`.
Status session_status(const std::filesystem::path& data_dir, std::string_view session, std::uint64_t now);

/// `bm pause [--for D] [--here]`. `data_dir` none: no home folder;
/// `session` is BRUMLET_SESSION (needed by --here). Sends the change signal.
struct PauseOptions {
  std::optional<std::string> duration;  ///< --for
  bool here = false;
};
Outcome pause_command(const PauseOptions& options, const std::optional<std::filesystem::path>& data_dir,
                      const std::optional<std::string>& session, std::uint64_t now);

/// `bm resume`: ends the pauses of every terminal and of this one at now.
Outcome resume_command(const std::optional<std::filesystem::path>& data_dir,
                       const std::optional<std::string>& session, std::uint64_t now);

}  // namespace brumlet_bm::pause_cmd
