// Springs and curves sampled by setting an animation's time, never by
// waiting; the switches that turn motion off.
#include "BrumletBar/widgets/Motion.hpp"

#include <QGraphicsOpacityEffect>
#include <QWidget>

#include <cmath>

#include <gtest/gtest.h>

#include "BrumletBar/widgets/SpringAnimation.hpp"

namespace {

using BrumletBar::Motion;
using BrumletBar::SpringAnimation;

// The highest value a spring reached and the time in seconds when it first did. Both start at 0,
// so a run that never rises above 0 reports 0 at 0 s.
struct Peak {
  double value = 0;
  double seconds = 0;
};

/// Samples every millisecond over the animation's duration.
Peak peakOf(SpringAnimation& spring) {
  Peak peak;
  // Time is set by hand, so the sweep takes no real time. The last millisecond is included, and
  // the strict comparison keeps the earliest of equal maxima.
  for (int ms = 0; ms <= spring.duration(); ++ms) {
    spring.setCurrentTime(ms);
    const double v = spring.currentValue().toDouble();
    if (v > peak.value) peak = {v, ms / 1000.0};
  }
  return peak;
}

TEST(SpringAnimation, OvershootsAndSettlesLikeTheSpring) {
  struct Case {
    double response, damping;
    double peak, peakSeconds, settleSeconds;
  };
  // The peak comes half a damped period in, at response / 2 / sqrt(1 - damping²): 0.25 / 0.527
  // gives 0.475 s for the first row, and the last row spells the formula out. A settleSeconds of 0
  // means that the row has no expected settle time.
  const Case cases[] = {
      {0.5, 0.85, 1.0063, 0.475, 0.70},
      {0.3, 0.80, 1.0152, 0.25, 0.0},
      {0.34, 0.88, 1.0031, 0.34 / 2 / std::sqrt(1 - 0.88 * 0.88), 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "response " << c.response << " damping " << c.damping);
    SpringAnimation spring(c.response, c.damping);
    spring.setStartValue(0.0);
    spring.setEndValue(1.0);
    const Peak peak = peakOf(spring);
    EXPECT_NEAR(peak.value, c.peak, 0.0005);
    EXPECT_NEAR(peak.seconds, c.peakSeconds, 0.005);

    // From its duration on the spring stays within 0.1 %; just before, not.
    const double settle = spring.duration() / 1000.0;
    if (c.settleSeconds > 0) { EXPECT_NEAR(settle, c.settleSeconds, 0.02); }
    // An animation's time cannot go past its duration, so the two seconds after it are read from
    // position() instead.
    for (double t = settle; t < settle + 2; t += 0.001) {
      ASSERT_LE(std::abs(1 - SpringAnimation::position(c.response, c.damping, t)), 0.001) << t;
    }
    // Still being outside the tolerance 5 ms before the end shows that the duration is tight, not
    // merely long enough.
    spring.setCurrentTime(spring.duration() - 5);
    EXPECT_GT(std::abs(1 - spring.currentValue().toDouble()), 0.001);

    // Both ends must be exact. The curve itself is only within 0.1 % of its target at the
    // duration, so the last value has to be the end value and not the curve's.
    spring.setCurrentTime(0);
    EXPECT_EQ(spring.currentValue().toDouble(), 0.0);
    spring.setCurrentTime(spring.duration());
    EXPECT_EQ(spring.currentValue().toDouble(), 1.0);
  }
}

TEST(SpringAnimation, CriticalAndOverdampedSpringsNeverOvershoot) {
  for (double damping : {1.0, 1.5, 20.0}) {
    double last = 0;
    for (double t = 0; t < 3; t += 0.002) {
      const double x = SpringAnimation::position(0.4, damping, t);
      ASSERT_TRUE(std::isfinite(x));
      // The slack of 1e-12 allows for rounding where the curve has flattened out; the upper bound
      // has none, so even a tiny overshoot fails.
      ASSERT_GE(x, last - 1e-12) << damping << " at " << t;
      ASSERT_LE(x, 1.0) << damping << " at " << t;
      last = x;
    }
    // By the spring equation, damping 20 would take about 17 s to come within 0.1 %, so this bound
    // holds only if the settle time is capped.
    EXPECT_LE(SpringAnimation::settleTime(0.4, damping), 10.0);
  }
}

TEST(SpringAnimation, RememberedSettleTimesAreTheScannedOnes) {
  struct Case {
    double response, damping, tolerance;
  };
  // The views' springs, both sides of critical damping, a tolerance other
  // than the default, pairs that differ only in one member (a cache keyed on
  // too little would hand one the other's time), and clamped inputs.
  const Case cases[] = {
      {0.18, 0.85, 0.001}, {0.5, 0.85, 0.001}, {0.3, 0.8, 0.001},  {0.34, 0.88, 0.001}, {0.36, 0.86, 0.001},
      {0.5, 0.85, 0.01},   {0.5, 0.86, 0.001}, {0.51, 0.85, 0.001}, {0.4, 1.0, 0.001},  {0.4, 1.5, 0.001},
      {0.4, 20.0, 0.001},  {0.4, 0.02, 0.001}, {0.4, 0.0, 0.001},  {1e-3, 0.85, 0.001}, {0.0, 0.85, 0.001},
      {3.0, 0.5, 0.0001},
  };
  for (int round = 0; round < 2; ++round) {  // first remembered, then read back
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "round " << round << " response " << c.response << " damping "
                                      << c.damping << " tolerance " << c.tolerance);
      EXPECT_EQ(SpringAnimation::settleTime(c.response, c.damping, c.tolerance),
                SpringAnimation::scanSettleTime(c.response, c.damping, c.tolerance));
    }
  }
  // An animation's duration is the scanned time, made or remembered.
  for (int round = 0; round < 2; ++round) {
    const SpringAnimation spring(0.42, 0.77);
    // Rounded up to a whole millisecond, so the duration never ends before the settle time.
    EXPECT_EQ(spring.duration(), static_cast<int>(std::ceil(SpringAnimation::scanSettleTime(0.42, 0.77) * 1000.0)));
  }
}

