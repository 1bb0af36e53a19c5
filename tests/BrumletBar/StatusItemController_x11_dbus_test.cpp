// The tray item as a StatusNotifierItem host sees it: this test plays the
// watcher on its private session bus before the item is made, then reads the
// item's properties and its D-Bus menu the way a panel does.
#include "BrumletBar/StatusItemController.hpp"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QMutex>
#include <QThread>
#include <QObject>
#include <QStringList>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include "tests/BrumletBar/rig/AppTestRig.hpp"

namespace {

using BrumletBar::StatusItemController;
using BrumletKit::CommandInfo;
using BrumletKit::MenuState;

/// The panel side's registry: says a host is there and collects the items
/// that register. It answers from a thread of its own: Qt asks it with
/// blocking calls from the main thread while making the item.
class Watcher : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
  Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
  Q_PROPERTY(int ProtocolVersion READ protocolVersion)

 public:
  bool isHostRegistered() const { return true; }
  QStringList items() const {
    const QMutexLocker lock(&mutex_);
    return items_;
  }
  int protocolVersion() const { return 0; }

 public slots:
  void RegisterStatusNotifierItem(const QString& service) {
    const QMutexLocker lock(&mutex_);
    items_ << service;
  }
  void RegisterStatusNotifierHost(const QString&) {}

 private:
  mutable QMutex mutex_;
  QStringList items_;
};

