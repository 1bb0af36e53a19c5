// What view tests use to act on shown widgets as the user and the window
// system would: waiting on Qt's events until a condition holds, mouse clicks
// delivered to the window (so Qt itself picks the widget under the pointer),
// and a record of the regions a widget was asked to repaint.
//
// Main thread only.
#pragma once

#include <chrono>
#include <functional>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMouseEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace brumlet_test {

/// Runs Qt's events until `done` holds; false after `limit`.
inline bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

/// Delivers a left click (or a double click) at `at`, in `widget`'s
/// coordinates, to the window it is shown in.
inline void click(QWidget& widget, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                  bool twice = false) {
  QWidget* top = widget.window();
  QWindow* window = top->windowHandle();
  const QPointF local = widget.mapTo(top, at);
  const QPointF global = top->mapToGlobal(local);
  const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
    QMouseEvent event(type, local, local, global, Qt::LeftButton, buttons, modifiers);
    QCoreApplication::sendEvent(window, &event);
  };
  send(QEvent::MouseButtonPress, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
  if (!twice) return;
  send(QEvent::MouseButtonDblClick, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
}

/// Collects the regions of the paint events `widget` receives from now on.
class PaintRecorder : public QObject {
 public:
  explicit PaintRecorder(QWidget& widget) : widget_(widget) { widget_.installEventFilter(this); }
  ~PaintRecorder() override { widget_.removeEventFilter(this); }

  int count() const { return count_; }
  /// Every region painted, in `widget`'s coordinates.
  QRegion painted() const { return painted_; }
  void clear() {
    count_ = 0;
    painted_ = {};
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (object == &widget_ && event->type() == QEvent::Paint) {
      ++count_;
      painted_ += static_cast<QPaintEvent*>(event)->region();
    }
    return false;
  }

 private:
  QWidget& widget_;
  int count_ = 0;
  QRegion painted_;
};

}  // namespace brumlet_test
