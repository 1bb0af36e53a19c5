#include "BrumletKit/MainQueue.hpp"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace BrumletKit {

void MainQueue::Handle::cancel() {
  if (!work_ || work_->cancelled) return;
  work_->cancelled = true;
  if (auto stop = std::move(work_->onCancel)) stop();
}

MainQueue& MainQueue::main() {
  static QtMainQueue queue;
  return queue;
}

QtMainQueue::QtMainQueue() : anchor_(std::make_unique<QObject>()) {
  // Posts must land on the main thread even when this queue was first made
  // elsewhere.
  if (auto* app = QCoreApplication::instance()) anchor_->moveToThread(app->thread());
}

QtMainQueue::~QtMainQueue() = default;

namespace {

int toMilliseconds(double seconds) {
  if (!(seconds > 0)) return 0;  // negative and NaN alike
  return static_cast<int>(std::min(std::ceil(seconds * 1000.0), 2'000'000'000.0));
}

}  // namespace

MainQueue::Handle QtMainQueue::start(double seconds, double tolerance, bool repeat,
                                     QObject* context, std::function<void()> fn) {
  auto work = std::make_shared<Work>();
  work->hasContext = context != nullptr;
  work->context = context;
  work->run = std::move(fn);
  // A timer without a context goes with the application, never outlives its
  // event dispatcher.
  QObject* parent = context ? context : QCoreApplication::instance();
  auto* timer = new QTimer(parent ? parent : anchor_.get());
  int ms = toMilliseconds(seconds);
  if (repeat) ms = std::max(ms, 1);
  timer->setInterval(ms);
  timer->setSingleShot(!repeat);
  // Qt's coarse timers may fire up to 5% late; anything stricter needs a
  // precise timer.
  timer->setTimerType(tolerance >= 0.05 * seconds && seconds > 0 ? Qt::CoarseTimer
                                                                  : Qt::PreciseTimer);
  QPointer<QTimer> guard(timer);
  work->onCancel = [guard] {
    if (guard) {
      guard->stop();
      guard->deleteLater();
    }
  };
  // The timer holds the work (not the other way round): an item runs even
  // when every handle was dropped, and is freed with its timer.
  QObject::connect(timer, &QTimer::timeout, timer, [held = work, repeat, timer] {
    // The work may destroy its own context, and with it this timer and
    // lambda: keep the work alive on the stack and touch nothing after it.
    auto keep = held;
    if (keep->cancelled) return;
    if (!repeat) {
      keep->done = true;
      keep->onCancel = nullptr;
      timer->deleteLater();
    }
    keep->run();
  });
  timer->start();
  return Handle(std::move(work));
}

MainQueue::Handle QtMainQueue::after(double seconds, QObject* context, std::function<void()> fn) {
  return start(seconds, 0, false, context, std::move(fn));
}

MainQueue::Handle QtMainQueue::repeating(double interval, double tolerance, QObject* context,
                                         std::function<void()> fn) {
  return start(interval, tolerance, true, context, std::move(fn));
}

void QtMainQueue::post(std::function<void()> fn) {
  QMetaObject::invokeMethod(anchor_.get(), std::move(fn), Qt::QueuedConnection);
}

}  // namespace BrumletKit
