/*
 * Stores a surface's fill colour as a dynamic property on the widget itself, which `under` looks
 * for from the widget upwards.
 */
#include "BrumletBar/widgets/GroundColor.hpp"

#include <QVariant>
#include <QWidget>

namespace BrumletBar {

namespace {
constexpr char kProperty[] = "brumletGroundColor";
}  // namespace

void GroundColor::declare(QWidget* surface, const QColor& color) {
  QColor opaque = color;
  opaque.setAlpha(255);
  surface->setProperty(kProperty, opaque);
}

QColor GroundColor::under(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    const QVariant declared = w->property(kProperty);
    if (declared.isValid()) return declared.value<QColor>();
    // A window can have a parent too, but that parent's ground does not lie under it.
    if (w->isWindow()) break;
  }
  return widget->window()->palette().color(QPalette::Window);
}

}  // namespace BrumletBar
