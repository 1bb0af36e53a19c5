/*
 * Turns SIGTERM and SIGINT into a normal exit of the Qt event loop by way of a pipe. The handler
 * shares wakeWrite, which must therefore be set before the handlers are installed. A value of 0 or
 * more also marks a repeated call, which changes nothing.
 */
#include "platform/qt/quit_signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <QCoreApplication>
#include <QSocketNotifier>

namespace brumlet_platform {

namespace {

int wakeWrite = -1;

extern "C" void onTerminationSignal(int) {
  // The write may change errno while the interrupted code is about to read its own.
  const int saved = errno;
  const char byte = 1;
  // A full pipe already holds a wake-up: the result does not matter.
  [[maybe_unused]] ssize_t n = ::write(wakeWrite, &byte, 1);
  errno = saved;
}

}  // namespace

bool quitOnTerminationSignals() {
  auto* app = QCoreApplication::instance();
  if (!app || wakeWrite >= 0) return wakeWrite >= 0;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  wakeWrite = fds[1];
  auto* notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, app);
  QObject::connect(notifier, &QSocketNotifier::activated, app, [fd = fds[0]] {
    char buffer[64];
    // Emptying the pipe keeps the notifier from firing again; the non-blocking read ends the loop
    // once nothing is left.
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
    QCoreApplication::exit(0);
  });
  struct sigaction action {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

}  // namespace brumlet_platform
