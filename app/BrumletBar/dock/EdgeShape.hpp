// The side dock's outline. At rest it flows into the screen edge through two
// concave shoulders, one above and one below the body, and rounds its two
// inner corners; while dragged (shoulder 0, lift 1) it lets go of the edge
// and becomes a rectangle with four round corners. Built for the right side,
// where the screen edge is the rectangle's right side, and mirrored for the
// left. Corner, shoulder and lift move together (`mix`), so the outline flows
// between rest and lifted as the three change.
//
// A value; any thread.
#pragma once

#include <QPainterPath>
#include <QRectF>

#include "BrumletKit/EdgeDock.hpp"

namespace BrumletBar {

struct EdgeShape {
  BrumletKit::EdgeSide side = BrumletKit::EdgeSide::right;
  qreal corner = 0;
  qreal shoulder = 0;
  qreal lift = 0;

  QPainterPath path(const QRectF& rect) const;

  /// The shape a fraction `t` of the way from `from` to `to`: corner,
  /// shoulder and lift together; the side is `to`'s.
  static EdgeShape mix(const EdgeShape& from, const EdgeShape& to, qreal t);

  friend bool operator==(const EdgeShape&, const EdgeShape&) = default;
};

/// The last outline made, given again while its shape and rectangle stay:
/// the dock paints its glass and its edge at every frame of a light inside
/// it, and each outline is a dozen arcs.
class EdgeShapeMemo {
 public:
  const QPainterPath& path(const EdgeShape& shape, const QRectF& rect);
  /// What lies outside the last outline `path` gave, in its rectangle grown
  /// by a pixel: subtracting paths is the dearest part of the edge's paint.
  const QPainterPath& outside();
  /// Whether `rect` lies well inside the last outline (`wellInside`): a
  /// light's frame asks it of the same few pixels each time, and the answer
  /// tests the rectangle against every arc.
  bool wellInside(const QRect& rect);

 private:
  EdgeShape shape_;
  QRectF rect_;
  QPainterPath path_;
  QPainterPath outside_;
  bool made_ = false;
  bool outsideMade_ = false;
  QRect insideAsked_;  ///< the rectangle last asked about; null: none since the outline changed
  bool inside_ = false;
};

}  // namespace BrumletBar
