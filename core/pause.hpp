// Pause windows: the user pauses recording everywhere (file `paused` in the
// data directory) or for one session (`paused-<session key>`). The outside
// `bm` tool writes these files; this module only reads them, afresh at every
// question, so a pause takes effect at once and nothing is cached.
//
// File format (text, one window per line, LF or CRLF, last line may lack LF):
//   END          paused from 0 (always) up to END
//   START END    paused from START up to END
// Times are Unix milliseconds, unsigned 64-bit decimal with an optional
// leading "+". A window covers START <= t < END; END 0 means no end. Lines are
// trimmed; blank lines are ignored. There are no comments: any other line
// makes the whole file unreadable.
//
// Caution rules: a missing file means not paused; a file that exists but
// cannot be read or understood means paused at every time.
// Pure functions over the file system; safe on any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace brumlet_core::pause {

struct Window {
  std::uint64_t start = 0;
  std::uint64_t end = 0;  // 0: no end

  bool covers(std::uint64_t t) const noexcept;
  /// Whether some covered time lies in the closed interval [low, high].
  bool meets(std::uint64_t low, std::uint64_t high) const noexcept;
  friend bool operator==(const Window&, const Window&) = default;
};

/// The file does not exist: no pause.
struct Missing {
  friend bool operator==(Missing, Missing) = default;
};
/// The file exists but cannot be read or parsed: paused at every time.
struct Unreadable {
  friend bool operator==(Unreadable, Unreadable) = default;
};
using Windows = std::vector<Window>;
using FileState = std::variant<Missing, Unreadable, Windows>;

/// `data_dir/paused`: the pause of every session.
std::filesystem::path global_path(const std::filesystem::path& data_dir);
/// `data_dir/paused-<key>`, the key keeping only ASCII letters and digits so
/// it can never name a file outside the directory.
std::filesystem::path path(const std::filesystem::path& data_dir, std::string_view session_key);

/// The windows of a file's text in file order; none when any line is bad.
std::optional<Windows> parse(std::string_view text);
/// Reads one pause file.
FileState read(const std::filesystem::path& file);

/// Whether time `t` (Unix ms) is paused for the session (per-session file
/// first, then the global file).
bool covers(const std::filesystem::path& data_dir, std::optional<std::string_view> session_key,
            std::uint64_t t);
/// Whether any paused time lies between `a` and `b` (Unix ms, either order,
/// both ends included).
bool overlaps(const std::filesystem::path& data_dir, std::optional<std::string_view> session_key,
              std::uint64_t a, std::uint64_t b);

/// A wall-clock time as Unix milliseconds; times before 1970 give 0.
std::uint64_t unix_millis(std::chrono::system_clock::time_point t) noexcept;

}  // namespace brumlet_core::pause
