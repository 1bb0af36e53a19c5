/*
 * Traces the dock's outline in right-side coordinates, from the screen edge round the body and
 * back, then mirrors it for the left and moves it into place. The memo keeps the last outline with
 * two answers drawn from it. `path` has to be called first, since `outside` and `wellInside` speak
 * only of the outline it last gave.
 */
#include "BrumletBar/dock/EdgeShape.hpp"

#include <QTransform>

#include <algorithm>

#include "BrumletBar/widgets/Shape.hpp"

namespace BrumletBar {

QPainterPath EdgeShape::path(const QRectF& rect) const {
  const qreal w = rect.width(), h = rect.height();
  QPainterPath path;
  if (w <= 0 || h <= 0) return path;
  const qreal s = std::clamp<qreal>(shoulder, 0, h / 2);
  // The shoulders are served first and the corners share what height is left: with h 72, shoulder
  // 20, corner 24 and enough width, r is (72 - 40) / 2 = 16.
  const qreal r = std::max<qreal>(0, std::min({corner, w / 2, (h - 2 * s) / 2}));
  const qreal l = std::clamp<qreal>(lift, 0, 1) * r;
  const bool attached = s >= l;

  // Top: a concave shoulder out of the edge into the body, or (lifted) a
  // convex corner where the body leaves the edge.
  if (attached) {
    path.moveTo(w, 0);
    tangentArc(path, {w, s}, {w - s, s}, s);
  } else {
    path.moveTo(w, s + l);
    tangentArc(path, {w, s}, {w - l, s}, l);
  }
  tangentArc(path, {0, s}, {0, s + r}, r);
  tangentArc(path, {0, h - s}, {r, h - s}, r);
  if (attached) {
    path.lineTo(w - s, h - s);
    tangentArc(path, {w, h - s}, {w, h}, s);
  } else {
    path.lineTo(w - l, h - s);
    tangentArc(path, {w, h - s}, {w, h - s - l}, l);
  }
  path.closeSubpath();

  QTransform place;
  place.translate(rect.x(), rect.y());
  // Mirrors within the width, x to w - x, before the shift to the rectangle's place.
  if (side == BrumletKit::EdgeSide::left) place.translate(w, 0).scale(-1, 1);
  return place.map(path);
}

const QPainterPath& EdgeShapeMemo::path(const EdgeShape& shape, const QRectF& rect) {
  if (!made_ || shape != shape_ || rect != rect_) {
    path_ = shape.path(rect);
    shape_ = shape;
    rect_ = rect;
    made_ = true;
    outsideMade_ = false;
    insideAsked_ = QRect();
  }
  return path_;
}

bool EdgeShapeMemo::wellInside(const QRect& rect) {
  // A null rectangle is worked out afresh each time, because null in `insideAsked_` means nothing
  // was asked yet.
  if (rect.isNull() || rect != insideAsked_) {
    inside_ = BrumletBar::wellInside(path_, rect);
    insideAsked_ = rect;
  }
  return inside_;
}

const QPainterPath& EdgeShapeMemo::outside() {
  if (!outsideMade_) {
    QPainterPath all;
    all.addRect(rect_.adjusted(-1, -1, 1, 1));
    outside_ = all.subtracted(path_);
    outsideMade_ = true;
  }
  return outside_;
}

EdgeShape EdgeShape::mix(const EdgeShape& from, const EdgeShape& to, qreal t) {
  const auto at = [t](qreal a, qreal b) { return a + (b - a) * t; };
  return {to.side, at(from.corner, to.corner), at(from.shoulder, to.shoulder), at(from.lift, to.lift)};
}

}  // namespace BrumletBar
