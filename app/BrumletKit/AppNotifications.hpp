// The application's in-process notifications: named signals without payload
// that tie the settings to the rest (shortcuts changed or suspended, the
// bubble or side dock reset, quiet rules or presentation changed, setup
// done). One hub delivers them on its own thread, the main thread for hub():
// a post from that thread reaches the observers at once, a post from any
// other thread is queued to it. An observer lives as long as its context.
#pragma once

#include <QLatin1String>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringView>
#include <functional>

namespace BrumletKit {

class AppNotifications : public QObject {
  Q_OBJECT

 public:
  static constexpr QLatin1String brumletSetupChanged{"dev.brumlet.setupChanged"};
  static constexpr QLatin1String brumletHotKeysChanged{"BrumletHotKeysChanged"};
  static constexpr QLatin1String brumletHotKeysSuspend{"BrumletHotKeysSuspend"};
  static constexpr QLatin1String brumletFloatingReset{"dev.brumlet.floatingReset"};
  static constexpr QLatin1String brumletEdgeReset{"dev.brumlet.edgeReset"};
  static constexpr QLatin1String brumletQuietChanged{"dev.brumlet.quietChanged"};
  static constexpr QLatin1String brumletPresentationChanged{"dev.brumlet.presentationChanged"};

  /// The application's hub, made on first use and kept on the main thread.
  static AppNotifications& hub();
  explicit AppNotifications(QObject* parent = nullptr);

  /// Posts `name`; callable from any thread (see above).
  void post(const QString& name);
  /// Runs `action` for every post of `name` until `context` is destroyed or
  /// the connection is dropped. `action` runs on `context`'s thread.
  QMetaObject::Connection observe(const QString& name, const QObject* context, std::function<void()> action);

 signals:
  void posted(const QString& name);
};

}  // namespace BrumletKit
