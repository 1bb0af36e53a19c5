/*
 * Paints one symbol into the widget's rectangle, taking its colour from the palette at each paint,
 * so a changed opacity only needs a repaint.
 */
#include "BrumletBar/widgets/SymbolView.hpp"

#include <QPainter>

#include <cmath>

#include "BrumletBar/widgets/Symbols.hpp"

namespace BrumletBar {

SymbolView::SymbolView(const QString& name, qreal size, QFont::Weight weight, NamedColors::Color tint, QWidget* parent)
    : QWidget(parent), name_(name), size_(size), weight_(weight), tint_(tint) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SymbolView::sizeHint() const {
  // Rounded up so a fractional size is not cut: 16.5 asks for 17 by 17.
  const int side = static_cast<int>(std::ceil(size_));
  return {side, side};
}

void SymbolView::setOpacity(qreal opacity) {
  opacity_ = opacity;
  update();
}

void SymbolView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Symbols::draw(painter, QRectF(rect()), name_, weight_, NamedColors::color(tint_, palette(), opacity_));
}

}  // namespace BrumletBar
