/*
 * Turns the tool's JSON text into typed records, by two roads that have to agree. For commands,
 * sessions and lists of them, decode first tries Direct, a single forward pass that gives either a
 * full value or nothing. When it gives nothing, and for the other types, the text is parsed into a
 * tree, which readValue and Reader walk while a chain of Place objects remembers the position for
 * the error text. Both roads match keys through convertKey, so a field added or made optional on
 * one road must be changed on the other as well.
 */
#include "BrumletKit/BmJSON.hpp"

#include <nlohmann/json.hpp>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "BrumletKit/JsonNumber.hpp"

namespace BrumletKit::BmJSON {

namespace {

using nlohmann::json;

// Lets readValue recognise a list by its type and reach the element type through value_type.
template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<QList<T>> : std::true_type {};

// Where a value sits in the answer, for the failure's detail: a chain up to
// the whole answer, spelt out only when something fails.
struct Place {
  // Not owned. A place lives on the stack of the call that made it, so a child may be used only
  // during that call and must not be stored beyond it.
  const Place* parent = nullptr;
  std::string_view key;  ///< a field's key; empty for an element or the whole answer
  std::size_t index = 0;
  bool isElement = false;

  Place field(std::string_view k) const { return {this, k, 0, false}; }
  Place element(std::size_t i) const { return {this, {}, i, true}; }
  // Built from the outermost place inwards. For the command text of the third running command in
  // the first session of a list: the root gives nothing, then "[0]", then "[0].running", then
  // "[0].running[2]", and at last "[0].running[2].cmd".
  std::string text() const {
    std::string path = parent ? parent->text() : std::string();
    if (isElement) return path + "[" + std::to_string(index) + "]";
    if (key.empty()) return path;
    return path.empty() ? std::string(key) : path + "." + std::string(key);
  }
};

// At the root there is no path, so the message stands alone, without a colon.
QString failure(const Place& place, std::string_view what) {
  const std::string path = place.text();
  return QString::fromStdString(path.empty() ? std::string(what) : path + ": " + std::string(what));
}

class Reader;

// Declared ahead because the two depend on each other: Reader calls readValue for a field, and
// readValue makes a new Reader when that field is itself a record.
template <class T>
std::optional<T> readValue(const json& v, const Place& place, QString& error);

// One JSON object being read field by field. The first failure is kept in
// `error`; every later read is skipped, so a record reads straight down.
class Reader {
 public:
  // Keeps pointers into v and references to the place and the error, so all three must outlive the
  // reader.
  Reader(const json& v, const Place& place, QString& error) : place_(place), error_(error) {
    if (!error_.isEmpty()) return;
    if (!v.is_object()) {
      error_ = failure(place_, "not an object");
      return;
    }
    const auto& object = v.get_ref<const json::object_t&>();
    fields_.reserve(object.size());
    // Keys are stored in converted form, so "exit_code" and "exitCode" in the answer both serve
    // the same field.
    for (const auto& [key, value] : object) fields_.emplace_back(convertKey(key), &value);
  }

  // On failure the result is a default value that only fills the place; error tells that it must
  // not be used, and keep in readValue drops the record.
  template <class T>
  T required(std::string_view key) {
    const json* v = find(key);
    // Must come before the missing test. After "not an object" the field list is empty, and
    // without this check the real reason would be replaced by "missing" for the first field.
    if (!error_.isEmpty()) return T{};
    if (!v) {
      error_ = failure(place_.field(key), "missing");
      return T{};
    }
    if (v->is_null()) {
      error_ = failure(place_.field(key), "null");
      return T{};
    }
    return readValue<T>(*v, place_.field(key), error_).value_or(T{});
  }

  // An absent key and a null both mean no value and are no failure. A value of the wrong type
  // still is one: it sets error, and the whole record is refused.
  template <class T>
  std::optional<T> optional(std::string_view key) {
    const json* v = find(key);
    if (!error_.isEmpty() || !v || v->is_null()) return std::nullopt;
    return readValue<T>(*v, place_.field(key), error_);
  }

