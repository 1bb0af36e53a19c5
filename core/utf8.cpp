#include "core/utf8.hpp"

namespace brumlet_core::utf8 {

namespace {

struct Step {
  std::size_t size;  // bytes taken
  bool ok;           // a whole valid character; otherwise an invalid subsequence
};

// The character at the start of `s` (not empty). An invalid subsequence is
// the longest prefix that could still have begun a valid character, at least
// one byte, so "\xE2\x82" followed by "A" gives one replacement, not two.
Step next(std::string_view s) noexcept {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = at(0);
  if (c < 0x80) return {1, true};
  std::size_t len;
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
    return {1, false};
  }
  for (std::size_t i = 1; i < len; ++i) {
    if (i >= s.size()) return {i, false};
    const unsigned char min = i == 1 ? lo : 0x80, max = i == 1 ? hi : 0xBF;
    if (at(i) < min || at(i) > max) return {i, false};
  }
  return {len, true};
}

}  // namespace

bool valid(std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const Step step = next(bytes);
    if (!step.ok) return false;
    bytes.remove_prefix(step.size);
  }
  return true;
}

std::string lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const Step step = next(bytes);
    if (step.ok)
      out.append(bytes.substr(0, step.size));
    else
      out += "\xEF\xBF\xBD";
    bytes.remove_prefix(step.size);
  }
  return out;
}

}  // namespace brumlet_core::utf8
