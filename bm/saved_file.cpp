/*
 * Reads saved.toml into a list of entries and writes such a list back as a whole. load refuses
 * what it does not understand, since render writes only the fields of Entry and anything else
 * would be lost at the next store. Callers load, change the list in memory with upsert or by hand,
 * then store it. Ids are the handle between these steps: after load they are distinct and at least
 * 1, while 0 inside load marks an entry still waiting for a number.
 */
#include "bm/saved_file.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>

#include <toml++/toml.h>

#include "bm/dotfile.hpp"
#include "core/config.hpp"
#include "platform/text.hpp"

namespace brumlet_bm::saved_file {
namespace {

namespace fs = std::filesystem;

// A file of saved command lines is a few kilobytes; anything much larger was
// not written by us or by hand, and is refused rather than parsed.
constexpr std::size_t kMaxFileBytes = 1 << 20;

// Nested arrays and inline tables make the parser recurse; our file has none
// deeper than two, so a deep one is refused before parsing.
constexpr int kMaxNesting = 32;

// render puts this first on each write, so it comes back if the user removed it.
constexpr std::string_view kHeader =
    "# Saved commands of bm: `bm save \"note\"` adds one, the saved-commands key finds them.\n"
    "# A plain file: edit it by hand and keep it with your dotfiles. Saving the same\n"
    "# command again updates its note. Recordings expiring and `bm forget` never touch it.\n";

// For a file that was read but is refused. The promise not to write over it rests on callers
// stopping when load fails, before they reach store.
BmError bad(const fs::path& path, std::string what) {
  return BmError::failure(path.string() + " " + std::move(what) +
                          " (fix it by hand or move it away; bm will not write over it)");
}

// Takes the line where the parser saw the value begin, so the user can go straight to it.
BmError bad_at(const fs::path& path, const toml::source_region& where, std::string what) {
  return bad(path, "line " + std::to_string(where.begin.line) + ": " + std::move(what));
}

// The line of the first bracket that opens deeper than kMaxNesting, outside
// strings and comments; none when the text stays shallow.
std::optional<std::size_t> too_deep(std::string_view text) {
  // Rises with each opening bracket and falls with each closing one: `[[command]]` goes to 2 and
  // back to 0, and the 33rd bracket left open is refused.
  int depth = 0;
  std::size_t line = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
    } else if (c == '#') {
      while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
    } else if (c == '"' || c == '\'') {
      // Three quotes in a row open a multi-line string, which ends at three of the same kind. An
      // empty "" followed by something else is not triple, and ends at its second quote.
      const bool triple = text.substr(i, 3) == std::string(3, c);
      const std::string close = triple ? std::string(3, c) : std::string(1, c);
      for (i += close.size(); i < text.size() && text.substr(i, close.size()) != close; ++i) {
        if (text[i] == '\n') ++line;
        // A backslash escapes the next character in double quotes only, so \" does not end the
        // string there; single-quoted TOML strings have no escapes.
        if (c == '"' && text[i] == '\\') ++i;
      }
      // Stops on the last character of the closing quotes, because the loop's own ++i steps past
      // it.
      i += close.size() - 1;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxNesting) return line;
    } else if (c == ']' || c == '}') {
      // Held at 0, so stray closing brackets cannot build up credit for deeper nesting later.
      depth = std::max(0, depth - 1);
    }
  }
  return std::nullopt;
}

// None both for a missing key and for a value of another type; callers that must tell them apart
// ask contains().
std::optional<std::string> string_of(const toml::table& t, std::string_view key) {
  if (const auto* v = t.get_as<std::string>(key)) return v->get();
  return std::nullopt;
}

// Unix milliseconds. The offset is subtracted to reach UTC: 09:30 at +02:00 has 120 minutes, so
// 7200000 ms come off and 07:30 UTC remains. A time without an offset is read as UTC.
std::int64_t ms_of(const toml::date_time& dt) {
  using namespace std::chrono;
  const sys_days day = year_month_day(year(dt.date.year), month(dt.date.month), std::chrono::day(dt.date.day));
  std::int64_t ms = duration_cast<milliseconds>(day.time_since_epoch()).count();
  ms += ((dt.time.hour * 60 + dt.time.minute) * 60 + dt.time.second) * 1000LL + dt.time.nanosecond / 1000000;
  if (dt.offset) ms -= dt.offset->minutes * 60000LL;
  return ms;
}

