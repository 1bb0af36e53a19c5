// A panel's side of the tray on the test's private session bus: a
// StatusNotifierWatcher registered before the item is made (so Qt puts its
// tray item on the bus), and the reads a host makes of an item: properties,
// the tool tip's title, the D-Bus menu's layout, a click on a menu entry.
//
// The watcher answers from a thread of its own: an item in this very
// process asks it with blocking calls from the main thread. The reads run
// the main thread's events while they wait, so an item in this process
// answers them too. Main thread only, apart from the watcher.
#pragma once

#include <QDBusArgument>
#include <QDBusMessage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

namespace brumlet_test {

/// The panel side's registry: says a host is there and collects the items
/// that register.
class StatusNotifierWatcher : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
  Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
  Q_PROPERTY(int ProtocolVersion READ protocolVersion)

 public:
  bool isHostRegistered() const { return true; }
  QStringList items() const;
  int protocolVersion() const { return 0; }

 public slots:
  void RegisterStatusNotifierItem(const QString& service);
  void RegisterStatusNotifierHost(const QString&) {}

 private:
  mutable QMutex mutex_;
  QStringList items_;
};

struct MenuNode {
  int id = 0;
  QVariantMap properties;
  QList<MenuNode> children;
};

inline const QString kItemPath = QStringLiteral("/StatusNotifierItem");
inline const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");

class StatusNotifierHost {
 public:
  StatusNotifierHost() = default;
  ~StatusNotifierHost();
  StatusNotifierHost(const StatusNotifierHost&) = delete;
  StatusNotifierHost& operator=(const StatusNotifierHost&) = delete;

  /// Puts the watcher on the bus; false when the name could not be had.
  bool start();
  /// The bus names of the items registered so far, oldest first.
  QStringList items() const { return watcher_.items(); }

  /// A method call answered while this thread's events run (20 s at most).
  static QDBusMessage call(const QString& service, const QString& path, const QString& interface,
                           const QString& method, const QVariantList& arguments = {});
  static QVariant property(const QString& service, const QString& path, const QString& interface,
                           const QString& name);
  /// The title of the item's ToolTip property; none when it cannot be read.
  static std::optional<QString> toolTipTitle(const QString& service);
  /// The path of the item's D-Bus menu; empty when it has none.
  static QString menuPath(const QString& service);
  /// The top level of the item's menu, fetched as a host does before
  /// opening it (`announce`: AboutToShow first).
  static QList<MenuNode> openMenu(const QString& service, const QString& menuPath, bool announce = true);
  /// The labels of `nodes` ("—" for a separator), as the menu sends them.
  static QStringList labels(const QList<MenuNode>& nodes);
  /// A label as a dbusmenu host shows it: `__` is one `_`, a single `_`
  /// marks the mnemonic and is not shown.
  static QString shownByHost(const QString& label);
  /// The id of the entry whose label is `label`; 0 when there is none.
  static int idOf(const QList<MenuNode>& nodes, const QString& label);
  /// A click on entry `id`, sent without waiting for the answer: the entry
  /// may open a modal window before the item answers.
  static void click(const QString& service, const QString& menuPath, int id);

 private:
  static constexpr const char* kConnection = "brumlet-test-watcher";
  QThread thread_;
  StatusNotifierWatcher watcher_;  // after the thread: gone before it
  bool started_ = false;
};

}  // namespace brumlet_test
