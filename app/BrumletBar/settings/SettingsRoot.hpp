// The view tree of the settings window: the sidebar on the left, the
// selected page's header and scrolled content on the right.
//
// Main thread only.
#pragma once

#include <QString>
#include <QWidget>

#include "BrumletBar/settings/SettingsActions.hpp"

namespace BrumletKit {
class OverviewModel;
}

namespace BrumletBar::settings {

class ExtraTerminals;
class SettingsSelection;

class SettingsRoot : public QWidget {
  Q_OBJECT
 public:
  /// The models must outlive the root.
  SettingsRoot(QString bmPath, ExtraTerminals& extraTerminals, SettingsActions actions,
               SettingsSelection& selection, BrumletKit::OverviewModel& overview, QWidget* parent = nullptr);

  /// The view of the selected page.
  QWidget* content() const { return content_; }

 private:
  void rebuild();

  QString bmPath_;
  ExtraTerminals& extraTerminals_;
  SettingsActions actions_;
  SettingsSelection& selection_;
  BrumletKit::OverviewModel& overview_;
  QWidget* content_ = nullptr;
};

}  // namespace BrumletBar::settings
