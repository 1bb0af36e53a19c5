// Property changes on the root window, where the window manager announces the
// active window, the client lists and the current desktop. Qt already selects
// property changes on the root for itself; this filter only looks at the
// events passing through Qt's connection and passes every one of them on
// (never consuming), so Qt and other filters see them all. The root's event
// mask is never touched: setting it would take Qt's own events away.
//
// Main thread only; installed for its lifetime.
#pragma once

#include <cstdint>

#include <QAbstractNativeEventFilter>
#include <QObject>

namespace brumlet_platform::x11 {

class RootPropertyWatcher : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT
 public:
  RootPropertyWatcher(std::uint32_t root, QObject* parent = nullptr);
  ~RootPropertyWatcher() override;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 signals:
  void changed(std::uint32_t atom);

 private:
  std::uint32_t root_;
};

}  // namespace brumlet_platform::x11
