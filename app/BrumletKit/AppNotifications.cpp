/*
 * Passes named notifications through one shared object: every post emits the same signal, and each
 * observer's lambda drops the names it did not ask for.
 */
#include "BrumletKit/AppNotifications.hpp"

#include <QCoreApplication>
#include <QThread>

namespace BrumletKit {

AppNotifications& AppNotifications::hub() {
  static AppNotifications* const shared = [] {
    auto* hub = new AppNotifications;
    // The first call may come from another thread; the move makes posts arrive on the
    // application's thread.
    if (auto* app = QCoreApplication::instance()) hub->moveToThread(app->thread());
    return hub;
  }();
  return *shared;
}

AppNotifications::AppNotifications(QObject* parent) : QObject(parent) {}

void AppNotifications::post(const QString& name) {
  const QString copy = name;
  if (QThread::currentThread() == thread()) {
    emit posted(copy);
    return;
  }
  // Runs after post has returned, hence the captured copy of the name.
  QMetaObject::invokeMethod(this, [this, copy] { emit posted(copy); }, Qt::QueuedConnection);
}

QMetaObject::Connection AppNotifications::observe(const QString& name, const QObject* context,
                                                  std::function<void()> action) {
  return connect(this, &AppNotifications::posted, context,
                 [wanted = name, action = std::move(action)](const QString& posted) {
                   if (posted == wanted) action();
                 });
}

}  // namespace BrumletKit
