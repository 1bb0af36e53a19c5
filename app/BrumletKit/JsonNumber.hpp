// Reading a whole number out of a parsed JSON value without nlohmann's
// silent conversions (its get<int32_t>() turns 3.5 into 3, true into 1 and
// wraps 5000000000). Shared by the readers of bm's answers and of stored
// shortcuts. Pure; any thread.
#pragma once

#include <cmath>
#include <expected>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>

namespace BrumletKit {

/// The number of type I that `v` holds: a JSON integer in I's range, or a
/// float without fraction in range (bm never writes one, but 5.0 is five).
/// The error says why not: "not a number", "not a whole number", "out of range".
template <class I>
std::expected<I, std::string> wholeNumber(const nlohmann::json& v) {
  using L = std::numeric_limits<I>;
  using json = nlohmann::json;
  if (v.is_number_unsigned()) {
    const auto u = v.get_ref<const json::number_unsigned_t&>();
    if (u > static_cast<std::make_unsigned_t<I>>(L::max())) return std::unexpected("out of range");
    return static_cast<I>(u);
  }
  if (v.is_number_integer()) {
    const auto s = v.get_ref<const json::number_integer_t&>();
    if (s < 0 && !L::is_signed) return std::unexpected("out of range");
    if constexpr (L::is_signed)
      if (s < static_cast<json::number_integer_t>(L::min()) || s > static_cast<json::number_integer_t>(L::max()))
        return std::unexpected("out of range");
    return static_cast<I>(s);
  }
  if (v.is_number_float()) {
    const double d = v.get_ref<const json::number_float_t&>();
    if (!std::isfinite(d) || std::trunc(d) != d) return std::unexpected("not a whole number");
    // The bounds as doubles are exact powers of two: min is inclusive, max + 1 exclusive.
    const double low = L::is_signed ? -std::ldexp(1.0, L::digits) : 0.0;
    const double high = std::ldexp(1.0, L::digits);
    if (d < low || d >= high) return std::unexpected("out of range");
    return static_cast<I>(d);
  }
  return std::unexpected("not a number");
}

}  // namespace BrumletKit
