#include "BrumletBar/overlay/TrackingHostingView.hpp"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "BrumletBar/overlay/KeyPanel.hpp"
#include "BrumletKit/AppLog.hpp"

namespace BrumletBar {

TrackingHostingView::TrackingHostingView(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
  setMouseTracking(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(content_);
  // Moves and presses are delivered to the widget under the pointer, and a
  // child that takes them keeps them from this one: they are watched on
  // their way to any widget inside this one.
  qApp->installEventFilter(this);
}

TrackingHostingView::~TrackingHostingView() {
  if (qApp) qApp->removeEventFilter(this);
}

bool TrackingHostingView::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || (widget != this && !isAncestorOf(widget))) return false;
  if (type == QEvent::MouseButtonPress) {
    // Where the press happened, not where the pointer is by the time it is
    // handled: a fast drag has moved on by then.
    mouseDownAt = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
  } else {
    report(static_cast<QMouseEvent*>(event)->globalPosition());
  }
  return false;
}

void TrackingHostingView::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  report(event->globalPosition());
}

void TrackingHostingView::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  BrumletKit::AppLog::debug(BrumletKit::AppLog::island(), "mouseExited");
  onMouse(std::nullopt);
}

void TrackingHostingView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  BrumletKit::AppLog::debug(BrumletKit::AppLog::island(), "tracking area rebuilt %ldx%ld",
                            static_cast<long>(width()), static_cast<long>(height()));
}

bool TrackingHostingView::steppedAside() const { return window()->windowOpacity() == 0.0; }

void TrackingHostingView::report(const QPointF& global) {
  if (steppedAside()) return;
  onMouse(mapFromGlobal(global));
}

std::unique_ptr<KeyPanel> makeOverlayPanel(const QString& title, QWidget* content, TrackingHostingView*& host) {
  auto panel = std::make_unique<KeyPanel>(OverlayPanel::Input::region, KeyPanel::Management::bypassed,
                                          OverlayPanel::Backdrop::opaqueUncomposited);
  panel->setWindowTitle(title);
  panel->setCollectionBehavior(OverlayPanel::BehaviorFlag::joinsAllSpaces | OverlayPanel::BehaviorFlag::stationary |
                               OverlayPanel::BehaviorFlag::ignoresCycle |
                               OverlayPanel::BehaviorFlag::fullScreenAuxiliary);
  host = new TrackingHostingView(content, panel.get());
  auto* layout = new QVBoxLayout(panel.get());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(host);
  return panel;
}

}  // namespace BrumletBar
