#include "BrumletBar/settings/PreviewCard.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "BrumletBar/settings/Surfaces.hpp"
#include "BrumletBar/widgets/Blur.hpp"
#include "BrumletBar/widgets/Fonts.hpp"
#include "BrumletBar/widgets/Motion.hpp"
#include "BrumletBar/widgets/Shape.hpp"
#include "BrumletBar/widgets/Symbols.hpp"

namespace BrumletBar::settings {

namespace {

QColor mix(const QColor& a, const QColor& b, qreal t) {
  const auto at = [t](float x, float y) { return x + (y - x) * float(t); };
  return QColor::fromRgbF(at(a.redF(), b.redF()), at(a.greenF(), b.greenF()), at(a.blueF(), b.blueF()),
                          at(a.alphaF(), b.alphaF()));
}

qreal ratioOf(const QPainter& painter) { return painter.device() ? painter.device()->devicePixelRatioF() : 1.0; }

}  // namespace

/// The radio mark: a dark disc, ringed in white while unselected, the accent
/// with a check mark once selected.
class PreviewCard::Radio : public QWidget {
 public:
  explicit Radio(PreviewCard* card) : QWidget(card), card_(card) {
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
    const QRectF glyph(disc.center() - QPointF(3.5, 3.5), QSizeF(7, 7));
    Symbols::draw(painter, glyph, QStringLiteral("checkmark"), QFont::Black, QColor::fromRgbF(0, 0, 0, 0.8));
  }

 private:
  PreviewCard* card_;
};

/// The card's drop shadow, a sibling stacked under what holds the card.
class PreviewCard::Cast : public QWidget {
 public:
  Cast(PreviewCard* card, QWidget* parent) : QWidget(parent), card_(card) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }

  static qreal reach(const Shadow& shadow) { return Blur::reach(shadow.blur); }

  void invalidate() {
    image_ = QImage();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!card_) return;
    QPainter painter(this);
    const qreal ratio = ratioOf(painter);
    const Shadow look = card_->shadow();
    if (image_.isNull() || image_.devicePixelRatio() != ratio || size_ != card_->size() || color_ != look.color) {
      image_ = Blur::blurred(card_->outline(), look.blur, look.color, ratio);
      size_ = card_->size();
      color_ = look.color;
    }
    // Only around the card: its selected fill is see-through, and the glow
    // would tint it through.
    QPainterPath outside;
    outside.addRect(QRectF(rect()));
    painter.setClipPath(outside.subtracted(card_->outline().translated(card_->mapTo(parentWidget(), QPoint(0, 0)) -
                                                                       pos())));
    painter.drawImage(QPointF(0, 0), image_);
  }

 private:
  QPointer<PreviewCard> card_;
  QImage image_;
  QSize size_;
  QColor color_;
};

PreviewCard::PreviewCard(const QString& title, const QString& detail, bool selected, std::function<void()> pick,
                         QWidget* preview, QWidget* parent)
    : QAbstractButton(parent), selected_(selected), pick_(std::move(pick)), preview_(preview) {
  setCheckable(true);
  setChecked(selected_);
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
  column->addStretch(1);

  radio_ = new Radio(this);
  radio_->raise();
  preview_->installEventFilter(this);

  connect(this, &QAbstractButton::clicked, this, [this] {
    if (pick_) pick_();
  });
  placeShadow();
}

PreviewCard::~PreviewCard() {
  for (const QPointer<QWidget>& widget : std::as_const(watched_)) {
    if (widget) widget->removeEventFilter(this);
  }
  delete cast_.data();
}

void PreviewCard::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  setChecked(selected);
  if (cast_) cast_->invalidate();
  placeShadow();  // a glow and a drop shadow reach differently
  radio_->update();
  update();
}

QPainterPath PreviewCard::outline() const { return Shape::rounded(kRadius, true).path(QRectF(rect())); }

QColor PreviewCard::borderColor() const {
  if (selected_) return Theme::color(Theme::Color::Accent, palette());
  return mix(Theme::color(Theme::Color::Line, palette()), Theme::color(Theme::Color::Dim, palette()), hoverAmount_);
}

PreviewCard::Shadow PreviewCard::shadow() const {
  if (selected_) return {10, QPointF(0, 0), Theme::color(Theme::Color::Accent, palette(), 0.28)};
  return {8, QPointF(0, 4), Theme::color(Theme::Color::Shade, palette())};
}

bool PreviewCard::hitButton(const QPoint& pos) const { return outline().contains(QPointF(pos) + QPointF(0.5, 0.5)); }

void PreviewCard::setHovering(bool hovering) {
  if (hovering == hovering_) return;
  hovering_ = hovering;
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
  fade_->setStartValue(hoverAmount_);
  fade_->setEndValue(hovering_ ? 1.0 : 0.0);
  Motion::start(fade_);
}

void PreviewCard::placeShadow() {
  // The shadow lives where there is room for it: past the row, the panel row
  // and the group that hug the card and would cut it off at their edges.
  QWidget* top = this;
  QWidget* host = parentWidget();
  while (host && host->parentWidget() &&
         (qobject_cast<CardRow*>(host) || qobject_cast<PanelRow*>(host) || qobject_cast<SettingsGroup*>(host))) {
    top = host;
    host = host->parentWidget();
  }
  QList<QPointer<QWidget>> chain;
  for (QWidget* w = parentWidget(); w && w != host; w = w->parentWidget()) chain << w;
  if (chain != watched_) {
    for (const QPointer<QWidget>& widget : std::as_const(watched_)) {
      if (widget) widget->removeEventFilter(this);
    }
    watched_ = chain;
    for (const QPointer<QWidget>& widget : std::as_const(watched_)) widget->installEventFilter(this);
  }
  if (!host) {
    delete cast_.data();
    return;
  }
  if (cast_ && cast_->parentWidget() != host) delete cast_.data();
  if (!cast_) cast_ = new Cast(this, host);
  const Shadow look = shadow();
  const int reach = int(Cast::reach(look));
  const QPoint origin = mapTo(host, QPoint(0, 0)) + look.offset.toPoint();
  cast_->setGeometry(QRect(origin, size()).adjusted(-reach, -reach, reach, reach));
  cast_->stackUnder(top);
  cast_->setVisible(isVisibleTo(host));
}

bool PreviewCard::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::HoverEnter: setHovering(true); break;
    case QEvent::HoverLeave: setHovering(false); break;
    default: break;
  }
  const bool handled = QAbstractButton::event(event);
  switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::ZOrderChange: placeShadow(); break;
    case QEvent::PaletteChange:
      if (cast_) cast_->invalidate();
      break;
    default: break;
  }
  return handled;
}

bool PreviewCard::eventFilter(QObject* watched, QEvent* event) {
  if (watched == preview_) {
    // The radio mark rides on the picture's top-leading corner.
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
      radio_->move(preview_->geometry().topLeft() + QPoint(int(kRadioInset), int(kRadioInset)));
    }
    return QAbstractButton::eventFilter(watched, event);
  }
  switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Move:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::ZOrderChange: placeShadow(); break;
    default: break;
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
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kSpacing);
  for (PreviewCard* card : cards_) row->addWidget(card, 1);
}

}  // namespace BrumletBar::settings
