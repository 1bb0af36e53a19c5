// The settings window's controller: one window, built at the first show and
// kept for the run (closing only hides it), its page selection and its own
// overview model. Every show activates the model (it follows the store's
// changes and loads); the window becoming active refreshes it; closing the
// window deactivates it, so a closed window never makes the model run bm.
//
// The window keeps the desktop's ordinary title bar: the content starts
// below it. Every show brings it to the front and asks the window manager to
// make it active, as a user's pick would.
//
// Main thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "BrumletBar/seams/SettingsSurface.hpp"
#include "BrumletBar/settings/SettingsSelection.hpp"
#include "BrumletKit/BmClient.hpp"

namespace BrumletKit {
class OverviewModel;
}

namespace BrumletBar::settings {

class ExtraTerminals;
class SettingsRoot;

class SettingsWindow final : public BrumletBar::SettingsSurface {
 public:
  static constexpr QSize kSize{880, 640};

  /// What the controller builds; empty members get the application's own.
  struct Options {
    /// The window's overview model over its client (empty: over the data
    /// directory, with the system's triggers).
    std::function<std::unique_ptr<BrumletKit::OverviewModel>(const BrumletKit::BmClient&)> makeOverview;
  };

  /// `extraTerminals` must outlive the controller.
  explicit SettingsWindow(ExtraTerminals& extraTerminals, Options options = {});
  ~SettingsWindow() override;

  void show(const QString& bmPath, const std::optional<QString>& page) override;
  void show(const QString& bmPath, std::optional<SettingsPage> page);

  /// Absent until the first show.
  QWidget* window() const;
  SettingsSelection& selection() { return selection_; }
  /// Absent until the first show.
  BrumletKit::OverviewModel* overview() const { return overview_.get(); }
  /// Absent until the first show.
  SettingsRoot* root() const { return root_; }
  /// The window's observers (its closing and its activation): two once the
  /// window exists, never more.
  int observers() const;

 private:
  class Frame;
  void build(const QString& bmPath);

  ExtraTerminals& extraTerminals_;
  Options options_;
  SettingsSelection selection_;
  std::unique_ptr<BrumletKit::OverviewModel> overview_;
  std::unique_ptr<Frame> window_;
  SettingsRoot* root_ = nullptr;
};

}  // namespace BrumletBar::settings
