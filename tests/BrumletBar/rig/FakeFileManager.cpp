/*
 * Claims the service name only after the object is registered, so a caller that sees the name
 * finds something behind it.
 */
#include "tests/BrumletBar/rig/FakeFileManager.hpp"

#include <gtest/gtest.h>

namespace brumlet_test {

namespace {
const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString kConnection = QStringLiteral("file-manager");
}  // namespace

FakeFileManager::FakeFileManager() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnection)) {
  EXPECT_TRUE(bus_.registerObject(kPath, this, QDBusConnection::ExportAllSlots));
  EXPECT_TRUE(bus_.registerService(kService));
}

FakeFileManager::~FakeFileManager() {
  bus_.unregisterService(kService);
  // This reference is dropped first, since the connection closes only when no copy of it remains.
  bus_ = QDBusConnection(QString());
  QDBusConnection::disconnectFromBus(kConnection);
}

void FakeFileManager::ShowItems(const QStringList& uris, const QString&) { shown << uris; }

}  // namespace brumlet_test
