#include "bm/config_cmd.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <toml++/toml.h>

#include "bm/dotfile.hpp"
#include "core/config.hpp"
#include "core/store.hpp"
#include "platform/text.hpp"
#include "core/toml_guard.hpp"

namespace brumlet_bm::config_cmd {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTemplate = R"(# Brumlet configuration, read by brumlet-shell and bm.
# Every setting is shown at its default, commented out: remove the "#" to change one.

[record]
# Extra private commands, whose output is never stored: a program and,
# optionally, its subcommand, such as "mytool secret".
# ignore = []
# Rows of the built-in private list to record after all, written as in that list.
# allow = []
# false drops the whole built-in list (password managers, cloud credentials, key generators).
# default_ignore = true
# Terminal applications whose shells are recorded although Brumlet does not
# recognise them: the program name of the terminal's process.
# terminals = []

[redact]
# Extra regular expressions whose matches are redacted (as "custom") before
# anything is copied.
# patterns = []

[output]
# How much output a copy takes: "smart", "full" or "errors".
# mode = "smart"
# The most characters one copy keeps.
# max_chars = 20000
# Lines kept from the start and from the end of long output.
# head_lines = 40
# tail_lines = 150
# Lines kept around each line that looks like an error.
# context_lines = 5
)";

// ---- A TOML scanner that knows where things are, not what they mean. ----

struct Span {
  std::size_t begin = 0, end = 0;
};

struct Entry {
  std::vector<std::string> table;  // the [header] it stands under
  std::vector<std::string> key;    // dotted key parts
  Span value;
};

struct Header {
  std::vector<std::string> name;
  std::size_t line_end = 0;  // just past the header line's newline (or the end)
};

class Scanner {
 public:
  explicit Scanner(std::string_view text) : t_(text) {}

  // False when the text is not TOML this scanner can follow.
  bool document() {
    std::vector<std::string> table;
    for (;;) {
      skip_blank_lines();
      if (at_end()) return true;
      if (peek() == '[') {
        const bool array = t_.substr(i_).starts_with("[[");
        i_ += array ? 2 : 1;
        Header h;
        if (!key_path(h.name)) return false;
        skip_spaces();
        if (!eat(']') || (array && !eat(']'))) return false;
        if (!rest_of_line()) return false;
        h.line_end = i_;
        table = h.name;
        if (!array) headers.push_back(std::move(h));
        else table.clear();  // entries of array tables are never ours to change
        continue;
      }
      Entry e;
      e.table = table;
      if (!key_path(e.key)) return false;
      skip_spaces();
      if (!eat('=')) return false;
      skip_spaces();
      e.value.begin = i_;
      if (!value(nullptr)) return false;
      e.value.end = i_;
      if (!rest_of_line()) return false;
      entries.push_back(std::move(e));
    }
  }

  // The elements of the array at the scanner's position (after a '[' check).
  bool array_elements(std::size_t at, std::vector<Span>& out) {
    i_ = at;
    return value(&out);
  }

  std::vector<Entry> entries;
  std::vector<Header> headers;

 private:
  bool at_end() const { return i_ >= t_.size(); }
  char peek() const { return at_end() ? '\0' : t_[i_]; }
  bool eat(char c) {
    if (peek() != c) return false;
    ++i_;
    return true;
  }
  void skip_spaces() {
    while (peek() == ' ' || peek() == '\t') ++i_;
  }
  void skip_comment() {
    if (peek() != '#') return;
    while (!at_end() && peek() != '\n') ++i_;
  }
  // Spaces, newlines and comments (inside arrays, and between entries).
  void skip_blank_lines() {
    for (;;) {
      skip_spaces();
      skip_comment();
      if (peek() == '\r' || peek() == '\n') {
        ++i_;
        continue;
      }
      return;
    }
  }
  bool rest_of_line() {
    skip_spaces();
    skip_comment();
    if (peek() == '\r') ++i_;
    if (at_end()) return true;
    return eat('\n');
  }

