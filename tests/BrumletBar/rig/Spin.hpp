// Waiting in application tests without bare sleeps: the event loop runs
// until a condition holds or a generous deadline passes (the machine may be
// loaded), and a session bus's answers already under way are let in.
// Main thread only.
#pragma once

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QThread>
#include <functional>

namespace brumlet_test {

/// Runs events until `done` holds (true) or `milliseconds` pass (false).
inline bool spinUntil(const std::function<bool()>& done, int milliseconds = 20000) {
  QDeadlineTimer deadline(milliseconds);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Lets another process (an X server, a helper) move between checks.
    QThread::msleep(1);
  }
  return true;
}

// Lets every asynchronous step of `bus` that is already under way finish: a
// blocking round trip to the bus daemon comes back only after the answers to
// the calls sent before it, and the events then deliver those answers (which
// may send the next calls, hence a few rounds).
inline void settle(const QDBusConnection& bus) {
  for (int round = 0; round < 4; ++round) {
    bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
}

}  // namespace brumlet_test
