/*
 * Plays the panel's end of the tray protocol over two bus connections: a named one carries the
 * watcher, and the default session connection carries the questions put to items. Reads go through
 * `call`, which spins the calling thread's event loop until the reply is in; `property` and
 * `openMenu` unpack that reply, and the tool tip and menu path are built on `property`. A menu
 * comes back as a tree of nodes, which the label and id helpers then search without touching the
 * bus. The list of registered items is the one thing shared between threads, guarded by the
 * watcher's mutex.
 */
#include "tests/BrumletBar/rig/StatusNotifierHost.hpp"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QMutexLocker>

#include "tests/BrumletBar/rig/Spin.hpp"

namespace brumlet_test {

namespace {

const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");

// Reads one (id, properties, children) structure. Each child arrives wrapped in a variant holding
// another such structure, so the function recurses once per entry.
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

}  // namespace

QStringList StatusNotifierWatcher::items() const {
  const QMutexLocker lock(&mutex_);
  return items_;
}

void StatusNotifierWatcher::RegisterStatusNotifierItem(const QString& service) {
  const QMutexLocker lock(&mutex_);
  items_ << service;
}

StatusNotifierHost::~StatusNotifierHost() {
  // The connection goes first, then the thread is stopped and waited for: destroying a QThread
  // that still runs aborts the program.
  if (started_) QDBusConnection::disconnectFromBus(kConnection);
  thread_.quit();
  thread_.wait();
}

bool StatusNotifierHost::start() {
  thread_.start();
  // Done before the object is registered, because QtDBus delivers calls in the thread the object
  // lives in.
  watcher_.moveToThread(&thread_);
  QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnection);
  // Set whatever the outcome below, so that a failed start still drops the named connection.
  started_ = true;
  return bus.isConnected() && bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")) &&
         bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher_,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
}

QDBusMessage StatusNotifierHost::call(const QString& service, const QString& path, const QString& interface,
                                      const QString& method, const QVariantList& arguments) {
  QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
  message.setArguments(arguments);
  QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(message);
  spinUntil([&] { return pending.isFinished(); });
  // After a timeout the call is unfinished and this yields an invalid message, which the callers'
  // checks of the reply type turn into an empty result.
  return pending.reply();
}

QVariant StatusNotifierHost::property(const QString& service, const QString& path, const QString& interface,
                                      const QString& name) {
  const QDBusMessage reply =
      call(service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name});
  if (reply.type() != QDBusMessage::ReplyMessage) return {};
  return reply.arguments().value(0).value<QDBusVariant>().variant();
}

std::optional<QString> StatusNotifierHost::toolTipTitle(const QString& service) {
  const QVariant toolTip = property(service, kItemPath, kItemInterface, QStringLiteral("ToolTip"));
  if (!toolTip.canConvert<QDBusArgument>()) return std::nullopt;
  // (icon name, [(width, height, bytes)], title, description)
  const QDBusArgument argument = toolTip.value<QDBusArgument>();
  QString iconName, title, description;
  argument.beginStructure();
  argument >> iconName;
  argument.beginArray();
  // The argument can only be read in order, so the icons are decoded and dropped to reach the
  // title behind them.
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
  return title;
}

QString StatusNotifierHost::menuPath(const QString& service) {
  return property(service, kItemPath, kItemInterface, QStringLiteral("Menu")).value<QDBusObjectPath>().path();
}

QList<MenuNode> StatusNotifierHost::openMenu(const QString& service, const QString& menuPath, bool announce) {
  if (announce) call(service, menuPath, kMenuInterface, QStringLiteral("AboutToShow"), {0});
  // Asks for the root entry 0, to unlimited depth (-1), with every property (empty list). The
  // answer is a revision followed by the layout, hence argument 1 below.
  const QDBusMessage reply =
      call(service, menuPath, kMenuInterface, QStringLiteral("GetLayout"), {0, -1, QStringList()});
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) return {};
  return readNode(reply.arguments().at(1).value<QDBusArgument>()).children;
}

QStringList StatusNotifierHost::labels(const QList<MenuNode>& nodes) {
  QStringList out;
  for (const MenuNode& node : nodes) {
    out << (node.properties.value(QStringLiteral("type")).toString() == QStringLiteral("separator")
                ? QStringLiteral("—")
                : node.properties.value(QStringLiteral("label")).toString());
  }
  return out;
}

// For example, "a__b_c" gives "a_bc"; a lone underscore at the end disappears too.
QString StatusNotifierHost::shownByHost(const QString& label) {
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

// Compares labels as sent, underscores included, on this level only; the first of several equal
// labels wins. 0 is the root's own id.
int StatusNotifierHost::idOf(const QList<MenuNode>& nodes, const QString& label) {
  for (const MenuNode& node : nodes)
    if (node.properties.value(QStringLiteral("label")).toString() == label) return node.id;
  return 0;
}

void StatusNotifierHost::click(const QString& service, const QString& menuPath, int id) {
  QDBusMessage message = QDBusMessage::createMethodCall(service, menuPath, kMenuInterface, QStringLiteral("Event"));
  // The argument types must match the signature "isvu": the data is wrapped to travel as a
  // variant, and the timestamp is unsigned.
  message.setArguments({id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
  QDBusConnection::sessionBus().send(message);
}

}  // namespace brumlet_test