  static bool bare_key_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  }

  bool key_path(std::vector<std::string>& parts) {
    for (;;) {
      skip_spaces();
      std::string part;
      if (peek() == '"' || peek() == '\'') {
        const std::size_t start = i_;
        if (!string_literal()) return false;
        // Quoted keys are compared in their written form without quotes;
        // escapes in keys are rare enough to make the edit refuse instead.
        std::string_view raw = t_.substr(start + 1, i_ - start - 2);
        if (raw.find('\\') != std::string_view::npos) return false;
        part = std::string(raw);
      } else {
        while (bare_key_char(peek())) part += t_[i_++];
        if (part.empty()) return false;
      }
      parts.push_back(std::move(part));
      skip_spaces();
      if (!eat('.')) return true;
    }
  }

  bool string_literal() {
    const char q = peek();
    const bool multi = t_.substr(i_).starts_with(std::string(3, q));
    i_ += multi ? 3 : 1;
    for (;;) {
      if (at_end()) return false;
      const char c = t_[i_];
      if (c == '\\' && q == '"') {
        i_ += 2;
        continue;
      }
      if (!multi && c == '\n') return false;
      if (c == q) {
        if (!multi) {
          ++i_;
          return true;
        }
        if (t_.substr(i_).starts_with(std::string(3, q))) {
          i_ += 3;
          // Up to two more quotes belong to the text ("""a"""" ends in a quote).
          for (int extra = 0; extra < 2 && peek() == q; ++extra) ++i_;
          return true;
        }
      }
      ++i_;
    }
  }

  // One value; `elements` collects the spans of an array's own elements.
  // Arrays and inline tables recurse: as deep as the configuration reader
  // allows, and no deeper.
  bool value(std::vector<Span>* elements) {
    const char c = peek();
    if (c == '"' || c == '\'') return string_literal();
    if (c != '[' && c != '{') return bare_value();
    if (depth_ == brumlet_core::toml_guard::kMaxDepth) return false;
    ++depth_;
    const bool ok = container(elements);
    --depth_;
    return ok;
  }

  bool container(std::vector<Span>* elements) {
    if (peek() == '[') {
      ++i_;
      for (;;) {
        skip_blank_lines();
        if (eat(']')) return true;
        const std::size_t start = i_;
        if (!value(nullptr)) return false;
        if (elements) elements->push_back({start, i_});
        skip_blank_lines();
        if (eat(']')) return true;
        if (!eat(',')) return false;
      }
    }
    ++i_;  // an inline table
    for (;;) {
      skip_spaces();
      if (eat('}')) return true;
      std::vector<std::string> key;
      if (!key_path(key)) return false;
      skip_spaces();
      if (!eat('=')) return false;
      skip_spaces();
      if (!value(nullptr)) return false;
      skip_spaces();
      if (eat('}')) return true;
      if (!eat(',')) return false;
    }
  }

  bool bare_value() {
    const std::size_t start = i_;
    while (!at_end() && std::string_view(" \t\r\n,]}#").find(t_[i_]) == std::string_view::npos) ++i_;
    return i_ > start;
  }

  std::string_view t_;
  std::size_t i_ = 0;
  std::size_t depth_ = 0;
};

// ---- Editing ----

