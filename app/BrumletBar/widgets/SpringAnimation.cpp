#include "BrumletBar/widgets/SpringAnimation.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <vector>

namespace BrumletBar {

namespace {
constexpr double kMaxSeconds = 10.0;
constexpr double kStep = 0.0005;

// The springs in use are a few fixed pairs, so a short list searched in order
// beats a hash map; the bound keeps a caller that makes springs from computed
// values from growing it without end (past it, times are scanned each time).
constexpr std::size_t kMaxRemembered = 64;

struct Settled {
  double response, damping, tolerance, seconds;
};

struct SettleCache {
  std::mutex mutex;
  std::vector<Settled> entries;
};

SettleCache& settleCache() {
  static SettleCache cache;
  return cache;
}
}  // namespace

SpringAnimation::SpringAnimation(double response, double dampingFraction, QObject* parent)
    : QVariantAnimation(parent),
      response_(std::max(response, 1e-3)),
      damping_(std::max(dampingFraction, 0.0)),
      seconds_(settleTime(response_, damping_)) {
  // Time runs linearly; the spring's shape is applied in interpolated().
  setEasingCurve(QEasingCurve::Linear);
  setDuration(std::max(1, static_cast<int>(std::ceil(seconds_ * 1000.0))));
}

double SpringAnimation::position(double response, double dampingFraction, double t) {
  if (t <= 0) return 0.0;
  const double w0 = 2 * std::numbers::pi / std::max(response, 1e-3);
  const double zeta = std::max(dampingFraction, 0.0);
  if (zeta < 1.0) {
    const double decay = std::exp(-zeta * w0 * t);
    const double wd = w0 * std::sqrt(1 - zeta * zeta);
    return 1 - decay * (std::cos(wd * t) + (zeta * w0 / wd) * std::sin(wd * t));
  }
  if (zeta == 1.0) return 1 - std::exp(-w0 * t) * (1 + w0 * t);
  // Overdamped: two decaying exponentials (written so neither overflows).
  const double wd = w0 * std::sqrt(zeta * zeta - 1);
  const double a = -zeta * w0 + wd;
  const double b = -zeta * w0 - wd;
  return 1 - (b * std::exp(a * t) - a * std::exp(b * t)) / (b - a);
}

double SpringAnimation::settleTime(double response, double dampingFraction, double tolerance) {
  SettleCache& cache = settleCache();
  {
    const std::scoped_lock lock(cache.mutex);
    for (const Settled& e : cache.entries) {
      if (e.response == response && e.damping == dampingFraction && e.tolerance == tolerance) return e.seconds;
    }
  }
  // Scanned outside the lock: two threads racing on a new pair both get the
  // same figure, and at worst it is listed twice.
  const double seconds = scanSettleTime(response, dampingFraction, tolerance);
  const std::scoped_lock lock(cache.mutex);
  if (cache.entries.size() < kMaxRemembered) cache.entries.push_back({response, dampingFraction, tolerance, seconds});
  return seconds;
}

double SpringAnimation::scanSettleTime(double response, double dampingFraction, double tolerance) {
  // The last sample outside the band, from the far end backwards: the spring
  // may enter and leave the band several times before it stays.
  for (double t = kMaxSeconds; t > 0; t -= kStep) {
    if (std::abs(1 - position(response, dampingFraction, t)) > tolerance) {
      return std::min(kMaxSeconds, t + kStep);
    }
  }
  return kStep;
}

QVariant SpringAnimation::interpolated(const QVariant& from, const QVariant& to, qreal progress) const {
  if (progress >= 1.0) return to;
  const double t = progress * duration() / 1000.0;
  return QVariantAnimation::interpolated(from, to, position(response_, damping_, t));
}

}  // namespace BrumletBar
