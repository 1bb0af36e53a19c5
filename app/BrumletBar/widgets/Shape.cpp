#include "BrumletBar/widgets/Shape.hpp"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace BrumletBar {

namespace {

// How far along each edge a continuous corner of radius r starts to bend
// (r × kReach), and its three cubic pieces. Each point is (a, b) from the
// corner C: C − a·r·u + b·r·v, where u runs along the incoming edge and v
// along the outgoing one (the outline goes clockwise on screen).
constexpr qreal kReach = 1.52866483;
struct Cubic {
  QPointF c1, c2, end;
};
constexpr std::array<Cubic, 3> kContinuous{{
    {{1.08849296, 0}, {0.86840694, 0}, {0.63149399, 0.07491100}},
    {{0.37282392, 0.16905899}, {0.16905899, 0.37282392}, {0.07491100, 0.63149399}},
    {{0, 0.86840694}, {0, 1.08849296}, {0, kReach}},
}};
// A quarter circle as one cubic (the usual 0.5523 handle length).
constexpr qreal kHandle = 0.55228475;
constexpr std::array<Cubic, 1> kCircular{{{{1 - kHandle, 0}, {0, 1 - kHandle}, {0, 1}}}};

struct Corner {
  QPointF at;  ///< the rectangle's corner point
  QPointF u;   ///< direction of the edge arriving at it
  QPointF v;   ///< direction of the edge leaving it
  qreal r;
};

QPointF place(const Corner& c, QPointF ab) { return c.at - ab.x() * c.r * c.u + ab.y() * c.r * c.v; }

template <std::size_t N>
void addCorner(QPainterPath& path, const Corner& c, const std::array<Cubic, N>& pieces) {
  if (c.r <= 0) {
    path.lineTo(c.at);
    return;
  }
  path.lineTo(place(c, {pieces.size() == 3 ? kReach : 1.0, 0}));
  for (const Cubic& p : pieces) path.cubicTo(place(c, p.c1), place(c, p.c2), place(c, p.end));
}

}  // namespace

Shape Shape::rounded(Radii radii, bool continuous) {
  Shape s;
  s.kind_ = Kind::Rounded;
  s.radii_ = radii;
  s.continuous_ = continuous;
  return s;
}

Shape Shape::capsule() {
  Shape s;
  s.kind_ = Kind::Capsule;
  return s;
}

QPainterPath Shape::path(const QRectF& rect) const {
  QPainterPath path;
  if (rect.width() <= 0 || rect.height() <= 0) return path;
  Radii r = radii_;
  bool continuous = continuous_;
  if (kind_ == Kind::Capsule) {
    const qreal half = std::min(rect.width(), rect.height()) / 2;
    r = Radii{half, half, half, half};
    continuous = false;
  }
  r.topLeft = std::max<qreal>(0, r.topLeft);
  r.topRight = std::max<qreal>(0, r.topRight);
  r.bottomRight = std::max<qreal>(0, r.bottomRight);
  r.bottomLeft = std::max<qreal>(0, r.bottomLeft);
  // Two corners on one edge may take at most the whole edge between them:
  // shrink every radius by the same factor until they do.
  const qreal reach = continuous ? kReach : 1.0;
  qreal scale = 1.0;
  auto limit = [&](qreal a, qreal b, qreal edge) {
    if ((a + b) * reach > edge) scale = std::min(scale, edge / ((a + b) * reach));
  };
  limit(r.topLeft, r.topRight, rect.width());
  limit(r.bottomLeft, r.bottomRight, rect.width());
  limit(r.topLeft, r.bottomLeft, rect.height());
  limit(r.topRight, r.bottomRight, rect.height());

  const std::array<Corner, 4> corners{{
      {rect.topRight(), {1, 0}, {0, 1}, r.topRight * scale},
      {rect.bottomRight(), {0, 1}, {-1, 0}, r.bottomRight * scale},
      {rect.bottomLeft(), {-1, 0}, {0, -1}, r.bottomLeft * scale},
      {rect.topLeft(), {0, -1}, {1, 0}, r.topLeft * scale},
  }};
  const Corner& topLeft = corners[3];
  path.moveTo(topLeft.at + topLeft.r * reach * topLeft.v);
  for (const Corner& c : corners) {
    if (continuous) addCorner(path, c, kContinuous);
    else addCorner(path, c, kCircular);
  }
  path.closeSubpath();
  return path;
}

QPainterPath Shape::insetPath(const QRectF& rect, qreal distance) const {
  Shape inner = *this;
  inner.radii_ = Radii{std::max<qreal>(0, radii_.topLeft - distance), std::max<qreal>(0, radii_.topRight - distance),
                       std::max<qreal>(0, radii_.bottomRight - distance),
                       std::max<qreal>(0, radii_.bottomLeft - distance)};
  return inner.path(rect.adjusted(distance, distance, -distance, -distance));
}

void Shape::fill(QPainter& painter, const QRectF& rect, const QColor& color) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(path(rect), color);
  painter.restore();
}

bool wellInside(const QPainterPath& path, const QRect& rect, qreal margin) {
  return !rect.isEmpty() && path.contains(QRectF(rect).adjusted(-margin, -margin, margin, margin));
}

void fillPathOver(QPainter& painter, const QPainterPath& path, const QColor& color, const QRect& dirty) {
  fillPathOver(painter, path, color, dirty, wellInside(path, dirty));
}

void fillPathOver(QPainter& painter, const QPainterPath& path, const QColor& color, const QRect& dirty,
                  bool dirtyWellInside) {
  if (!dirtyWellInside) return painter.fillPath(path, color);
  // A pixel wider all round, still inside: at a fractional scale the device
  // pixels at the rectangle's edges are covered whole, as the path covers them.
  painter.fillRect(QRectF(dirty).adjusted(-1, -1, 1, 1), color);
}

void Shape::strokeInside(QPainter& painter, const QRectF& rect, const QColor& color, qreal width) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  pen.setMiterLimit(10);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(insetPath(rect, width / 2));
  painter.restore();
}

void tangentArc(QPainterPath& path, QPointF p1, QPointF p2, qreal radius) {
  const QPointF p0 = path.currentPosition();
  const auto length = [](QPointF v) { return std::hypot(v.x(), v.y()); };
  const qreal toStart = length(p0 - p1), toEnd = length(p2 - p1);
  if (radius <= 0 || toStart == 0 || toEnd == 0) {
    path.lineTo(p1);
    return;
  }
  const QPointF u = (p0 - p1) / toStart, v = (p2 - p1) / toEnd;
  // The angle at p1 between the two lines; none to turn through when they
  // run on straight (π) or fold back on themselves (0).
  const qreal angle = std::acos(std::clamp(QPointF::dotProduct(u, v), qreal(-1), qreal(1)));
  if (angle < 1e-9 || std::numbers::pi - angle < 1e-9) {
    path.lineTo(p1);
    return;
  }
  const qreal along = radius / std::tan(angle / 2);
  const QPointF from = p1 + u * along, to = p1 + v * along;
  const QPointF bisector = (u + v) / length(u + v);
  const QPointF centre = p1 + bisector * (radius / std::sin(angle / 2));
  // Qt's angles run counter-clockwise with y pointing up.
  const auto degrees = [&](QPointF at) {
    return std::atan2(-(at.y() - centre.y()), at.x() - centre.x()) * 180 / std::numbers::pi;
  };
  const qreal start = degrees(from);
  qreal sweep = degrees(to) - start;
  while (sweep > 180) sweep -= 360;
  while (sweep < -180) sweep += 360;
  path.lineTo(from);
  path.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), start, sweep);
}

}  // namespace BrumletBar
