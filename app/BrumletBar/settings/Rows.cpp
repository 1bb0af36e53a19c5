#include "BrumletBar/settings/Rows.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

#include "BrumletBar/settings/Theme.hpp"
#include "BrumletBar/widgets/Fonts.hpp"
#include "BrumletBar/widgets/Symbols.hpp"

namespace BrumletBar::settings {

GlyphWell::GlyphWell(const QString& symbol, BrumletBar::Theme::Color tint, qreal size, QWidget* parent)
    : QWidget(parent), symbol_(symbol), tint_(tint), size_(size) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize GlyphWell::sizeHint() const {
  const int side = static_cast<int>(std::ceil(size_));
  return {side, side};
}

void GlyphWell::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Theme::Color tone = Theme::tone(tint_);
  const QRectF square(0, 0, size_, size_);
  const qreal radius = 0.3 * size_;
  painter.setPen(Qt::NoPen);
  painter.setBrush(Theme::color(tone, palette(), 0.10));
  painter.drawRoundedRect(square, radius, radius);

  // The glow: the symbol drawn a little larger and faint behind itself.
  const qreal symbolSize = 0.44 * size_;
  const QRectF symbolRect(square.center() - QPointF(symbolSize, symbolSize) / 2, QSizeF(symbolSize, symbolSize));
  Symbols::draw(painter, symbolRect.adjusted(-1.5, -1.5, 1.5, 1.5), symbol_, QFont::Medium,
                Theme::color(tone, palette(), 0.45));
  Symbols::draw(painter, symbolRect, symbol_, QFont::Medium, Theme::color(tone, palette()));

  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(Theme::color(tone, palette(), 0.25), 1));
  painter.drawRoundedRect(square.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
}

QLabel* plainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  label->setText(text);
  return label;
}

SettingRow::SettingRow(const std::optional<QString>& icon, BrumletBar::Theme::Color tint, const QString& title,
                       const std::optional<QString>& subtitle, QWidget* trailing, QWidget* parent)
    : PanelRow(icon ? kWell + kSpacing : 0, parent), title_(plainLabel(title)) {
  auto* line = new QHBoxLayout;
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(kSpacing);
  if (icon) line->addWidget(new GlyphWell(*icon, tint, kWell), 0, Qt::AlignVCenter);

  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(3);
  texts->addWidget(title_);
  if (subtitle) {
    subtitle_ = plainLabel(*subtitle);
    subtitle_->setWordWrap(true);
    subtitle_->setFont(Fonts::system(kCaptionSize));
    texts->addWidget(subtitle_);
  }
  line->addLayout(texts, 1);
  // The flexible space of at least 12 is the layout's spacing: the texts
  // take what is left over.
  if (trailing) line->addWidget(trailing, 0, Qt::AlignVCenter);
  contentLayout()->addLayout(line);
  recolour();
}

void SettingRow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) recolour();
  PanelRow::changeEvent(event);
}

void SettingRow::recolour() {
  if (!subtitle_) return;
  QPalette p = subtitle_->palette();
  p.setColor(QPalette::WindowText, Theme::color(Theme::Color::Muted, palette()));
  subtitle_->setPalette(p);
}

}  // namespace BrumletBar::settings
