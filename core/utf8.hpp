// UTF-8 checks for bytes that come from outside (process names, file names,
// the environment). Pure functions, thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace brumlet_core::utf8 {

/// True when `bytes` is well-formed UTF-8 (no overlongs, surrogates or
/// values above U+10FFFF).
bool valid(std::string_view bytes) noexcept;

/// `bytes` with every maximal invalid subsequence replaced by one U+FFFD,
/// the way most decoders do it.
std::string lossy(std::string_view bytes);

}  // namespace brumlet_core::utf8
