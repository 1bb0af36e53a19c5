// ASCII case folding as bm's searches apply it: letters A-Z become a-z and
// every other byte, UTF-8 sequences included, stays as it is (SQLite's LIKE
// and the rules of output search fold exactly these). Pure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brumlet_bm::ascii_fold {

/// The eight bytes of `x` folded at once.
constexpr std::uint64_t lower8(std::uint64_t x) {
  constexpr std::uint64_t k7f = 0x7f7f7f7f7f7f7f7fULL, k80 = 0x8080808080808080ULL;
  const std::uint64_t low7 = x & k7f;
  const std::uint64_t above_z = low7 + 0x2525252525252525ULL;  // bit 7 set above 'Z'
  const std::uint64_t from_a = low7 + 0x3f3f3f3f3f3f3f3fULL;   // bit 7 set from 'A'
  const std::uint64_t upper = ~x & (from_a ^ above_z) & k80;
  return x | (upper >> 2);
}

constexpr unsigned char lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

/// `text` folded.
std::string ascii_lower(std::string_view text);

}  // namespace brumlet_bm::ascii_fold