// RFC 3339 in UTC with milliseconds: 2025-01-31T09:30:00.250Z.
std::string date_time_text(std::int64_t ms) {
  using namespace std::chrono;
  const sys_time<milliseconds> t{milliseconds(ms)};
  // floor and not a plain cast, so times before 1970 keep a positive time of day: -1 ms falls on
  // 1969-12-31 at 23:59:59.999.
  const sys_days day = floor<days>(t);
  const year_month_day ymd(day);
  const hh_mm_ss hms(t - day);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()), static_cast<int>(hms.subseconds().count()));
  return buf;
}

// A TOML basic string: quotes, backslashes and control characters escaped.
std::string basic_string(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    // Unsigned, because bytes of 0x80 and up could be negative as char and would then pass the
    // test for control characters. As it is they are copied unchanged and UTF-8 text stays whole.
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04X", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

// Builds one entry from its table. Only the command is required; a missing id stays 0, a missing
// note empty, a missing time 0 and a missing repo none.
std::expected<Entry, BmError> entry_of(const fs::path& path, const toml::table& t) {
  Entry e;
  for (const auto& [key, value] : t) {
    const std::string_view k = key.str();
    if (k != "id" && k != "note" && k != "command" && k != "saved" && k != "repo")
      return std::unexpected(bad_at(path, value.source(), "has an unknown key \"" + std::string(k) +
                                                               "\" (known: id, note, command, saved, repo)"));
  }
  // For keys that are present only: it looks the key up again for its line and dereferences the
  // result.
  auto wrong = [&](std::string_view key, std::string_view kind) {
    return std::unexpected(bad_at(path, t.get(key)->source(), std::string(key) + " must be " + std::string(kind)));
  };
  if (t.contains("id")) {
    const auto* id = t.get_as<std::int64_t>("id");
    // Numbers below 1 are refused, which keeps 0 free to mean that no id was written.
    if (!id || id->get() < 1) return wrong("id", "a number of at least 1");
    e.id = id->get();
  }
  auto command = string_of(t, "command");
  if (!command) {
    if (t.contains("command")) return wrong("command", "text between quotes");
    return std::unexpected(bad_at(path, t.source(), "a [[command]] has no command = \"...\""));
  }
  e.command = std::move(*command);
  if (t.contains("note")) {
    auto note = string_of(t, "note");
    if (!note) return wrong("note", "text between quotes");
    e.note = std::move(*note);
  }
  if (t.contains("repo")) {
    auto repo = string_of(t, "repo");
    if (!repo) return wrong("repo", "text between quotes");
    e.repo = std::move(*repo);
  }
  if (t.contains("saved")) {
    const auto* when = t.get_as<toml::date_time>("saved");
    if (!when) return wrong("saved", "a date and time such as 2025-01-31T09:30:00Z");
    e.saved_ms = ms_of(when->get());
  }
  return e;
}

}  // namespace

std::optional<fs::path> default_path() {
  // An empty variable counts as not set.
  if (const char* explicit_path = std::getenv("BRUMLET_SAVED"); explicit_path && *explicit_path) {
    fs::path p(explicit_path);
    if (p.is_relative()) {
      std::error_code ec;
      p = fs::current_path(ec) / p;
    }
    return p;
  }
  auto config = brumlet_core::config::default_path();
  if (!config || config->empty()) return std::nullopt;
  return config->parent_path() / "saved.toml";
}

