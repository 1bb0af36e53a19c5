// The soft shadow of a settings card, which reaches outside the card: a
// sibling widget under it paints the card's outline blurred, placed where
// there is room for it: in the card's parent, or past the widgets that hug
// the card (`hugs`: the groups, rows and lines of cards whose edges would
// cut it off). It follows the card, and every widget between the card and
// that host, as they move, resize, show, hide or change parent.
//
// The card owns it and destroys it first thing in its own destructor (the
// outline and look it asks for are the card's).
//
// Main thread only.
#pragma once

#include <functional>

#include <QColor>
#include <QList>
#include <QObject>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QWidget>

namespace BrumletBar::settings {

class CardShadow : public QObject {
  Q_OBJECT
 public:
  /// The blur radius, the offset and the colour of the shadow.
  struct Look {
    qreal blur;
    QPointF offset;
    QColor color;
  };
  struct Of {
    std::function<QPainterPath()> outline;  ///< the card's outline in its own coordinates
    std::function<Look()> look;
    std::function<bool(const QWidget*)> hugs;  ///< a parent to look past
    bool clearInside = false;  ///< nothing under the card itself (for a see-through fill)
  };

  CardShadow(QWidget* card, Of of);
  ~CardShadow() override;

  /// The widget that paints the shadow; null while the card has no parent.
  QWidget* widget() const;
  /// Places the shadow again (after the look's reach changed).
  void place();
  /// Paints anew (after the look's colour changed).
  void invalidate();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Painter;
  QWidget* card_;
  Of of_;
  QPointer<Painter> painter_;
  QList<QPointer<QWidget>> watched_;
};

}  // namespace BrumletBar::settings
