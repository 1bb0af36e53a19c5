// One page in the settings sidebar: its icon, title and shortcut hint on a
// rounded ground that is raised while the page is selected (with an accent
// bar at its leading edge) and faintly while the pointer is over it.
// Clicking it, or Ctrl plus the page's number anywhere in its window,
// selects the page; the row itself never takes keyboard focus, so the arrow
// keys reach the sidebar.
//
// Main thread only.
#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QVariantAnimation>

#include <functional>

#include "BrumletBar/settings/SettingsPage.hpp"

class QShortcut;

namespace BrumletBar::settings {

class SidebarRow : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int kHeight = 32;
  static constexpr qreal kRadius = 8;
  static constexpr int kPadding = 10;
  static constexpr int kIconWidth = 18;
  static constexpr int kSpacing = 10;
  /// Room left of the ground for the accent bar's glow; the sidebar's
  /// padding gives it up.
  static constexpr int kBleed = 6;
  static constexpr QSizeF kBar{3, 14};
  static constexpr qreal kBarShift = 1.5;

  SidebarRow(SettingsPage page, std::function<void()> select, QWidget* parent = nullptr);

  SettingsPage page() const { return page_; }
  bool selected() const { return selected_; }
  void setSelected(bool selected);
  bool hovering() const { return hovering_; }
  /// "Ctrl+4": the shortcut as the hint shows it.
  QString hint() const;
  /// 1 while the hint shows (selected or hovered), 0 while it is invisible.
  qreal hintOpacity() const;
  /// The rounded ground (and hit area), in the row's coordinates.
  QRectF groundRect() const;
  /// Where the accent bar is drawn while selected.
  QRectF barRect() const;
  QShortcut* shortcut() const { return shortcut_; }

  QSize sizeHint() const override;

 protected:
  bool hitButton(const QPoint& pos) const override;
  void nextCheckState() override {}
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void setHovering(bool hovering);

  SettingsPage page_;
  std::function<void()> select_;
  bool selected_ = false;
  bool hovering_ = false;
  qreal hover_ = 0;  ///< 0…1, follows `hovering_` over 0.12 s
  QPointer<QVariantAnimation> hoverAnimation_;
  QShortcut* shortcut_;
};

}  // namespace BrumletBar::settings