std::string toml_string(std::string_view id) {
  std::string out = "\"";
  for (char c : id) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The value one element literal stands for, read by the configuration reader.
std::optional<std::string> element_value(std::string_view literal) {
  auto parsed = brumlet_core::config::parse("[record]\nterminals = [" + std::string(literal) + "]\n");
  if (!parsed || parsed->config.terminals.size() != 1 || !parsed->warnings.empty()) return std::nullopt;
  return parsed->config.terminals.front();
}

// The values of the `count` elements of the array `literal` stand for, in
// order (none for an element that is no string), read in one parse: a parse
// per element would make a long list slow. None when the list does not read
// as `count` elements.
std::optional<std::vector<std::optional<std::string>>> element_values(std::string_view literal, std::size_t count) {
  const std::string document = "v = " + std::string(literal) + "\n";
  if (brumlet_core::toml_guard::refuse(document)) return std::nullopt;
  toml::table table;
  try {
    table = toml::parse(document);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  const toml::array* array = table["v"].as_array();
  if (!array || array->size() != count) return std::nullopt;
  std::vector<std::optional<std::string>> values;
  values.reserve(count);
  for (const toml::node& element : *array) {
    if (const auto* s = element.as_string()) values.emplace_back(s->get());
    else values.emplace_back();
  }
  return values;
}

std::size_t line_start(std::string_view text, std::size_t at) {
  const std::size_t nl = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
  return nl == std::string_view::npos ? 0 : nl + 1;
}

std::string indent_of(std::string_view text, std::size_t at) {
  std::size_t s = line_start(text, at);
  std::string out;
  while (s < text.size() && (text[s] == ' ' || text[s] == '\t')) out += text[s++];
  return out;
}

// Whether a comma stands between `from` and `to` outside comments (only
// blanks, newlines, comments and at most one comma can stand there).
bool comma_follows(std::string_view text, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    if (text[i] == ',') return true;
    if (text[i] == '#') i = std::min(to, text.find('\n', i));
  }
  return false;
}

struct Found {
  std::optional<Entry> entry;          // record.terminals
  std::optional<Header> record;        // the [record] header
};

std::expected<Found, std::string> locate(std::string_view text) {
  Scanner s(text);
  if (!s.document()) return std::unexpected(std::string("the file is not TOML this command can change"));
  Found f;
  for (const Header& h : s.headers)
    if (h.name == std::vector<std::string>{"record"} && !f.record) f.record = h;
  for (const Entry& e : s.entries) {
    const bool under_record = e.table == std::vector<std::string>{"record"} && e.key == std::vector<std::string>{"terminals"};
    if (under_record) {
      f.entry = e;
      break;
    }
  }
  return f;
}

// A new text with `edit` applied to the terminals value.
std::expected<std::string, std::string> edit(std::string_view text, std::string_view id, bool add) {
  auto found = locate(text);
  if (!found) return std::unexpected(found.error());
  std::string out(text);

  if (!found->entry) {
    if (!add) return out;
    const std::string line = "terminals = [" + toml_string(id) + "]\n";
    if (found->record) {
      std::string insert = line;
      if (found->record->line_end > 0 && out[found->record->line_end - 1] != '\n') insert = "\n" + line;
      out.insert(found->record->line_end, insert);
      return out;
    }
    if (!out.empty() && !out.ends_with('\n')) out += '\n';
    if (!out.empty()) out += '\n';
    return out + "[record]\n" + line;
  }

  const Span value = found->entry->value;
  const std::string_view literal = std::string_view(text).substr(value.begin, value.end - value.begin);
  if (literal.starts_with('"') || literal.starts_with('\'')) {
    // One string stands for a list of one.
    auto v = element_value(literal);
    if (!v) return std::unexpected(std::string("[record] terminals holds a value this command cannot read"));
    std::string replacement;
    if (add) replacement = *v == id ? std::string(literal) : "[" + std::string(literal) + ", " + toml_string(id) + "]";
    else replacement = *v == id ? "[]" : std::string(literal);
    out.replace(value.begin, value.end - value.begin, replacement);
    return out;
  }
  if (!literal.starts_with('[')) return std::unexpected(std::string("[record] terminals is not a list"));

  std::vector<Span> elements;
  Scanner s(text);
  if (!s.array_elements(value.begin, elements)) return std::unexpected(std::string("[record] terminals is not a list"));
  auto read = element_values(literal, elements.size());
  if (!read) return std::unexpected(std::string("[record] terminals is written in a form this command does not change"));
  const std::vector<std::optional<std::string>>& values = *read;

  const bool present = std::ranges::find(values, std::optional<std::string>(id)) != values.end();
  if (add == present) return out;
  const bool multi_line = literal.find('\n') != std::string_view::npos;

  if (!multi_line) {
    // Nothing but elements fits on one line: rebuild it from their own texts.
    std::string list = "[";
    bool first = true;
    for (std::size_t k = 0; k < elements.size(); ++k) {
      if (!add && values[k] == id) continue;
      if (!first) list += ", ";
      list += text.substr(elements[k].begin, elements[k].end - elements[k].begin);
      first = false;
    }
    if (add) list += std::string(first ? "" : ", ") + toml_string(id);
    out.replace(value.begin, value.end - value.begin, list + "]");
    return out;
  }

  if (add) {
    const std::size_t close = value.end - 1;
    const bool comma_after_last = !elements.empty() && comma_follows(text, elements.back().end, close);
    const std::size_t close_line = line_start(text, close);
    const bool close_alone = text.substr(close_line, close - close_line).find_first_not_of(" \t") == std::string_view::npos;
    if (!close_alone) {
      // "...]" ends a line that holds more: the new element goes just before it.
      out.insert(close, std::string(elements.empty() || comma_after_last ? " " : ", ") + toml_string(id));
      return out;
    }
    // A line of its own before the closing bracket's line, indented like the
    // last element; the last element gets a comma if it had none.
    const std::string indent = elements.empty() ? indent_of(text, close) + "  " : indent_of(text, elements.back().begin);
    out.insert(close_line, indent + toml_string(id) + ",\n");
    if (!elements.empty() && !comma_after_last) out.insert(elements.back().end, ",");
    return out;
  }

  // Remove: back to front, so earlier offsets stay valid.
  for (std::size_t k = elements.size(); k-- > 0;) {
    if (values[k] != id) continue;
    const Span e = elements[k];
    std::size_t end = e.end;
    while (end < text.size() && (text[end] == ' ' || text[end] == '\t')) ++end;
    if (end < text.size() && text[end] == ',') ++end;
    std::size_t rest = end;
    while (rest < text.size() && (text[rest] == ' ' || text[rest] == '\t')) ++rest;
    const std::size_t begin_line = line_start(text, e.begin);
    const bool alone_before = text.substr(begin_line, e.begin - begin_line).find_first_not_of(" \t") == std::string_view::npos;
    if (alone_before && rest < text.size() && text[rest] == '\n') {
      out.erase(begin_line, rest + 1 - begin_line);  // the element's whole line
    } else if (alone_before && rest < text.size() && text[rest] == '#') {
      // A comment about this element goes with it.
      const std::size_t nl = text.find('\n', rest);
      out.erase(begin_line, (nl == std::string_view::npos ? text.size() : nl + 1) - begin_line);
    } else {
      out.erase(e.begin, rest - e.begin);
    }
  }
  return out;
}

std::expected<std::string, std::string> checked(std::string_view text, std::string_view id, bool add) {
  auto changed = edit(text, id, add);
  if (!changed) return changed;
  std::vector<std::string> wanted = terminals_of(text);
  if (add && std::ranges::find(wanted, id) == wanted.end()) wanted.emplace_back(id);
  if (!add) std::erase(wanted, std::string(id));
  // The reader must see exactly the wanted list, or the edit misread the file.
  if (terminals_of(*changed) != wanted)
    return std::unexpected(std::string("[record] terminals is written in a form this command does not change"));
  return changed;
}

// Why the configuration reader would read none of `text`: a list it does
// not read is no list at all.
std::optional<std::string> unreadable(std::string_view text) {
  using brumlet_core::config::kMaxFileBytes;
  if (text.size() > kMaxFileBytes)
    return std::to_string(text.size()) + " bytes, more than the " + std::to_string(kMaxFileBytes >> 20) +
           " MiB Brumlet reads of its configuration, so none of it would count";
  if (!brumlet_platform::text::is_valid_utf8(text)) return std::string("not UTF-8 text, which Brumlet does not read");
  return std::nullopt;
}

// A missing folder for the file is made private (0700): it is ours.
std::expected<void, std::string> private_parent(const fs::path& file) {
  const fs::path dir = file.parent_path();
  std::error_code ec;
  if (dir.empty() || fs::exists(dir, ec)) return {};
  if (auto made = brumlet_core::store::create_private_dir(dir); !made)
    return std::unexpected("cannot create " + dir.string() + ": " + made.error().text());
  return {};
}

}  // namespace

