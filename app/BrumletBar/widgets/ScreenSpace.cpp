#include "BrumletBar/widgets/ScreenSpace.hpp"

#include "BrumletBar/widgets/Screens.hpp"

namespace BrumletBar {

ScreenSpace::ScreenSpace(const QRectF& primaryGeometry)
    : left_(primaryGeometry.x()), bottom_(primaryGeometry.y() + primaryGeometry.height()) {}

ScreenSpace ScreenSpace::of(const Screens& screens) {
  const auto primary = screens.primary();
  return ScreenSpace(primary ? QRectF(primary->geometry) : QRectF());
}

QPointF ScreenSpace::toKit(const QPointF& qt) const { return {qt.x() - left_, bottom_ - qt.y()}; }

QPointF ScreenSpace::toQt(const QPointF& kit) const { return {kit.x() + left_, bottom_ - kit.y()}; }

// The flip maps a rectangle's top edge to its bottom edge and back, so both
// directions are the same formula on the far edge.
QRectF ScreenSpace::toKit(const QRectF& qt) const {
  return {qt.x() - left_, bottom_ - (qt.y() + qt.height()), qt.width(), qt.height()};
}

QRectF ScreenSpace::toQt(const QRectF& kit) const {
  return {kit.x() + left_, bottom_ - (kit.y() + kit.height()), kit.width(), kit.height()};
}

QRectF ScreenSpace::frame(const ScreenInfo& screen) const { return toKit(QRectF(screen.geometry)); }

QRectF ScreenSpace::visibleFrame(const ScreenInfo& screen) const { return toKit(QRectF(screen.available)); }

}  // namespace BrumletBar
