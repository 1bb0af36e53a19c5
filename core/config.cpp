#include "core/config.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <system_error>
#include <unordered_set>

#include <toml++/toml.h>

#include "core/redact.hpp"
#include "platform/text.hpp"
#include "core/toml_guard.hpp"

namespace brumlet_core::config {

namespace text = brumlet_platform::text;

namespace {

using Warnings = std::vector<std::string>;

// ---------------------------------------------------------------------------
// Showing values inside warnings.

std::string show_float(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // Shortest text that reads back as the same number, never with an
  // exponent: fixed notation gives "1" for 1.0 and "0.1" for 0.1.
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (ec != std::errc{}) return "a number";
  return std::string(buf, end);
}

template <class T>
std::string streamed(const T& value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// How a value read from the file appears in a warning.
std::string show(const toml::node& node) {
  if (auto s = node.as_string()) return config::quoted(s->get());
  if (auto i = node.as_integer()) return std::to_string(i->get());
  if (auto f = node.as_floating_point()) return show_float(f->get());
  if (auto b = node.as_boolean()) return b->get() ? "true" : "false";
  if (auto d = node.as_date()) return streamed(d->get());
  if (auto t = node.as_time()) return streamed(t->get());
  if (auto dt = node.as_date_time()) return streamed(dt->get());
  if (node.is_array()) return "a list";
  return "a table";
}

// ---------------------------------------------------------------------------
// Value checks. Each takes the value or appends its warning; a setting that
// fails keeps its default.

std::optional<bool> boolean(const toml::node& node, const std::string& setting, Warnings& warnings) {
  if (auto b = node.as_boolean()) return b->get();
  warnings.push_back(setting + " must be true or false (got " + show(node) + ") (ignored)");
  return std::nullopt;
}

std::optional<std::string> mode_text(const toml::node& node, const std::string& setting,
                                     Warnings& warnings) {
  if (auto s = node.as_string()) {
    const std::string& text = s->get();
    if (text == "smart" || text == "full" || text == "errors") return text;
  }
  warnings.push_back(setting + " must be \"smart\", \"full\" or \"errors\" (got " + show(node) +
                     ") (ignored)");
  return std::nullopt;
}

// A whole-number setting with a minimum.
std::optional<std::size_t> count(const toml::node& node, const std::string& setting, std::int64_t min,
                                 Warnings& warnings) {
  if (auto i = node.as_integer(); i && i->get() >= min && i->get() >= 0)
    return static_cast<std::size_t>(i->get());
  warnings.push_back(setting + " must be a whole number of at least " + std::to_string(min) + " (got " +
                     show(node) + ") (ignored)");
  return std::nullopt;
}

// A list setting: one string or an array; non-strings are dropped with one
// warning, repeated strings skipped, order of first appearance kept.
std::vector<std::string> strings(const toml::node& node, const std::string& setting, Warnings& warnings) {
  std::vector<std::string> out;
  // A set, not a search of `out`: a list of many thousands stays linear.
  // The views point into the document, which outlives this call.
  std::unordered_set<std::string_view> seen;
  auto take = [&](const std::string& s) {
    if (seen.insert(s).second) out.push_back(s);
  };
  if (auto s = node.as_string()) {
    take(s->get());
    return out;
  }
  const toml::array* array = node.as_array();
  if (array == nullptr) {
    warnings.push_back(setting + " must be a list of strings (got " + show(node) + ") (ignored)");
    return out;
  }
  std::size_t others = 0;
  for (const toml::node& entry : *array) {
    if (auto s = entry.as_string())
      take(s->get());
    else
      ++others;
  }
  if (others > 0)
    warnings.push_back(setting + " has " + std::to_string(others) +
                       (others == 1 ? " entry that aren't strings" : " entries that aren't strings") +
                       " (ignored)");
  return out;
}

// ---------------------------------------------------------------------------
// Sections.

// Reads one key of a known section into `values`; false for an unknown key.
bool read_setting(std::string_view section, std::string_view key, const toml::node& node,
                  FileValues& values, Warnings& warnings) {
  const std::string setting = std::string(section) + "." + std::string(key);
  if (section == "record") {
    RecordSection& r = values.record;
    if (key == "ignore") r.ignore = strings(node, setting, warnings);
    else if (key == "allow") r.allow = strings(node, setting, warnings);
    else if (key == "terminals") r.terminals = strings(node, setting, warnings);
    else if (key == "default_ignore") r.default_ignore = boolean(node, setting, warnings);
    else return false;
  } else if (section == "redact") {
    if (key != "patterns") return false;
    values.redact.patterns = strings(node, setting, warnings);
    // Taken, as any list setting takes one string; but a string of patterns
    // (commas, several lines) is one pattern here, which the user may not
    // have meant.
    if (node.is_string())
      warnings.push_back(setting + " is one string, taken as one pattern; a list of several is written [\"a\", \"b\"]");
  } else {
    OutputSection& o = values.output;
    if (key == "mode") o.mode = mode_text(node, setting, warnings);
    else if (key == "max_chars") o.max_chars = count(node, setting, 1, warnings);
    else if (key == "head_lines") o.head_lines = count(node, setting, 0, warnings);
    else if (key == "tail_lines") o.tail_lines = count(node, setting, 0, warnings);
    else if (key == "context_lines") o.context_lines = count(node, setting, 0, warnings);
    else return false;
  }
  return true;
}

bool same_words(std::string_view a, std::string_view b) { return words(a) == words(b); }

bool in_builtin_list(std::string_view entry) {
  for (std::string_view row : DEFAULT_IGNORE)
    if (same_words(entry, row)) return true;
  return false;
}

// Walks the document: toml++ keeps a table's keys ordered by their bytes, so
// sections and their keys come in byte order of their names.
FileValues read_document(const toml::table& document, Warnings& warnings) {
  FileValues values;
  for (const auto& [name_key, node] : document) {
    const std::string_view name = name_key.str();
    const toml::table* section = node.as_table();
    if (section == nullptr) {
      warnings.push_back(std::string(name) + ": not a [section] (ignored)");
      continue;
    }
    if (name != "output" && name != "record" && name != "redact") {
      warnings.push_back("[" + std::string(name) + "]: unknown section (ignored)");
      continue;
    }
    for (const auto& [key, value] : *section)
      if (!read_setting(name, key.str(), value, values, warnings))
        warnings.push_back(std::string(name) + "." + std::string(key.str()) + ": unknown setting (ignored)");
  }
  for (const std::string& entry : values.record.allow)
    if (!in_builtin_list(entry))
      warnings.push_back("record.allow: " + config::quoted(entry) + " is not in the built-in list (ignored)");
  return values;
}

// ---------------------------------------------------------------------------
// Reading TOML. toml++ reports errors by exception; none leaves this file.

std::string describe(const toml::parse_error& error) {
  const toml::source_region& where = error.source();
  return "line " + std::to_string(where.begin.line) + ", column " + std::to_string(where.begin.column) +
         ": " + std::string(error.description());
}

// Every text bound for toml++ passes the guard first: the library recurses
// without a bound and misbehaves on some input (core/toml_guard).
std::expected<toml::table, std::string> read_toml(std::string_view text) {
  if (auto why = toml_guard::refuse(text)) return std::unexpected(std::move(*why));
  try {
    return toml::parse(text);
  } catch (const toml::parse_error& error) {
    return std::unexpected(describe(error));
  } catch (const std::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
}

// The section a line names when it is just a plain header such as "[record]".
std::optional<std::string> plain_header(const toml::table& line_document) {
  if (line_document.size() != 1) return std::nullopt;
  for (auto&& [name, node] : line_document) {
    const toml::table* table = node.as_table();
    if (table != nullptr && table->empty()) return std::string(name.str());
  }
  return std::nullopt;
}

// Salvages a file that is not valid TOML, reading each line as a document of
// its own. Gives none when no line could be used.
std::optional<toml::table> salvage(std::string_view text, Warnings& warnings) {
  toml::table salvaged;
  std::optional<std::string> section;
  bool used = false;
  std::size_t number = 0;
  while (!text.empty()) {
    std::size_t lf = text.find('\n');
    std::string_view raw = text.substr(0, lf);
    text = lf == std::string_view::npos ? std::string_view{} : text.substr(lf + 1);
    ++number;
    if (raw.ends_with('\r')) raw.remove_suffix(1);
    std::string_view line = text::trim(raw);
    if (line.empty() || line.starts_with('#')) continue;

    auto document = read_toml(line);
    const bool header_form = line.starts_with('[');
    if (document && header_form) {
      if (std::optional<std::string> name = plain_header(*document)) {
        section = std::move(name);
        if (!salvaged.contains(*section)) salvaged.insert(*section, toml::table{});
        used = true;
        continue;
      }
    } else if (document && section) {
      toml::table& target = *salvaged[*section].as_table();
      for (auto&& [key, value] : *document) {
        // A valid file names a setting once; which one was meant is a guess.
        if (target.contains(key.str()))
          warnings.push_back("line " + std::to_string(number) + ": " + *section + "." + std::string(key.str()) +
                             " is set again (this later one counts)");
        target.insert_or_assign(key, std::move(value));
      }
      used = true;
      continue;
    }
    const std::string at = "line " + std::to_string(number) + ": ";
    if (!section && !header_form && line.find('=') != std::string_view::npos)
      warnings.push_back(at + "a setting outside any [section] (ignored)");
    else
      warnings.push_back(at + "not valid TOML (a setting over several lines is lost with it)");
  }
  if (!used) return std::nullopt;
  return salvaged;
}

// ---------------------------------------------------------------------------
// The private-command test.

constexpr std::array<std::string_view, 17> kWrapperWords = {
    "!", "if", "do", "env", "sudo", "exec", "time", "then", "else",
    "elif", "nohup", "while", "until", "noglob", "command", "builtin", "nocorrect",
};

bool is_wrapper_word(std::string_view word) {
  return std::find(kWrapperWords.begin(), kWrapperWords.end(), word) != kWrapperWords.end();
}

// Step two of the test: the line runs `bm` itself. Only the first word that
// is not an assignment is looked at; wrapper words are not skipped.
bool runs_bm(std::string_view line) {
  for (std::string_view word : words(line)) {
    if (is_env_assignment(word)) continue;
    return word == "bm" || (word.size() >= 3 && word.ends_with("/bm"));
  }
  return false;
}

// A later word of a rule also matches its path-like forms and plural:
// "secret" takes "secrets", "secret/name" and "secrets/name".
bool matches_later_rule_word(std::string_view word, std::string_view rule_word) {
  if (word == rule_word) return true;
  std::string_view head = word.substr(0, word.find('/'));
  return head == rule_word ||
         (head.size() == rule_word.size() + 1 && head.starts_with(rule_word) && head.back() == 's');
}

// Options (and, for an option without "=", its value) may sit between the
// rule's words.
bool rule_matches(const std::vector<std::string>& rule, const std::vector<std::string_view>& list) {
  if (rule.empty()) return false;
  std::size_t next = 0;
  bool pending_value = false;
  for (std::string_view word : list) {
    bool hit = next == 0 ? word == rule[0] : matches_later_rule_word(word, rule[next]);
    if (hit) {
      pending_value = false;
      if (++next == rule.size()) return true;
    } else if (word.size() > 1 && word.front() == '-') {
      pending_value = word.find('=') == std::string_view::npos;
    } else if (pending_value) {
      pending_value = false;
    } else {
      return false;
    }
  }
  return false;
}

bool segment_matches(std::string_view segment, const std::vector<std::vector<std::string>>& rules) {
  std::vector<std::string_view> list = words(segment);
  std::size_t first = 0;
  while (first < list.size() && (is_env_assignment(list[first]) || is_wrapper_word(list[first]))) ++first;
  if (first == list.size()) return false;
  list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(first));
  std::size_t slash = list[0].rfind('/');
  if (slash != std::string_view::npos) list[0].remove_prefix(slash + 1);
  for (const auto& rule : rules)
    if (rule_matches(rule, list)) return true;
  return false;
}

// Calls `visit` with each simple command of the line (the text between
// separators, separators dropped) until it returns true. Reads shell quoting
// only as far as needed to tell separators from quoted text.
template <class Visit>
bool any_segment(std::string_view line, Visit&& visit) {
  bool in_single = false;
  bool in_double = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (in_single) {
      if (c == '\'') in_single = false;
      continue;
    }
    std::size_t separator = 0;
    switch (c) {
      case '\\':
        ++i;  // the next character is plain; at the end of the line, nothing
        continue;
      case '\'':
        if (!in_double) in_single = true;
        continue;
      case '"':
        in_double = !in_double;
        continue;
      case ')':
      case '`':
        separator = 1;
        break;
      case '$':
        // Inside double quotes only "$(" opens a command; outside them the
        // "(" separates on its own and the "$" stays with the text before.
        if (in_double && i + 1 < line.size() && line[i + 1] == '(') separator = 2;
        break;
      case '\n':
      case '&':
      case '(':
      case ';':
      case '{':
      case '|':
      case '}':
        if (!in_double) separator = 1;
        break;
      default:
        break;
    }
    if (separator == 0) continue;
    if (visit(line.substr(start, i - start))) return true;
    i += separator - 1;
    start = i + 1;
  }
  return visit(line.substr(start));
}

// ---------------------------------------------------------------------------
// Where the file is.

std::filesystem::path current_dir() {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::current_path(ec);
  return ec ? std::filesystem::path{} : dir;
}

// The working directory the process started in. Taken during static
// initialisation, before `main` runs, so the wrapper's later moves to follow
// the shell's directory cannot change what a relative path names.
const std::filesystem::path& start_dir() {
  static const std::filesystem::path dir = current_dir();
  return dir;
}
[[maybe_unused]] const std::filesystem::path& taken_at_start = start_dir();

}  // namespace

// ---------------------------------------------------------------------------

std::vector<std::string_view> words(std::string_view text) { return text::words(text); }

bool is_env_assignment(std::string_view word) {
  std::size_t eq = word.find('=');
  if (eq == 0 || eq == std::string_view::npos) return false;
  for (char c : word.substr(0, eq)) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\0': out += "\\0"; continue;
      default: break;
    }
    unsigned code = c;
    bool control = c < 0x20 || c == 0x7F;
    // U+0080..U+009F, the C1 controls, are 0xC2 0x80..0x9F in UTF-8.
    if (c == 0xC2 && i + 1 < text.size()) {
      auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        control = true;
        code = next;
        ++i;
      }
    }
    if (!control) {
      out += static_cast<char>(c);
      continue;
    }
    out += "\\u{";
    if (code >= 0x10) out += kHex[code >> 4];
    out += kHex[code & 0xF];
    out += '}';
  }
  out += '"';
  return out;
}

