/*
 * Folds a copy of the text eight bytes at a time, then the tail singly.
 */
#include "bm/ascii_fold.hpp"

#include <cstring>

namespace brumlet_bm::ascii_fold {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  std::size_t i = 0;
  for (; i + 8 <= out.size(); i += 8) {
    std::uint64_t x;
    // Through memcpy, as a pointer cast could break alignment and aliasing rules.
    std::memcpy(&x, out.data() + i, 8);
    x = lower8(x);
    std::memcpy(out.data() + i, &x, 8);
  }
  // Of 11 bytes, the last 3.
  for (; i < out.size(); ++i) out[i] = static_cast<char>(lower(static_cast<unsigned char>(out[i])));
  return out;
}

}  // namespace brumlet_bm::ascii_fold
