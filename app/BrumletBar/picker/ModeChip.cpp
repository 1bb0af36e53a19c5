/*
 * Draws the current output mode as a capsule-shaped button and reports clicks without changing the
 * mode itself. The label lives in the button's own text, which both `sizeHint` and `paintEvent`
 * read, so `setMode` updates that text along with `mode_`.
 */
#include "BrumletBar/picker/ModeChip.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "BrumletBar/widgets/ElidedLabel.hpp"
#include "BrumletBar/widgets/Fonts.hpp"
#include "BrumletBar/widgets/Shape.hpp"
#include "BrumletBar/widgets/NamedColors.hpp"
#include "BrumletKit/KeyNames.hpp"

namespace BrumletBar {

namespace {
constexpr qreal kPadX = 9;
constexpr qreal kPadY = 4;
}  // namespace

ModeChip::ModeChip(BrumletKit::OutputMode mode, QWidget* parent) : QAbstractButton(parent), mode_(mode) {
  setFont(Fonts::system(11, QFont::Medium));
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setToolTip(tr("Output mode (%1 cycles): smart, full, errors only").arg(BrumletKit::KeyNames::name(u"⇥"_qs)));
  setText(mode_.label());
  // Forwards the click as a signal only; the chip keeps showing the old mode until `setMode` is
  // called.
  connect(this, &QAbstractButton::clicked, this, &ModeChip::cycle);
}

void ModeChip::setMode(BrumletKit::OutputMode mode) {
  // Setting the mode already shown costs no layout pass or repaint.
  if (mode == mode_) return;
  mode_ = mode;
  setText(mode_.label());
  updateGeometry();
  update();
}

QSize ModeChip::sizeHint() const {
  const QFontMetricsF metrics(font());
  // A label 30.4 px wide gives 30.4 + 18 = 48.4, rounded up to 49.
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 2 * kPadX)),
          static_cast<int>(std::ceil(metrics.height() + 2 * kPadY))};
}

void ModeChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area(rect());
  Shape::capsule().fill(painter, area, NamedColors::color(NamedColors::Color::Accent, palette(), 0.15));
  painter.setFont(font());
  painter.setPen(NamedColors::color(NamedColors::Color::Label, palette()));
  ElidedLabel::drawCentred(painter, area, text());
}

}  // namespace BrumletBar
