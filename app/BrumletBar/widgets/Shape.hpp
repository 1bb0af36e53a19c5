// The outlines views are drawn in: rounded rectangles with a radius per
// corner (circular, or continuous corners whose curvature eases in along the
// edges instead of jumping at a tangent point), capsules, and the two ways to
// draw them: filled, and stroked inside the outline so a 1-pt line never
// spills past the shape's bounds. And the one arc QPainterPath lacks: a
// circle tangent to two lines, for outlines built point by point.
//
// Pure geometry and painting; safe on any thread with its own painter.
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace BrumletBar {

class Shape {
 public:
  struct Radii {
    qreal topLeft = 0, topRight = 0, bottomRight = 0, bottomLeft = 0;
  };

  /// A rounded rectangle; `continuous` draws its corners as continuous curves.
  static Shape rounded(Radii radii, bool continuous = false);
  static Shape rounded(qreal radius, bool continuous = false) {
    return rounded(Radii{radius, radius, radius, radius}, continuous);
  }
  /// Ends of half the shorter side: a circle when square, else a capsule.
  static Shape capsule();
  /// Square corners.
  static Shape rectangle() { return rounded(0); }

  /// The outline in `rect`; radii larger than the rectangle allows shrink to fit.
  QPainterPath path(const QRectF& rect) const;
  /// The outline `distance` inside this one (radii shrink by the same amount).
  QPainterPath insetPath(const QRectF& rect, qreal distance) const;

  /// Fills the outline in `color` (a named colour at its opacity, see NamedColors).
  void fill(QPainter& painter, const QRectF& rect, const QColor& color) const;
  /// Strokes `width` pixels inside the outline: the line is centred on the
  /// outline inset by half its width (butt caps, miter joins).
  void strokeInside(QPainter& painter, const QRectF& rect, const QColor& color, qreal width = 1.0) const;

 private:
  enum class Kind { Rounded, Capsule };
  Kind kind_ = Kind::Rounded;
  Radii radii_;
  bool continuous_ = false;
};

/// Whether every pixel `rect` touches lies inside `path` and at least
/// `margin` from its edge.
bool wellInside(const QPainterPath& path, const QRect& rect, qreal margin = 1);

/// Fills `path` (antialiased) where a paint of `dirty` needs it. A light's
/// frame repaints a few pixels of a ground shaped as its window: when they
/// lie well inside the outline, filling them as a rectangle gives the same
/// pixels without rasterising the whole outline.
void fillPathOver(QPainter& painter, const QPainterPath& path, const QColor& color, const QRect& dirty);
/// The same, told whether `dirty` lies well inside `path` (remembered by
/// a caller that paints the same pixels frame after frame).
void fillPathOver(QPainter& painter, const QPainterPath& path, const QColor& color, const QRect& dirty,
                  bool dirtyWellInside);

/// Continues `path` from its current point P0 with a line and an arc of
/// `radius` tangent to the lines P0→`p1` and `p1`→`p2`, ending at the second
/// tangent point (the arc turns the short way round `p1`). A line to `p1`
/// when the radius is not positive or the three points lie on one line.
void tangentArc(QPainterPath& path, QPointF p1, QPointF p2, qreal radius);

}  // namespace BrumletBar
