/*
 * Turns bursts of inotify events into single delayed calls of onChange_. The socket notifier runs
 * readEvents, which sorts events into stamps, passed to notify, and folder changes, which make arm
 * choose the watched directory afresh. The inotify descriptor lasts as long as the object, while
 * wd_ and watched_ change with each arm.
 */
#include "BrumletKit/ChangeObserver.hpp"

#include <sys/inotify.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include "BrumletKit/AppLog.hpp"

namespace BrumletKit {

namespace {

// IN_ATTRIB too: a stamp through a read-only descriptor changes only the time.
constexpr uint32_t kStampEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_MOVED_TO;
// The kernel sends IN_IGNORED unasked when a watch ends. The one that arm causes by removing a
// watch carries the old wd, so readEvents skips it.
constexpr uint32_t kGoneEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;

}  // namespace

ChangeObserver::ChangeObserver(QString dataDirectory, std::function<void()> onChange, MainQueue& queue)
    : directory_(QDir::cleanPath(QDir::current().absoluteFilePath(dataDirectory))),
      onChange_(std::move(onChange)),
      queue_(queue) {
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) {
    failed("inotify_init1", errno);
    return;
  }
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &ChangeObserver::readEvents);
  arm(false);
}

ChangeObserver::~ChangeObserver() {
  pending_.cancel();
  if (fd_ >= 0) {
    // Deleted before the close, so the event loop does not watch a closed descriptor.
    delete notifier_;
    ::close(fd_);
  }
}

void ChangeObserver::notify() {
  // Stamps at 0, 0.1 and 0.2 s give one call, at about 0.35 s.
  pending_.cancel();
  pending_ = queue_.after(delay, this, [this] { onChange_(); });
}

void ChangeObserver::arm(bool moved) {
  if (wd_ >= 0) ::inotify_rm_watch(fd_, wd_);
  wd_ = -1;
  watched_.clear();
  QString dir = directory_;
  // If only /a exists of /a/b/c, this climbs through /a/b to /a. At the root a path is its own
  // parent, which ends the climb.
  while (!QFileInfo(dir).isDir()) {
    const QString parent = QFileInfo(dir).path();
    if (parent == dir) break;
    dir = parent;
  }
  const bool atHome = dir == directory_;
  const uint32_t mask = atHome ? kStampEvents | IN_DELETE_SELF | IN_MOVE_SELF
                               : IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
  wd_ = ::inotify_add_watch(fd_, QFile::encodeName(dir).constData(), mask);
  if (wd_ < 0) {
    failed("inotify_add_watch", errno);
    return;
  }
  watched_ = dir;
  // A directory that appeared while we watched its parent may have had its
  // first stamp before this watch existed: that stamp counts.
  if (moved && atHome && QFileInfo::exists(QDir(dir).filePath(QString::fromLatin1(stampName)))) notify();
}

void ChangeObserver::readEvents() {
  alignas(inotify_event) char buffer[4096];
  bool stamped = false, rearm = false;
  for (;;) {
    ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got <= 0) break;
    for (char* p = buffer; p < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(p);
      // The name's length varies from event to event, so the step is the header plus `len`.
      p += sizeof(inotify_event) + event->len;
      if (event->wd != wd_) continue;  // a watch already replaced
      if (event->mask & kGoneEvents) {
        rearm = true;
      } else if (watched_ != directory_) {
        rearm = true;  // a folder appeared on the way down
      } else if (event->len > 0 && std::strcmp(event->name, stampName) == 0 && (event->mask & kStampEvents)) {
        stamped = true;
      }
    }
  }
  // Left until all events are read: arm changes wd_, and stamps still in the buffer would then be
  // skipped as belonging to an old watch.
  if (rearm) arm(true);
  if (stamped) notify();
}

void ChangeObserver::failed(const char* what, int error) {
  if (logged_) return;
  logged_ = true;
  AppLog::error(AppLog::category("changes"), "cannot watch %{public}s for changes: %{public}s failed: %{public}s",
                directory_, what, std::strerror(error));
}

}  // namespace BrumletKit