std::expected<std::vector<Entry>, BmError> load(const fs::path& path) {
  auto real = dotfile::resolve(path);
  if (!real) return std::unexpected(BmError::failure(real.error()));
  auto text = brumlet_platform::text::read_utf8_file(*real, kMaxFileBytes);
  if (!text) {
    // A missing file is an empty list, which lets the first save create it.
    if (text.error() == std::errc::no_such_file_or_directory) return std::vector<Entry>{};
    if (text.error() == std::errc::file_too_large)
      return std::unexpected(bad(path, "is larger than 1 MiB: not a saved-commands file"));
    if (text.error() == std::errc::illegal_byte_sequence)
      return std::unexpected(bad(path, "is not UTF-8 text"));
    return std::unexpected(BmError::failure("cannot read " + path.string() + ": " + text.error().message()));
  }
  if (auto line = too_deep(*text))
    return std::unexpected(bad(path, "line " + std::to_string(*line) + ": brackets nested too deeply"));

  toml::table doc;
  // toml::parse reports bad syntax by throwing; it is caught here so that callers see one kind of
  // error.
  try {
    doc = toml::parse(*text);
  } catch (const toml::parse_error& error) {
    return std::unexpected(bad_at(path, error.source(), "is not valid TOML: " + std::string(error.description())));
  }
  std::vector<Entry> entries;
  for (const auto& [key, value] : doc) {
    if (key.str() != "command")
      return std::unexpected(bad_at(path, value.source(), "has \"" + std::string(key.str()) +
                                                              "\" where only [[command]] entries belong"));
  }
  // Without this key the file holds no entries, as when only the header is left after the last one
  // was deleted.
  if (const toml::node* list = doc.get("command")) {
    const toml::array* array = list->as_array();
    if (!array) return std::unexpected(bad_at(path, list->source(), "command must be written as [[command]] entries"));
    for (const toml::node& node : *array) {
      const toml::table* t = node.as_table();
      if (!t) return std::unexpected(bad_at(path, node.source(), "command must be written as [[command]] entries"));
      auto e = entry_of(path, *t);
      if (!e) return std::unexpected(e.error());
      // Entries without an id all hold 0 at this point and must not count as duplicates of each
      // other.
      if (e->id && find(entries, e->id))
        return std::unexpected(bad_at(path, t->source(), "id " + std::to_string(e->id) + " is used twice"));
      entries.push_back(std::move(*e));
    }
  }
  // Numbering waits until the whole list is read, so a new number cannot collide with an id
  // further down: ids 5, none, 2, none become 5, 6, 2, 7.
  std::int64_t next = 0;
  for (const Entry& e : entries) next = std::max(next, e.id);
  for (Entry& e : entries)
    if (e.id == 0) e.id = ++next;
  return entries;
}

// Optional values are left out when unset, and load reads their absence back as unset.
std::string render(const std::vector<Entry>& entries) {
  std::string out(kHeader);
  for (const Entry& e : entries) {
    out += "\n[[command]]\nid = " + std::to_string(e.id) + "\nnote = " + basic_string(e.note) +
           "\ncommand = " + basic_string(e.command) + "\n";
    if (e.saved_ms) out += "saved = " + date_time_text(e.saved_ms) + "\n";
    if (e.repo) out += "repo = " + basic_string(*e.repo) + "\n";
  }
  return out;
}

std::expected<void, BmError> store(const fs::path& path, const std::vector<Entry>& entries) {
  // Checked before anything is written, because load refuses a file that is not UTF-8 and the
  // whole list would then be out of reach.
  for (const Entry& e : entries)
    if (!brumlet_platform::text::is_valid_utf8(e.command) || !brumlet_platform::text::is_valid_utf8(e.note))
      return std::unexpected(BmError::failure("saved.toml holds text only, and this command or note is not UTF-8"));
  auto real = dotfile::resolve(path);
  if (!real) return std::unexpected(BmError::failure(real.error()));
  auto written = dotfile::write_atomic(*real, render(entries), 0600);
  if (!written) return std::unexpected(BmError::failure(written.error()));
  return {};
}

// Matches on the exact command text. A match keeps its id and its place in the file; otherwise the
// entry goes to the end with the highest id plus one, so ids 1 and 4 are followed by 5.
std::int64_t upsert(std::vector<Entry>& entries, Entry entry) {
  auto same = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.command == entry.command; });
  if (same != entries.end()) {
    same->note = std::move(entry.note);
    same->saved_ms = entry.saved_ms;
    same->repo = std::move(entry.repo);
    return same->id;
  }
  std::int64_t next = 0;
  for (const Entry& e : entries) next = std::max(next, e.id);
  entry.id = next + 1;
  entries.push_back(std::move(entry));
  return entries.back().id;
}

// A plain scan. The index is good only until the list is changed.
std::optional<std::size_t> find(const std::vector<Entry>& entries, std::int64_t id) {
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].id == id) return i;
  return std::nullopt;
}

}  // namespace brumlet_bm::saved_file