std::vector<std::vector<std::string>> Config::builtin_rules() {
  std::vector<std::vector<std::string>> rules;
  rules.reserve(DEFAULT_IGNORE.size());
  for (std::string_view row : DEFAULT_IGNORE) {
    std::vector<std::string_view> rule = text::words(row);
    rules.emplace_back(rule.begin(), rule.end());
  }
  return rules;
}

Config Config::from_file(const FileValues& read) {
  Config config;
  const OutputSection& output = read.output;
  config.max_chars = output.max_chars.value_or(config.max_chars);
  config.head_lines = output.head_lines.value_or(config.head_lines);
  config.tail_lines = output.tail_lines.value_or(config.tail_lines);
  config.context_lines = output.context_lines.value_or(config.context_lines);
  if (output.mode == "errors") config.mode = OutputMode::Errors;
  else if (output.mode == "full") config.mode = OutputMode::Full;
  else config.mode = OutputMode::Smart;

  std::vector<std::vector<std::string>> rules;
  auto add_rule = [&](std::string_view text) {
    std::vector<std::string_view> rule = text::words(text);
    if (!rule.empty()) rules.emplace_back(rule.begin(), rule.end());
  };
  if (read.record.default_ignore.value_or(true)) {
    for (std::string_view row : DEFAULT_IGNORE) {
      bool allowed = std::any_of(read.record.allow.begin(), read.record.allow.end(),
                                 [&](const std::string& entry) { return same_words(entry, row); });
      if (!allowed) add_rule(row);
    }
  }
  for (const std::string& entry : read.record.ignore) add_rule(entry);
  config.ignore = std::move(rules);
  config.patterns = read.redact.patterns;
  config.terminals = read.record.terminals;
  return config;
}

