// The outlines views are drawn in: rounded rectangles with a radius per
// corner (circular, or continuous corners whose curvature eases in along the
// edges instead of jumping at a tangent point), capsules, and the two ways to
// draw them: filled, and stroked inside the outline so a 1-pt line never
// spills past the shape's bounds.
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

  /// Fills the outline in `color` (a named colour at its opacity, see Theme).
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

}  // namespace BrumletBar
