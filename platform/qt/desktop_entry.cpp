/*
 * Reads, edits and writes desktop entry text as ordered groups of key and value pairs. Parsing
 * keeps values raw; the string and list getters undo the escapes on each call, and the matching
 * setters escape and pass through setRaw(), which refuses what could not be read back. Command
 * lines have a quoting level of their own, made by quoteExec() and undone by splitExec(), separate
 * from the string escapes. Comments are dropped on parsing and so are missing from text().
 */
#include "platform/qt/desktop_entry.hpp"

#include <algorithm>

namespace brumlet_platform {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Control characters are tested as unsigned so that UTF-8 bytes, negative in a signed char, pass.
// An empty name passes too; setRaw() turns that away itself.
bool validGroupName(std::string_view name) {
  return std::none_of(name.begin(), name.end(), [](char c) {
    return c == '[' || c == ']' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
  });
}

/// `Key` or `Key[locale]`: the key of letters, digits and '-', a locale
/// without brackets, blanks, '=' or control characters.
bool validKey(std::string_view key) {
  const size_t open = key.find('[');
  const std::string_view base = key.substr(0, open);
  if (base.empty()) return false;
  for (char c : base) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  if (open == std::string_view::npos) return true;
  const std::string_view locale = key.substr(open + 1);
  // At least one character must stand before the closing bracket: `Name[de]` passes, `Name[]` does
  // not.
  if (locale.size() < 2 || locale.back() != ']') return false;
  for (char c : locale.substr(0, locale.size() - 1)) {
    if (c == '[' || c == ']' || c == '=' || isBlank(c) || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

}  // namespace

// A line that cannot be used is skipped and is no error. A group that appears twice is merged into
// the first, and a repeated key keeps its place but takes the last value.
DesktopEntry DesktopEntry::parse(std::string_view text) {
  DesktopEntry entry;
  Group* current = nullptr;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view trimmed = trim(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    if (trimmed.front() == '[' && trimmed.back() == ']' && trimmed.size() >= 2) {
      const std::string_view name = trimmed.substr(1, trimmed.size() - 2);
      if (!validGroupName(name)) {
        // Entries below a bad header are skipped; otherwise they would land in the group before
        // it.
        current = nullptr;
        continue;
      }
      auto found = std::find_if(entry.groups_.begin(), entry.groups_.end(),
                                [&](const Group& g) { return g.name == name; });
      // Adding a group may move the others in memory, so `current` is set anew at every header and
      // not kept across one.
      current = found != entry.groups_.end() ? &*found
                                             : &entry.groups_.emplace_back(Group{std::string(name), {}});
      continue;
    }
    // The first `=` splits, and blanks after the value stay: `Name = a=b ` gives the key `Name`
    // and the value `a=b ` with its last blank.
    const size_t equals = line.find('=');
    if (!current || equals == std::string_view::npos) continue;
    const std::string_view key = trim(line.substr(0, equals));
    std::string_view value = line.substr(equals + 1);
    while (!value.empty() && isBlank(value.front())) value.remove_prefix(1);
    if (!validKey(key)) continue;
    auto found = std::find_if(current->entries.begin(), current->entries.end(),
                              [&](const auto& e) { return e.first == key; });
    if (found != current->entries.end()) found->second = std::string(value);
    else current->entries.emplace_back(std::string(key), std::string(value));
  }
  return entry;
}

// Values go out as stored, without further escaping. The lines stay whole because neither parse()
// nor setRaw() lets a line feed into a value.
std::string DesktopEntry::text() const {
  std::string out;
  for (const Group& group : groups_) {
    if (!out.empty()) out += '\n';
    out += '[' + group.name + "]\n";
    for (const auto& [key, value] : group.entries) out += key + '=' + value + '\n';
  }
  return out;
}

std::vector<std::string> DesktopEntry::groups() const {
  std::vector<std::string> names;
  for (const Group& g : groups_) names.push_back(g.name);
  return names;
}

bool DesktopEntry::hasGroup(std::string_view group) const {
  return std::any_of(groups_.begin(), groups_.end(), [&](const Group& g) { return g.name == group; });
}

// The pointer leads into the entry itself and is good only until the entry is next changed.
const std::string* DesktopEntry::find(std::string_view group, std::string_view key) const {
  for (const Group& g : groups_) {
    if (g.name != group) continue;
    for (const auto& [k, v] : g.entries) {
      if (k == key) return &v;
    }
  }
  return nullptr;
}

std::optional<std::string> DesktopEntry::raw(std::string_view group, std::string_view key) const {
  if (const std::string* v = find(group, key)) return *v;
  return std::nullopt;
}

// The other setters here end in this one. All checks come before the first change, so false means
// the entry is as it was. A line break in a value would begin a new line when read back.
bool DesktopEntry::setRaw(std::string_view group, std::string_view key, std::string value) {
  if (group.empty() || !validGroupName(group) || !validKey(key) ||
      value.find_first_of("\r\n") != std::string::npos) {
    return false;
  }
  // A value is read back with its leading blanks dropped.
  if (!value.empty() && isBlank(value.front())) return false;
  auto g = std::find_if(groups_.begin(), groups_.end(), [&](const Group& x) { return x.name == group; });
  if (g == groups_.end()) g = groups_.insert(groups_.end(), Group{std::string(group), {}});
  auto e = std::find_if(g->entries.begin(), g->entries.end(), [&](const auto& x) { return x.first == key; });
  if (e != g->entries.end()) e->second = std::move(value);
  else g->entries.emplace_back(std::string(key), std::move(value));
  return true;
}

// A group stays, with its header, when its last key goes.
bool DesktopEntry::remove(std::string_view group, std::string_view key) {
  for (Group& g : groups_) {
    if (g.name != group) continue;
    return std::erase_if(g.entries, [&](const auto& e) { return e.first == key; }) > 0;
  }
  return false;
}

// Leading blanks would be lost on parsing, so leading spaces become `\s` one by one and tabs
// become `\t` wherever they stand. Two spaces before `a b` give `\s\sa b`.
std::string DesktopEntry::escape(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  bool leading = true;
  for (char c : value) {
    if (leading && c == ' ') {
      out += "\\s";
      continue;
    }
    leading = false;
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out;
}

std::string DesktopEntry::unescape(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    switch (char c = value[++i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      default:  // not a string escape (`\;` of a list): kept as written
        out += '\\';
        out += c;
    }
  }
  return out;
}

std::optional<std::string> DesktopEntry::string(std::string_view group, std::string_view key) const {
  if (const std::string* v = find(group, key)) return unescape(*v);
  return std::nullopt;
}

// The escaped text holds no line break or leading blank, so a refusal can come only from the group
// or key.
bool DesktopEntry::setString(std::string_view group, std::string_view key, std::string_view value) {
  return setRaw(group, key, escape(value));
}

// Tries the most exact locale first and the plain key last. For `sr_RS.UTF-8@latin` the suffixes
// are `[sr_RS@latin]`, `[sr_RS]`, `[sr@latin]` and `[sr]`; the encoding plays no part.
std::optional<std::string> DesktopEntry::localeString(std::string_view group, std::string_view key,
                                                      std::string_view locale) const {
  std::string_view lang = locale, country, modifier;
  // The modifier follows the encoding, so it must be taken off before the cut at the dot discards
  // the rest.
  if (size_t at = lang.find('@'); at != std::string_view::npos) {
    modifier = lang.substr(at + 1);
    lang = lang.substr(0, at);
  }
  if (size_t dot = lang.find('.'); dot != std::string_view::npos) lang = lang.substr(0, dot);
  if (size_t underscore = lang.find('_'); underscore != std::string_view::npos) {
    country = lang.substr(underscore + 1);
    lang = lang.substr(0, underscore);
  }
  std::vector<std::string> tries;
  if (!country.empty() && !modifier.empty()) tries.push_back(std::string(lang) + '_' + std::string(country) + '@' + std::string(modifier));
  if (!country.empty()) tries.push_back(std::string(lang) + '_' + std::string(country));
  if (!modifier.empty()) tries.push_back(std::string(lang) + '@' + std::string(modifier));
  if (!lang.empty()) tries.push_back(std::string(lang));
  for (const std::string& l : tries) {
    if (auto v = string(group, std::string(key) + '[' + l + ']')) return v;
  }
  return string(group, key);
}

std::optional<std::vector<std::string>> DesktopEntry::list(std::string_view group,
                                                           std::string_view key) const {
  const std::string* raw = find(group, key);
  if (!raw) return std::nullopt;
  // Split at unescaped ';' first (a `\\` before ';' is an escaped backslash),
  // then undo each element's string escapes.
  std::vector<std::string> items;
  std::string piece;
  const std::string_view v = *raw;
  for (size_t i = 0; i < v.size(); ++i) {
    // `a\;b;c` gives `a;b` and `c`. In `a\\;b` the two backslashes are taken as a pair, so the `;`
    // after them splits and gives `a\` and `b`.
    if (v[i] == '\\' && i + 1 < v.size()) {
      if (v[i + 1] == ';') piece += ';';
      else piece.append(v.substr(i, 2));
      ++i;
    } else if (v[i] == ';') {
      items.push_back(unescape(piece));
      piece.clear();
    } else {
      piece += v[i];
    }
  }
  // The last separator is optional: text after it is one more element.
  if (!piece.empty()) items.push_back(unescape(piece));
  // An empty value gives an empty list, not none; `a;;b` keeps its empty middle element.
  return items;
}

bool DesktopEntry::setList(std::string_view group, std::string_view key,
                           const std::vector<std::string>& items) {
  std::string value;
  for (const std::string& item : items) {
    // Escaping comes first: a backslash added for `;` beforehand would itself be doubled. The
    // items `a;b` and `c` become `a\;b;c;`.
    for (char c : escape(item)) {
      if (c == ';') value += "\\;";
      else value += c;
    }
    // Ending every item this way keeps an empty last one, which list() would otherwise not see.
    value += ';';
  }
  return setRaw(group, key, std::move(value));
}

std::optional<bool> DesktopEntry::boolean(std::string_view group, std::string_view key) const {
  const std::string* v = find(group, key);
  if (!v) return std::nullopt;
  // The match is exact, so `True`, `1` or a trailing blank gives none.
  if (*v == "true") return true;
  if (*v == "false") return false;
  return std::nullopt;
}

bool DesktopEntry::setBoolean(std::string_view group, std::string_view key, bool value) {
  return setRaw(group, key, value ? "true" : "false");
}

// `sh`, `-c` and `echo $1 50%` become `sh -c "echo \$1 50%%"`. The backslashes here belong to the
// command line; setString() adds the file's own escapes on top.
std::string DesktopEntry::quoteExec(const std::vector<std::string>& argv) {
  static constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string out;
  for (const std::string& arg : argv) {
    if (!out.empty()) out += ' ';
    const bool quote = arg.empty() || arg.find_first_of(kReserved) != std::string::npos;
    if (quote) out += '"';
    for (char c : arg) {
      if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
      // Doubled inside quotes and out, since splitExec() reads a single `%` before another
      // character as a field code.
      if (c == '%') out += '%';
      out += c;
    }
    if (quote) out += '"';
  }
  return out;
}

// Undoes quoteExec() in one pass. `inWord` records that a word has begun even while `current` is
// empty. Gives none for an unclosed quote or a command without a word.
std::optional<std::vector<std::string>> DesktopEntry::splitExec(std::string_view command) {
  std::vector<std::string> args;
  std::string current;
  bool inWord = false;
  for (size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (c == '"') {
      // Set before the quoted text is read, so `""` yields an empty argument. Quoted text joins
      // what touches it: `a"b c"d` is one word, `ab cd`.
      inWord = true;
      for (++i;; ++i) {
        if (i >= command.size()) return std::nullopt;
        const char q = command[i];
        if (q == '"') break;
        // Inside quotes a backslash escapes just these four; before others it stays as a
        // character.
        if (q == '\\' && i + 1 < command.size() &&
            std::string_view("\"`$\\").find(command[i + 1]) != std::string_view::npos) {
          current += command[++i];
        } else if (q == '%' && i + 1 < command.size()) {
          if (command[++i] == '%') current += '%';
        } else {
          current += q;
        }
      }
    } else if (isBlank(c) || c == '\n') {
      if (inWord) args.push_back(std::move(current));
      current.clear();
      inWord = false;
    } else if (c == '%' && i + 1 < command.size()) {
      // A field code expands to nothing when no file is given; a word made
      // of one only is no argument at all.
      if (command[++i] == '%') {
        current += '%';
        // Set for `%%` but not for a field code: `app %U` gives just `app`, while `--x=%f` leaves
        // `--x=`.
        inWord = true;
      }
    } else if (c == '\\' && i + 1 < command.size()) {
      // Outside quotes a backslash makes the next character literal, a blank included.
      current += command[++i];
      inWord = true;
    } else {
      current += c;
      inWord = true;
    }
  }
  if (inWord) args.push_back(std::move(current));
  if (args.empty()) return std::nullopt;
  return args;
}

}  // namespace brumlet_platform
