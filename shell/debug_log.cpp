#include "shell/debug_log.hpp"

#include <fcntl.h>
#include <locale.h>
#include <unistd.h>
#include <wctype.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <system_error>

#include "platform/fd.hpp"

namespace brumlet_shell::sink {

std::optional<std::filesystem::path> debug_log_path() {
  const char* raw = std::getenv("BRUMLET_DEBUG_LOG");
  if (raw == nullptr) return std::nullopt;
  std::filesystem::path value(raw);
  if (value.empty()) return value;
  std::error_code ec;
  auto absolute = std::filesystem::absolute(value, ec);
  if (ec) return value;
  return absolute;
}

void append_line(const std::filesystem::path& path, std::string_view text) noexcept {
  try {
    brumlet_platform::fd::UniqueFd file(
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    if (!file) return;
    // One write for the text and its newline, so that lines of concurrent
    // writers (other wrappers sharing the log) never interleave.
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text);
    line.push_back('\n');
    (void)brumlet_platform::fd::write_all(file.get(), line);
  } catch (...) {
    // Out of memory while building the line: the line is lost, as any other
    // failure of the log.
  }
}

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one scalar value at the front of `s` and removes it. An ill-formed
// sequence yields U+FFFD and consumes its maximal well-formed prefix (at
// least one byte), the replacement practice Unicode recommends.
char32_t next_scalar(std::string_view& s) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b0 = byte(0);
  if (b0 < 0x80) {
    s.remove_prefix(1);
    return b0;
  }
  std::size_t need = 0;
  unsigned char lower = 0x80, upper = 0xBF;
  char32_t cp = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1, cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2, cp = b0 & 0x0F;
    if (b0 == 0xE0) lower = 0xA0;
    if (b0 == 0xED) upper = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3, cp = b0 & 0x07;
    if (b0 == 0xF0) lower = 0x90;
    if (b0 == 0xF4) upper = 0x8F;  // nothing above U+10FFFF
  } else {
    s.remove_prefix(1);
    return kReplacement;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (k >= s.size() || byte(k) < lower || byte(k) > upper) {
      s.remove_prefix(k);
      return kReplacement;
    }
    cp = (cp << 6) | (byte(k) & 0x3F);
    lower = 0x80, upper = 0xBF;
  }
  s.remove_prefix(need + 1);
  return cp;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Format characters (general category Cf) that change how the rest of a line
// looks without showing themselves: bidirectional controls, zero-width
// characters, the soft hyphen, tags. glibc counts them as printable, so they
// are listed here.
bool is_format(char32_t c) {
  struct Range {
    char32_t first, last;
  };
  static constexpr Range kFormat[] = {
      {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
      {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
      {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
      {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
      {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
      {0xE0020, 0xE007F},
  };
  for (const auto& r : kFormat)
    if (c >= r.first && c <= r.last) return true;
  return false;
}

// The Unicode character tables come from glibc's C.UTF-8 locale, asked
// through a locale object of our own so the process locale stays untouched.
struct CharTables {
  locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  wctype_t combining = locale ? wctype_l("combining", locale) : wctype_t{};
};

bool shows_as_itself(char32_t c) {
  if (c < 0x20 || c == 0x7F) return false;
  if (c < 0x7F) return true;
  if (c >= 0x80 && c < 0xA0) return false;
  if (is_format(c) || c == 0x2028 || c == 0x2029) return false;
  static const CharTables tables;
  if (tables.locale == locale_t{}) return true;
  auto wc = static_cast<wint_t>(c);
  if (!iswprint_l(wc, tables.locale)) return false;
  return tables.combining == wctype_t{} || !iswctype_l(wc, tables.combining, tables.locale);
}

}  // namespace

std::string quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  while (!text.empty()) {
    char32_t c = next_scalar(text);
    switch (c) {
      case '\\': out += "\\\\"; continue;
      case '"': out += "\\\""; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      case '\0': out += "\\0"; continue;
      default: break;
    }
    if (shows_as_itself(c)) {
      append_utf8(out, c);
    } else {
      char escape[16];
      std::snprintf(escape, sizeof escape, "\\u{%x}", static_cast<unsigned>(c));
      out += escape;
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace brumlet_shell::sink
