#include "core/marker.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "platform/text.hpp"

namespace brumlet_core::marker {
namespace {

constexpr char kEsc = '\x1b';
constexpr char kBel = '\x07';
constexpr std::string_view kIntroducer = "\x1b]";
constexpr std::string_view kPrefix = "7717;bm;";

// ---- field decoding -------------------------------------------------------

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Text with "\\" and "\xHH" escapes; any other backslash makes it invalid.
std::optional<std::string> decode_literal(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 1 >= text.size()) return std::nullopt;
    if (text[i + 1] == '\\') {
      out.push_back('\\');
      i += 1;
      continue;
    }
    if (text[i + 1] != 'x' || i + 3 >= text.size()) return std::nullopt;
    int hi = hex_value(text[i + 2]);
    int lo = hex_value(text[i + 3]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi << 4 | lo));
    i += 3;
  }
  return out;
}

constexpr std::array<std::int8_t, 256> kBase64Values = [] {
  std::array<std::int8_t, 256> values{};
  values.fill(-1);
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i)
    values[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
  return values;
}();

int base64_value(char c) { return kBase64Values[static_cast<unsigned char>(c)]; }

// Standard Base64, canonical form only: whole quads, "=" only as the padding
// of the last quad, and the bits the padding leaves over all zero. Accepting
// only one spelling per byte string keeps forged variants out.
std::optional<std::string> decode_base64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int a = base64_value(text[i]);
    int b = base64_value(text[i + 1]);
    if (a < 0 || b < 0) return std::nullopt;
    if (last && text[i + 2] == '=') {
      if (text[i + 3] != '=' || (b & 0x0f) != 0) return std::nullopt;
      out.push_back(static_cast<char>(a << 2 | b >> 4));
      break;
    }
    int c = base64_value(text[i + 2]);
    if (c < 0) return std::nullopt;
    if (last && text[i + 3] == '=') {
      if ((c & 0x03) != 0) return std::nullopt;
      out.push_back(static_cast<char>(a << 2 | b >> 4));
      out.push_back(static_cast<char>((b & 0x0f) << 4 | c >> 2));
      break;
    }
    int d = base64_value(text[i + 3]);
    if (d < 0) return std::nullopt;
    out.push_back(static_cast<char>(a << 2 | b >> 4));
    out.push_back(static_cast<char>((b & 0x0f) << 4 | c >> 2));
    out.push_back(static_cast<char>((c & 0x03) << 6 | d));
  }
  return out;
}

