// The snapshot run: the application's second delegate, in place of
// AppDelegate for `--ui-snapshot <dir>`. It builds the application's own
// surfaces (status item, message panel, picker panel, setup window, settings
// window), one more window per settings page, the island in four phases and
// the side dock in seven, feeds the overlays and the status menu the
// SnapshotFixtures, renders each one into `<dir>/<name>.png`, prints one
// "ui-snapshot: " line per step on standard output and ends the event loop:
// status 0 once the pictures were taken, whatever they said, and 1 when bm
// cannot be found (one line, no picture).
//
// The picker, island, side dock and status item show only fixtures; the
// setup and settings windows show what this machine's bm answers by the
// time of the capture, which nothing waits for. Every window is moved far
// off the screens, so a run leaves only the tray item in sight; no window is
// ever closed, and no other instance of the application is asked or
// disturbed.
//
// Main thread only: launch, the typed query 1 s later and the capture 3 s
// after launch all run on the event loop in that order.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

#include "BrumletKit/BmClient.hpp"
#include "BrumletBar/overlay/HUD.hpp"
#include "BrumletBar/shortcuts/HotKeys.hpp"
#include "BrumletBar/status/StatusItemController.hpp"

class QImage;
class QWidget;

namespace BrumletKit {
class OverviewModel;
}

namespace BrumletBar {

class PickerController;
class PickerModel;

namespace settings {
class ExtraTerminals;
class SettingsSelection;
class SettingsWindow;
}  // namespace settings

namespace setup {
class OnboardingWindow;
}

class UISnapshot {
 public:
  /// Where nothing on a screen can be seen.
  static constexpr int offScreen = -20000;
  /// The icon size of the status-item pictures.
  static constexpr int statusIconSize = 22;

  /// Makes the status item (in the tray from now on), the message panel and
  /// an empty shortcut registry; the run writes into `dir`.
  explicit UISnapshot(QString dir);
  ~UISnapshot();
  UISnapshot(const UISnapshot&) = delete;
  UISnapshot& operator=(const UISnapshot&) = delete;

  /// The launch steps; ends by scheduling the capture, or finishes with
  /// status 1 when bm is not found. Call once the event loop is about to run.
  void applicationDidFinishLaunching();

 private:
  struct PageWindow;

  void capture();
  void captureStatusItem();
  void captureIsland();
  void saveEdgeDock(PickerModel& picker);
  /// Renders `view` at its size under `name`.
  void save(QWidget& view, const QString& name);
  /// Writes `image` as `<name>.png` and reports it at `size` (device-independent pixels).
  void save(const QImage& image, const QSize& size, const QString& name);
  /// Prints the report and ends the event loop with `code`; nothing of the
  /// run goes on after it.
  void finish(int code);

  QString dir_;
  StatusItemController status_;
  HUD hud_;
  HotKeys hotKeys_;
  std::optional<BrumletKit::BmClient> bm_;
  std::unique_ptr<PickerController> picker_;
  std::unique_ptr<setup::OnboardingWindow> onboarding_;
  std::unique_ptr<settings::ExtraTerminals> settingsTerminals_;
  std::unique_ptr<settings::SettingsWindow> settings_;
  std::unique_ptr<settings::ExtraTerminals> pageTerminals_;
  std::vector<PageWindow> settingsPages_;
  QStringList report_;
};

}  // namespace BrumletBar