bool waitFor(const std::function<bool()>& condition, int ms = 20000) {
  const QDeadlineTimer deadline(ms);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

/// The item lives on another connection of this process, served by this
/// thread: every call waits in the event loop, never blocked.
QDBusMessage call(const QString& service, const QString& path, const QString& interface, const QString& method,
                  const QVariantList& arguments = {}) {
  QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
  message.setArguments(arguments);
  QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(message);
  waitFor([&] { return pending.isFinished(); });
  return pending.reply();
}

QVariant property(const QString& service, const QString& path, const QString& interface, const QString& name) {
  const QDBusMessage reply =
      call(service, path, "org.freedesktop.DBus.Properties", "Get", {interface, name});
  if (reply.type() != QDBusMessage::ReplyMessage) return {};
  return reply.arguments().value(0).value<QDBusVariant>().variant();
}

struct MenuNode {
  int id = 0;
  QVariantMap properties;
  QList<MenuNode> children;
};

MenuNode readNode(const QDBusArgument& argument) {
  MenuNode node;
  argument.beginStructure();
  argument >> node.id >> node.properties;
  argument.beginArray();
  while (!argument.atEnd()) {
    QDBusVariant child;
    argument >> child;
    node.children << readNode(child.variant().value<QDBusArgument>());
  }
  argument.endArray();
  argument.endStructure();
  return node;
}

class StatusNotifierItem : public testing::Test {
 protected:
  void SetUp() override {
    thread.start();
    watcher.moveToThread(&thread);
    auto bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, kWatcherConnection);
    ASSERT_TRUE(bus.isConnected());
    ASSERT_TRUE(bus.registerService("org.kde.StatusNotifierWatcher"));
    ASSERT_TRUE(bus.registerObject("/StatusNotifierWatcher", &watcher,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
  }

  void TearDown() override {
    QDBusConnection::disconnectFromBus(kWatcherConnection);
    thread.quit();
    thread.wait();
  }

  /// The top level of the item's D-Bus menu, fetched as a host does before opening it.
  QList<MenuNode> openMenu(const QString& service, const QString& menuPath, bool announce = true) {
    if (announce) call(service, menuPath, "com.canonical.dbusmenu", "AboutToShow", {0});
    const QDBusMessage reply =
        call(service, menuPath, "com.canonical.dbusmenu", "GetLayout", {0, -1, QStringList()});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) {
      ADD_FAILURE() << "GetLayout: " << reply.errorMessage().toStdString();
      return {};
    }
    return readNode(reply.arguments().at(1).value<QDBusArgument>()).children;
  }

  static QStringList labels(const QList<MenuNode>& nodes) {
    QStringList out;
    for (const MenuNode& node : nodes)
      out << (node.properties.value("type").toString() == "separator" ? u"—"_qs
                                                                      : node.properties.value("label").toString());
    return out;
  }

  static constexpr const char* kWatcherConnection = "brumlet-test-watcher";
  QThread thread;
  Watcher watcher;  // after the thread: gone before it
};

/// A label as a dbusmenu host shows it: `__` is one `_`, a single `_` marks
/// the mnemonic and is not shown.
QString shownByHost(const QString& label) {
  QString shown;
  for (qsizetype i = 0; i < label.size(); ++i) {
    if (label[i] == u'_') {
      if (i + 1 < label.size() && label[i + 1] == u'_') shown += u'_', ++i;
      continue;
    }
    shown += label[i];
  }
  return shown;
}

TEST_F(StatusNotifierItem, AHostReadsTheItemAndItsMenu) {
  StatusItemController controller;
  EXPECT_TRUE(controller.available());
  int latest = 0;
  controller.onCopyLatest = [&] { ++latest; };
  CommandInfo make, script;
  make.id = 2, make.session = "s1", make.cmd = "make && make install", make.cwd = "/src";
  make.status = CommandInfo::Status::completed, make.exitCode = 2, make.statusText = "exit 2";
  script = make;
  script.id = 1, script.cmd = "./my_script.sh", script.exitCode = 0, script.statusText = "exit 0";
  controller.setRecent({make, script});
  controller.update({3, true, {}});
  controller.setVisible(true);

  ASSERT_TRUE(waitFor([&] { return !watcher.items().isEmpty(); })) << "the item never registered";
  const QString service = watcher.items().first();

  const QVariant toolTip = property(service, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "ToolTip");
  {
    const QDBusArgument argument = toolTip.value<QDBusArgument>();
    QString iconName, title, description;
    argument.beginStructure();
    argument >> iconName;
    argument.beginArray();
    while (!argument.atEnd()) {
      argument.beginStructure();
      int width = 0, height = 0;
      QByteArray bytes;
      argument >> width >> height >> bytes;
      argument.endStructure();
    }
    argument.endArray();
    argument >> title >> description;
    argument.endStructure();
    EXPECT_EQ(title, "Brumlet — 3 commands running");
  }
  const QString menuPath =
      property(service, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Menu").value<QDBusObjectPath>().path();
  ASSERT_FALSE(menuPath.isEmpty());

  // Recorded text arrives in the form the host shows literally, even to a
  // host that reads the menu without announcing it.
  QList<MenuNode> menu = openMenu(service, menuPath, false);
  QStringList shown;
  for (const QString& label : labels(menu)) shown << shownByHost(label);
  EXPECT_TRUE(shown.contains("✗  make && make install")) << shown.join(" | ").toStdString();
  EXPECT_TRUE(shown.contains("✓  ./my_script.sh")) << shown.join(" | ").toStdString();
  EXPECT_TRUE(labels(menu).contains("Copy Latest Output"));

  // A change the controller is not told about shows once the host asks to open.
  controller.onCheckForUpdates = [] {};
  controller.pendingUpdateVersion = [] { return std::optional<QString>("2.1.0"); };
  menu = openMenu(service, menuPath);
  EXPECT_TRUE(labels(menu).contains("Update Available…")) << labels(menu).join(" | ").toStdString();

  // A click on the host's item runs the hook.
  int copyId = 0;
  for (const MenuNode& node : menu)
    if (node.properties.value("label").toString() == "Copy Latest Output") copyId = node.id;
  ASSERT_NE(copyId, 0);
  call(service, menuPath, "com.canonical.dbusmenu", "Event",
       {copyId, u"clicked"_qs, QVariant::fromValue(QDBusVariant(0)), 0u});
  EXPECT_TRUE(waitFor([&] { return latest == 1; })) << "onCopyLatest never ran";
}

}  // namespace

#include "StatusItemController_x11_dbus_test.moc"
