// Makes an overlay (the island, the side dock) step aside while a full-screen
// video, slide show or game covers its display, and brings it back after.
// One per overlay controller. The rules are the kit's `QuietFullScreen`; this
// object gathers their inputs and applies them on its own schedule: at once
// and 0.4 s and 1.2 s after each desktop change (the window manager settles
// a full-screen switch in steps), and every second while the application in
// front is a quiet one or the overlay is aside.
//
// Desktop changes that prompt a check: the active window, the current
// desktop, the stacking and client lists, an application's last window
// leaving (its process id may come back as another program, so the quiet
// answers are forgotten), the active window's state (a player going full
// screen in place) and "dev.brumlet.quietChanged" (the settings).
//
// The display is the panel's screen, in root pixels; the window list is the
// desktop's, front to back. A quiet application is one whose executable name,
// or any category of its desktop entry, the kit lists. Where there is no
// window list (no X11) the overlay is never put aside and nothing polls.
//
// At each stacking change the placed overlay also goes back above any frame
// the window manager raised over it.
//
// Main thread only; callbacks hold nothing beyond this object's lifetime.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include <QObject>
#include <QString>

#include "BrumletKit/MainQueue.hpp"

namespace BrumletKit {
class AppNotifications;
class Defaults;
}  // namespace BrumletKit

namespace BrumletBar {

class Desktop;
class DesktopApps;
class OverlayPanel;

class FullScreenQuiet : public QObject {
  Q_OBJECT

 public:
  struct Sources {
    Desktop& desktop;
    const DesktopApps& apps;
    BrumletKit::Defaults& defaults;
    BrumletKit::MainQueue& queue;
    BrumletKit::AppNotifications& notifications;
  };

  /// `name`: "island" or "side dock" in log lines; `window`: the overlay's
  /// panel, if any; `opened`: whether the user pinned the overlay open (an
  /// open overlay never steps aside); `onHide`: run once each time it steps
  /// aside. Observes the desktop's changes and the quiet setting from now on.
  FullScreenQuiet(QString name, std::function<OverlayPanel*()> window, std::function<bool()> opened,
                  std::function<void()> onHide, Sources sources, QObject* parent = nullptr);
  ~FullScreenQuiet() override;

  /// Decides now: steps the overlay aside or brings it back, and starts or
  /// stops polling. Nothing for a panel its owner has not placed (that also
  /// stops polling; `hidden` keeps its value).
  void check();
  /// The overlay is aside now.
  bool hidden() const { return hidden_; }
  /// Whether the one-second poll runs.
  bool polling() const { return timer_.pending(); }

  /// The application name of a process; none once it is gone. The process's
  /// own by default; tests give another.
  std::function<std::optional<QString>(pid_t)> applicationName;

 private:
  /// A desktop change or the setting: `terminated` forgets the quiet answers.
  void changed(bool terminated);
  void checkAndSettle();
  void poll(bool keepChecking);
  bool isWatched(const OverlayPanel& panel);
  bool isQuiet(pid_t pid);

  QString name_;
  std::function<OverlayPanel*()> window_;
  std::function<bool()> opened_;
  std::function<void()> onHide_;
  Sources sources_;
  std::vector<BrumletKit::MainQueue::Handle> settling_;
  BrumletKit::MainQueue::Handle timer_;
  bool checking_ = false;
  std::unordered_map<pid_t, bool> quietApps_;
  bool hidden_ = false;
};

}  // namespace BrumletBar