 private:
  // Two keys that convert alike: the later one in the object's order wins.
  const json* find(std::string_view key) const {
    const std::string name = convertKey(key);
    // The object is sorted by its raw keys. Since 'C' sorts before '_', "exitCode" comes before
    // "exit_code", so with both present the backward search finds the value of "exit_code".
    for (auto it = fields_.rbegin(); it != fields_.rend(); ++it)
      if (it->first == name) return it->second;
    return nullptr;
  }

  const Place& place_;
  QString& error_;
  std::vector<std::pair<std::string, const json*>> fields_;
};

template <class E, std::size_t N>
std::optional<E> word(const json& v, const Place& path, QString& error,
                      const std::pair<std::string_view, E> (&words)[N]) {
  if (!v.is_string()) {
    error = failure(path, "not a string");
    return std::nullopt;
  }
  const auto& text = v.get_ref<const std::string&>();
  for (const auto& [w, value] : words)
    if (text == w) return value;
  // Quotes at most 40 bytes of the word, so that a long string in the answer does not flood the
  // message.
  error = failure(path, "unknown word \"" + text.substr(0, 40) + "\"");
  return std::nullopt;
}

// Reads straight through without stopping at a failure, because Reader skips what follows the
// first one. The order of the lines decides which failure is reported: with both id and cmd absent
// the message is "id: missing". The choice between required and optional must match
// commandRequired, or the two roads would accept different answers.
CommandInfo readCommand(const json& v, const Place& path, QString& error) {
  Reader r(v, path, error);
  CommandInfo c;
  c.id = r.required<std::int64_t>("id");
  c.session = r.required<QString>("session");
  c.cmd = r.required<QString>("cmd");
  c.cwd = r.required<QString>("cwd");
  c.status = r.required<CommandInfo::Status>("status");
  c.statusText = r.required<QString>("status_text");
  c.exitCode = r.optional<std::int32_t>("exit_code");
  c.startedAtMs = r.required<std::int64_t>("started_at_ms");
  c.endedAtMs = r.optional<std::int64_t>("ended_at_ms");
  c.durationMs = r.optional<std::uint64_t>("duration_ms");
  c.bytes = r.required<std::uint64_t>("bytes");
  c.hasOutput = r.required<bool>("has_output");
  c.skip = r.optional<bool>("skip");
  c.screen = r.optional<bool>("screen");
  c.branch = r.optional<QString>("branch");
  c.markdown = r.optional<QString>("markdown");
  c.text = r.optional<QString>("text");
  c.originalLines = r.optional<std::int64_t>("original_lines");
  c.keptLines = r.optional<std::int64_t>("kept_lines");
  c.redactions = r.optional<std::int64_t>("redactions");
  c.altScreen = r.optional<bool>("alt_screen");
  c.binary = r.optional<bool>("binary");
  c.truncated = r.optional<bool>("truncated");
  c.outputDamaged = r.optional<bool>("output_damaged");
  return c;
}

// A session with nothing running must still carry "running" as an empty list; absent or null is a
// failure. Nested commands go through readCommand, so one bad command refuses the whole session.
// The required fields must match sessionRequired.
SessionInfo readSession(const json& v, const Place& path, QString& error) {
  Reader r(v, path, error);
  SessionInfo s;
  s.id = r.required<QString>("id");
  s.shortId = r.required<QString>("short_id");
  s.pid = r.required<std::int32_t>("pid");
  s.tty = r.optional<QString>("tty");
  s.terminal = r.optional<QString>("terminal");
  s.startedAtMs = r.required<std::int64_t>("started_at_ms");
  s.endedAtMs = r.optional<std::int64_t>("ended_at_ms");
  s.running = r.required<QList<CommandInfo>>("running");
  s.last = r.optional<CommandInfo>("last");
  return s;
}

DoctorCheck readCheck(const json& v, const Place& path, QString& error) {
  Reader r(v, path, error);
  DoctorCheck c;
  c.id = r.required<QString>("id");
  c.level = r.required<DoctorCheck::Level>("level");
  c.what = r.required<QString>("what");
  c.fix = r.optional<QString>("fix");
  return c;
}

template <class T>
std::optional<T> readValue(const json& v, const Place& path, QString& error) {
  // The record readers return a record even after a failure. Their call is evaluated as the
  // argument, before this body runs, so error is already set when it is tested here.
  const auto keep = [&](T value) -> std::optional<T> {
    if (!error.isEmpty()) return std::nullopt;
    return value;
  };
  // Has to stay ahead of the integer branch: bool counts as an integral type too and would
  // otherwise be read as a number.
  if constexpr (std::is_same_v<T, bool>) {
    if (!v.is_boolean()) {
      error = failure(path, "not true or false");
      return std::nullopt;
    }
    return v.get<bool>();
  } else if constexpr (std::is_integral_v<T>) {
    auto n = wholeNumber<T>(v);
    if (!n) {
      error = failure(path, n.error());
      return std::nullopt;
    }
    return *n;
  } else if constexpr (std::is_same_v<T, QString>) {
    if (!v.is_string()) {
      error = failure(path, "not a string");
      return std::nullopt;
    }
    return QString::fromStdString(v.get_ref<const std::string&>());
  } else if constexpr (std::is_same_v<T, CommandInfo::Status>) {
    using S = CommandInfo::Status;
    // The same words are spelt out again in Direct's reader for the status. A new status needs
    // both: if missing there, answers merely take the slower road; if missing here, they fail.
    static constexpr std::pair<std::string_view, S> words[] = {
        {"running", S::running}, {"completed", S::completed}, {"unterminated", S::unterminated}};
    return word(v, path, error, words);
  } else if constexpr (std::is_same_v<T, DoctorCheck::Level>) {
    using L = DoctorCheck::Level;
    static constexpr std::pair<std::string_view, L> words[] = {{"ok", L::ok}, {"warn", L::warn}, {"fail", L::fail}};
    return word(v, path, error, words);
  } else if constexpr (std::is_same_v<T, CommandInfo>) {
    return keep(readCommand(v, path, error));
  } else if constexpr (std::is_same_v<T, SessionInfo>) {
    return keep(readSession(v, path, error));
  } else if constexpr (std::is_same_v<T, DoctorCheck>) {
    return keep(readCheck(v, path, error));
  } else if constexpr (std::is_same_v<T, ConfigFile>) {
    Reader r(v, path, error);
    return keep(ConfigFile{r.required<QString>("path")});
  } else if constexpr (std::is_same_v<T, QStringList> || IsList<T>::value) {
    if (!v.is_array()) {
      error = failure(path, "not a list");
      return std::nullopt;
    }
    T list;
    list.reserve(static_cast<qsizetype>(v.size()));
    // The first bad element ends the list, and its index is in the message. No partial list is
    // returned.
    for (std::size_t i = 0; i < v.size(); ++i) {
      auto item = readValue<typename T::value_type>(v[i], path.element(i), error);
      if (!item) return std::nullopt;
      list.append(std::move(*item));
    }
    return list;
  } else {
    // Depends on T, so it fires only when this branch is really instantiated for a type that no
    // branch above handles.
    static_assert(!sizeof(T), "no JSON reader for this type");
  }
}


// ---- The direct reader ----
//
// bm's own answers as it writes them (known keys, once each, integers without
// fraction, every value of its field's type) are read straight into records
// in one pass over the text; the document reader above builds a tree of
// every value first, and costs several times as much on the copy shortcut's
// road. Whatever this reader does not take as certain (an unknown key that
// converts to a known one, a repeated key, a float, a number near the
// limits, an escape it does not know, any error) sends the whole answer to
// the document reader, so answers and failures stay exactly its.
class Direct {
 public:
  // The text is not copied and must outlive the reader. Once a method has returned false, the
  // position and the target may be left half way, so the reader must then be given up, not tried
  // again.
  Direct(const char* begin, const char* end) : p_(begin), end_(end) {}

