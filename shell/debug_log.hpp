// The optional debug log named by BRUMLET_DEBUG_LOG: one line of text per
// recorder event, set-up problem or store failure, appended by whoever has
// something to say. Each line is written by its own open/append/close, so
// writers need no lock and a line never interleaves with another; every
// failure is swallowed, because nothing of the recorder may reach the terminal.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brumlet_shell::sink {

/// The debug log's path: BRUMLET_DEBUG_LOG made absolute against the current
/// directory (no symbolic links or ".." resolved), the raw value when that
/// fails (an empty value stays empty), none when the variable is unset.
/// Called once before the wrapper ever changes directory.
std::optional<std::filesystem::path> debug_log_path();

/// Appends `text` and a newline to the file at `path`, creating it 0600.
/// Every error is ignored.
void append_line(const std::filesystem::path& path, std::string_view text) noexcept;

/// `text` between double quotes, safe to show on one line: backslash, quote,
/// tab, CR, LF and NUL as two-character escapes; other controls, combining
/// marks, format characters (bidirectional overrides, zero-width ones) and
/// anything unprintable as \u{hex}. Invalid UTF-8 shows as U+FFFD.
std::string quote(std::string_view text);

}  // namespace brumlet_shell::sink
