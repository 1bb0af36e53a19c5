// The view tree of the settings window: the sidebar on the left; on the
// right, over the window's backdrop and at most 760 wide, the selected
// page's header above its scrolled content. The content is a fresh view
// at every selection (makePageContent) and the old one is deleted at once,
// so each page's own state starts afresh; the change fades and slides by
// 8 px (Motion: at once while motion is off). The scroll area's top 10 px
// fade out, and its scroll bar is the thin one. Texts without a colour of
// their own are drawn in the palette's text colour.
//
// Main thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include "BrumletBar/settings/SettingsActions.hpp"

class QScrollArea;
class QVBoxLayout;

namespace BrumletKit {
class OverviewModel;
}

namespace BrumletBar::settings {

class ExtraTerminals;
class PageHeader;
class SettingsSelection;
class SettingsSidebar;

class SettingsRoot : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxColumnWidth = 760;
  static constexpr int kPadding = 36;
  static constexpr int kHeaderTop = 34;
  static constexpr int kHeaderBottom = 20;
  static constexpr int kContentTop = 6;
  static constexpr int kFade = 10;
  static constexpr int kSlide = 8;
  static constexpr double kSeconds = 0.2;

  /// The models must outlive the root.
  SettingsRoot(QString bmPath, ExtraTerminals& extraTerminals, SettingsActions actions,
               SettingsSelection& selection, BrumletKit::OverviewModel& overview, QWidget* parent = nullptr);

  /// The view of the selected page.
  QWidget* content() const { return content_; }
  const SettingsActions& actions() const { return actions_; }
  SettingsSidebar* sidebar() const { return sidebar_; }
  PageHeader* header() const { return header_; }
  QScrollArea* scrollArea() const { return scroll_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void useTextColour();
  void rebuild();
  void leave(QWidget* page);
  void enter(QWidget* page);

  QString bmPath_;
  ExtraTerminals& extraTerminals_;
  SettingsActions actions_;
  SettingsSelection& selection_;
  BrumletKit::OverviewModel& overview_;
  SettingsSidebar* sidebar_;
  PageHeader* header_;
  QScrollArea* scroll_;
  QVBoxLayout* pageLayout_;
  QWidget* content_ = nullptr;
  QPointer<QVariantAnimation> entering_;
};

}  // namespace BrumletBar::settings
