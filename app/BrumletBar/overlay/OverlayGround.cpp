#include "BrumletBar/overlay/OverlayGround.hpp"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLineF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>

#include <cmath>

#include "BrumletBar/widgets/Motion.hpp"

namespace BrumletBar {

namespace {

/// A drag starts once the pointer moved this far from the press.
constexpr qreal kDragThreshold = 3;
/// The name of a widget's pending fade-in, so a fade-out finds it.
constexpr char kFadeIn[] = "overlayFadeIn";

}  // namespace

OverlayGround::OverlayGround(QWidget* parent) : QWidget(parent) {}

OverlayGround::~OverlayGround() {
  if (pressed_) releaseMouse();
}

bool OverlayGround::event(QEvent* event) {
  if (event->type() == QEvent::LayoutRequest) remeasure();
  return QWidget::event(event);
}

void OverlayGround::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paint(painter, QRectF(rect()), event->rect());
}

void OverlayGround::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return event->ignore();
  pressed_ = true;
  dragging_ = false;
  pressAt_ = event->globalPosition();
  mayDrag_ = mayDrag(event->position());
  // The press is this widget's until the release, whatever happens to the
  // child under the pointer or wherever the pointer goes.
  grabMouse();
}

void OverlayGround::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_ || !mayDrag_) return;
  const QPointF at = event->globalPosition();
  if (!dragging_ && QLineF(pressAt_, at).length() < kDragThreshold) return;
  dragging_ = true;
  onDrag(false, pressAt_, at);
}

void OverlayGround::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return;
  const QPointF at = event->globalPosition();
  const bool dragged = dragging_;
  end();
  if (dragged) {
    onDrag(true, pressAt_, at);
    return;
  }
  // A press that moved on is no tap, draggable or not.
  if (QLineF(pressAt_, at).length() < kDragThreshold) onTap();
}

void OverlayGround::end() {
  pressed_ = false;
  dragging_ = false;
  releaseMouse();
}

void OverlayFade::in(QWidget* widget, double seconds, double delay) {
  if (Motion::motionOff()) {
    widget->setGraphicsEffect(nullptr);
    return;
  }
  auto* effect = new QGraphicsOpacityEffect(widget);
  effect->setOpacity(0);
  widget->setGraphicsEffect(effect);
  const QPointer<QWidget> guarded(widget);
  const auto start = [guarded, seconds] {
    if (!guarded) return;
    const QPointer<QVariantAnimation> fade = Motion::fade(guarded, 1, seconds, Motion::easeOut());
    // The effect goes once the widget is opaque: a widget under an effect
    // draws through an offscreen copy (and out of place when rendered into
    // an image).
    const auto done = [guarded] {
      auto* effect = guarded ? qobject_cast<QGraphicsOpacityEffect*>(guarded->graphicsEffect()) : nullptr;
      if (effect && effect->opacity() >= 1) guarded->setGraphicsEffect(nullptr);
    };
    if (!fade || fade->state() != QAbstractAnimation::Running) return done();
    fade->setObjectName(QString::fromLatin1(kFadeIn));
    QObject::connect(fade, &QAbstractAnimation::finished, guarded, done);
  };
  if (delay <= 0) return start();
  auto* timer = new QTimer(widget);
  timer->setObjectName(QString::fromLatin1(kFadeIn));
  timer->setSingleShot(true);
  QObject::connect(timer, &QTimer::timeout, widget, [timer, start] {
    timer->deleteLater();
    start();
  });
  timer->start(static_cast<int>(std::lround(delay * 1000)));
}

void OverlayFade::out(QWidget* widget, double seconds, const QEasingCurve& curve, std::function<void()> done) {
  // A fade-in still to come or under way would end by making the widget
  // opaque again, and its end by dropping the effect the fade-out runs on.
  for (QObject* pending : widget->findChildren<QObject*>(QString::fromLatin1(kFadeIn), Qt::FindDirectChildrenOnly)) {
    if (auto* timer = qobject_cast<QTimer*>(pending)) {
      timer->stop();
      timer->deleteLater();
    } else if (auto* fade = qobject_cast<QAbstractAnimation*>(pending)) {
      fade->stop();  // deletes itself, without a finished signal
    }
  }
  const QPointer<QVariantAnimation> fade = Motion::fade(widget, 0, seconds, curve);
  // While motion is off the fade ended before it was returned.
  if (fade && fade->state() == QAbstractAnimation::Running)
    QObject::connect(fade, &QAbstractAnimation::finished, widget, std::move(done));
  else done();
}

}  // namespace BrumletBar
