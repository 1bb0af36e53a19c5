/*
 * Answers notification calls over its own bus connection, either at once or when the test says so.
 * Each slot returns its value as usual; for GetCapabilities and Notify, `answer` steps in while
 * `hold` is set and stores a finished reply, which `release` sends later. A test calls start
 * before the first request, and stop is final.
 */
#include "tests/BrumletBar/rig/FakeNotificationServer.hpp"

#include <QDBusConnectionInterface>
#include <utility>

#include <gtest/gtest.h>

#include "tests/BrumletBar/rig/Spin.hpp"

namespace brumlet_test {

FakeNotificationServer::FakeNotificationServer(QString connectionName, QStringList capabilities)
    : name_(std::move(connectionName)),
      bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name_)),
      capabilities_(std::move(capabilities)) {}

bool FakeNotificationServer::start() {
  return bus_.registerObject(kNotificationsPath, this, QDBusConnection::ExportAllSlots) &&
         bus_.registerService(kNotificationsService);
}

void FakeNotificationServer::stop() {
  // The destructor calls stop too, so a second call must do nothing.
  if (stopped_) return;
  stopped_ = true;
  bus_.unregisterObject(kNotificationsPath);
  bus_.unregisterService(kNotificationsService);
  bus_ = QDBusConnection(QString());  // the last reference: disconnecting closes it
  QDBusConnection::disconnectFromBus(name_);
  // Asked over the default session connection, since this server's own is already gone.
  EXPECT_TRUE(spinUntil(
      [] { return !QDBusConnection::sessionBus().interface()->isServiceRegistered(kNotificationsService); }));
}

void FakeNotificationServer::emitFrom(const QDBusConnection& bus, const QString& name,
                                      const QVariantList& arguments) {
  auto signal = QDBusMessage::createSignal(kNotificationsPath, kNotificationsService, name);
  signal.setArguments(arguments);
  bus.send(signal);
}

void FakeNotificationServer::release() {
  // The list is emptied before sending, so a second release can't send a reply twice.
  for (auto& reply : std::exchange(held_, {})) bus_.send(reply);
}

QStringList FakeNotificationServer::GetCapabilities(const QDBusMessage& message) {
  ++capabilityQuestions;
  answer(message, capabilities_);
  return capabilities_;
}

uint FakeNotificationServer::Notify(const QString& appName, uint replacesId, const QString& icon,
                                    const QString& summary, const QString& body, const QStringList& actions,
                                    const QVariantMap& hints, int timeout, const QDBusMessage& message) {
  notifications.push_back({appName, replacesId, icon, summary, body, actions, hints, timeout});
  // A replaced notification keeps its id: replacesId 7 returns 7 and uses up no number, while two
  // new ones get 1 and 2.
  const uint id = replacesId != 0 ? replacesId : nextId_++;
  answer(message, id);
  return id;
}

QString FakeNotificationServer::GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
  vendor = QStringLiteral("test");
  version = QStringLiteral("1");
  specVersion = QStringLiteral("1.2");
  return QStringLiteral("fake");
}

void FakeNotificationServer::answer(const QDBusMessage& message, const QVariant& value) {
  if (!hold) return;
  // Tells Qt not to send the slot's return value; otherwise the caller would be answered at once
  // despite the hold.
  message.setDelayedReply(true);
  held_.push_back(message.createReply(value));
}

}  // namespace brumlet_test