std::string_view template_text() { return kTemplate; }

std::expected<bool, std::string> init(const fs::path& file) {
  auto target = dotfile::resolve(file);
  if (!target) return std::unexpected(target.error());
  auto current = dotfile::read(*target);
  if (!current) return std::unexpected(current.error());
  if (*current) return false;
  if (auto dir = private_parent(*target); !dir) return std::unexpected(dir.error());
  if (auto w = dotfile::write_atomic(*target, kTemplate, 0600); !w) return std::unexpected(w.error());
  return true;
}

std::optional<std::string> refuse_terminal_id(std::string_view id) {
  if (id.empty()) return "a terminal id cannot be empty";
  if (id.starts_with('-')) return "a terminal id cannot begin with \"-\"";
  if (!brumlet_platform::text::is_valid_utf8(id)) return "a terminal id must be UTF-8 text";
  for (unsigned char c : id)
    if (c < 0x20 || c == 0x7f) return "a terminal id cannot hold control characters";
  return std::nullopt;
}

std::expected<std::string, std::string> add_terminal(std::string_view text, std::string_view id) {
  if (auto why = refuse_terminal_id(id)) return std::unexpected(*why);
  return checked(text, id, true);
}

std::expected<std::string, std::string> remove_terminal(std::string_view text, std::string_view id) {
  if (auto why = refuse_terminal_id(id)) return std::unexpected(*why);
  return checked(text, id, false);
}