bool Config::is_private(std::string_view command_line) const {
  if (command_line.starts_with(' ')) return true;  // the user's own mark; a tab does not count
  if (runs_bm(command_line)) return true;
  return any_segment(command_line, [&](std::string_view segment) { return segment_matches(segment, ignore); });
}

std::expected<Parsed, std::string> parse(std::string_view text) {
  Warnings warnings;
  auto document = read_toml(text);
  if (!document) {
    std::optional<toml::table> salvaged;
    try {
      salvaged = salvage(text, warnings);
    } catch (const std::exception& error) {  // allocation failure inside toml++
      return std::unexpected(std::string(error.what()));
    }
    if (!salvaged) return std::unexpected(document.error());
    document = std::move(*salvaged);
  }
  FileValues values = read_document(*document, warnings);
  return Parsed{Config::from_file(values), std::move(warnings)};
}

Loaded load(const std::optional<std::filesystem::path>& path) {
  if (!path) return {};
  const std::string shown = path->string();
  auto text = text::read_utf8_file(*path, kMaxFileBytes);
  if (!text) {
    if (text.error() == std::errc::no_such_file_or_directory) return {};
    std::string error = text.error() == std::errc::illegal_byte_sequence ? "not valid UTF-8 text"
                                                                          : text.error().message();
    return {Config{}, shown + ": " + error + " (using defaults)"};
  }
  auto parsed = parse(*text);
  if (!parsed) return {Config{}, shown + ": " + parsed.error() + " (using defaults)"};
  // The patterns are compiled here only to report the bad ones early; the
  // recorder compiles and installs them itself.
  for (std::string& warning : redact::compile_custom(parsed->config.patterns).warnings)
    parsed->warnings.push_back(std::move(warning));
  if (parsed->warnings.empty()) return {std::move(parsed->config), std::nullopt};
  std::string joined;
  for (const std::string& warning : parsed->warnings) {
    if (!joined.empty()) joined += "; ";
    joined += warning;
  }
  return {std::move(parsed->config), shown + ": " + joined};
}

std::optional<std::filesystem::path> default_path(const EnvLookup& env,
                                                  const std::filesystem::path& start) {
  if (auto explicit_path = env("BRUMLET_CONFIG")) {
    std::filesystem::path path(*explicit_path);
    // Empty names no file: the defaults apply, as for a missing file.
    if (path.empty() || path.is_absolute()) return path;
    return start / path;
  }
  if (auto xdg = env("XDG_CONFIG_HOME"); xdg && xdg->starts_with('/'))
    return std::filesystem::path(*xdg) / "brumlet" / "config.toml";
  if (auto home = env("HOME")) {
    // A relative HOME is anchored where the process started, never in the
    // directory the wrapper follows, which could be anyone's project.
    std::filesystem::path path = std::filesystem::path(*home) / ".config/brumlet/config.toml";
    return path.is_absolute() ? path : start / path;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> default_path() {
  return default_path(
      [](std::string_view name) -> std::optional<std::string> {
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr) return std::nullopt;
        return std::string(value);
      },
      start_dir());
}

}  // namespace brumlet_core::config
