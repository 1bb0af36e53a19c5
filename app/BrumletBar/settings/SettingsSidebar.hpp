// The settings window's sidebar: the identity card with the recording
// status, the pages in their groups, and the version at the foot. A click
// on a row, Ctrl plus a page's number and, while the sidebar holds the
// keyboard focus, Up and Down change the selection; the rows follow it.
//
// Main thread only.
#pragma once

#include <QList>
#include <QWidget>

#include "BrumletBar/settings/SettingsPage.hpp"

namespace BrumletKit {
class OverviewModel;
}

namespace BrumletBar::settings {

class Hairline;
class SettingsSelection;
class SidebarFooter;
class SidebarIdentity;
class SidebarRow;

class SettingsSidebar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 232;
  static constexpr int kPadding = 12;
  static constexpr int kGroupSpacing = 18;
  static constexpr int kRowSpacing = 2;

  /// The models must outlive the sidebar.
  SettingsSidebar(SettingsSelection& selection, BrumletKit::OverviewModel& overview, QWidget* parent = nullptr);

  /// Moves the selection `by` pages along the list of all pages; nothing
  /// beyond either end.
  void step(int by);

  const QList<SidebarRow*>& rows() const { return rows_; }
  SidebarRow* row(SettingsPage page) const;
  SidebarIdentity* identity() const { return identity_; }
  SidebarFooter* footer() const { return footer_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void follow(SettingsPage page);

  SettingsSelection& selection_;
  SidebarIdentity* identity_;
  SidebarFooter* footer_;
  Hairline* edge_;
  QList<SidebarRow*> rows_;
};

}  // namespace BrumletBar::settings
