/*
 * Paints and drives one page entry by hand. A click and the window shortcut run the same callback,
 * and neither selects the row: the owner answers through setSelected, which updates the checked
 * state and repaints. Entering and leaving with the pointer animates hover_ between 0 and 1, from
 * which paintEvent takes the strength of the faint ground and of the hint. Ground, accent bar and
 * hit test all derive from groundRect, so they move together.
 */
#include "BrumletBar/settings/SidebarRow.hpp"

#include <QEnterEvent>
#include <QKeySequence>
#include <QPainter>
#include <QShortcut>

#include <utility>

#include "BrumletBar/settings/Theme.hpp"
#include "BrumletBar/widgets/Blur.hpp"
#include "BrumletBar/widgets/Fonts.hpp"
#include "BrumletBar/widgets/Motion.hpp"
#include "BrumletBar/widgets/Shape.hpp"
#include "BrumletBar/widgets/Symbols.hpp"

namespace BrumletBar::settings {

namespace {

constexpr qreal kIconSize = 12;
constexpr qreal kTitleSize = 13;
constexpr qreal kHintSize = 10;
constexpr qreal kGlowRadius = 4;
constexpr double kHoverSeconds = 0.12;

QKeySequence keysOf(SettingsPage page) {
  // The digit keys follow each other in Qt, so page 4 gives Key_0 + 4, which is Ctrl+4. This holds
  // for page numbers up to 9; a higher one would land on a key that is no digit.
  return QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + pageNumber(page)));
}

}  // namespace

SidebarRow::SidebarRow(SettingsPage page, std::function<void()> select, QWidget* parent)
    : QAbstractButton(parent), page_(page), select_(std::move(select)) {
  setFocusPolicy(Qt::NoFocus);
  setCheckable(true);  // the selected row reads as checked to accessibility
  setText(pageTitle(page));
  setAccessibleName(pageTitle(page));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAttribute(Qt::WA_Hover);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (select_) select_();
  });
  // Ctrl plus the page's number works wherever the focus is in the window.
  shortcut_ = new QShortcut(keysOf(page), this);
  shortcut_->setContext(Qt::WindowShortcut);
  // Two rows for the same page in one window would make the keys ambiguous, and Qt then does not
  // emit this signal.
  connect(shortcut_, &QShortcut::activated, this, [this] {
    if (select_) select_();
  });
}

void SidebarRow::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  // The only place here that changes the checked state: nextCheckState is overridden to do
  // nothing, so a click alone cannot toggle the row.
  setChecked(selected);
  update();
}

QString SidebarRow::hint() const { return keysOf(page_).toString(QKeySequence::PortableText); }

qreal SidebarRow::hintOpacity() const { return selected_ ? 1.0 : hover_; }

QRectF SidebarRow::groundRect() const { return QRectF(kBleed, 0, width() - kBleed, height()); }

QRectF SidebarRow::barRect() const {
  const QRectF ground = groundRect();
  // With a ground from x = 6 and a height of 32, the bar runs from 4.5 to 7.5 across and from 9 to
  // 23 down, so it straddles the ground's leading edge.
  return {ground.left() - kBarShift, ground.center().y() - kBar.height() / 2, kBar.width(), kBar.height()};
}

QSize SidebarRow::sizeHint() const { return {200, kHeight}; }

bool SidebarRow::hitButton(const QPoint& pos) const {
  // A QPoint names the corner of a pixel; the added half tests its centre. Clicks in the bleed or
  // outside the rounded corners do not count.
  return Shape::rounded(kRadius, true).path(groundRect()).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void SidebarRow::enterEvent(QEnterEvent* event) {
  setHovering(true);
  QAbstractButton::enterEvent(event);
}

void SidebarRow::leaveEvent(QEvent* event) {
  setHovering(false);
  QAbstractButton::leaveEvent(event);
}

void SidebarRow::setHovering(bool hovering) {
  if (hovering == hovering_) return;
  hovering_ = hovering;
  // A finished animation deletes itself, and the QPointer is then null. One still running has to
  // stop, or both would write hover_.
  if (hoverAnimation_) hoverAnimation_->stop();
  auto* animation = new QVariantAnimation(this);
  // Starts from the current value, so a pointer that leaves at 0.4 fades from 0.4 to 0 without a
  // jump.
  animation->setStartValue(hover_);
  animation->setEndValue(hovering ? 1.0 : 0.0);
  animation->setDuration(static_cast<int>(kHoverSeconds * 1000));
  animation->setEasingCurve(Motion::easeOut());
  connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    hover_ = value.toReal();
    update();
  });
  hoverAnimation_ = animation;
  Motion::start(animation, QAbstractAnimation::DeleteWhenStopped);
}

void SidebarRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPalette& p = palette();
  const qreal ratio = devicePixelRatioF();
  const QRectF ground = groundRect();
  const Shape shape = Shape::rounded(kRadius, true);

  if (selected_) {
    painter.fillPath(shape.path(ground), Theme::color(Theme::Color::Raised, p));
    painter.strokePath(shape.insetPath(ground, 0.5), QPen(Theme::color(Theme::Color::Line, p), 1));
    QPainterPath bar;
    bar.addRoundedRect(barRect(), kBar.width() / 2, kBar.width() / 2);
    // The glow is drawn first and shifted out by its reach, so that it surrounds the bar painted
    // over it.
    const QImage glow = Blur::blurred(bar, kGlowRadius, Theme::color(Theme::Color::Accent, p, 0.8), ratio);
    const qreal reach = Blur::reach(kGlowRadius);
    painter.drawImage(barRect().topLeft() - QPointF(reach, reach), glow);
    painter.fillPath(bar, Theme::color(Theme::Color::Accent, p));
  } else if (hover_ > 0) {
    // Half strength at most: with the fade at 0.4 the ground is filled at 0.2.
    painter.fillPath(shape.path(ground), Theme::color(Theme::Color::Raised, p, 0.5 * hover_));
  }

  // Icon, with a glow while selected.
  const QRectF iconBox(ground.left() + kPadding, 0, kIconWidth, height());
  const QRectF iconRect(iconBox.center().x() - kIconSize / 2, iconBox.center().y() - kIconSize / 2, kIconSize,
                        kIconSize);
  const QColor iconColor = Theme::color(selected_ ? Theme::Color::Accent : Theme::Color::Muted, p);
  const QImage icon = Symbols::image(pageIcon(page_), kIconSize, QFont::Medium, iconColor, ratio);
  // Without an image the row just lacks its icon; the title stays in place, since it is laid out
  // from iconBox.
  if (!icon.isNull()) {
    if (selected_) {
      const qreal reach = Blur::reach(kGlowRadius);
      painter.drawImage(iconRect.topLeft() - QPointF(reach, reach),
                        Blur::blurred(icon, kGlowRadius, Theme::color(Theme::Color::Accent, p, 0.6)));
    }
    painter.drawImage(iconRect, icon);
  }

  // Hint at the trailing end; the title takes what is left between.
  const QFont hintFont = Fonts::system(kHintSize, QFont::Medium, Fonts::Design::Monospaced);
  // Measured even while the hint is invisible, so the title keeps its width when the pointer comes
  // and goes.
  const qreal hintWidth = QFontMetricsF(hintFont).horizontalAdvance(hint());
  const QRectF hintRect(ground.right() - kPadding - hintWidth, 0, hintWidth, height());
  if (hintOpacity() > 0) {
    painter.save();
    painter.setOpacity(hintOpacity());
    painter.setFont(hintFont);
    painter.setPen(Theme::color(Theme::Color::Dim, p));
    painter.drawText(hintRect, Qt::AlignRight | Qt::AlignVCenter, hint());
    painter.restore();
  }

  const QFont titleFont = Fonts::system(kTitleSize, selected_ ? QFont::Medium : QFont::Normal);
  const qreal titleLeft = iconBox.right() + kSpacing;
  // In a row 200 wide with a hint of 36, the title starts at 6 + 10 + 18 + 10 = 44 and ends at 154
  // - 10 = 144, so it gets 100. In a very narrow row the width stops at 0 instead of going
  // negative.
  const QRectF titleRect(titleLeft, 0, std::max(0.0, hintRect.left() - kSpacing - titleLeft), height());
  painter.setFont(titleFont);
  painter.setPen(Theme::color(selected_ ? Theme::Color::Text : Theme::Color::Muted, p));
  painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(titleFont).elidedText(pageTitle(page_), Qt::ElideRight, titleRect.width()));
}

}  // namespace BrumletBar::settings
