#include "BrumletBar/dock/EdgeDockView.hpp"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

#include "BrumletBar/appearance/AppAppearance.hpp"
#include "BrumletBar/dock/EdgeDockModel.hpp"
#include "BrumletBar/dock/EdgeFaces.hpp"
#include "BrumletBar/dock/EdgeStyle.hpp"
#include "BrumletBar/overlay/IslandBody.hpp"
#include "BrumletBar/overlay/OverlayGround.hpp"
#include "BrumletBar/picker/PickerModel.hpp"
#include "BrumletBar/picker/PickerPrebuild.hpp"
#include "BrumletBar/widgets/GroundColor.hpp"
#include "BrumletBar/widgets/Motion.hpp"
#include "BrumletBar/widgets/Shape.hpp"
#include "BrumletBar/widgets/SpringAnimation.hpp"
#include "BrumletBar/widgets/NamedColors.hpp"

namespace BrumletBar {

namespace EdgeDock = BrumletKit::EdgeDock;
using BrumletKit::EdgePhase;
using BrumletKit::EdgeSide;

namespace {

/// Room above the expanded picker body.
constexpr int kBodyTop = 10;

bool draggable(EdgePhase phase) {
  return phase == EdgePhase::sliver || phase == EdgePhase::tab || phase == EdgePhase::peek;
}

/// A face's own size: its size hint within its fixed bounds.
QSize idealSize(const QWidget& face) {
  return face.sizeHint().expandedTo(face.minimumSize()).boundedTo(face.maximumSize());
}

}  // namespace

QRectF EdgeFrameLayout::place(const QRectF& bounds, QSizeF size) const {
  const qreal centre = EdgeDock::centerY(anchor, size.height(), bounds.height());
  const qreal x = side == EdgeSide::right ? bounds.right() - size.width() : bounds.left();
  return {x, bounds.top() + centre - size.height() / 2, size.width(), size.height()};
}

/// Over everything in the dock: clears what lies outside the outline and
/// strokes it, 1 px of white at 0.11 of which the inner half stays.
class EdgeDockView::Outline : public QWidget {
 public:
  Outline(EdgeDockView* view, QWidget* parent) : QWidget(parent), view_(view) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    const QPainterPath& shape = shape_.path(view_->outline(), QRectF(rect()));
    // Well inside the outline there is nothing to clear and no line to draw
    // (a light breathing inside the dock repaints only its few pixels).
    if (shape_.wellInside(event->rect())) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillPath(shape_.outside(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setClipPath(shape);
    QPen pen(QColor::fromRgbF(1, 1, 1, 0.11F), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.drawPath(shape);
  }

 private:
  EdgeDockView* view_;
  EdgeShapeMemo shape_;
};

EdgeDockView::EdgeDockView(EdgeDockModel& model, QWidget* parent)
    : QWidget(parent), model_(model), dock_(new OverlayGround(this)) {
  // The dock keeps the dark scheme when other windows follow the desktop.
  setPalette(AppAppearance::palette(NamedColors::Scheme::Dark));
  setAttribute(Qt::WA_TranslucentBackground);
  dock_->paint = [this, glass = std::make_shared<EdgeShapeMemo>()](QPainter& painter, const QRectF& area,
                                                                   const QRect& dirty) {
    const QPainterPath& path = glass->path(outline(), area);
    fillPathOver(painter, path, EdgeStyle::glass, dirty, glass->wellInside(dirty));
  };
  GroundColor::declare(dock_, EdgeStyle::glass);
  // The toast and the open body do not drag; the views inside them take their own presses.
  dock_->mayDrag = [this](const QPointF&) { return draggable(model_.phase()); };
  dock_->onDrag = [this](bool ended, const QPointF&, const QPointF& at) { model_.onDrag(ended, at); };
  // A click into the open picker does not close it.
  dock_->onTap = [this] {
    if (model_.phase() != EdgePhase::expanded) model_.onTap();
  };
  // The open body grows or shrinks with its content: the dock follows it.
  dock_->remeasure = [this] { retarget(); };
  outline_ = new Outline(this, dock_);

  connect(&model_, &EdgeDockModel::phaseChanged, this, &EdgeDockView::phaseChanged);
  connect(&model_, &EdgeDockModel::detachedChanged, this, &EdgeDockView::detachedChanged);
  for (const auto signal : {&EdgeDockModel::stateChanged, &EdgeDockModel::toastChanged})
    connect(&model_, signal, this, &EdgeDockView::refreshFace);
  for (const auto signal : {&EdgeDockModel::hoveringChanged, &EdgeDockModel::onGripChanged})
    connect(&model_, signal, this, [this] {
      if (auto* tab = qobject_cast<EdgeTabFace*>(face_.data()))
        tab->setGrip(model_.hovering() || model_.detached(), model_.onGrip() || model_.detached());
    });
  for (const auto signal : {&EdgeDockModel::sideChanged, &EdgeDockModel::anchorChanged})
    connect(&model_, signal, this, [this] {
      shown_.shape.side = to_.shape.side = model_.side();
      place();
    });
  connect(&model_.body().picker(), &PickerModel::cardsChanged, this, &EdgeDockView::refreshFace);
  connect(&model_.body(), &IslandModel::sizeChanged, this, &EdgeDockView::retarget);

  rebuildFace(false);  // the first face is there with the dock
  shown_ = to_ = from_ = target();
  place();
}

EdgeDockView::~EdgeDockView() = default;

QRectF EdgeDockView::dockRect() const { return QRectF(dock_->geometry()); }

void EdgeDockView::resizeEvent(QResizeEvent*) { place(); }

void EdgeDockView::rebuildFace(bool fade) {
  if (face_) {
    // The old face leaves quickly while the outline starts to move. The
    // open body is only hidden: the next opening shows it again instead of
    // building the picker anew.
    const QPointer<QWidget> leaving = face_.data();
    const bool kept = leaving == body_;
    face_ = nullptr;
    OverlayFade::out(leaving, 0.06, Motion::easeIn(), [this, leaving, kept] {
      if (!leaving) return;
      if (!kept) return leaving->deleteLater();
      // Opened again while it was fading out: it stays.
      if (leaving == face_) return;
      leaving->hide();
      leaving->setGraphicsEffect(nullptr);
    });
  }
  facePhase_ = model_.phase();
  const BrumletKit::MenuState& state = model_.state();
  const auto& cards = model_.body().picker().cards();
  QWidget* face = nullptr;
  switch (facePhase_) {
    case EdgePhase::sliver: face = new EdgeSliverFace(EdgeStyle::status(state), state.running > 0, dock_); break;
    case EdgePhase::tab:
      face = new EdgeTabFace(state, EdgeDock::dots(cards), model_.hovering() || model_.detached(),
                             model_.onGrip() || model_.detached(), dock_);
      break;
    case EdgePhase::peek: face = new EdgePeekFace(EdgeDock::peekRows(cards), dock_); break;
    case EdgePhase::toast: face = new EdgeToastFace(model_.toast().text, model_.toast().isError, dock_); break;
    case EdgePhase::expanded: {
      face = openBody();
      // As a new body would start: the cards from the top (the query, the
      // selection and the focus follow the picker's model and the opening
      // itself).
      if (auto* body = face->findChild<IslandBody*>()) body->cardList()->verticalScrollBar()->setValue(0);
      break;
    }
  }
  face_ = face;
  face->show();
  outline_->raise();
  // The new face shows once the outline has mostly grown.
  if (fade) OverlayFade::in(face, 0.16, 0.08);
}

QWidget* EdgeDockView::openBody() {
  if (!body_) {
    body_ = new QWidget(dock_);
    body_->hide();
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, kBodyTop, 0, 0);
    column->setSpacing(0);
    column->addWidget(new IslandBody(model_.body(), body_));
  }
  body_->setFixedWidth(static_cast<int>(std::lround(model_.body().size().maxWidth)));
  return body_;
}

void EdgeDockView::prebuildBody() {
  if (body_) return;
  QWidget* body = openBody();
  PickerPrebuild::drawOnce(*body, idealSize(*body));
  PickerPrebuild::settleSprings();
}

void EdgeDockView::refreshFace() {
  // Faces hold no state: new values are a new face of the same phase, shown at once.
  if (!face_ || facePhase_ != model_.phase()) return;
  if (facePhase_ == EdgePhase::expanded) return;  // the body follows its own model
  delete face_.data();
  rebuildFace(false);
  retarget();
}

EdgeDockView::Box EdgeDockView::target() const {
  const EdgePhase phase = model_.phase();
  const bool detached = model_.detached();
  const qreal shoulder = detached ? 0 : EdgeDock::shoulder(phase);
  const qreal faceHeight = face_ ? idealSize(*face_).height() : 0;
  const qreal width = EdgeDock::width(phase, model_.body().size().maxWidth);
  return {QSizeF(width, faceHeight + 2 * shoulder),
          EdgeShape{model_.side(), EdgeDock::corner(phase), shoulder, detached ? 1.0 : 0.0}};
}

void EdgeDockView::phaseChanged() {
  rebuildFace();
  std::unique_ptr<QVariantAnimation> animation;
  if (model_.phase().rank() < model_.previousPhase().rank()) {
    animation = std::make_unique<QVariantAnimation>();
    animation->setDuration(160);
    animation->setEasingCurve(Motion::easeIn());
  } else {
    animation = std::make_unique<SpringAnimation>(0.36, 0.86);
  }
  animateTo(std::move(animation));
}

void EdgeDockView::detachedChanged() {
  if (auto* tab = qobject_cast<EdgeTabFace*>(face_.data()))
    tab->setGrip(model_.hovering() || model_.detached(), model_.onGrip() || model_.detached());
  animateTo(std::make_unique<SpringAnimation>(0.3, 0.8));
}

void EdgeDockView::animateTo(std::unique_ptr<QVariantAnimation> animation) {
  from_ = shown_;
  to_ = target();
  animation_ = std::move(animation);
  animation_->setStartValue(0.0);
  animation_->setEndValue(1.0);
  connect(animation_.get(), &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    const qreal t = value.toReal();
    shown_.size = QSizeF(from_.size.width() + (to_.size.width() - from_.size.width()) * t,
                         from_.size.height() + (to_.size.height() - from_.size.height()) * t);
    shown_.shape = EdgeShape::mix(from_.shape, to_.shape, t);
    place();
  });
  connect(animation_.get(), &QAbstractAnimation::finished, this, [this] {
    shown_ = to_;
    place();
    emit settled();
  });
  Motion::start(animation_.get());
  if (animation_ && animation_->state() != QAbstractAnimation::Running) {
    animation_.reset();
    shown_ = to_;
    place();
  }
}

void EdgeDockView::retarget() {
  const Box next = target();
  if (animation_ && animation_->state() == QAbstractAnimation::Running) {
    to_ = next;
    return;
  }
  shown_ = to_ = next;
  place();
}

void EdgeDockView::place() {
  const QRectF area = EdgeFrameLayout{model_.side(), model_.anchor()}.place(QRectF(rect()), shown_.size);
  const QRect dock(QPoint(static_cast<int>(std::lround(area.left())), static_cast<int>(std::lround(area.top()))),
                   QSize(static_cast<int>(std::lround(area.width())), static_cast<int>(std::lround(area.height()))));
  // A resized dock repaints itself; one that kept its pixel size repaints
  // only when its outline changed, so the last frames of a spring, which
  // move it by less than a pixel, draw nothing.
  const bool resized = dock_->size() != dock.size();
  dock_->setGeometry(dock);
  if (face_) {
    const QSize ideal = idealSize(*face_);
    const int x = model_.side() == EdgeSide::right ? dock.width() - ideal.width() : 0;
    face_->setGeometry(x, static_cast<int>(std::lround(shown_.shape.shoulder)), ideal.width(), ideal.height());
  }
  outline_->setGeometry(0, 0, dock.width(), dock.height());
  outline_->raise();
  if (!resized && drawnShape_ != shown_.shape) dock_->update();
  drawnShape_ = shown_.shape;
  model_.setShapeSize(shown_.size);
}

}  // namespace BrumletBar
