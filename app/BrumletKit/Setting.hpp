// A stored preference declared once: the key it lives under in Defaults, the
// value answered while nothing is stored and, for a number, the bounds its
// control offers and the step it moves in. Readers, writers, the registered
// defaults and the diagnostics all name a preference through its
// declaration, so no key, default or range is typed twice. Values; any
// thread.
#pragma once

#include <QString>
#include <cmath>

namespace BrumletKit {

template <class T>
struct Setting {
  const char* key;
  T fallback;

  QString name() const { return QString::fromLatin1(key); }
};

/// A number within [lower, upper] that its control moves in `step`s counted
/// from `lower`.
template <class T>
struct RangedSetting {
  const char* key;
  T fallback;
  T lower;
  T upper;
  T step;

  QString name() const { return QString::fromLatin1(key); }
  constexpr T clamp(T value) const { return value < lower ? lower : value > upper ? upper : value; }

  /// The number of the last step (the one at `upper`).
  int lastStep() const { return static_cast<int>(std::lround((upper - lower) / step)); }
  /// The step nearest `value`, within the bounds.
  int stepOf(double value) const {
    if (std::isnan(value)) return 0;
    const double last = lastStep() > 0 ? lastStep() : 0;
    const double nearest = std::round((value - lower) / step);
    return static_cast<int>(nearest < 0 ? 0 : nearest > last ? last : nearest);
  }
  /// The value of step `i`, written with no more decimals than the step
  /// itself has: 0.05 + 2 × 0.05 is stored as 0.15, not the
  /// 0.15000000000000002 the sum gives.
  T valueAt(int i) const {
    const double exact = static_cast<double>(lower) + i * static_cast<double>(step);
    double scale = 1;
    // Whole steps need no rounding; finer ones keep their own decimals.
    while (scale < 1e9 && std::fabs(step * scale - std::round(step * scale)) > 1e-9 * scale) scale *= 10;
    return static_cast<T>(std::round(exact * scale) / scale);
  }
};

}  // namespace BrumletKit
