/*
 * Keeps two desktop preferences in step with the settings portal on the D-Bus session bus. Values
 * arrive by two routes, as replies to the Read calls sent by readOne() and as SettingChanged
 * signals, and both end in take(), which picks the field, converts the value and emits changed().
 * Calls are asynchronous, so both preferences are empty just after construction. Without a session
 * bus the constructor subscribes to nothing and they stay empty.
 */
#include "platform/qt/portal_settings.hpp"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QPointer>

namespace brumlet_platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");
const QString kInterfaceSettings = QStringLiteral("org.gnome.desktop.interface");
const QString kAnimations = QStringLiteral("enable-animations");

/// The value inside any number of variant wrappings (`Read` adds one).
QVariant unwrapped(QVariant value) {
  // Each pass strips one layer, so a uint inside two QDBusVariants takes two passes. The bound
  // ends the loop after four, and a value still wrapped then fails the callers' type checks.
  for (int depth = 0; depth < 4 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth) {
    value = value.value<QDBusVariant>().variant();
  }
  return value;
}

}  // namespace

PortalSettings::PortalSettings(QObject* parent) : QObject(parent) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  // Subscribing before the first read() means a change made while that read is under way is still
  // heard.
  bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
              SLOT(settingChanged(QDBusMessage)));
  // A portal that starts after the application (or restarts) is asked again.
  watcher_ = new QDBusServiceWatcher(kService, bus, QDBusServiceWatcher::WatchForRegistration, this);
  connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, &PortalSettings::read);
  read();
}

PortalSettings::~PortalSettings() = default;

// The two calls are independent, so one read() can lead to two changed() signals, in whichever
// order the replies come.
void PortalSettings::read() {
  readOne(kAppearance, kColorScheme);
  readOne(kInterfaceSettings, kAnimations);
}

std::optional<bool> PortalSettings::prefersDarkFrom(const QVariant& value) {
  const QVariant v = unwrapped(value);
  // qint64 holds the full range of both int and uint, so a large uint cannot wrap into a valid
  // case. Other types are not converted.
  std::optional<qint64> number;
  if (v.metaType() == QMetaType::fromType<uint>()) number = v.value<uint>();
  else if (v.metaType() == QMetaType::fromType<int>()) number = v.value<int>();
  if (!number) return std::nullopt;
  switch (*number) {
    case 1: return true;
    case 0:
    case 2: return false;
    default: return std::nullopt;
  }
}

std::optional<bool> PortalSettings::flagFrom(const QVariant& value) {
  const QVariant v = unwrapped(value);
  // The exact type is required because toBool() would also convert numbers and strings.
  if (v.metaType() != QMetaType::fromType<bool>()) return std::nullopt;
  return v.toBool();
}

void PortalSettings::settingChanged(const QDBusMessage& message) {
  const QVariantList args = message.arguments();
  if (args.size() != 3) return;
  take(args[0].toString(), args[1].toString(), args[2]);
}

void PortalSettings::readOne(const QString& space, const QString& key) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
  call << space << key;
  // The watcher is a child of this object and is destroyed with it, so the callback cannot run on
  // a dead object. The lambda copies space and key because it runs after readOne() has returned.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, space, key](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    const QDBusMessage reply = w->reply();
    // No portal, an older one without the setting, or no answer: unknown.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
      take(space, key, std::nullopt);
      return;
    }
    take(space, key, reply.arguments().front());
  });
}

void PortalSettings::take(const QString& space, const QString& key, const std::optional<QVariant>& value) {
  if (space == kAppearance && key == kColorScheme) {
    // An empty value or one of the wrong type clears what was known before; the old answer is not
    // kept.
    prefersDark_ = value ? prefersDarkFrom(*value) : std::nullopt;
  } else if (space == kInterfaceSettings && key == kAnimations) {
    animations_ = value ? flagFrom(*value) : std::nullopt;
  } else {
    return;
  }
  emit changed();
}

}  // namespace brumlet_platform