std::vector<std::string> terminals_of(std::string_view text) {
  auto parsed = brumlet_core::config::parse(text);
  return parsed ? parsed->config.terminals : std::vector<std::string>{};
}

std::expected<std::vector<std::string>, std::string> terminals(const fs::path& file) {
  auto target = dotfile::resolve(file);
  if (!target) return std::unexpected(target.error());
  auto text = dotfile::read(*target);
  if (!text) return std::unexpected(text.error());
  if (!*text) return std::vector<std::string>{};
  if (auto why = unreadable(**text)) return std::unexpected(file.string() + " is " + *why);
  return terminals_of(**text);
}

std::expected<std::vector<std::string>, std::string> change_terminals(const fs::path& file, Change change,
                                                                      std::string_view id) {
  if (auto why = refuse_terminal_id(id)) return std::unexpected(*why);
  auto target = dotfile::resolve(file);
  if (!target) return std::unexpected(target.error());
  auto current = dotfile::read(*target);
  if (!current) return std::unexpected(current.error());
  const std::string before = current->value_or(std::string(kTemplate));
  if (auto why = unreadable(before))
    return std::unexpected(file.string() + " is " + *why + "; mend it by hand");
  if (change == Change::Remove) {
    // Nothing to take out is said: a mistyped id must not pass for done.
    const auto listed = *current ? terminals_of(**current) : std::vector<std::string>{};
    if (std::find(listed.begin(), listed.end(), id) == listed.end())
      return std::unexpected("\"" + std::string(id) + "\" is not among the terminals of " + file.string());
  }
  auto after = change == Change::Add ? add_terminal(before, id) : remove_terminal(before, id);
  if (!after) return std::unexpected(file.string() + ": " + after.error() + "; edit it by hand");
  // Written, it would be read as no list at all: refused before the write.
  if (auto why = unreadable(*after))
    return std::unexpected(file.string() + " would be " + *why + ", with this change; left as it is");
  if (*after != before || !*current) {
    if (auto dir = private_parent(*target); !dir) return std::unexpected(dir.error());
    if (auto w = dotfile::write_atomic(*target, *after, 0600); !w) return std::unexpected(w.error());
  }
  return terminals_of(*after);
}

Outcome command(const CommandOptions& options, bool json, const std::optional<fs::path>& file) {
  const int chosen = int(options.init) + int(options.terminals) + int(options.add.has_value()) + int(options.remove.has_value());
  if (chosen != 1)
    return Outcome::usage("config takes one of --init, --terminals, --add-terminal ID, --remove-terminal ID");
  if (!file) return Outcome::failure("no configuration file: HOME is not set");
  constexpr auto kReplace = nlohmann::json::error_handler_t::replace;
  if (options.init) {
    auto made = init(*file);
    if (!made) return Outcome::failure(made.error());
    if (json) return Outcome::ok(nlohmann::json{{"path", file->string()}}.dump(-1, ' ', false, kReplace) + "\n");
    if (*made) return Outcome::ok("created " + file->string() + " (every setting commented out, with its default)\n");
    return Outcome::ok(file->string() + " is already there: left as it is\n");
  }
  // A refused id is said with the option that gave it.
  for (const auto& [given, name] : {std::pair{&options.add, "--add-terminal"}, std::pair{&options.remove, "--remove-terminal"}})
    if (*given)
      if (auto why = refuse_terminal_id(**given)) return Outcome::failure(std::string(name) + ": " + *why);
  std::expected<std::vector<std::string>, std::string> list;
  if (options.terminals) list = terminals(*file);
  else if (options.add) list = change_terminals(*file, Change::Add, *options.add);
  else list = change_terminals(*file, Change::Remove, *options.remove);
  if (!list) return Outcome::failure(list.error());
  if (json) return Outcome::ok(nlohmann::json(*list).dump(-1, ' ', false, kReplace) + "\n");
  std::string out;
  for (const std::string& id : *list) out += id + "\n";
  return Outcome::ok(out);
}

}  // namespace brumlet_bm::config_cmd
