// The saved-commands picker: a list drawn below the prompt line on
// /dev/tty (standard output belongs to the key widget that captures the
// pick), keys read from /dev/tty in raw mode. The terminal's modes are
// always written back: on every return, and from SIGINT, SIGTERM and SIGHUP
// before the signal takes its usual course. The search and the order are
// pure functions beside it. One thread.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bm/error.hpp"
#include "bm/saved_file.hpp"

namespace brumlet_bm::saved_picker {

/// One saved command as the picker shows it (command redacted).
struct Item {
  std::size_t index = 0;  // into the entries it was made from
  std::string note;
  std::string shown;
};

/// The entries to offer: those saved in `repo` first, then the rest, each
/// group newest first; commands shown redacted.
std::vector<Item> items(const std::vector<saved_file::Entry>& entries, const std::optional<std::string>& repo);

/// Whether every word of `query` is in the note or the shown command,
/// ignoring ASCII case. An empty query matches everything.
bool matches(const Item& item, std::string_view query);

/// Runs the picker on /dev/tty with `query` typed already. The chosen
/// item's `index`; none when cancelled (esc, ⌃C). Fails with status 2 when
/// there is no terminal or it is too small.
std::expected<std::optional<std::size_t>, BmError> pick(const std::vector<Item>& items, std::string query);

}  // namespace brumlet_bm::saved_picker