  // Anything but white space after the value is refused, so two values in a row or a cut and
  // repeated answer do not pass.
  template <class T>
  bool whole(T& out) {
    space();
    if (!value(out)) return false;
    space();
    return p_ == end_;
  }

 private:
  // Field tables: the key, a bit of its own, and whether it must be there.
  enum CommandField : std::uint32_t {
    // The order must be that of commandKeys, because one index serves as the place in the key
    // table, the bit in the seen mask and the case in the switch. There are 24 fields, and the
    // 32-bit mask leaves room for 32.
    cId, cSession, cCmd, cCwd, cStatus, cStatusText, cExitCode, cStartedAtMs, cEndedAtMs, cDurationMs, cBytes,
    cHasOutput, cSkip, cScreen, cBranch, cMarkdown, cText, cOriginalLines, cKeptLines, cRedactions, cAltScreen,
    cBinary, cTruncated, cOutputDamaged, commandFields
  };
  enum SessionField : std::uint32_t {
    sId, sShortId, sPid, sTty, sTerminal, sStartedAtMs, sEndedAtMs, sRunning, sLast, sessionFields
  };
  static constexpr std::string_view commandKeys[commandFields] = {
      "id", "session", "cmd", "cwd", "status", "status_text", "exit_code", "started_at_ms", "ended_at_ms",
      "duration_ms", "bytes", "has_output", "skip", "screen", "branch", "markdown", "text", "original_lines",
      "kept_lines", "redactions", "alt_screen", "binary", "truncated", "output_damaged"};
  // Must name the same fields that readCommand reads as required. A field missing here would let
  // an answer without it pass with a default value, where the document reader reports a failure.
  static constexpr std::uint32_t commandRequired = 1u << cId | 1u << cSession | 1u << cCmd | 1u << cCwd |
                                                   1u << cStatus | 1u << cStatusText | 1u << cStartedAtMs |
                                                   1u << cBytes | 1u << cHasOutput;
  static constexpr std::string_view sessionKeys[sessionFields] = {
      "id", "short_id", "pid", "tty", "terminal", "started_at_ms", "ended_at_ms", "running", "last"};
  // The counterpart of the required fields in readSession.
  static constexpr std::uint32_t sessionRequired =
      1u << sId | 1u << sShortId | 1u << sPid | 1u << sStartedAtMs | 1u << sRunning;

