// Desktop Entry files (the freedesktop.org format of `.desktop` files):
// groups of `key=value` lines, values with `\s \n \t \r \\` escapes, lists
// separated by `;` (`\;` inside an element), localised keys `Name[xx]`, and
// the quoting of the `Exec` command line. Reads what desktops write, writes
// what they read; used for the autostart file and the desktop layer's
// application entries.
//
// Reading never fails: lines that are neither a group header, an entry, a
// comment nor blank are skipped, as desktops do, and so are entries before
// the first group. Comments are not kept. A value of a repeated key replaces
// the earlier one. Plain value type: no shared state, thread-compatible.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brumlet_platform {

class DesktopEntry {
 public:
  static DesktopEntry parse(std::string_view text);
  /// The file's text: every group, its entries in order, a blank line between groups.
  std::string text() const;

  std::vector<std::string> groups() const;
  bool hasGroup(std::string_view group) const;

  /// The value as written in the file (escapes untouched).
  std::optional<std::string> raw(std::string_view group, std::string_view key) const;
  /// Sets a value as written; adds the group and key when new. Refuses (false)
  /// a group name or key that could not be read back, or a value holding a
  /// line break.
  bool setRaw(std::string_view group, std::string_view key, std::string value);
  bool remove(std::string_view group, std::string_view key);

  /// A string value with its escapes undone.
  std::optional<std::string> string(std::string_view group, std::string_view key) const;
  bool setString(std::string_view group, std::string_view key, std::string_view value);
  /// The best `key[locale]` for a locale "lang_COUNTRY.ENCODING@MODIFIER"
  /// (lang_COUNTRY@MODIFIER, lang_COUNTRY, lang@MODIFIER, lang), else the
  /// plain key.
  std::optional<std::string> localeString(std::string_view group, std::string_view key,
                                          std::string_view locale) const;
  std::optional<std::vector<std::string>> list(std::string_view group, std::string_view key) const;
  bool setList(std::string_view group, std::string_view key, const std::vector<std::string>& items);
  /// "true" or "false"; anything else is no value.
  std::optional<bool> boolean(std::string_view group, std::string_view key) const;
  bool setBoolean(std::string_view group, std::string_view key, bool value);

  /// A string as a value: backslash, line breaks, tab and leading blanks escaped.
  static std::string escape(std::string_view value);
  static std::string unescape(std::string_view value);

  /// An `Exec` command line (before value escaping) that runs `argv`:
  /// arguments with reserved characters in double quotes with `"`, `` ` ``,
  /// `$` and `\` escaped inside, `%` doubled everywhere.
  static std::string quoteExec(const std::vector<std::string>& argv);
  /// The arguments of an `Exec` command line with no files given: field codes
  /// (`%f`, `%U`, ...) dropped, `%%` as `%`, quotes undone. None for an
  /// unterminated quote or a command line without a program.
  static std::optional<std::vector<std::string>> splitExec(std::string_view command);

 private:
  struct Group {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
  };
  const std::string* find(std::string_view group, std::string_view key) const;

  std::vector<Group> groups_;
};

}  // namespace brumlet_platform