TEST(SpringAnimation, InterpolatesAnyValueType) {
  SpringAnimation spring(0.5, 0.85);
  spring.setStartValue(QRectF(0, 0, 100, 40));
  spring.setEndValue(QRectF(100, 50, 300, 40));
  spring.setCurrentTime(475);
  const QRectF mid = spring.currentValue().toRectF();
  // The overshoot has to reach a rectangle's coordinates too: x peaks near 100.63, and progress
  // held to 1 would stop at 100 and miss the tolerance.
  EXPECT_NEAR(mid.x(), 100 + 100 * 0.0063, 0.1);  // past the end at the peak
  spring.setCurrentTime(spring.duration());
  EXPECT_EQ(spring.currentValue().toRectF(), QRectF(100, 50, 300, 40));
}

/// The bezier timing curve through (0,0), (x1,y1), (x2,y2), (1,1) at x.
double cubicAt(double x1, double y1, double x2, double y2, double x) {
  // One coordinate of the curve at parameter s, with the end points 0 and 1 already put in. The
  // parameter is not x, so it has to be solved for first.
  const auto at = [](double a, double b, double s) {
    return 3 * (1 - s) * (1 - s) * s * a + 3 * (1 - s) * s * s * b + s * s * s;
  };
  double lo = 0, hi = 1;
  // Bisection for the s whose x is the one asked for. It relies on x rising with s, which holds
  // while x1 and x2 lie within 0 to 1.
  for (int i = 0; i < 60; ++i) {
    const double mid = (lo + hi) / 2;
    (at(x1, x2, mid) < x ? lo : hi) = mid;
  }
  return at(y1, y2, (lo + hi) / 2);
}

