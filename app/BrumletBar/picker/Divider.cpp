/*
 * Paints a line that is fixed at one pixel across and stretches along its orientation, looking its
 * colour up from the current palette at each paint.
 */
#include "BrumletBar/picker/Divider.hpp"

#include <QPainter>

#include "BrumletBar/widgets/NamedColors.hpp"

namespace BrumletBar {

Divider::Divider(Qt::Orientation orientation, QWidget* parent) : QWidget(parent) {
  if (orientation == Qt::Horizontal) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  } else {
    setFixedWidth(1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  }
}

// The factors multiply to an opacity of 0.05.
QColor Divider::color(const QPalette& palette) { return NamedColors::color(NamedColors::Color::Primary, palette, 0.1 * 0.5); }

void Divider::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), color(palette())); }

}  // namespace BrumletBar
