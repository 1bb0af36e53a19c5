// `bm config`: creating the documented configuration file and changing its
// `[record] terminals` list (the extra terminal applications whose shells are
// recorded) for the application's settings.
//
// The list is changed in the file's text, not by writing the parsed document
// back: every other line, comment and spacing of the user's stays as it was.
// A small TOML scanner finds the setting and its elements; the result is
// read again with the configuration reader and must hold exactly the wanted
// list, or the file is left alone with an error (a form this edit does not
// understand, such as a dotted key). Files are written atomically through
// symbolic links (bm/dotfile). Plain functions; one thread.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bm/outcome.hpp"

namespace brumlet_bm::config_cmd {

/// The documented file `config --init` writes: every setting, commented out
/// at its default, with what it does.
std::string_view template_text();

/// Creates `file` from the template when it does not exist (mode 0600 in a
/// 0700 folder). Returns whether it was created.
std::expected<bool, std::string> init(const std::filesystem::path& file);

/// Why `id` cannot be a terminal id: empty, beginning with "-", holding a
/// control character or invalid UTF-8. None when it is fine.
std::optional<std::string> refuse_terminal_id(std::string_view id);

/// The file's text with `id` added to (or taken out of) `[record] terminals`,
/// the rest of the text unchanged. Adding an id already listed, or removing
/// one that is not, gives the text back as it is.
std::expected<std::string, std::string> add_terminal(std::string_view text, std::string_view id);
std::expected<std::string, std::string> remove_terminal(std::string_view text, std::string_view id);

/// `[record] terminals` as the configuration reader sees the text.
std::vector<std::string> terminals_of(std::string_view text);

/// The terminals of the file (none when it does not exist).
std::expected<std::vector<std::string>, std::string> terminals(const std::filesystem::path& file);

enum class Change { Add, Remove };
/// Changes the file (creating it from the template to add to it) and returns
/// the list after the change. Removing an id that is not listed is an error.
std::expected<std::vector<std::string>, std::string> change_terminals(const std::filesystem::path& file,
                                                                      Change change, std::string_view id);

/// `bm config` with exactly one of --init, --terminals, --add-terminal ID,
/// --remove-terminal ID. JSON: {"path": ...} for --init, an array of
/// strings for the others; text: the path, or one id a line.
struct CommandOptions {
  bool init = false;
  bool terminals = false;
  std::optional<std::string> add;
  std::optional<std::string> remove;
};
Outcome command(const CommandOptions& options, bool json, const std::optional<std::filesystem::path>& file);

}  // namespace brumlet_bm::config_cmd
