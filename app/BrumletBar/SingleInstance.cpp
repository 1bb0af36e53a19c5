#include "BrumletBar/SingleInstance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QStandardPaths>

#include "BrumletKit/AppLog.hpp"

namespace BrumletBar {

using BrumletKit::AppLog;

namespace {

/// How long a later start waits for the owner's answer (it answers before
/// doing any work, so only a hung owner takes this long).
constexpr int kCallTimeoutMs = 5000;
/// Tries for the name when its owner ends between our request and our call.
constexpr int kAttempts = 3;
/// How often a relaunch asks again while the quitting instance holds on.
constexpr std::chrono::milliseconds kRetryPause{50};

std::optional<QDBusConnection> connected(const QDBusConnection& bus) {
  if (!bus.isConnected()) return std::nullopt;
  return bus;
}

}  // namespace

SingleInstance::SingleInstance(QObject* parent) : SingleInstance(QDBusConnection::sessionBus(), parent) {}

SingleInstance::SingleInstance(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), bus_(connected(bus)) {}

SingleInstance::~SingleInstance() {
  if (primary_) bus_->interface()->unregisterService(QString::fromLatin1(kServiceName));
  if (registered_) bus_->unregisterObject(QString::fromLatin1(kObjectPath));
  if (lockFd_ >= 0) {
    // A child between its fork and its exec holds a copy of this descriptor,
    // and with it the lock: let go of the lock itself, not only this copy.
    ::flock(lockFd_, LOCK_UN);
    ::close(lockFd_);
  }
}

QString SingleInstance::defaultLockFile() {
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (runtime.isEmpty()) return {};
  return QDir(runtime).filePath(QString::fromLatin1(kServiceName) + u".lock"_qs);
}

bool SingleInstance::lock() {
  if (lockFile.isEmpty()) return true;
  const QByteArray path = QFile::encodeName(lockFile);
  ::mkdir(QFile::encodeName(QFileInfo(lockFile).path()).constData(), 0700);
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    AppLog::error(AppLog::app(), "single instance: no lock file %{public}s: %{public}s", lockFile,
                  QString::fromLocal8Bit(std::strerror(errno)));
    return true;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  lockFd_ = fd;
  return true;
}

SingleInstance::Outcome SingleInstance::start(const QList<QUrl>& urls) {
  const QDeadlineTimer deadline(waitForName);
  // Before the event loop runs, so nothing waits on this thread meanwhile.
  const auto tryAgain = [&deadline] {
    if (deadline.hasExpired()) return false;
    std::this_thread::sleep_for(kRetryPause);
    return true;
  };
  if (!bus_) {
    while (!lock()) {
      if (tryAgain()) continue;
      AppLog::error(AppLog::app(), "single instance: another one runs, and there is no session bus to reach it");
      return Outcome::refused;
    }
    AppLog::info(AppLog::app(), "no session bus: one instance through the lock file");
    return Outcome::alone;
  }
  // The object is in place before the name is ours, so the first call a
  // later start makes finds it.
  registered_ = bus_->registerObject(QString::fromLatin1(kObjectPath), this, QDBusConnection::ExportScriptableSlots);
  if (!registered_) AppLog::error(AppLog::app(), "single instance: the object path is taken");

  for (int attempt = 0; attempt < kAttempts;) {
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus_->interface()->registerService(
        QString::fromLatin1(kServiceName), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) {
      AppLog::error(AppLog::app(), "single instance: name request failed: %{public}s", reply.error().message());
      break;
    }
    if (reply.value() == QDBusConnectionInterface::ServiceRegistered) {
      primary_ = true;
      if (lock()) return Outcome::primary;
      bus_->interface()->unregisterService(QString::fromLatin1(kServiceName));
      primary_ = false;
      // The quitting instance lets go of the name before its lock.
      if (tryAgain()) continue;
      // One started without the bus runs already: it takes no calls.
      AppLog::error(AppLog::app(), "single instance: another one runs outside this session bus");
      return Outcome::refused;
    }
    if (tryAgain()) continue;
    ++attempt;
    if (forward(urls)) {
      if (registered_) bus_->unregisterObject(QString::fromLatin1(kObjectPath));
      registered_ = false;
      return Outcome::forwarded;
    }
  }
  if (!lock()) {
    AppLog::error(AppLog::app(), "single instance: the running application cannot be reached");
    return Outcome::refused;
  }
  AppLog::error(AppLog::app(), "single instance: the running application cannot be reached: running alone");
  return Outcome::alone;
}

bool SingleInstance::forward(const QList<QUrl>& urls) {
  const QString service = QString::fromLatin1(kServiceName);
  const QString path = QString::fromLatin1(kObjectPath);
  const QString interface = QString::fromLatin1(kInterface);
  QDBusMessage call;
  if (urls.isEmpty()) {
    call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Activate"));
    call << QVariantMap();
  } else {
    QStringList uris;
    for (const QUrl& url : urls) uris << QString::fromUtf8(url.toEncoded());
    call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Open"));
    call << uris << QVariantMap();
  }
  const QDBusMessage reply = bus_->call(call, QDBus::Block, kCallTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage) {
    AppLog::error(AppLog::app(), "single instance: %{public}s", reply.errorMessage());
    return false;
  }
  return true;
}

void SingleInstance::Activate(const QVariantMap&) {
  AppLog::info(AppLog::app(), "activated by a later start");
  // Answered first; the work runs after the reply is on its way.
  QMetaObject::invokeMethod(this, [this] { onActivate(); }, Qt::QueuedConnection);
}

void SingleInstance::Open(const QStringList& uris, const QVariantMap&) {
  QList<QUrl> urls;
  for (const QString& uri : uris) {
    const QUrl url = QUrl::fromEncoded(uri.toUtf8(), QUrl::StrictMode);
    if (url.isValid()) urls << url;
  }
  AppLog::info(AppLog::app(), "%lld URL(s) from a later start", static_cast<qint64>(urls.size()));
  QMetaObject::invokeMethod(this, [this, urls] { onOpen(urls); }, Qt::QueuedConnection);
}

void SingleInstance::ActivateAction(const QString&, const QVariantList&, const QVariantMap&) {}

}  // namespace BrumletBar
