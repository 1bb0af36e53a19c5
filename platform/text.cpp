/*
 * Checks, splits, reads and produces UTF-8 text. Validation, trimming and word splitting share one
 * strict decoder that reports a malformed byte as a failure of length 1 and leaves the reaction to
 * its caller: validation stops there, while trimming and splitting treat the byte as ordinary
 * content. Reading a file checks its type on the open descriptor, reads up to the cap and
 * validates the result as a whole. The lossy conversion does its own range checks instead, because
 * it must know how long a broken prefix is.
 */
#include "platform/text.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/fd.hpp"

namespace brumlet_platform::text {
namespace {

// Decodes the code point at the front of `s`. Returns the code point and its
// length in bytes; a byte that does not start a well-formed sequence comes
// back as itself with length 1 and `ok` false.
struct Decoded {
  char32_t c;
  std::size_t len;
  bool ok;
};

// `s` must not be empty: the first byte is read before any size check. For E2 82 AC the lead
// contributes 2, the next byte makes it 0x82 and the last 0x20AC, with length 3.
Decoded decode(std::string_view s) noexcept {
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = b(0);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t len;
  char32_t c;
  char32_t min;
  // C0 and C1 are left out because they could only begin overlong two-byte forms. `min` is the
  // smallest code point that needs the chosen length.
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2, c = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3, c = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4, c = lead & 0x07, min = 0x10000;
  } else {
    return {lead, 1, false};
  }
  if (s.size() < len) return {lead, 1, false};
  for (std::size_t i = 1; i < len; ++i) {
    if ((b(i) & 0xC0) != 0x80) return {lead, 1, false};
    c = (c << 6) | (b(i) & 0x3F);
  }
  // Catches what the lead byte alone lets through: E0 80 80 decodes to 0, below 0x800, and F4 90
  // 80 80 gives 0x110000.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {lead, 1, false};
  return {c, len, true};
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    // ASCII runs are the common case: skip them without decoding.
    if (static_cast<unsigned char>(bytes.front()) < 0x80) {
      bytes.remove_prefix(1);
      continue;
    }
    Decoded d = decode(bytes);
    if (!d.ok) return false;
    bytes.remove_prefix(d.len);
  }
  return true;
}

bool is_white_space(char32_t c) noexcept {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

namespace {

// Length of the white-space character at the front of `s`, or 0.
std::size_t space_at(std::string_view s) noexcept {
  Decoded d = decode(s);
  return d.ok && is_white_space(d.c) ? d.len : 0;
}

// Length of the white-space character that ends `s`, or 0. A UTF-8 sequence
// is at most 4 bytes long, so only the last 4 starting points are tried.
std::size_t space_before_end(std::string_view s) noexcept {
  for (std::size_t len = 1; len <= 4 && len <= s.size(); ++len) {
    std::string_view tail = s.substr(s.size() - len);
    Decoded d = decode(tail);
    // The character must fill the whole tail. For text ending in E3 80 80 the tails of 1 and 2
    // bytes fail to decode and the third gives U+3000. A space followed by a stray FF decodes with
    // length 1 in a tail of 2, so it is not mistaken for trailing space.
    if (d.ok && d.len == len) return is_white_space(d.c) ? len : 0;
  }
  return 0;
}

}  // namespace

std::string_view trim(std::string_view text) noexcept {
  while (!text.empty()) {
    std::size_t n = space_at(text);
    if (n == 0) break;
    text.remove_prefix(n);
  }
  while (!text.empty()) {
    std::size_t n = space_before_end(text);
    if (n == 0) break;
    text.remove_suffix(n);
  }
  return text;
}

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  // `npos` means that no word is open; otherwise this is the offset where the current word began.
  std::size_t start = std::string_view::npos;
  while (i < text.size()) {
    std::size_t n = space_at(text.substr(i));
    if (n > 0) {
      if (start != std::string_view::npos) out.push_back(text.substr(start, i - start));
      start = std::string_view::npos;
      i += n;
      continue;
    }
    if (start == std::string_view::npos) start = i;
    ++i;  // continuation bytes are never white space, so byte steps are safe
  }
  if (start != std::string_view::npos) out.push_back(text.substr(start));
  return out;
}

std::expected<std::string, std::error_code> read_utf8_file(const std::filesystem::path& path,
                                                           std::size_t cap) {
  // O_NOCTTY keeps a terminal device opened here from becoming the controlling terminal.
  fd::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!file) return std::unexpected(fd::last_error());
  struct stat st{};
  // Asking the descriptor rather than the path ensures that the file checked is the file read,
  // even if the name is replaced meanwhile.
  if (::fstat(file.get(), &st) != 0) return std::unexpected(fd::last_error());
  if (S_ISDIR(st.st_mode)) return std::unexpected(std::error_code(EISDIR, std::system_category()));
  if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode))
    return std::unexpected(std::error_code(EINVAL, std::system_category()));
  auto bytes = fd::read_all(file.get(), cap);
  if (!bytes) return bytes;
  if (!is_valid_utf8(*bytes)) return std::unexpected(std::error_code(EILSEQ, std::system_category()));
  return bytes;
}

// The lead byte carries the high bits and each further byte six more: U+00E9 becomes C3 A9.
std::string encode_utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

std::string lossy_utf8(std::string_view bytes) {
  constexpr std::string_view kReplacement = "\xef\xbf\xbd";
  auto in_range = [](unsigned char c, unsigned char lo, unsigned char hi) { return c >= lo && c <= hi; };

  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    std::size_t len = 0;
    // Narrowing the second byte does the work of `min` and the surrogate test in `decode`, but
    // shows at once where the sequence breaks.
    unsigned char lo = 0x80, hi = 0xbf;  // allowed range of the second byte
    if (b < 0x80) len = 1;
    else if (in_range(b, 0xc2, 0xdf)) len = 2;
    else if (b == 0xe0) len = 3, lo = 0xa0;  // overlong
    else if (b == 0xed) len = 3, hi = 0x9f;  // surrogates
    else if (in_range(b, 0xe1, 0xef)) len = 3;
    else if (b == 0xf0) len = 4, lo = 0x90;  // overlong
    else if (b == 0xf4) len = 4, hi = 0x8f;  // above U+10FFFF
    else if (in_range(b, 0xf1, 0xf3)) len = 4;

    // Counts how far the sequence holds. In E2 82 41 it stops at 2, so the two bytes become one
    // replacement and 41 is then read afresh as "A".
    std::size_t good = len == 0 ? 0 : 1;  // bytes of a well-formed prefix
    while (good > 0 && good < len && i + good < n) {
      const auto c = static_cast<unsigned char>(bytes[i + good]);
      if (good == 1 ? !in_range(c, lo, hi) : !in_range(c, 0x80, 0xbf)) break;
      ++good;
    }
    if (good == len && len != 0) {
      out.append(bytes.substr(i, len));
    } else {
      out.append(kReplacement);
      // Skips only the bytes that fitted, but at least one, so the loop always advances.
      len = good == 0 ? 1 : good;
    }
    i += len;
  }
  return out;
}

}  // namespace brumlet_platform::text