  void space() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  // On a mismatch only white space has been passed, so the caller can try another character at the
  // same place.
  bool take(char c) {
    space();
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }
  // Skips no white space, which the search for a second escape inside a string relies on. What
  // follows the word is not checked here: in "truex" the x is left over, and the caller fails when
  // it looks for a comma or a closing bracket.
  bool word(std::string_view w) {
    if (static_cast<std::size_t>(end_ - p_) < w.size() || std::string_view(p_, w.size()) != w) return false;
    p_ += w.size();
    return true;
  }
  // When the value is something else, nothing but white space is consumed, so optional can go on
  // to read it.
  bool null() {
    space();
    return p_ != end_ && *p_ == 'n' && word("null");
  }

  // One well-formed UTF-8 sequence at p_ (the JSON reader's own rules: no
  // overlong forms, no surrogates, nothing past U+10FFFF); p_ moves past it.
  bool utf8() {
    const auto byte = [this](std::ptrdiff_t i) { return static_cast<unsigned char>(p_[i]); };
    const unsigned char lead = byte(0);
    int more = 0;
    // The second byte has a narrower range after some lead bytes. E0 must be followed by at least
    // A0, or the code would have fitted in two bytes; ED by at most 9F, or it would be a
    // surrogate. F0 and F4 guard the lower and upper end of the four-byte forms in the same way.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) more = 1;
    else if (lead == 0xE0) more = 2, low = 0xA0;
    else if (lead == 0xED) more = 2, high = 0x9F;
    else if (lead >= 0xE1 && lead <= 0xEF) more = 2;
    else if (lead == 0xF0) more = 3, low = 0x90;
    else if (lead == 0xF4) more = 3, high = 0x8F;
    else if (lead >= 0xF1 && lead <= 0xF3) more = 3;
    else return false;
    // The lead byte counts too: a three-byte sequence has more = 2 and needs at least three bytes
    // left, so two are not enough.
    if (end_ - p_ <= more) return false;
    if (byte(1) < low || byte(1) > high) return false;
    for (int i = 2; i <= more; ++i)
      if (byte(i) < 0x80 || byte(i) > 0xBF) return false;
    p_ += more + 1;
    return true;
  }

