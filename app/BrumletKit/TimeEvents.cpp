/*
 * Turns kernel descriptors into handler calls on the owner's event loop. Each factory opens a
 * non-blocking descriptor and gives it to an FdWatch, which owns it and runs the factory's
 * callback when it becomes readable. The callback drains the descriptor, arms it again if it is a
 * timer, and then decides whether to call the handler. Watches share no state with each other.
 */
#include "BrumletKit/TimeEvents.hpp"

#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "BrumletKit/AppLog.hpp"

namespace BrumletKit::TimeEvents {
namespace {

// One descriptor read on the owner's thread; `onReadable` drains it.
class FdWatch final : public QObject {
 public:
  FdWatch(int fd, std::function<void(FdWatch&)> onReadable) : fd_(fd), onReadable_(std::move(onReadable)) {
    // A failed setup arrives as -1 and leaves an inert object, so callers still get a non-null
    // pointer.
    if (fd_ < 0) return;
    auto* notifier = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] { onReadable_(*this); });
  }
  ~FdWatch() override {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
  std::function<void(FdWatch&)> onReadable_;
};

void logFailure(const char* what) {
  // Saved first, because building the log line may overwrite errno.
  const int error = errno;
  qCWarning(AppLog::app()) << "time watch:" << what << "failed:" << std::strerror(error);
}

// Armed at an absolute wall-clock second; a set clock cancels it (the read
// then fails with ECANCELED) and it must be armed again.
bool armAt(int fd, std::int64_t seconds) {
  // The zero it_interval makes the timer fire once, so each callback must arm it again.
  itimerspec spec{};
  spec.it_value.tv_sec = static_cast<time_t>(seconds);
  return ::timerfd_settime(fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) == 0;
}

// True when the clock was set since the last read.
bool drainTimer(int fd) {
  std::uint64_t expirations = 0;
  // A plain expiry reads its counter and an empty timer fails with EAGAIN; both give false.
  return ::read(fd, &expirations, sizeof expirations) < 0 && errno == ECANCELED;
}

int realtimeTimer() {
  const int fd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
  if (fd < 0) logFailure("timerfd_create");
  return fd;
}

std::int64_t nextWake() {
  const QDateTime now = QDateTime::currentDateTime();
  const std::int64_t midnight = now.date().addDays(1).startOfDay().toSecsSinceEpoch();
  // At 23:30 midnight wins, 1800 s away; at 10:00 the wake is at 11:00.
  return std::min<std::int64_t>(midnight, now.toSecsSinceEpoch() + 3600);
}

}  // namespace

std::unique_ptr<QObject> midnight(std::function<void()> handler) {
  // Held by pointer because the lambda's own captures are const when it runs.
  auto date = std::make_shared<QDate>(QDate::currentDate());
  auto watch = std::make_unique<FdWatch>(realtimeTimer(), [handler = std::move(handler), date](FdWatch& w) {
    drainTimer(w.fd());
    if (!armAt(w.fd(), nextWake())) logFailure("timerfd_settime");
    const QDate today = QDate::currentDate();
    // Any difference counts, so a clock set back to yesterday also calls the handler, while an
    // hourly wake on the same day stops here.
    if (today == *date) return;
    *date = today;
    handler();
  });
  if (watch->fd() >= 0 && !armAt(watch->fd(), nextWake())) logFailure("timerfd_settime");
  return watch;
}

std::unique_ptr<QObject> clockSet(std::function<void()> handler) {
  // Far enough never to expire: only the cancellation matters.
  auto far = [] { return QDateTime::currentSecsSinceEpoch() + std::int64_t(10) * 365 * 24 * 3600; };
  auto watch = std::make_unique<FdWatch>(realtimeTimer(), [handler = std::move(handler), far](FdWatch& w) {
    const bool set = drainTimer(w.fd());
    if (!armAt(w.fd(), far())) logFailure("timerfd_settime");
    if (set) handler();
  });
  if (watch->fd() >= 0 && !armAt(watch->fd(), far())) logFailure("timerfd_settime");
  return watch;
}

std::unique_ptr<QObject> timeZone(std::function<void()> handler, const QString& zoneFile) {
  const QFileInfo file(zoneFile);
  const QByteArray name = QFile::encodeName(file.fileName());
  int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) {
    logFailure("inotify_init1");
  } else if (::inotify_add_watch(fd, QFile::encodeName(file.path()).constData(),
                                 IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE) < 0) {
    // Logged before the close, which could change errno.
    logFailure("inotify_add_watch");
    ::close(fd);
    fd = -1;
  }
  return std::make_unique<FdWatch>(fd, [handler = std::move(handler), name](FdWatch& w) {
    alignas(inotify_event) char buffer[4096];
    bool ours = false;
    // Reads until the queue is empty; one read may return several events.
    for (ssize_t n; (n = ::read(w.fd(), buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // Events about the folder itself carry no name and have len 0.
        if (event->len > 0 && name == event->name) ours = true;
        // Records vary in length: "localtime" is padded to 16 bytes, so with the 16-byte header
        // the step is 32.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    // A burst of events drained together gives one handler call.
    if (!ours) return;
    ::tzset();  // the C library caches the zone that local times are computed in
    handler();
  });
}

}  // namespace BrumletKit::TimeEvents
