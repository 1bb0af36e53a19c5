// The island's outline: a rectangle with quarter-circle corners, whose two
// top corners are square when it hangs from a notch, so that it reads as the
// notch growing downward. The bottom corners always take the radius. An
// outline can lie `inset` inside the rectangle it is drawn in; between two
// phases only the radius is interpolated, the other fields jump.
//
// A value; any thread.
#pragma once

#include <QPainterPath>
#include <QRectF>

#include "BrumletBar/widgets/Shape.hpp"

namespace BrumletBar {

struct IslandShape {
  bool topCorners = true;
  qreal radius = 0;
  qreal inset = 0;

  /// The rounded rectangle of these corners, for filling and stroking.
  Shape shape() const {
    const qreal top = topCorners ? radius : 0;
    return Shape::rounded(Shape::Radii{top, top, radius, radius});
  }
  /// The outline in `rect`, `inset` inside it.
  QPainterPath path(const QRectF& rect) const {
    return shape().path(rect.adjusted(inset, inset, -inset, -inset));
  }
  /// A copy lying `distance` further inside.
  IslandShape insetBy(qreal distance) const { return {topCorners, radius, inset + distance}; }
};

}  // namespace BrumletBar
