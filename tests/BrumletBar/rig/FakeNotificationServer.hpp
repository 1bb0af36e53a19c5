// A desktop's notification server on the test's private session bus: it
// records what it is asked and answers with capabilities chosen by the test;
// with `hold` set it keeps its answers until `release`. It sits on a bus
// connection of its own, so every call really travels through the bus
// daemon, as it would to a desktop's server.
//
// Main thread only: it answers while the main thread runs its events
// (`spinUntil`, `settle`).
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <cstddef>
#include <vector>

namespace brumlet_test {

inline const QString kNotificationsService = QStringLiteral("org.freedesktop.Notifications");
inline const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");

class FakeNotificationServer : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  struct Notification {
    QString appName;
    uint replacesId;
    QString icon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int timeout;
  };

  FakeNotificationServer(QString connectionName, QStringList capabilities);
  ~FakeNotificationServer() override { stop(); }

  bool start();
  /// Leaves the bus, as a server that quits, and waits until the daemon has
  /// let go of the name.
  void stop();

  void emitSignal(const QString& name, const QVariantList& arguments) { emitFrom(bus_, name, arguments); }
  static void emitFrom(const QDBusConnection& bus, const QString& name, const QVariantList& arguments);

  /// Sends the answers kept so far; `hold` stays as it is.
  void release();

  bool hold = false;
  std::vector<Notification> notifications;
  std::vector<uint> closed;
  int capabilityQuestions = 0;
  std::size_t heldCount() const { return held_.size(); }

 public Q_SLOTS:
  QStringList GetCapabilities(const QDBusMessage& message);
  uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
              const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout,
              const QDBusMessage& message);
  void CloseNotification(uint id) { closed.push_back(id); }
  QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);

 private:
  void answer(const QDBusMessage& message, const QVariant& value);

  QString name_;
  QDBusConnection bus_;
  QStringList capabilities_;
  uint nextId_ = 1;
  bool stopped_ = false;
  std::vector<QDBusMessage> held_;
};

}  // namespace brumlet_test
