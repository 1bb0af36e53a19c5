// The state (`_NET_WM_STATE`) of one other client's window, followed as it
// changes: a player that goes full screen in place changes neither the active
// window nor the stacking list, only its own state.
//
// Another client's property changes reach us only when we select them on its
// window. X keeps one event mask per client and window, so the watch ORs
// PropertyChange into this connection's own mask (`your_event_mask`) and puts
// back what it found when it moves on. Our own windows are never touched:
// their mask is Qt's (keys, focus, exposure), and they already report their
// properties to Qt.
//
// Like the root watch, the filter only looks at the events passing through
// Qt's connection and passes every one of them on. Off xcb it does nothing.
// Main thread only (Qt's connection).
#pragma once

#include <cstdint>

#include <QAbstractNativeEventFilter>
#include <QObject>

namespace brumlet_platform::x11 {

class WindowStateWatch : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT
 public:
  explicit WindowStateWatch(QObject* parent = nullptr);
  ~WindowStateWatch() override;

  /// Follows `window` from now on (0: none), giving the last one back its mask.
  void follow(std::uint32_t window);
  std::uint32_t followed() const { return window_; }
  /// Whether the followed window's mask had to be widened (not when it is ours
  /// or already selected property changes).
  bool widened() const { return widened_; }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 signals:
  /// The followed window's `_NET_WM_STATE` changed.
  void changed();

 private:
  void restore();

  std::uint32_t window_ = 0;
  std::uint32_t stateAtom_ = 0;
  std::uint32_t savedMask_ = 0;
  bool widened_ = false;
};

/// Whether `window` is one of this application's own windows.
bool is_own_window(std::uint32_t window);

}  // namespace brumlet_platform::x11
