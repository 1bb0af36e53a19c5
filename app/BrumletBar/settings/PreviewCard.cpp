/*
 * Draws a choice as a picture card that behaves like a button but leaves the choosing to its
 * caller. A click only runs pick_; the look changes when the caller answers with setSelected,
 * which updates selected_, the button's checked state and the shadow together. Hover events drive
 * an animation of hoverAmount_, which borderColor reads while the card is unselected. CardShadow
 * asks the card for its outline and look through callbacks, so it has to be told when selection
 * changes them.
 */
#include "BrumletBar/settings/PreviewCard.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "BrumletBar/settings/CardShadow.hpp"
#include "BrumletBar/settings/FoldingLayouts.hpp"
#include "BrumletBar/settings/Surfaces.hpp"
#include "BrumletBar/widgets/Fonts.hpp"
#include "BrumletBar/widgets/Motion.hpp"
#include "BrumletBar/widgets/Shape.hpp"
#include "BrumletBar/widgets/Symbols.hpp"

namespace BrumletBar::settings {

namespace {

// Blends each channel on its own, alpha included: t = 0 gives a, t = 1 gives b, and a channel
// going from 0.2 to 0.6 is 0.3 at t = 0.25.
QColor mix(const QColor& a, const QColor& b, qreal t) {
  const auto at = [t](float x, float y) { return x + (y - x) * float(t); };
  return QColor::fromRgbF(at(a.redF(), b.redF()), at(a.greenF(), b.greenF()), at(a.blueF(), b.blueF()),
                          at(a.alphaF(), b.alphaF()));
}

}  // namespace

/// The radio mark: a dark disc, ringed in white while unselected, the accent
/// with a check mark once selected.
class PreviewCard::Radio : public QWidget {
 public:
  explicit Radio(PreviewCard* card) : QWidget(card), card_(card) {
    // Without this the mark would swallow clicks on its corner of the picture, and the card would
    // not be picked.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(int(kRadio), int(kRadio));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRectF disc(0, 0, kRadio, kRadio);
    const Shape circle = Shape::capsule();
    circle.fill(painter, disc, QColor::fromRgbF(0, 0, 0, 0.35));
    if (!card_->selected()) {
      circle.strokeInside(painter, disc, QColor::fromRgbF(1, 1, 1, 0.7), 1);
      return;
    }
    circle.fill(painter, disc, Theme::color(Theme::Color::Accent, palette()));
    // The disc's centre is at 6.5, so the 7 px check mark spans 3 to 10 both ways.
    const QRectF glyph(disc.center() - QPointF(3.5, 3.5), QSizeF(7, 7));
    Symbols::draw(painter, glyph, QStringLiteral("checkmark"), QFont::Black, QColor::fromRgbF(0, 0, 0, 0.8));
  }

 private:
  PreviewCard* card_;
};

PreviewCard::PreviewCard(const QString& title, const QString& detail, bool selected, std::function<void()> pick,
                         QWidget* preview, QWidget* parent)
    : QAbstractButton(parent), selected_(selected), pick_(std::move(pick)), preview_(preview) {
  // The checked state is for Qt and assistive tools; the drawing reads selected_. The two must be
  // kept equal, as setSelected does.
  setCheckable(true);
  setChecked(selected_);
  // Qt sends HoverEnter and HoverLeave only to widgets with this attribute, and event() depends on
  // them.
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setAccessibleName(title);
  setAccessibleDescription(detail);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  column->setSpacing(kSpacing);
  // Everything inside lets the clicks through to the card.
  preview_->setParent(this);
  preview_->setAttribute(Qt::WA_TransparentForMouseEvents);
  column->addWidget(preview_);
  title_ = new QLabel(title, this);
  title_->setTextFormat(Qt::PlainText);
  title_->setFont(Fonts::system(12.5, QFont::DemiBold));
  title_->setAttribute(Qt::WA_TransparentForMouseEvents);
  column->addWidget(title_);
  detail_ = new ToneLabel(Theme::Color::Muted, Text::plain(detail), this);
  detail_->setFont(Fonts::system(kCaptionSize));
  detail_->setWordWrap(true);
  detail_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  detail_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Inside a button a label would take the button's text colour.
  title_->setForegroundRole(QPalette::WindowText);
  detail_->setForegroundRole(QPalette::WindowText);
  column->addWidget(detail_);
  // Cards in a row are stretched to the tallest one; the spare height collects here, below the
  // detail line, instead of spreading the contents apart.
  column->addStretch(1);

  radio_ = new Radio(this);
  radio_->raise();
  // The radio mark is in no layout. It follows the picture through eventFilter, which has to be in
  // place before the layout first positions the picture.
  preview_->installEventFilter(this);

  // Runs for a click on a selected card too. The test matters because calling an empty
  // std::function throws.
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (pick_) pick_();
  });
  // Past the row, the panel row and the group that hug the card; off its
  // see-through selected fill, which the glow would tint.
  shadow_ = new CardShadow(this, {[this] { return outline(); }, [this] { return shadow(); },
                                  [](const QWidget* parent) {
                                    return qobject_cast<const CardRow*>(parent) ||
                                           qobject_cast<const PanelRow*>(parent) ||
                                           qobject_cast<const SettingsGroup*>(parent);
                                  },
                                  true});
}

