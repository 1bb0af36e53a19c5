// Numbers in the stored forms of overlay positions, read and written the same
// way in every locale (Qt sets the C locale from the user's, where "%.3f"
// would give "0,620"). Reading takes a whole decimal floating-point text, no
// blanks, an optional leading "+"; values that are not finite or lie beyond
// ±1e7 are refused, since they would put a window nowhere on any screen.
// Pure; any thread.
#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

namespace BrumletKit::StoredNumber {

/// The greatest magnitude a stored coordinate may have.
inline constexpr double limit = 1e7;

inline std::optional<double> read(QStringView text) {
  // Qt's reading is the C locale's and takes a leading "+", as the stored
  // forms do; it would also skip blanks around the number, which they never
  // hold. (The standard library's floating-point reading and writing would
  // bring about 200 KiB of its code and tables into memory for the one
  // number a dock's spot holds; Qt's are in memory already.)
  if (text.isEmpty() || text.front().isSpace() || text.back().isSpace()) return std::nullopt;
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok || !std::isfinite(value) || std::fabs(value) > limit) return std::nullopt;
  return value;
}

/// The value clamped into ±limit (NaN counts as 0), its fraction cut off
/// towards zero: a whole number that always fits.
inline std::int64_t whole(double value) {
  if (std::isnan(value)) return 0;
  if (value > limit) value = limit;
  if (value < -limit) value = -limit;
  return static_cast<std::int64_t>(std::trunc(value));
}

inline QString text(std::int64_t value) {
  std::array<char, 24> buffer{};
  auto [ptr, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return QString::fromLatin1(buffer.data(), ptr - buffer.data());
}

/// The value with `decimals` digits after a "." (like "%.3f" in the C locale).
inline QString fixed(double value, int decimals) { return QString::number(value, 'f', decimals); }

}  // namespace BrumletKit::StoredNumber
