// The libFuzzer entry of one fuzz program: BRUMLET_FUZZ_TARGET names the
// function of fuzz/targets.hpp it feeds (one program per parser).
#include <cstddef>
#include <cstdint>

#include "fuzz/targets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brumlet_fuzz::BRUMLET_FUZZ_TARGET({reinterpret_cast<const char*>(data), size});
  return 0;
}
