// Editing the user's own files (shell start-up files, the configuration
// file) without ever leaving one half-written: the real file behind any
// symbolic links is read, and its new text is written to a temporary file in
// the same folder and renamed over it, keeping the file's mode. Dotfile
// managers keep these files as links into a repository; writing the link's
// target keeps the link and the repository in step.
// Plain functions over the file system; safe on any thread for different
// files. Errors are one readable sentence that names the file.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brumlet_bm::dotfile {

/// The file that `path` names after following every symbolic link. A path
/// that does not exist is its own target; a link whose target is missing
/// resolves to that target (so the file is created where the link points).
/// Fails on a link loop.
std::expected<std::filesystem::path, std::string> resolve(const std::filesystem::path& path);

/// The text of `file`; none when it does not exist.
std::expected<std::optional<std::string>, std::string> read(const std::filesystem::path& file);

/// Replaces `file` by `text` through a temporary file in the same folder and
/// a rename. An existing file keeps its mode; a new one gets `new_mode`
/// (less the umask). Missing parent folders are created.
std::expected<void, std::string> write_atomic(const std::filesystem::path& file, std::string_view text,
                                              mode_t new_mode = 0644);

/// Writes `text` to `backup` (mode 0600) unless that file exists already: the
/// first backup, made before the first change, is the one worth keeping.
/// Returns whether a backup was written.
std::expected<bool, std::string> backup_once(const std::filesystem::path& backup, std::string_view text);

/// Removes `file`; a missing file is no error.
std::expected<void, std::string> remove(const std::filesystem::path& file);

/// `path` for people: the home folder shown as "~".
std::string shown(const std::filesystem::path& path, const std::filesystem::path& home);

}  // namespace brumlet_bm::dotfile
