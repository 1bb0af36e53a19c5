#include "core/procinfo.hpp"

#include <string_view>

#include "platform/proc.hpp"

namespace brumlet_core::procinfo {

namespace {

// Length of the well-formed UTF-8 character at the start of `s` (not empty),
// or, as a negative number, the length of its maximal ill-formed prefix
// (at least one byte), which becomes one U+FFFD.
int next_char(std::string_view s) noexcept {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = at(0);
  if (c < 0x80) return 1;
  int len;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;  // overlong
    if (c == 0xED) hi = 0x9F;  // surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;  // overlong
    if (c == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    return -1;
  }
  for (int i = 1; i < len; ++i) {
    if (static_cast<std::size_t>(i) >= s.size()) return -i;
    const unsigned char min = i == 1 ? lo : 0x80, max = i == 1 ? hi : 0xBF;
    if (at(i) < min || at(i) > max) return -i;
  }
  return len;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const int n = next_char(bytes);
    if (n > 0)
      out.append(bytes.substr(0, static_cast<std::size_t>(n)));
    else
      out += "\xEF\xBF\xBD";
    bytes.remove_prefix(static_cast<std::size_t>(n > 0 ? n : -n));
  }
  return out;
}

}  // namespace

std::optional<Info> info(std::int32_t pid) {
  if (pid < 0) return std::nullopt;
  auto stat = brumlet_platform::proc::read_stat(pid);
  if (!stat || stat->ppid < 0) return std::nullopt;
  std::string_view name = stat->comm;
  // The kernel's name field ends at its first NUL. /proc never shows one, but
  // honouring it keeps the answer the field's own.
  if (auto nul = name.find('\0'); nul != std::string_view::npos) name = name.substr(0, nul);
  return Info{lossy_utf8(name), stat->ppid};
}

}  // namespace brumlet_core::procinfo
