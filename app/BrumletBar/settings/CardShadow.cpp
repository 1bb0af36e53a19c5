/*
 * Shows a blurred copy of a card's outline on a separate widget stacked beneath the card. place()
 * picks the host widget, keeps event filters on the widgets between card and host, and sets the
 * painter's geometry. The filter calls place() again on changes of position, visibility or order,
 * and invalidate() when the card's palette changes. The painter reads outline, look and card back
 * through its owner, so the owner must outlive it.
 */
#include "BrumletBar/settings/CardShadow.hpp"

#include <QEvent>
#include <QPainter>

#include "BrumletBar/widgets/Blur.hpp"

namespace BrumletBar::settings {

class CardShadow::Painter : public QWidget {
 public:
  Painter(CardShadow* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }

  void invalidate() {
    image_ = QImage();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const Look look = owner_->of_.look();
    const QSize size = owner_->card_->size();
    // The blurred image is kept between paints and made anew when the pixel ratio, card size or
    // colour differs. A change of outline or blur alone does not show in these keys and needs
    // invalidate().
    if (image_.isNull() || image_.devicePixelRatio() != ratio || imageSize_ != size || imageColor_ != look.color) {
      image_ = Blur::blurred(owner_->of_.outline(), look.blur, look.color, ratio);
      imageSize_ = size;
      imageColor_ = look.color;
    }
    if (owner_->of_.clearInside) {
      QPainterPath outside;
      outside.addRect(QRectF(rect()));
      // The card's corner in the painter's own coordinates. With a reach of 12 and an offset of
      // (0, 4) it is (12, 8), since the painter starts 12 left of and 8 above the card.
      const QPoint card = owner_->card_->mapTo(parentWidget(), QPoint(0, 0)) - pos();
      painter.setClipPath(outside.subtracted(owner_->of_.outline().translated(card)));
    }
    painter.drawImage(QPointF(0, 0), image_);
  }

 private:
  CardShadow* owner_;
  QImage image_;
  QSize imageSize_;
  QColor imageColor_;
};

CardShadow::CardShadow(QWidget* card, Of of) : QObject(card), card_(card), of_(std::move(of)) {
  card_->installEventFilter(this);
  place();
}

CardShadow::~CardShadow() {
  card_->removeEventFilter(this);
  for (const QPointer<QWidget>& widget : std::as_const(watched_)) {
    if (widget) widget->removeEventFilter(this);
  }
  // The painter is a child of the host, not of this object, so it must be deleted here. If the
  // host went first, the QPointer is null and the delete does nothing.
  delete painter_.data();
}

QWidget* CardShadow::widget() const { return painter_.data(); }

void CardShadow::invalidate() {
  if (painter_) painter_->invalidate();
}

void CardShadow::place() {
  QWidget* top = card_;
  QWidget* host = card_->parentWidget();
  // `top` ends as the direct child of the host on the card's branch, because stackUnder() works
  // among siblings. A widget without a parent ends the climb even if it hugs.
  while (host && host->parentWidget() && of_.hugs && of_.hugs(host)) {
    top = host;
    host = host->parentWidget();
  }
  QList<QPointer<QWidget>> chain;
  for (QWidget* w = card_->parentWidget(); w && w != host; w = w->parentWidget()) chain << w;
  // The filters are moved when the chain differs; the card itself is not in it, as the constructor
  // already watches it.
  if (chain != watched_) {
    for (const QPointer<QWidget>& widget : std::as_const(watched_)) {
      if (widget) widget->removeEventFilter(this);
    }
    watched_ = chain;
    for (const QPointer<QWidget>& widget : std::as_const(watched_)) widget->installEventFilter(this);
  }
  if (!host) {
    delete painter_.data();
    return;
  }
  // Deleting clears the QPointer, so the next line makes a new painter in the new host.
  if (painter_ && painter_->parentWidget() != host) delete painter_.data();
  if (!painter_) painter_ = new Painter(this, host);
  const Look look = of_.look();
  const int reach = static_cast<int>(Blur::reach(look.blur));
  const QPoint origin = card_->mapTo(host, QPoint(0, 0)) + look.offset.toPoint();
  // Room for the blur on every side: a 200 by 100 card with a reach of 12 gets a 224 by 124
  // painter.
  painter_->setGeometry(QRect(origin, card_->size()).adjusted(-reach, -reach, reach, reach));
  painter_->stackUnder(top);
  // Asked relative to the host, so a hidden group between the two hides the shadow as well.
  painter_->setVisible(card_->isVisibleTo(host));
}

bool CardShadow::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Resize:
      // For the widgets in between, a resize alone does not shift the card; if their layout moves
      // something on the branch, a Move event follows.
      if (watched != card_) break;
      [[fallthrough]];
    case QEvent::ParentChange:
    case QEvent::Move:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::ZOrderChange: place(); break;
    case QEvent::PaletteChange:
      if (watched == card_) invalidate();
      break;
    default: break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace BrumletBar::settings
