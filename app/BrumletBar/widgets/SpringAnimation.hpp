// A value animation that moves like a damped spring released at rest from
// the start value towards the end value: response (seconds, the period of
// the undamped spring) and damping fraction (1 = critically damped, below 1
// overshoots). The position at time t is, for damping ζ < 1,
//   x(t) = 1 − e^(−ζω₀t)·(cos ω_d t + (ζω₀/ω_d)·sin ω_d t),
//   ω₀ = 2π / response, ω_d = ω₀·√(1 − ζ²),
// and the animation lasts until the spring stays within 0.1 % of its end for
// good; its last value is the end value exactly. Any value type
// QVariantAnimation interpolates works (numbers, points, rects, colours).
//
// Start it with `Motion::start` so "animations off" and reduced motion apply.
// Main thread only, like every QObject here.
#pragma once

#include <QVariantAnimation>

namespace BrumletBar {

class SpringAnimation : public QVariantAnimation {
  Q_OBJECT

 public:
  SpringAnimation(double response, double dampingFraction, QObject* parent = nullptr);

  double response() const { return response_; }
  double dampingFraction() const { return damping_; }

  /// The spring's position (0 at rest at the start, 1 at the end) after `t` seconds.
  static double position(double response, double dampingFraction, double t);
  /// Seconds until the position stays within `tolerance` of 1 for good
  /// (capped at 10 s for a spring that barely damps). Remembered per
  /// (response, damping, tolerance): the views use a handful of springs and
  /// make a new one on every move, and the scan behind it is not cheap.
  static double settleTime(double response, double dampingFraction, double tolerance = 0.001);
  /// The same figure scanned afresh, never remembered.
  static double scanSettleTime(double response, double dampingFraction, double tolerance = 0.001);

 protected:
  QVariant interpolated(const QVariant& from, const QVariant& to, qreal progress) const override;

 private:
  double response_;
  double damping_;
  double seconds_;
};

}  // namespace BrumletBar
