// How the views move: the timing curves they use, fades, and the one place
// every animation starts (`start`), which honours the two switches that turn
// motion off: `setAnimationsEnabled(false)` for tests and snapshots, and the
// desktop's reduced-motion setting (`setReducedMotion`, fed by the
// appearance code). While either is off, a started animation jumps to its
// end value and finishes at once (one `finished` signal before `start`
// returns); an endless animation is not started at all, so its target keeps
// its steady look.
//
// Main thread only.
#pragma once

#include <QAbstractAnimation>
#include <QEasingCurve>
#include <QPointer>
#include <QVariantAnimation>

class QWidget;

namespace BrumletBar {

class Motion {
 public:
  Motion() = delete;

  /// Cubic Bézier timing (0.42, 0, 1, 1).
  static QEasingCurve easeIn();
  /// Cubic Bézier timing (0, 0, 0.58, 1).
  static QEasingCurve easeOut();
  /// Cubic Bézier timing (0.42, 0, 0.58, 1).
  static QEasingCurve easeInOut();

  static void setAnimationsEnabled(bool enabled);
  static bool animationsEnabled();
  static void setReducedMotion(bool reduced);
  static bool reducedMotion();
  /// Either switch is off: animations end as soon as they start.
  static bool motionOff();

  /// Starts `animation` (or finishes it at once while motion is off). The
  /// policy is QAbstractAnimation's. Returns false when an endless animation
  /// was left stopped.
  static bool start(QAbstractAnimation* animation,
                    QAbstractAnimation::DeletionPolicy policy = QAbstractAnimation::KeepWhenStopped);

  /// Fades `widget` from its current opacity to `opacity` (0…1) over
  /// `seconds` on `curve`: the window opacity of a window, an opacity effect
  /// on a child widget. The animation belongs to the widget and deletes
  /// itself when it stops; it is returned (null once gone) for its signals.
  static QPointer<QVariantAnimation> fade(QWidget* widget, qreal opacity, double seconds,
                                          const QEasingCurve& curve = QEasingCurve::Linear);
};

}  // namespace BrumletBar
