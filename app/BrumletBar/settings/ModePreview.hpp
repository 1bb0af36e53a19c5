// The small picture on each presentation card of the Appearance page: a
// miniature desktop under a menu bar on which the presentation is drawn in a
// few shapes (the island at the top centre, the bubble with its opened panel,
// the side dock's tab, or the tray menu hanging under the application's key),
// so that the four can be told apart at a glance. It reads nothing but its
// mode: the picture is the same on a selected card and on the others. Every
// colour is fixed except the desktop, which is the settings palette's
// (Theme::desktop). Layout is computed apart from painting (`layout`).
//
// Main thread only (a widget); `layout` is pure.
#pragma once

#include <optional>

#include <QList>
#include <QRectF>
#include <QWidget>

#include "BrumletKit/PresentationMode.hpp"

namespace BrumletBar::settings {

class ModePreview : public QWidget {
  Q_OBJECT
 public:
  static constexpr qreal kHeight = 58;
  static constexpr qreal kRadius = 6;
  static constexpr qreal kMenuBar = 10;

  /// Where the shapes of a picture `width` wide go.
  struct Layout {
    QList<QRectF> icons;         ///< the three anonymous menu-bar icons
    std::optional<QRectF> key;   ///< the application's own key (menu bar only)
    QRectF figure;               ///< the island, the bubble, the dock's tab or the menu
    std::optional<QRectF> panel; ///< the bubble's opened panel
  };
  static Layout layout(BrumletKit::PresentationMode mode, qreal width);

  explicit ModePreview(BrumletKit::PresentationMode mode, QWidget* parent = nullptr);
  BrumletKit::PresentationMode mode() const { return mode_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BrumletKit::PresentationMode mode_;
};

}  // namespace BrumletBar::settings
