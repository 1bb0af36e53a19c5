/*
 * Builds timing curves and fades, and settles in `start` whether an animation runs or jumps to its
 * end. Two process-wide flags hold the motion switches; they are read when an animation starts, so
 * changing them leaves a running one alone. `fade` chooses which opacity to animate and hands the
 * animation to `start`.
 */
#include "BrumletBar/widgets/Motion.hpp"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace BrumletBar {

namespace {

bool enabled = true;
bool reduced = false;

QEasingCurve bezier(qreal x1, qreal y1, qreal x2, qreal y2) {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
  return curve;
}

}  // namespace

QEasingCurve Motion::easeIn() { return bezier(0.42, 0, 1, 1); }
QEasingCurve Motion::easeOut() { return bezier(0, 0, 0.58, 1); }
QEasingCurve Motion::easeInOut() { return bezier(0.42, 0, 0.58, 1); }

void Motion::setAnimationsEnabled(bool on) { enabled = on; }
bool Motion::animationsEnabled() { return enabled; }
void Motion::setReducedMotion(bool on) { reduced = on; }
bool Motion::reducedMotion() { return reduced; }
bool Motion::motionOff() { return !enabled || reduced; }

bool Motion::start(QAbstractAnimation* animation, QAbstractAnimation::DeletionPolicy policy) {
  if (!animation) return false;
  if (!motionOff()) {
    animation->start(policy);
    return true;
  }
  const int total = animation->totalDuration();
  // An endless animation has a total duration of -1. It is left before `start`, so a
  // DeleteWhenStopped policy does not take effect and the object stays with its owner.
  if (total < 0) return false;
  // Reaching the end while running stops the animation with its end value
  // and one finished signal, as if its time had run out.
  animation->start(policy);
  // An animation of zero length has already stopped inside `start`.
  if (animation->state() == QAbstractAnimation::Running) animation->setCurrentTime(total);
  return true;
}

QPointer<QVariantAnimation> Motion::fade(QWidget* widget, qreal opacity, double seconds,
                                         const QEasingCurve& curve) {
  if (!widget) return nullptr;
  opacity = std::clamp<qreal>(opacity, 0, 1);
  QPropertyAnimation* animation = nullptr;
  if (widget->isWindow()) {
    animation = new QPropertyAnimation(widget, "windowOpacity", widget);
  } else {
    // An opacity effect from an earlier fade is reused, so the new fade goes on from the opacity
    // it had reached.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
      effect = new QGraphicsOpacityEffect(widget);
      effect->setOpacity(1.0);  // Qt's own start value is 0.7
      widget->setGraphicsEffect(effect);
    }
    animation = new QPropertyAnimation(effect, "opacity", widget);
  }
  // Without a start value, the animation begins at the property's current value.
  animation->setEndValue(opacity);
  // Rounded to whole milliseconds, 0.25 s giving 250; negative times become 0, as Qt accepts no
  // negative duration.
  animation->setDuration(std::max(0, static_cast<int>(std::lround(seconds * 1000.0))));
  animation->setEasingCurve(curve);
  QPointer<QVariantAnimation> handle(animation);
  start(animation, QAbstractAnimation::DeleteWhenStopped);
  return handle;
}

}  // namespace BrumletBar
