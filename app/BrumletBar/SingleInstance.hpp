// One running application per user: the first start owns the name
// "dev.brumlet.app" on the session bus and answers org.freedesktop.Application
// at /dev/brumlet/app; a later start hands its URLs to it (Open), or asks it
// to come forward (Activate) when it has none, and then ends.
//
// The name is requested without queueing, so of several simultaneous starts
// exactly one owns it and the others reach that one. The one that runs also
// holds a lock file in the user's runtime folder: without a session bus (or
// with one the running application is not on) that lock alone keeps a second
// application from starting, and the later start, which then has no way to
// hand its URLs over, is told so (`refused`).
//
// A start that replaces a quitting instance (a relaunch) must become the
// running one, not hand itself over to the one about to end: with
// `waitForName` set it keeps asking for the name (and the lock, which the
// owner lets go just after it) until that time has passed, and only then
// reaches the owner as any later start does.
//
// Main thread only; `onOpen` and `onActivate` run there, after the D-Bus call
// was answered, in the order the calls came.
#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

namespace BrumletBar {

class SingleInstance : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

 public:
  static constexpr const char* kServiceName = "dev.brumlet.app";
  static constexpr const char* kObjectPath = "/dev/brumlet/app";
  static constexpr const char* kInterface = "org.freedesktop.Application";

  enum class Outcome {
    primary,    ///< this process owns the name: run the application
    forwarded,  ///< the running one got the URLs or the activation: end
    alone,      ///< no session bus, or the owner could not be reached: run
    refused,    ///< another one runs where no call reaches it: end, and say so
  };

  /// "dev.brumlet.app.lock" in the runtime folder ($XDG_RUNTIME_DIR).
  static QString defaultLockFile();

  /// The lock file; set before start() (empty: no lock).
  QString lockFile = defaultLockFile();
  /// How long a relaunch waits for the quitting instance to let go.
  static constexpr std::chrono::milliseconds kRelaunchWait{5000};
  /// How long start() keeps trying to own the name before it forwards;
  /// zero (a plain start): not at all. Set before start().
  std::chrono::milliseconds waitForName{0};

  /// On the session bus.
  explicit SingleInstance(QObject* parent = nullptr);
  /// On `bus` (not connected: no bus).
  explicit SingleInstance(const QDBusConnection& bus, QObject* parent = nullptr);
  ~SingleInstance() override;

  /// Takes the name, or reaches its owner with `urls` (Open) or, with none,
  /// an activation. Call once.
  Outcome start(const QList<QUrl>& urls);

  /// URLs another start handed over, in their order.
  std::function<void(const QList<QUrl>& urls)> onOpen = [](const QList<QUrl>&) {};
  /// Another start without URLs.
  std::function<void()> onActivate = [] {};

  // org.freedesktop.Application, as the owner answers it to later starts.
 public Q_SLOTS:
  Q_SCRIPTABLE void Activate(const QVariantMap& platformData);
  Q_SCRIPTABLE void Open(const QStringList& uris, const QVariantMap& platformData);
  /// The application has no named actions: ignored.
  Q_SCRIPTABLE void ActivateAction(const QString& name, const QVariantList& parameter,
                                   const QVariantMap& platformData);

 private:
  /// Calls the owner; false when the call failed (no owner any more, no answer).
  bool forward(const QList<QUrl>& urls);
  /// Takes the lock file for this process's life; false when another process
  /// holds it. A lock that cannot be made at all stops no one (logged).
  bool lock();

  std::optional<QDBusConnection> bus_;
  bool registered_ = false;
  bool primary_ = false;
  int lockFd_ = -1;
};

}  // namespace BrumletBar
