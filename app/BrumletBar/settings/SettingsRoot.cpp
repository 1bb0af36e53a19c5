#include "BrumletBar/settings/SettingsRoot.hpp"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <utility>

#include "BrumletBar/settings/PageContent.hpp"
#include "BrumletBar/settings/PageHeader.hpp"
#include "BrumletBar/settings/SettingsSelection.hpp"
#include "BrumletBar/settings/SettingsSidebar.hpp"
#include "BrumletBar/settings/Surfaces.hpp"
#include "BrumletBar/settings/Theme.hpp"
#include "BrumletBar/widgets/Motion.hpp"
#include "BrumletBar/widgets/ThinScrollBar.hpp"

namespace BrumletBar::settings {

namespace {

// The picture of a page that has just been deleted, fading and sliding away
// on its own; it deletes itself at the end.
class Ghost : public QWidget {
 public:
  Ghost(const QPixmap& picture, QWidget* parent) : QWidget(parent), picture_(picture) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setProgress(qreal t) {
    opacity_ = 1 - t;
    offset_ = SettingsRoot::kSlide * t;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setOpacity(opacity_);
    painter.drawPixmap(QPointF(0, offset_), picture_);
  }

 private:
  QPixmap picture_;
  qreal opacity_ = 1;
  qreal offset_ = 0;
};

QVariantAnimation* transition(QObject* owner) {
  auto* animation = new QVariantAnimation(owner);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  animation->setDuration(static_cast<int>(SettingsRoot::kSeconds * 1000));
  animation->setEasingCurve(Motion::easeOut());
  return animation;
}

}  // namespace

SettingsRoot::SettingsRoot(QString bmPath, ExtraTerminals& extraTerminals, SettingsActions actions,
                           SettingsSelection& selection, BrumletKit::OverviewModel& overview, QWidget* parent)
    : QWidget(parent),
      bmPath_(std::move(bmPath)),
      extraTerminals_(extraTerminals),
      actions_(std::move(actions)),
      selection_(selection),
      overview_(overview),
      sidebar_(new SettingsSidebar(selection, overview)),
      header_(new PageHeader(selection.page())),
      scroll_(new QScrollArea) {
  setMinimumSize(720, 480);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(sidebar_);

  auto* backdrop = new SettingsBackdrop;
  layout->addWidget(backdrop, 1);
  auto* centring = new QHBoxLayout(backdrop);
  centring->setContentsMargins(0, 0, 0, 0);
  centring->setSpacing(0);
  auto* column = new QWidget;
  column->setMaximumWidth(kMaxColumnWidth);
  centring->addStretch(1);
  // Far more stretch than the sides: the column grows to its maximum first.
  centring->addWidget(column, 1000);
  centring->addStretch(1);

  auto* stack = new QVBoxLayout(column);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  auto* headerBox = new QVBoxLayout;
  headerBox->setContentsMargins(kPadding, kHeaderTop, kPadding, kHeaderBottom);
  headerBox->addWidget(header_);
  stack->addLayout(headerBox);

  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll_->viewport()->setAutoFillBackground(false);
  ThinScrollBar::apply(scroll_->verticalScrollBar());
  // The top of the scrolled content fades in over 10 px instead of being cut;
  // below them it is drawn as it is (the effect's own opacity is 0.7 unless set).
  auto* fade = new QGraphicsOpacityEffect(scroll_->viewport());
  fade->setOpacity(1.0);
  QLinearGradient mask(0, 0, 0, kFade);
  mask.setColorAt(0, Qt::transparent);
  mask.setColorAt(1, Qt::black);
  fade->setOpacityMask(mask);
  scroll_->viewport()->setGraphicsEffect(fade);
  auto* pages = new QWidget;
  pageLayout_ = new QVBoxLayout(pages);
  pageLayout_->setContentsMargins(kPadding, kContentTop, kPadding, kPadding);
  pageLayout_->setSpacing(0);
  pageLayout_->addStretch(1);
  scroll_->setWidget(pages);
  pages->setAutoFillBackground(false);  // setWidget turned it on
  stack->addWidget(scroll_, 1);

  connect(&selection_, &SettingsSelection::pageChanged, this, &SettingsRoot::rebuild);
  useTextColour();
  rebuild();
}

void SettingsRoot::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) useTextColour();
}

// Every text that names no colour of its own (row titles, tile values, the
// legend's titles) is the palette's text, not the style's white or black.
// Disabled texts keep the style's grey.
void SettingsRoot::useTextColour() {
  const QColor text = Theme::color(Theme::Color::Text, palette());
  if (palette().color(QPalette::Active, QPalette::WindowText) == text &&
      palette().color(QPalette::Inactive, QPalette::WindowText) == text)
    return;
  QPalette p = palette();
  p.setColor(QPalette::Active, QPalette::WindowText, text);
  p.setColor(QPalette::Inactive, QPalette::WindowText, text);
  setPalette(p);
}

void SettingsRoot::rebuild() {
  header_->setPage(selection_.page());
  if (content_) leave(std::exchange(content_, nullptr));
  content_ = makePageContent(selection_.page(), PageInputs{bmPath_, extraTerminals_, overview_, actions_},
                             scroll_->widget());
  pageLayout_->insertWidget(0, content_);
  scroll_->verticalScrollBar()->setValue(0);
  enter(content_);
}

// The page goes at once (its state and every answer still due to it with
// it); only its picture lingers while it fades and slides down.
void SettingsRoot::leave(QWidget* page) {
  if (!Motion::motionOff() && page->isVisible()) {
    auto* ghost = new Ghost(page->grab(), scroll_->viewport());
    ghost->setGeometry(QRect(page->mapTo(scroll_->viewport(), QPoint(0, 0)), page->size() + QSize(0, kSlide)));
    ghost->show();
    QVariantAnimation* animation = transition(ghost);
    connect(animation, &QVariantAnimation::valueChanged, ghost,
            [ghost](const QVariant& value) { ghost->setProgress(value.toReal()); });
    connect(animation, &QAbstractAnimation::finished, ghost, &QObject::deleteLater);
    Motion::start(animation, QAbstractAnimation::DeleteWhenStopped);
  }
  delete page;
}

// The new page rises 8 px into place while it fades in.
void SettingsRoot::enter(QWidget* page) {
  if (entering_) entering_->stop();
  pageLayout_->setContentsMargins(kPadding, kContentTop, kPadding, kPadding);
  if (Motion::motionOff()) return;
  auto* effect = new QGraphicsOpacityEffect(page);
  effect->setOpacity(0);
  page->setGraphicsEffect(effect);
  pageLayout_->setContentsMargins(kPadding, kContentTop + kSlide, kPadding, kPadding);
  QVariantAnimation* animation = transition(page);
  const QPointer<QWidget> target(page);
  connect(animation, &QVariantAnimation::valueChanged, this, [this, effect, target](const QVariant& value) {
    if (!target) return;
    const qreal t = value.toReal();
    effect->setOpacity(t);
    pageLayout_->setContentsMargins(kPadding, kContentTop + qRound(kSlide * (1 - t)), kPadding, kPadding);
  });
  connect(animation, &QAbstractAnimation::finished, this, [this, target] {
    pageLayout_->setContentsMargins(kPadding, kContentTop, kPadding, kPadding);
    // Drawn without the effect once in place: it would render every repaint
    // of the page through an offscreen picture.
    if (target) target->setGraphicsEffect(nullptr);
  });
  entering_ = animation;
  Motion::start(animation, QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace BrumletBar::settings