// ---- numbers ---------------------------------------------------------------

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Digits only, below or equal to `limit`; stops early on long inputs.
std::optional<std::uint64_t> parse_digits(std::string_view text, std::uint64_t limit) {
  if (!all_digits(text)) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (limit - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<std::uint64_t> parse_seq(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  return parse_digits(text, UINT64_MAX);
}

std::optional<std::int32_t> parse_exit(std::string_view text) {
  bool negative = false;
  if (text.starts_with('+') || text.starts_with('-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : INT32_MAX;
  auto magnitude = parse_digits(text, limit);
  if (!magnitude) return std::nullopt;
  const auto value = static_cast<std::int64_t>(*magnitude);
  return static_cast<std::int32_t>(negative ? -value : value);
}

// Walks the ";"-separated fields of a payload.
class Fields {
 public:
  explicit Fields(std::string_view payload) : rest_(payload) {}

  /// The text up to the next ";" or the end; separated() then tells which.
  std::string_view next() {
    const auto semi = rest_.find(';');
    std::string_view field = rest_.substr(0, semi);
    separated_ = semi != std::string_view::npos;
    rest_ = separated_ ? rest_.substr(semi + 1) : std::string_view{};
    return field;
  }
  bool separated() const { return separated_; }
  std::string_view rest() const { return rest_; }

 private:
  std::string_view rest_;
  bool separated_ = false;
};

}  // namespace

std::optional<std::string> decode_field(std::string_view field) {
  auto bytes = field.starts_with('~') ? decode_literal(field.substr(1)) : decode_base64(field);
  if (!bytes) return std::nullopt;
  return brumlet_platform::text::lossy_utf8(*bytes);
}

MarkerParser::MarkerParser(std::string nonce) : nonce_(std::move(nonce)) {}

std::optional<Marker> MarkerParser::finish_marker() {
  // The payload is left empty whatever happens; its capacity is kept.
  struct Clear {
    std::string& payload;
    ~Clear() { payload.clear(); }
  } clear{payload_};
  if (overflow_) return std::nullopt;

  Fields fields(payload_);
  if (fields.next() != nonce_ || !fields.separated() || fields.rest().empty()) return std::nullopt;

  const std::string_view kind = fields.next();
  if (!fields.separated()) return std::nullopt;  // "start"/"end" must be followed by ";"

  if (kind == "start") {
    Marker::Start start;
    auto cmd = decode_field(fields.next());
    if (!cmd) return std::nullopt;
    start.cmd = std::move(*cmd);
    if (fields.separated()) {
      auto cwd = decode_field(fields.next());
      if (!cwd) return std::nullopt;
      start.cwd = std::move(*cwd);
      if (fields.separated()) {
        start.seq = parse_seq(fields.next());
        if (!start.seq) return std::nullopt;
      }
    }
    return Marker{std::move(start)};
  }
  if (kind == "end") {
    Marker::End end;
    auto exit = parse_exit(fields.next());
    if (!exit) return std::nullopt;
    end.exit = *exit;
    if (fields.separated()) {
      auto cwd = decode_field(fields.next());
      if (cwd && !cwd->empty()) end.cwd = std::move(*cwd);
    }
    return Marker{std::move(end)};
  }
  if (kind == "pending") {
    auto seq = parse_seq(fields.next());
    if (!seq) return std::nullopt;
    return Marker{Marker::Pending{*seq}};
  }
  return std::nullopt;
}

std::vector<Event> MarkerParser::feed(std::string_view bytes) {
  std::vector<Event> events;
  std::string out;
  // Held-back bytes of an earlier call (at most the introducer and 7 prefix
  // bytes) may be emitted along with this input.
  out.reserve(bytes.size() + kIntroducer.size() + kPrefix.size());
  auto flush = [&](std::size_t still_to_come) {
    if (out.empty()) return;
    events.push_back(Event{Event::Output{std::move(out)}});
    out = std::string();
    out.reserve(still_to_come);
  };

  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    switch (state_) {
      case State::Text: {
        // The hot path. An ESC that is not followed by "]" and the whole
        // prefix is output as it stands (see Escape and Prefix below), so
        // the run of unchanged bytes goes on past it; only a marker, or a
        // possible one cut off by the end of the input, ends the run.
        const char* scan = p;
        for (;;) {
          const auto* esc = static_cast<const char*>(std::memchr(scan, kEsc, static_cast<std::size_t>(end - scan)));
          if (esc == nullptr) {
            out.append(p, end);
            p = end;
            break;
          }
          const char* after = esc + 1;
          if (after == end) {
            out.append(p, esc);
            p = end;
            state_ = State::Escape;
            break;
          }
          if (*after != ']') {
            scan = after;  // "ESC x" passes; a second ESC is looked at afresh
            continue;
          }
          const char* prefix = after + 1;
          std::size_t matched = 0;
          while (matched < kPrefix.size() && prefix + matched < end && prefix[matched] == kPrefix[matched]) ++matched;
          if (matched == kPrefix.size()) {
            out.append(p, esc);
            p = prefix + matched;
            payload_.clear();
            overflow_ = false;
            state_ = State::Payload;
            break;
          }
          if (prefix + matched == end) {
            out.append(p, esc);
            p = end;
            state_ = State::Prefix;
            prefix_pos_ = matched;
            break;
          }
          scan = prefix + matched;  // another sequence: it passes, its first odd byte is looked at afresh
        }
        break;
      }
      case State::Escape: {
        const char c = *p++;
        if (c == ']') {
          state_ = State::Prefix;
          prefix_pos_ = 0;
        } else if (c == kEsc) {
          out.push_back(kEsc);  // the first ESC was a lone one; the second may start something
        } else {
          out.push_back(kEsc);
          out.push_back(c);
          state_ = State::Text;
        }
        break;
      }
      case State::Prefix: {
        const char c = *p++;
        if (c == kPrefix[prefix_pos_]) {
          if (++prefix_pos_ == kPrefix.size()) {
            payload_.clear();
            overflow_ = false;
            state_ = State::Payload;
          }
          break;
        }
        // Not ours: give back exactly what was held.
        out.append(kIntroducer);
        out.append(kPrefix.substr(0, prefix_pos_));
        if (c == kEsc) {
          state_ = State::Escape;
        } else {
          out.push_back(c);
          state_ = State::Text;
        }
        break;
      }
      case State::Payload: {
        const char* stop = p;
        while (stop < end && *stop != kBel && *stop != kEsc) ++stop;
        const auto run = static_cast<std::size_t>(stop - p);
        const std::size_t room = kMaxPayload - payload_.size();
        payload_.append(p, std::min(run, room));
        if (run > room) overflow_ = true;
        p = stop;
        if (p == end) break;
        if (*p++ == kBel) {
          state_ = State::Text;
          if (auto marker = finish_marker()) {
            flush(static_cast<std::size_t>(end - p));
            events.push_back(Event{std::move(*marker)});
          }
        } else {
          state_ = State::PayloadEscape;
        }
        break;
      }
      case State::PayloadEscape: {
        const char c = *p++;
        if (c == '\\') {
          state_ = State::Text;
          if (auto marker = finish_marker()) {
            flush(static_cast<std::size_t>(end - p));
            events.push_back(Event{std::move(*marker)});
          }
          break;
        }
        payload_.clear();  // an interrupted marker loses its payload
        if (c == ']') {
          state_ = State::Prefix;
          prefix_pos_ = 0;
        } else if (c == kEsc) {
          out.push_back(kEsc);
          state_ = State::Escape;
        } else {
          out.push_back(kEsc);
          out.push_back(c);
          state_ = State::Text;
        }
        break;
      }
    }
  }
  flush(0);
  return events;
}

}  // namespace brumlet_core::marker
