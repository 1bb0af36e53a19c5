// The settings window's controller: one window, built at the first show and
// kept (closing hides it), its page selection and its own overview model.
//
// Main thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "BrumletBar/seams/SettingsWindow.hpp"
#include "BrumletBar/settings/SettingsSelection.hpp"

namespace BrumletKit {
class OverviewModel;
}

namespace BrumletBar::settings {

class ExtraTerminals;

class SettingsWindow final : public BrumletBar::SettingsWindow {
 public:
  explicit SettingsWindow(ExtraTerminals& extraTerminals);
  ~SettingsWindow() override;

  void show(const QString& bmPath, const std::optional<QString>& page) override;
  void show(const QString& bmPath, std::optional<SettingsPage> page);

  /// Absent until the first show.
  QWidget* window() const { return window_.get(); }
  SettingsSelection& selection() { return selection_; }
  /// Absent until the first show.
  BrumletKit::OverviewModel* overview() const { return overview_.get(); }

 private:
  ExtraTerminals& extraTerminals_;
  SettingsSelection selection_;
  std::unique_ptr<BrumletKit::OverviewModel> overview_;
  std::unique_ptr<QWidget> window_;
};

}  // namespace BrumletBar::settings