  // Each digit shifts the result by four bits, so "00e9" gives 0xE9. It may stop part way through
  // the digits on failure.
  bool hex4(std::uint32_t& out) {
    if (end_ - p_ < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = *p_++;
      out <<= 4;
      if (c >= '0' && c <= '9') out |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') out |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') out |= static_cast<std::uint32_t>(c - 'A' + 10);
      else return false;
    }
    return true;
  }

  // Writes the code as UTF-8. For 0x20AC the third branch applies: 0xE0 | 2 is E2, 0x80 | 0x02 is
  // 82 and 0x80 | 0x2C is AC. Callers pass no lone surrogates; the string reader refuses them
  // first.
  static void append(std::string& text, std::uint32_t code) {
    if (code < 0x80) {
      text += static_cast<char>(code);
    } else if (code < 0x800) {
      text += static_cast<char>(0xC0 | code >> 6);
      text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      text += static_cast<char>(0xE0 | code >> 12);
      text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      text += static_cast<char>(0xF0 | code >> 18);
      text += static_cast<char>(0x80 | (code >> 12 & 0x3F));
      text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      text += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  // A string at p_ (after spaces): its UTF-8 bytes into `out`, or only
  // checked when `out` is null. Text without escapes is not copied.
  bool string(QString* out) {
    if (!take('"')) return false;
    const char* start = p_;
    std::string unescaped;
    bool escaped = false;
    for (;;) {
      if (p_ == end_) return false;
      const unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') break;
      // JSON allows control characters in a string only as escapes.
      if (c < 0x20) return false;
      if (c >= 0x80) {
        const char* from = p_;
        if (!utf8()) return false;
        if (escaped) unescaped.append(from, p_);
        continue;
      }
      if (c != '\\') {
        if (escaped) unescaped += static_cast<char>(c);
        ++p_;
        continue;
      }
      // Until the first escape the value is just the stretch of text from start, and nothing is
      // copied. Here that stretch is copied once, and from then on each further character is added
      // to the copy as well.
      if (!escaped) {
        unescaped.assign(start, p_);
        escaped = true;
      }
      if (++p_ == end_) return false;
      switch (*p_++) {
        case '"': unescaped += '"'; break;
        case '\\': unescaped += '\\'; break;
        case '/': unescaped += '/'; break;
        case 'b': unescaped += '\b'; break;
        case 'f': unescaped += '\f'; break;
        case 'n': unescaped += '\n'; break;
        case 'r': unescaped += '\r'; break;
        case 't': unescaped += '\t'; break;
        case 'u': {
          std::uint32_t code = 0;
          if (!hex4(code)) return false;
          // The second half of a pair cannot come first. Such text is left to the document reader
          // to judge.
          if (code >= 0xDC00 && code <= 0xDFFF) return false;
          if (code >= 0xD800 && code <= 0xDBFF) {
            std::uint32_t second = 0;
            if (!word("\\u") || !hex4(second) || second < 0xDC00 || second > 0xDFFF) return false;
            // Joins a surrogate pair. For D83D and DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x10000
            // + 0xF400 + 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (second - 0xDC00);
          }
          append(unescaped, code);
          break;
        }
        default:
          return false;
      }
    }
    // Remembers the closing quote as the end of the text and moves past it.
    const char* stop = p_++;
    if (out) {
      *out = escaped ? QString::fromStdString(unescaped)
                     : QString::fromUtf8(start, static_cast<qsizetype>(stop - start));
    }
    return true;
  }

  // A key: only plain ASCII without escapes is compared here.
  bool key(std::string_view& out) {
    // The key handed out is a view into the text, not a copy. The colon is consumed as well, so
    // the next thing to read is the value. An escaped or non-ASCII key is no error in itself; it
    // sends the whole answer to the document reader.
    if (!take('"')) return false;
    const char* start = p_;
    while (p_ != end_ && *p_ != '"') {
      const unsigned char c = static_cast<unsigned char>(*p_);
      if (c < 0x20 || c >= 0x80 || c == '\\') return false;
      ++p_;
    }
    if (p_ == end_) return false;
    out = std::string_view(start, static_cast<std::size_t>(p_ - start));
    ++p_;
    return take(':');
  }

  // A whole number as the document reader reads it into I, taken only where
  // it cannot differ: no fraction or exponent, at most 18 digits.
  template <class I>
  bool integer(I& out) {
    space();
    const bool negative = p_ != end_ && *p_ == '-';
    if (negative) ++p_;
    const char* digits = p_;
    std::int64_t value = 0;
    while (p_ != end_ && *p_ >= '0' && *p_ <= '9') value = value * 10 + (*p_++ - '0');
    const auto count = p_ - digits;
    // A lone minus has no digits, and JSON forbids leading zeros, so "007" is refused while a
    // single "0" passes.
    if (count == 0 || count > 18 || (count > 1 && *digits == '0')) return false;
    // Forms such as 12.0 or 1e3 are left to the document reader, which decides whether they count
    // as whole.
    if (p_ != end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E')) return false;
    if (negative) value = -value;
    using L = std::numeric_limits<I>;
    // The range is tested before the conversion, so a pid of 3000000000 is refused for a 32-bit
    // field instead of wrapping round. For an unsigned target a negative value is refused.
    if constexpr (L::is_signed) {
      if (value < static_cast<std::int64_t>(L::min()) || value > static_cast<std::int64_t>(L::max())) return false;
    } else {
      if (value < 0) return false;
    }
    out = static_cast<I>(value);
    return true;
  }

  bool boolean(bool& out) {
    space();
    if (p_ != end_ && *p_ == 't' && word("true")) return out = true, true;
    if (p_ != end_ && *p_ == 'f' && word("false")) return out = false, true;
    return false;
  }

  // Any value, checked and passed over (an unknown key's): numbers only in
  // the simple form above, nesting only so deep.
  bool skip(int depth = 0) {
    space();
    // The recursion goes one level deeper for each nested list or object, so the limit also bounds
    // the stack used by an unknown value.
    if (p_ == end_ || depth > 32) return false;
    switch (*p_) {
      case '"':
        return string(nullptr);
      case 't':
        return word("true");
      case 'f':
        return word("false");
      case 'n':
        return word("null");
      case '[': {
        ++p_;
        // An empty list is handled first because the loop expects a value after the bracket and
        // after each comma. This is also why "[1,]" fails: after the comma, the closing bracket is
        // read as a number without digits.
        if (take(']')) return true;
        do {
          if (!skip(depth + 1)) return false;
        } while (take(','));
        return take(']');
      }
      case '{': {
        ++p_;
        if (take('}')) return true;
        do {
          space();
          if (!string(nullptr) || !take(':') || !skip(depth + 1)) return false;
        } while (take(','));
        return take('}');
      }
      default: {
        // Only whole numbers pass, so 1.5 under an unknown key is enough to hand the entire answer
        // to the document reader.
        std::int64_t ignored = 0;
        return integer(ignored);
      }
    }
  }

  // The members of an object, each handed to `field` with its index in
  // `keys` (a key of no field is passed over), then a check that every
  // required one came.
  template <std::size_t N, class Field>
  bool members(const std::string_view (&keys)[N], std::uint32_t required, Field field) {
    if (!take('{')) return false;
    std::uint32_t seen = 0;
    // An empty object skips the loop and then fails the mask test below if any field is required.
    if (!take('}')) {
      do {
        std::string_view name;
        if (!key(name)) return false;
        std::size_t index = 0;
        while (index < N && keys[index] != name) ++index;
        if (index == N) {
          // A key the document reader would take for a field (its converted
          // form) is left to it.
          const std::string converted = convertKey(name);
          // Given "exitCode", no entry of the table is equal, but "exit_code" converts to the same
          // name. Passing over it would lose a value that the document reader uses.
          for (const std::string_view known : keys)
            if (convertKey(known) == converted) return false;
          if (!skip()) return false;
          continue;
        }
        // With a key given twice, which value counts is the document reader's decision, so nothing
        // is chosen here.
        if (seen & (1u << index)) return false;
        seen |= 1u << index;
        if (!field(index)) return false;
      } while (take(','));
      if (!take('}')) return false;
    }
    // Fields beyond the required ones may be set in seen; only the required bits are compared.
    return (seen & required) == required;
  }

  template <class T>
  bool optional(std::optional<T>& out) {
    // A null leaves the target as it was. The records are newly made when reading begins and
    // repeated keys are refused, so it is still empty.
    if (null()) return true;
    T value{};
    // The local variable hides the overloads of the same name, hence the explicit this.
    if (!this->value(value)) return false;
    out = std::move(value);
    return true;
  }

  bool value(QString& out) { return string(&out); }
  bool value(bool& out) { return boolean(out); }
  bool value(std::int32_t& out) { return integer(out); }
  bool value(std::int64_t& out) { return integer(out); }
  bool value(std::uint64_t& out) { return integer(out); }
  bool value(CommandInfo::Status& out) {
    // The white space must be passed before the position is kept, because the view below counts on
    // it being the opening quote.
    space();
    const char* at = p_;
    if (!string(nullptr)) return false;
    // The view leaves out both quotes: for "running" the position has moved 9 characters, and 9 -
    // 2 gives the 7 letters. Escapes are not resolved, so a status written with one matches no
    // word and goes to the document reader.
    const std::string_view text(at + 1, static_cast<std::size_t>(p_ - at - 2));
    if (text == "running") out = CommandInfo::Status::running;
    else if (text == "completed") out = CommandInfo::Status::completed;
    else if (text == "unterminated") out = CommandInfo::Status::unterminated;
    else return false;
    return true;
  }

  template <class T>
  bool value(QList<T>& out) {
    if (!take('[')) return false;
    if (take(']')) return true;
    do {
      // A fresh item for each round, so an optional field absent from one record does not keep the
      // value of the record before.
      T item{};
      if (!value(item)) return false;
      out.append(std::move(item));
    } while (take(','));
    return take(']');
  }

  // Required fields go through value, which refuses null; the others go through optional, which
  // takes it as absent. A new field needs its enumerator, its key and its case here, as well as
  // its line in readCommand.
  bool value(CommandInfo& c) {
    return members(commandKeys, commandRequired, [&](std::size_t field) {
      switch (field) {
        case cId: return value(c.id);
        case cSession: return value(c.session);
        case cCmd: return value(c.cmd);
        case cCwd: return value(c.cwd);
        case cStatus: return value(c.status);
        case cStatusText: return value(c.statusText);
        case cExitCode: return optional(c.exitCode);
        case cStartedAtMs: return value(c.startedAtMs);
        case cEndedAtMs: return optional(c.endedAtMs);
        case cDurationMs: return optional(c.durationMs);
        case cBytes: return value(c.bytes);
        case cHasOutput: return value(c.hasOutput);
        case cSkip: return optional(c.skip);
        case cScreen: return optional(c.screen);
        case cBranch: return optional(c.branch);
        case cMarkdown: return optional(c.markdown);
        case cText: return optional(c.text);
        case cOriginalLines: return optional(c.originalLines);
        case cKeptLines: return optional(c.keptLines);
        case cRedactions: return optional(c.redactions);
        case cAltScreen: return optional(c.altScreen);
        case cBinary: return optional(c.binary);
        case cTruncated: return optional(c.truncated);
        case cOutputDamaged: return optional(c.outputDamaged);
      }
      return false;
    });
  }

  // Here the reader recurses: running reads a list of commands and last a single command, both
  // through the overloads above.
  bool value(SessionInfo& s) {
    return members(sessionKeys, sessionRequired, [&](std::size_t field) {
      switch (field) {
        case sId: return value(s.id);
        case sShortId: return value(s.shortId);
        case sPid: return value(s.pid);
        case sTty: return optional(s.tty);
        case sTerminal: return optional(s.terminal);
        case sStartedAtMs: return value(s.startedAtMs);
        case sEndedAtMs: return optional(s.endedAtMs);
        case sRunning: return value(s.running);
        case sLast: return optional(s.last);
      }
      return false;
    });
  }

  // The reading position; it only moves forward, and there is no way back to an earlier place.
  const char* p_;
  const char* end_;
};

// The types for which decode tries the direct road first. A type added here needs an overload of
// value in Direct and the matching instantiation at the end.
template <class T>
constexpr bool readsDirectly = std::is_same_v<T, CommandInfo> || std::is_same_v<T, SessionInfo> ||
                               std::is_same_v<T, QList<CommandInfo>> || std::is_same_v<T, QList<SessionInfo>>;

}  // namespace

// Drops the underscores between the first and last other character and raises the letter after
// them, while those at either end stay: "exit_code" becomes "exitCode" and "_a__b_" becomes
// "_aB_". A key that is empty or all underscores comes back unchanged.
std::string convertKey(std::string_view key) {
  const auto first = key.find_first_not_of('_');
  if (first == std::string_view::npos) return std::string(key);
  const auto last = key.find_last_not_of('_');
  // Most keys have no underscore between letters: they stay as they are.
  if (key.substr(first, last - first + 1).find('_') == std::string_view::npos) return std::string(key);
  std::string out(key.substr(0, first));
  out.reserve(key.size());
  bool upper = false;
  for (char ch : key.substr(first, last - first + 1)) {
    if (ch == '_') {
      upper = true;
      continue;
    }
    // Only the letters a to z are raised, independent of locale. A digit uses up the mark, so
    // "a_2b" becomes "a2b".
    out += upper && ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
    upper = false;
  }
  out += key.substr(last + 1);
  return out;
}

// A refusal by the direct reader carries no reason and is not a failure yet. The same bytes are
// read again as a document, which gives either the value or the error text.
template <class T>
std::expected<T, QString> decode(QByteArrayView bytes) {
  if constexpr (readsDirectly<T>) {
    if (std::optional<T> value = decodeDirect<T>(bytes)) return std::move(*value);
  }
  return decodeDocument<T>(bytes);
}

template <class T>
std::optional<T> decodeDirect(QByteArrayView bytes) {
  static_assert(readsDirectly<T>);
  T value{};
  // A value filled in part before the refusal is dropped here and never reaches the caller.
  if (!Direct(bytes.data(), bytes.data() + bytes.size()).whole(value)) return std::nullopt;
  return value;
}

template <class T>
std::expected<T, QString> decodeDocument(QByteArrayView bytes) {
  // Without exceptions: a text that does not parse comes back discarded.
  const json v = json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (v.is_discarded()) return std::unexpected(QStringLiteral("not JSON"));
  QString error;
  // The empty place is the root of the paths in messages; as a temporary it lasts until this call
  // has returned, which covers the places chained to it.
  auto value = readValue<T>(v, Place{}, error);
  if (!value) return std::unexpected(error);
  return std::move(*value);
}

// The templates are defined in this source file, so other files can link only against the types
// instantiated below. A new type needs a line here besides its branch in readValue.
#define BRUMLET_DECODES(T)                                                     \
  template std::expected<T, QString> decode<T>(QByteArrayView);                \
  template std::expected<T, QString> decodeDocument<T>(QByteArrayView);
// For types that satisfy readsDirectly; decodeDirect asserts this, so a wrong type in the list
// stops the build.
#define BRUMLET_DECODES_DIRECTLY(T) \
  BRUMLET_DECODES(T)                \
  template std::optional<T> decodeDirect<T>(QByteArrayView);
BRUMLET_DECODES_DIRECTLY(CommandInfo)
BRUMLET_DECODES_DIRECTLY(QList<CommandInfo>)
BRUMLET_DECODES_DIRECTLY(SessionInfo)
BRUMLET_DECODES_DIRECTLY(QList<SessionInfo>)
BRUMLET_DECODES(DoctorCheck)
BRUMLET_DECODES(QList<DoctorCheck>)
BRUMLET_DECODES(ConfigFile)
BRUMLET_DECODES(QStringList)
#undef BRUMLET_DECODES_DIRECTLY
#undef BRUMLET_DECODES

}  // namespace BrumletKit::BmJSON
