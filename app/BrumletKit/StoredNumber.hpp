// Numbers in the stored forms of overlay positions, read and written the same
// way in every locale (Qt sets the C locale from the user's, where "%.3f"
// would give "0,620"). Reading takes a whole decimal floating-point text, no
// blanks, an optional leading "+"; values that are not finite or lie beyond
// ±1e7 are refused, since they would put a window nowhere on any screen.
// Pure; any thread.
#pragma once

#include <QByteArray>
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
  // from_chars takes a "-" but never a "+"; the standard conversion does.
  if (text.startsWith(u'+')) {
    text = text.mid(1);
    if (text.startsWith(u'+') || text.startsWith(u'-')) return std::nullopt;
  }
  // Anything outside Latin-1 becomes "?", which no number contains.
  const QByteArray bytes = text.toLatin1();
  const char* end = bytes.constData() + bytes.size();
  double value = 0;
  auto [ptr, ec] = std::from_chars(bytes.constData(), end, value, std::chars_format::general);
  if (ec != std::errc() || ptr != end || bytes.isEmpty()) return std::nullopt;
  if (!std::isfinite(value) || std::fabs(value) > limit) return std::nullopt;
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
inline QString fixed(double value, int decimals) {
  std::array<char, 64> buffer{};
  auto [ptr, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return {};
  return QString::fromLatin1(buffer.data(), ptr - buffer.data());
}

}  // namespace BrumletKit::StoredNumber
