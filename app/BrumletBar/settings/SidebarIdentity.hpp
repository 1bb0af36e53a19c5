// The card at the top of the settings sidebar: the application's icon and
// name, and under the name a status light with one line on the state of
// the recordings, taken from the window's overview model.
//
// Main thread only.
#pragma once

#include <QString>

#include "BrumletBar/settings/Surfaces.hpp"

namespace BrumletKit {
class OverviewModel;
}

namespace BrumletBar::settings {

class SidebarIdentity : public Surface {
  Q_OBJECT
 public:
  static constexpr qreal kIconSize = 32;
  static constexpr int kPadding = 10;
  static constexpr qreal kFillOpacity = 0.6;

  /// What the status line says and how its light looks.
  struct Status {
    QString text;
    Theme::Color dot = Theme::Color::Dim;
    bool live = false;
    friend bool operator==(const Status&, const Status&) = default;
  };
  static Status statusOf(const BrumletKit::OverviewModel& overview);

  /// `overview` must outlive the card.
  explicit SidebarIdentity(BrumletKit::OverviewModel& overview, QWidget* parent = nullptr);

  const Status& status() const { return status_; }
  PulseDot* dot() const { return dot_; }
  /// Where the icon is drawn, in the card's coordinates.
  QRectF iconRect() const;

 private:
  class Icon;
  class Line;
  void refresh();

  BrumletKit::OverviewModel& overview_;
  Status status_;
  Icon* icon_;
  PulseDot* dot_;
  Line* line_;
};

}  // namespace BrumletBar::settings
