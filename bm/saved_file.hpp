// The saved commands: `saved.toml`, a plain TOML file the user may edit by
// hand and keep with their dotfiles (BRUMLET_SAVED, else beside the
// configuration file). Each `[[command]]` holds the command text, its note,
// when it was saved and the git repository it was saved in.
//
// A file that does not read (bad TOML, not UTF-8, too large, a wrong value)
// is an error naming the file and the line, and is never written over: every
// change reads the file first. Writes go through a temporary file and a
// rename (the mode kept; 0600 for a new file). Plain functions; one thread.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bm/error.hpp"

namespace brumlet_bm::saved_file {

struct Entry {
  std::int64_t id = 0;
  std::string note;
  std::string command;
  std::int64_t saved_ms = 0;        // Unix milliseconds; 0 when the file has none
  std::optional<std::string> repo;  // the repository root it was saved in
};

/// Where the file is: BRUMLET_SAVED when set and not empty (relative to the
/// current directory), else `saved.toml` beside the configuration file.
std::optional<std::filesystem::path> default_path();

/// The entries in file order; none for a missing file. Entries written
/// without an id get the next free numbers, in order.
std::expected<std::vector<Entry>, BmError> load(const std::filesystem::path& path);

/// The file's text for `entries`.
std::string render(const std::vector<Entry>& entries);

/// Replaces the file by `entries` (after following symbolic links).
std::expected<void, BmError> store(const std::filesystem::path& path, const std::vector<Entry>& entries);

/// Adds `entry`, or, when the same command text is saved already, gives
/// that one the new note, time and repository. Returns the entry's id.
std::int64_t upsert(std::vector<Entry>& entries, Entry entry);

/// The index of the entry with `id`.
std::optional<std::size_t> find(const std::vector<Entry>& entries, std::int64_t id);

}  // namespace brumlet_bm::saved_file
