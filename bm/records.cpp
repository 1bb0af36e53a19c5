#include "bm/records.hpp"

#include <bit>
#include <charconv>
#include <cstring>

#include "platform/text.hpp"

#include "bm/secrets.hpp"
#include "bm/verdicts.hpp"

namespace brumlet_bm::records {

std::string status_text(const queries::CommandRow& row) {
  if (row.status == "running") return "running";
  if (row.status == "completed" && row.exit_code) return "exit " + std::to_string(*row.exit_code);
  return "unterminated";
}

bool failed(const queries::CommandRow& row) {
  return row.status == "completed" && row.exit_code && *row.exit_code != 0 && *row.exit_code != 130;
}

Json command(const queries::CommandRow& row, const CommandExtras& extras) {
  Json j;
  j["id"] = row.id;
  j["session"] = row.session;
  // Command lines can carry secrets too (tokens in curl headers, passwords
  // in URLs): they leave bm redacted like the output.
  j["cmd"] = secrets::scrub(row.cmd).text;
  j["cwd"] = row.cwd;
  // The store's CHECK keeps status to these three words.
  j["status"] = row.status;
  j["status_text"] = status_text(row);
  if (row.exit_code && row.status == "completed") j["exit_code"] = *row.exit_code;
  j["started_at_ms"] = row.started_at;
  const bool running = row.status == "running";
  if (!running && row.ended_at) j["ended_at_ms"] = *row.ended_at;
  const std::int64_t end = running ? extras.now_ms : row.ended_at.value_or(row.started_at);
  j["duration_ms"] = static_cast<std::uint64_t>(end > row.started_at ? end - row.started_at : 0);
  if (extras.snapshot_bytes) {
    j["bytes"] = *extras.snapshot_bytes;
    j["has_output"] = *extras.snapshot_bytes > 0;
  } else {
    j["bytes"] = row.bytes;
    j["has_output"] = row.blob.has_value();
  }
  const bool exited_zero = row.status == "completed" && row.exit_code == 0;
  j["skip"] = verdicts::skip(row.cmd, exited_zero);
  const output::Output* out = extras.output;
  j["screen"] = (out && out->alt_screen) || verdicts::screen(row.cmd);
  if (row.branch) j["branch"] = *row.branch;
  if (extras.markdown) j["markdown"] = *extras.markdown;
  if (out) {
    if (out->text) j["text"] = *out->text;
    if (out->original_lines) j["original_lines"] = *out->original_lines;
    if (out->kept_lines) j["kept_lines"] = *out->kept_lines;
    if (out->redactions) j["redactions"] = *out->redactions;
    j["alt_screen"] = out->alt_screen;
    j["binary"] = out->binary;
    if (out->damaged) j["output_damaged"] = true;
  }
  j["truncated"] = row.truncated;
  return j;
}

Json session(const queries::SessionRow& row, Json running, std::optional<Json> last) {
  Json j;
  j["id"] = row.id;
  j["short_id"] = row.id.substr(0, 8);
  j["pid"] = static_cast<std::int32_t>(row.pid);
  if (row.tty) j["tty"] = *row.tty;
  // "unknown" is how the wrapper records a terminal it did not recognise.
  if (row.terminal && *row.terminal != "unknown") j["terminal"] = *row.terminal;
  j["started_at_ms"] = row.started_at;
  if (row.ended_at) j["ended_at_ms"] = *row.ended_at;
  j["running"] = std::move(running);
  if (last) j["last"] = std::move(*last);
  return j;
}

namespace {

// nlohmann's own serialiser with the settings below, for what the writer
// leaves to it.
std::string nlohmann_dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The high bit of each byte of `x` that a JSON string cannot hold as it is:
// a control character, a quote, a backslash, or a byte of a multi-byte
// character (checked on its own). Exact up to the first such byte (a borrow
// only runs towards the later bytes), which is all the writer asks.
static_assert(std::endian::native == std::endian::little, "the first byte is the lowest");
std::uint64_t needs_care(std::uint64_t x) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
  const auto zero_byte = [](std::uint64_t y) { return (y - kOnes) & ~y & kHigh; };
  return ((x - 0x20 * kOnes) & ~x & kHigh) | (x & kHigh) | zero_byte(x ^ ('"' * kOnes)) |
         zero_byte(x ^ ('\\' * kOnes));
}

// The length of the well-formed character at s[i], whose first byte is not
// ASCII; 0 when it is not one.
std::size_t character_at(std::string_view s, std::size_t i) {
  const unsigned char lead = static_cast<unsigned char>(s[i]);
  const std::size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (i + len > s.size() || !brumlet_platform::text::is_valid_utf8(s.substr(i, len))) return 0;
  return len;
}

// `s` as a JSON string, as nlohmann writes it without escaping non-ASCII
// characters. False when `s` is not UTF-8: nlohmann's replacement then
// writes it.
bool write_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t copied = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    if (i + 8 <= s.size()) {
      std::uint64_t x;
      std::memcpy(&x, s.data() + i, 8);
      const std::uint64_t care = needs_care(x);
      if (care == 0) {
        i += 8;
        continue;
      }
      i += static_cast<std::size_t>(std::countr_zero(care)) / 8;  // the first byte that needs care
    }
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      const std::size_t len = character_at(s, i);
      if (len == 0) return false;
      i += len;
      continue;
    }
    if (c >= 0x20 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    out.append(s, copied, i - copied);
    out += '\\';
    switch (c) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '\b': out += 'b'; break;
      case '\f': out += 'f'; break;
      case '\n': out += 'n'; break;
      case '\r': out += 'r'; break;
      case '\t': out += 't'; break;
      default:
        out += "u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    copied = ++i;
  }
  out.append(s, copied);
  out += '"';
  return true;
}

template <class Number>
void write_number(std::string& out, Number n) {
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
  out.append(digits, end);
}

// Compact, as nlohmann's dump(-1) writes it: the records are mostly text,
// and its serialiser decodes every character of it.
void write(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, member] : value.get_ref<const Json::object_t&>()) {
        if (!first) out += ',';
        first = false;
        const std::size_t mark = out.size();
        if (!write_string(out, key)) {
          out.resize(mark);
          out += nlohmann_dump(Json(key));
        }
        out += ':';
        write(out, member);
      }
      out += '}';
      return;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const Json& element : value.get_ref<const Json::array_t&>()) {
        if (!first) out += ',';
        first = false;
        write(out, element);
      }
      out += ']';
      return;
    }
    case Json::value_t::string: {
      const std::size_t mark = out.size();
      if (!write_string(out, value.get_ref<const std::string&>())) {
        out.resize(mark);
        out += nlohmann_dump(value);
      }
      return;
    }
    case Json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return;
    case Json::value_t::null:
      out += "null";
      return;
    case Json::value_t::number_integer:
      write_number(out, value.get<std::int64_t>());
      return;
    case Json::value_t::number_unsigned:
      write_number(out, value.get<std::uint64_t>());
      return;
    case Json::value_t::number_float:
    case Json::value_t::binary:
    case Json::value_t::discarded:
      out += nlohmann_dump(value);
      return;
  }
}

}  // namespace

std::string dump(const Json& value) {
  std::string out;
  write(out, value);
  return out;
}

}  // namespace brumlet_bm::records
