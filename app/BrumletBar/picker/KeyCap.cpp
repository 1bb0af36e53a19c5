/*
 * Measures and paints text as a key cap through free functions that work with any painter, and
 * wraps them in a widget. `KeyCap` uses `size` for its hint and `paint` for its drawing, both with
 * its own font, so the two agree.
 */
#include "BrumletBar/picker/KeyCap.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "BrumletBar/widgets/ElidedLabel.hpp"
#include "BrumletBar/widgets/Fonts.hpp"
#include "BrumletBar/widgets/Shape.hpp"
#include "BrumletBar/widgets/NamedColors.hpp"

namespace BrumletBar {

namespace keyCap {

namespace {
constexpr qreal kPadding = 5;
constexpr qreal kMinimum = 18;
constexpr qreal kRadius = 5;
}  // namespace

QSizeF size(const QString& text, const QFont& font) {
  const QFontMetricsF metrics(font);
  // Text 6 px wide needs 6 + 10 = 16 and is raised to 18; text 20 px wide gets 30.
  return {std::max(kMinimum, metrics.horizontalAdvance(text) + 2 * kPadding),
          std::max(kMinimum, metrics.height())};
}

void paint(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QPalette& palette) {
  // The caller's painter gets its font, pen and render hints back at the end.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const Shape shape = Shape::rounded(kRadius, true);
  shape.fill(painter, rect, NamedColors::color(NamedColors::Color::Primary, palette, 0.07));
  shape.strokeInside(painter, rect, NamedColors::color(NamedColors::Color::Primary, palette, 0.1), 1.0);
  painter.setFont(font);
  painter.setPen(NamedColors::color(NamedColors::Color::Secondary, palette));
  ElidedLabel::drawCentred(painter, rect, text);
  painter.restore();
}

}  // namespace keyCap

KeyCap::KeyCap(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
  setFont(Fonts::system(10.5, QFont::DemiBold, Fonts::Design::Rounded));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KeyCap::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  // The size hint depends on the text, so the layout must ask for it again.
  updateGeometry();
  update();
}

QSize KeyCap::sizeHint() const {
  const QSizeF s = keyCap::size(text_, font());
  // Rounded up, so a fractional width such as 30.2 gets 31 whole pixels.
  return {static_cast<int>(std::ceil(s.width())), static_cast<int>(std::ceil(s.height()))};
}

void KeyCap::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  keyCap::paint(painter, QRectF(rect()), text_, font(), palette());
}

}  // namespace BrumletBar
