// What keeps a resting overlay (the island, the side dock) in its place on
// the desktop, made the same way for both: the desktop repair that puts its
// panel back on every desktop, and the step-aside over full-screen media.
// Without a desktop (tests, other window systems) neither exists; without
// the desktop's applications there is no step-aside.
//
// Main thread only.
#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "BrumletBar/overlay/FullScreenQuiet.hpp"
#include "BrumletBar/overlay/OverlayPanel.hpp"
#include "BrumletKit/MainQueue.hpp"
#include "BrumletKit/SpaceRepair.hpp"

class QLoggingCategory;

namespace BrumletKit {
class AppNotifications;
class Defaults;
}  // namespace BrumletKit

namespace BrumletBar {

class Desktop;
class DesktopApps;
class Screens;

/// Where an overlay's controller gets its settings, clock, screens and desktop.
struct OverlaySources {
  BrumletKit::Defaults& defaults;
  BrumletKit::MainQueue& queue;
  BrumletKit::AppNotifications& notifications;
  Screens* screens = nullptr;  ///< null: the real screens
  /// The window system's desktop: without one nothing steps aside and no
  /// desktop repair is made.
  Desktop* desktop = nullptr;
  const DesktopApps* apps = nullptr;
};

class OverlayGuards {
 public:
  /// `name`: "island" or "side dock" in log lines; `log`: the overlay's log
  /// category; `panel`: its panel, if any; `opened`: pinned open (never
  /// steps aside); `onHide`: run each time it steps aside.
  OverlayGuards(const QString& name, const QLoggingCategory& log, std::function<OverlayPanel*()> panel,
                std::function<bool()> opened, std::function<void()> onHide, const OverlaySources& sources);
  ~OverlayGuards();

  FullScreenQuiet* quiet() const { return quiet_.get(); }
  /// The step-aside decides again, when there is one.
  void check();
  /// Stepped aside over full-screen media now.
  bool hidden() const { return quiet_ && quiet_->hidden(); }

 private:
  std::unique_ptr<BrumletKit::SpaceRepair<OverlayPanel>> spaceRepair_;
  std::unique_ptr<FullScreenQuiet> quiet_;
};

}  // namespace BrumletBar
