// The desktop's appearance settings as the XDG desktop portal publishes them
// on the session bus (`org.freedesktop.portal.Settings` of
// `org.freedesktop.portal.Desktop`): the colour scheme
// ("org.freedesktop.appearance" "color-scheme": 1 prefers dark, 0 no
// preference and 2 prefers light) and, where the desktop offers it, whether
// it animates ("org.gnome.desktop.interface" "enable-animations").
//
// `read` asks again (asynchronously: the application never waits on the
// bus); `SettingChanged` and a portal that starts later are followed live.
// A setting the portal does not answer, answers with an error or with a
// value of another type is unknown: the caller falls back to its default,
// and nothing is reported. `Read` may wrap the value in a second variant;
// both forms are taken.
//
// Main thread only.
#pragma once

#include <optional>

#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariant>

class QDBusServiceWatcher;

namespace brumlet_platform {

class PortalSettings : public QObject {
  Q_OBJECT

 public:
  /// Starts following the portal and sends the first `read`.
  explicit PortalSettings(QObject* parent = nullptr);
  ~PortalSettings() override;

  /// True when the desktop prefers dark, false for light or no preference;
  /// none while unknown.
  std::optional<bool> prefersDark() const { return prefersDark_; }
  /// The desktop's animation switch; none while unknown or not offered.
  std::optional<bool> animationsEnabled() const { return animations_; }

  /// Asks the portal for both settings again.
  void read();

  /// The colour scheme's value: 1 → true; 0 or 2 → false; anything else none.
  static std::optional<bool> prefersDarkFrom(const QVariant& value);
  /// A boolean value; anything else none.
  static std::optional<bool> flagFrom(const QVariant& value);

 signals:
  /// A setting was answered or changed (its value may be the same).
  void changed();

 private slots:
  /// (namespace, key, value), taken as the whole message: Qt 6.4's QtDBus
  /// refused to connect a slot with a QDBusVariant argument here (seen).
  void settingChanged(const QDBusMessage& message);

 private:
  void readOne(const QString& space, const QString& key);
  void take(const QString& space, const QString& key, const std::optional<QVariant>& value);

  std::optional<bool> prefersDark_;
  std::optional<bool> animations_;
  QDBusServiceWatcher* watcher_ = nullptr;
};

}  // namespace brumlet_platform
