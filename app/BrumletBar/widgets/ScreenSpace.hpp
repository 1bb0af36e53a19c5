// The two ways of writing screen coordinates and the conversions between
// them. Qt's: device-independent pixels, y growing downward, origin wherever
// the window system puts the desktop's. The kit's geometry (placement of the
// island, the floating bubble, the side dock, the message panel): the same
// pixels, y growing upward, origin at the primary screen's bottom-left corner,
// so a rectangle's minimum y is its bottom. Conversions are exact for values
// a double holds exactly, and a round trip gives back what went in.
//
// A plain value; safe on any thread.
#pragma once

#include <QPointF>
#include <QRectF>

#include "BrumletKit/Geometry.hpp"

namespace BrumletBar {

class Screens;
struct ScreenInfo;

class ScreenSpace {
 public:
  /// The space of a desktop whose primary screen has `primaryGeometry` in Qt
  /// coordinates (an empty rectangle at 0, 0 when there is no screen).
  explicit ScreenSpace(const QRectF& primaryGeometry = {});
  /// The space of the screens' primary (of none: the empty rectangle).
  static ScreenSpace of(const Screens& screens);

  QPointF toKit(const QPointF& qt) const;
  QPointF toQt(const QPointF& kit) const;
  QRectF toKit(const QRectF& qt) const;
  QRectF toQt(const QRectF& kit) const;

  /// A screen's whole frame and its visible frame (the available geometry)
  /// in kit coordinates.
  QRectF frame(const ScreenInfo& screen) const;
  QRectF visibleFrame(const ScreenInfo& screen) const;

  /// The same rectangle as the kit's value and back; the space stays.
  static BrumletKit::Rect rect(const QRectF& r) { return {r.x(), r.y(), r.width(), r.height()}; }
  static QRectF rect(const BrumletKit::Rect& r) { return {r.x, r.y, r.width, r.height}; }

 private:
  qreal left_;    ///< Qt x of the primary's left edge
  qreal bottom_;  ///< Qt y of the primary's bottom edge
};

}  // namespace BrumletBar