// Deleted in the destructor's body, while the card members that the shadow's callbacks read still
// exist.
PreviewCard::~PreviewCard() { delete shadow_; }

void PreviewCard::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  // A click doesn't toggle the button, since nextCheckState does nothing, so the checked state
  // moves only here and in the constructor.
  setChecked(selected);
  shadow_->invalidate();
  shadow_->place();  // a glow and a drop shadow reach differently
  radio_->update();
  update();
}

QPainterPath PreviewCard::outline() const { return Shape::rounded(kRadius, true).path(QRectF(rect())); }

QColor PreviewCard::borderColor() const {
  // Selection wins over hover: the fade goes on running underneath but has no effect on the border
  // until the card is unselected.
  if (selected_) return Theme::color(Theme::Color::Accent, palette());
  return mix(Theme::color(Theme::Color::Line, palette()), Theme::color(Theme::Color::Dim, palette()), hoverAmount_);
}

// The glow is centred on the card, while the drop shadow is shifted 4 px down.
CardShadow::Look PreviewCard::shadow() const {
  if (selected_) return {10, QPointF(0, 0), Theme::color(Theme::Color::Accent, palette(), 0.28)};
  return {8, QPointF(0, 4), Theme::color(Theme::Color::Shade, palette())};
}

// Tests the centre of the pixel rather than its corner: pixel (0, 0) is tried at (0.5, 0.5), which
// the rounded corner leaves outside.
bool PreviewCard::hitButton(const QPoint& pos) const { return outline().contains(QPointF(pos) + QPointF(0.5, 0.5)); }

void PreviewCard::setHovering(bool hovering) {
  if (hovering == hovering_) return;
  hovering_ = hovering;
  // One animation is made at the first hover and reused after that, so an enter and a leave can't
  // run two fades against each other.
  if (!fade_) {
    fade_ = new QVariantAnimation(this);
    fade_->setEasingCurve(Motion::easeOut());
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      hoverAmount_ = value.toReal();
      update();
    });
  }
  fade_->stop();
  fade_->setDuration(int(kHoverSeconds * 1000));
  // Starts from the border's present state: a pointer that leaves when the fade is at 0.4 sends it
  // from 0.4 back to 0, with no jump to full first.
  fade_->setStartValue(hoverAmount_);
  fade_->setEndValue(hovering_ ? 1.0 : 0.0);
  Motion::start(fade_);
}

bool PreviewCard::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::HoverEnter: setHovering(true); break;
    case QEvent::HoverLeave: setHovering(false); break;
    default: break;
  }
  // Hover is only observed here; the button still has to handle the event itself.
  return QAbstractButton::event(event);
}

bool PreviewCard::eventFilter(QObject* watched, QEvent* event) {
  // The radio mark rides on the picture's top-leading corner.
  if (watched == preview_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
    // With the card's padding of 10 the picture starts at (10, 10), which puts the mark at (16,
    // 16).
    radio_->move(preview_->geometry().topLeft() + QPoint(int(kRadioInset), int(kRadioInset)));
  }
  return QAbstractButton::eventFilter(watched, event);
}

void PreviewCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds(rect());
  const Shape shape = Shape::rounded(kRadius, true);
  const QPalette& p = palette();
  shape.fill(painter, bounds,
             selected_ ? Theme::color(Theme::Color::Accent, p, 0.07) : Theme::color(Theme::Color::Surface, p));
  shape.strokeInside(painter, bounds, borderColor(), borderWidth());
}

CardRow::CardRow(const QList<PreviewCard*>& cards, QWidget* parent) : QWidget(parent), cards_(cards) {
  // Too narrow for all side by side (a small window), they go two and two.
  auto* row = new CardLine(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kSpacing);
  // The equal stretch factor gives the cards equal shares of the width, whatever the length of
  // their texts.
  for (PreviewCard* card : cards_) row->addWidget(card, 1);
}

}  // namespace BrumletBar::settings
