// What changes on the desktop, announced on the main thread: the application
// in front, the current desktop, the window list, an application whose last
// window left the client list, and the state of the active window (a player
// going full screen in place changes nothing else).
#pragma once

#include <QObject>

namespace BrumletBar {

class DesktopEvents : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

 signals:
  /// The process owning the active window, 0 when none is known.
  void frontAppChanged(qint64 pid);
  void desktopChanged();
  void windowListChanged();
  void appTerminated(qint64 pid);
  /// The active window's `_NET_WM_STATE` changed (another application's
  /// window: our own are not followed).
  void frontWindowStateChanged();
};

}  // namespace BrumletBar