TEST(Motion, CurvesAreTheirCubicBeziers) {
  for (double x : {0.1, 0.25, 0.5, 0.75, 0.9}) {
    EXPECT_NEAR(Motion::easeIn().valueForProgress(x), cubicAt(0.42, 0, 1, 1, x), 0.002) << x;
    EXPECT_NEAR(Motion::easeOut().valueForProgress(x), cubicAt(0, 0, 0.58, 1, x), 0.002) << x;
    EXPECT_NEAR(Motion::easeInOut().valueForProgress(x), cubicAt(0.42, 0, 0.58, 1, x), 0.002) << x;
  }
  EXPECT_EQ(Motion::easeInOut().valueForProgress(1.0), 1.0);
}

/// Restores both switches after a test.
struct MotionSwitches {
  // A destructor also runs when an ASSERT leaves the test early. The switches are shared by the
  // whole process, so a value left behind would change later tests.
  ~MotionSwitches() {
    Motion::setAnimationsEnabled(true);
    Motion::setReducedMotion(false);
  }
};

TEST(Motion, OffJumpsToTheEndAndFinishesOnce) {
  MotionSwitches restore;
  struct Case {
    bool enabled, reduced, off;
  };
  // Either switch alone turns motion off.
  for (const Case c : {Case{false, false, true}, Case{true, true, true}, Case{true, false, false}}) {
    SCOPED_TRACE(testing::Message() << "enabled " << c.enabled << " reduced " << c.reduced);
    Motion::setAnimationsEnabled(c.enabled);
    Motion::setReducedMotion(c.reduced);
    ASSERT_EQ(Motion::motionOff(), c.off);
    SpringAnimation spring(0.5, 0.85);
    spring.setStartValue(0.0);
    spring.setEndValue(240.0);
    int finished = 0;
    QObject::connect(&spring, &QAbstractAnimation::finished, [&] { ++finished; });
    // Starting succeeds in both modes. With motion off, the jump and its finished signal must
    // happen inside this call, since no event loop runs before the checks below.
    EXPECT_TRUE(Motion::start(&spring));
    EXPECT_EQ(finished, c.off ? 1 : 0);
    EXPECT_EQ(spring.state(), c.off ? QAbstractAnimation::Stopped : QAbstractAnimation::Running);
    if (c.off) { EXPECT_EQ(spring.currentValue().toDouble(), 240.0); }
    spring.stop();

    // An endless animation is never started while motion is off: its target
    // keeps its steady look.
    QVariantAnimation endless;
    endless.setStartValue(1.0);
    endless.setEndValue(0.35);
    endless.setDuration(900);
    // A loop count of -1 runs until stopped, so there is no end to jump to and start() reports
    // false when motion is off.
    endless.setLoopCount(-1);
    EXPECT_EQ(Motion::start(&endless), !c.off);
    EXPECT_EQ(endless.state(), c.off ? QAbstractAnimation::Stopped : QAbstractAnimation::Running);
    endless.stop();
  }
}

TEST(Motion, FadesAWindowOrAChild) {
  MotionSwitches restore;
  QWidget window;
  auto* child = new QWidget(&window);
  // With motion off the window is at its final opacity as soon as fade() returns.
  Motion::setAnimationsEnabled(false);
  QPointer<QVariantAnimation> gone = Motion::fade(&window, 0.0, 0.25, Motion::easeIn());
  EXPECT_EQ(window.windowOpacity(), 0.0);

  Motion::setAnimationsEnabled(true);
  QPointer<QVariantAnimation> fade = Motion::fade(child, 0.0, 0.25);
  ASSERT_TRUE(fade);
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(child->graphicsEffect());
  ASSERT_NE(effect, nullptr);
  // Halfway through the 250 ms, going from opaque to 0.
  fade->setCurrentTime(125);
  EXPECT_NEAR(effect->opacity(), 0.5, 0.01);
  fade->setCurrentTime(250);
  EXPECT_EQ(effect->opacity(), 0.0);
}

}  // namespace
