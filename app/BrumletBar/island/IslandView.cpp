/*
 * Draws the island as a strip with a toast line or a body beside it, and moves it between the
 * model's phases. The model's signals refill the child widgets; target() then measures them into a
 * box of width, height and corner radius. That box is either approached by animateTo() or taken by
 * retarget(), and place() turns the box shown at the moment into widget geometry. Heights come
 * from the children's size hints, so contents have to be refreshed before the box is measured.
 * Drags and taps go back through the model's callbacks, and the final size through setPanelSize().
 */
#include "BrumletBar/island/IslandView.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

#include "BrumletBar/appearance/AppAppearance.hpp"
#include "BrumletBar/overlay/IslandBody.hpp"
#include "BrumletBar/overlay/IslandModel.hpp"
#include "BrumletBar/overlay/OverlayGround.hpp"
#include "BrumletBar/picker/PickerPrebuild.hpp"
#include "BrumletBar/picker/StatusDot.hpp"
#include "BrumletBar/widgets/ElidedLabel.hpp"
#include "BrumletBar/widgets/Fonts.hpp"
#include "BrumletBar/widgets/GroundColor.hpp"
#include "BrumletBar/widgets/Shape.hpp"
#include "BrumletBar/widgets/Motion.hpp"
#include "BrumletBar/widgets/SpringAnimation.hpp"
#include "BrumletBar/widgets/SymbolView.hpp"
#include "BrumletKit/IslandLayout.hpp"
#include "BrumletKit/Notice.hpp"

namespace BrumletBar {

namespace Layout = BrumletKit::IslandLayout;
using BrumletKit::IslandPhase;

namespace {

// A toast line is at least this high. With 12 above and below, text up to 16 high stays at 40,
// while text 30 high makes it 54.
constexpr qreal kToastLeast = 40;
constexpr int kToastSide = 18;
constexpr int kToastTopBottom = 12;

QColor white(qreal opacity) { return NamedColors::color(NamedColors::Color::White, NamedColors::Scheme::Dark, opacity); }

// The way from one point to the other; a component is negative when the pointer went left or up.
QSizeF delta(const QPointF& from, const QPointF& to) { return {to.x() - from.x(), to.y() - from.y()}; }

}  // namespace

/// Over everything in the island: clears the corners outside the outline
/// and strokes its edge, 1 px of white at 0.1 inside it.
class IslandView::Outline : public QWidget {
 public:
  // It covers the whole island, so without the mouse attribute it would take the presses meant for
  // the frame and the body.
  explicit Outline(IslandView* view, QWidget* parent) : QWidget(parent), view_(view) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    const IslandShape shape = view_->outline();
    // Clear erases whatever the widgets underneath painted in the corners, since those are
    // rectangles that know nothing of the outline. The mode has to return to SourceOver, or the
    // stroke would erase as well.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillPath(corners(area, shape), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    shape.shape().strokeInside(painter, area, white(0.1), 1.0);
  }

 private:
  /// What lies outside the outline: the rounded corners' outer parts only,
  /// so no edge shared with the outline is cleared along the straight sides.
  static QPainterPath corners(const QRectF& area, const IslandShape& shape) {
    // Limited to half the shorter side so that neighbouring corners don't overlap: a radius of 20
    // in a height of 30 becomes 15.
    const qreal r = std::min({shape.radius, area.width() / 2, area.height() / 2});
    QPainterPath out;
    if (r <= 0) return out;
    // Each piece runs from the corner point along one side for r, follows the arc by 90 degrees
    // counterclockwise and closes back to the corner. At the top left with r = 10 that is (0,0),
    // (10,0), then the arc round (10,10) to (0,10). `along` must be the side on which the arc
    // starts, so that it matches `startAngle`.
    const auto corner = [&](QPointF at, QPointF along, QPointF down, qreal startAngle) {
      QPainterPath piece;
      piece.moveTo(at);
      piece.lineTo(at + along * r);
      const QPointF centre = at + (along + down) * r;
      piece.arcTo(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), startAngle, 90);
      piece.closeSubpath();
      out.addPath(piece);
    };
    // Under a notch the top corners are square, so nothing may be cut from them.
    if (shape.topCorners) {
      corner(area.topLeft(), {1, 0}, {0, 1}, 90);
      corner(area.topRight(), {0, 1}, {-1, 0}, 0);
    }
    corner(area.bottomRight(), {-1, 0}, {0, -1}, 270);
    corner(area.bottomLeft(), {0, -1}, {1, 0}, 180);
    return out;
  }

  IslandView* view_;
};

// The model is kept by reference and has to outlive the view. The frame is the parent of the
// strip, the toast, the body and the outline, so they are clipped to the island's current box.
IslandView::IslandView(IslandModel& model, QWidget* parent)
    : QWidget(parent), model_(model), frame_(new OverlayGround(this)) {
  // The overlay keeps the dark scheme when other windows follow the desktop.
  setPalette(AppAppearance::palette(NamedColors::Scheme::Dark));
  // Nothing is drawn around the island, also when the view is a window of its own.
  setAttribute(Qt::WA_TranslucentBackground);
  const QColor ground = NamedColors::color(NamedColors::Color::Black, NamedColors::Scheme::Dark);
  frame_->paint = [this, ground](QPainter& painter, const QRectF& area, const QRect& dirty) {
    fillPathOver(painter, outline().path(area), ground, dirty);
  };
  GroundColor::declare(frame_, ground);
  // Only the floating pill's strip drags; a press elsewhere is a tap or the body's.
  frame_->mayDrag = [this](const QPointF& at) { return model_.draggable() && strip_->geometry().contains(at.toPoint()); };
  // The callback is copied before it is called, so the callable stays alive if the call replaces
  // the model's member. The tap below does the same.
  frame_->onDrag = [this](bool ended, const QPointF& pressed, const QPointF& at) {
    const auto onDrag = model_.onDrag;
    onDrag(ended, delta(pressed, at));
  };
  // The expanded island's own controls take their clicks.
  frame_->onTap = [this] {
    if (model_.phase() == IslandPhase::expanded) return;
    const auto onStripTap = model_.onStripTap;
    onStripTap();
  };
  // A toast or body that changed its size hint asks for a new layout.
  frame_->remeasure = [this] { retarget(); };

  // Strip: left wing, notch gap, right wing.
  strip_ = new QWidget(frame_);
  // refreshStrip() addresses these items by index: 0 and 4 are the outer stretches, 1 to 3 the
  // left wing, the gap and the right wing. An item inserted here shifts those numbers.
  stripLayout_ = new QHBoxLayout(strip_);
  stripLayout_->setContentsMargins(0, 0, 0, 0);
  stripLayout_->setSpacing(0);
  left_ = new QWidget(strip_);
  gap_ = new QWidget(strip_);
  right_ = new QWidget(strip_);
  stripLayout_->addStretch(1);
  stripLayout_->addWidget(left_);
  stripLayout_->addWidget(gap_);
  stripLayout_->addWidget(right_);
  stripLayout_->addStretch(1);

  terminal_ = new SymbolView(QStringLiteral("terminal"), 10, QFont::DemiBold, NamedColors::Color::White, left_);
  terminal_->setOpacity(0.7);
  spinning_ = new SymbolView(QStringLiteral("arrow.triangle.2.circlepath"), 10, QFont::DemiBold, NamedColors::Color::Cyan,
                             left_);
  count_ = new ElidedLabel(left_);
  count_->setFont(Fonts::system(12, QFont::DemiBold, Fonts::Design::Rounded));
  count_->setColor(white(1));
  auto* leftLayout = new QHBoxLayout(left_);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->setSpacing(5);
  leftLayout->addStretch(1);
  leftLayout->addWidget(terminal_, 0, Qt::AlignVCenter);
  leftLayout->addWidget(spinning_, 0, Qt::AlignVCenter);
  leftLayout->addWidget(count_, 0, Qt::AlignVCenter);
  leftLayout->addStretch(1);

  dot_ = new StatusDot(right_);
  rightText_ = new ElidedLabel(right_);
  rightText_->setSingleLine(ElidedLabel::Elide::Tail);
  rightText_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Also addressed by index in refreshStrip(): 0 the leading stretch, 1 the dot, 2 the text, 3 the
  // trailing stretch.
  rightLayout_ = new QHBoxLayout(right_);
  rightLayout_->setSpacing(6);
  rightLayout_->addStretch(1);
  rightLayout_->addWidget(dot_, 0, Qt::AlignVCenter);
  rightLayout_->addWidget(rightText_, 0, Qt::AlignVCenter);
  rightLayout_->addStretch(1);

  // Toast line.
  toast_ = new QWidget(frame_);
  toastText_ = new ElidedLabel(toast_);
  toastText_->setFont(Fonts::system(12, QFont::Medium));
  toastText_->setAlignment(Qt::AlignHCenter);
  auto* toastLayout = new QHBoxLayout(toast_);
  // The same constants enter the wrap width in refreshToast() and the heights in extrasHeight()
  // and place(); margins that differ from them would make the text and its line disagree.
  toastLayout->setContentsMargins(kToastSide, kToastTopBottom, kToastSide, kToastTopBottom);
  toastLayout->addWidget(toastText_);
  toast_->hide();

  outline_ = new Outline(this, frame_);

  connect(&model_, &IslandModel::phaseChanged, this, [this] { phaseChanged(); });
  for (auto signal : {&IslandModel::stateChanged, &IslandModel::styleChanged, &IslandModel::geometryChanged,
                      &IslandModel::draggableChanged, &IslandModel::alignmentChanged}) {
    connect(&model_, signal, this, [this] {
      refreshStrip();
      retarget();
    });
  }
  // Unlike the signals above, this one starts a new animation from the box as shown, in place of
  // any that is still running.
  connect(&model_, &IslandModel::runningCommandChanged, this, [this] {
    refreshStrip();
    auto animation = std::make_unique<QVariantAnimation>();
    animation->setDuration(200);
    animation->setEasingCurve(Motion::easeInOut());
    animateTo(std::move(animation));
  });
  connect(&model_, &IslandModel::toastChanged, this, [this] {
    refreshToast();
    retarget();
  });
  // The wrap width of a toast depends on the model's size, so the label is set up again before
  // retarget() measures it.
  connect(&model_, &IslandModel::sizeChanged, this, [this] {
    refreshToast();
    retarget();
  });

  // The strip and the toast are filled first, because the unanimated phase change measures and
  // places everything at once.
  refreshStrip();
  refreshToast();
  phaseChanged(false);
}

IslandView::~IslandView() = default;

// A problem outranks the last result: with both `problem` and `lastFailed` set the dot is gray,
// not red. resultText() tests in the same order, so colour and words agree.
NamedColors::Color IslandView::resultColor(const BrumletKit::MenuState& state) {
  if (state.problem) return NamedColors::Color::Gray;
  return state.lastFailed ? NamedColors::Color::Red : NamedColors::Color::Green;
}

QString IslandView::resultText(const BrumletKit::MenuState& state) {
  if (state.problem) return tr("not up to date");
  return state.lastFailed ? tr("failed") : tr("ok");
}

// Places the shown box, not the target, so the island keeps its anchored edge through every step
// of an animation. In a window 400 wide, an island of 200 starts at 0 aligned left, at 200 aligned
// right and at 100 otherwise. Without a vertical flag it stands at the top.
QRectF IslandView::islandRect() const {
  const Qt::Alignment align = model_.alignment();
  qreal x = (width() - shown_.width) / 2;
  if (align & Qt::AlignLeft) x = 0;
  else if (align & Qt::AlignRight) x = width() - shown_.width;
  qreal y = 0;
  if (align & Qt::AlignBottom) y = height() - shown_.height;
  else if (align & Qt::AlignVCenter) y = (height() - shown_.height) / 2;
  return {x, y, shown_.width, shown_.height};
}

// The radius comes from the shown box, so fill, edge and cleared corners follow the animation
// together.
IslandShape IslandView::outline() const { return {!model_.geometry().hasNotch(), shown_.radius, 0}; }

bool IslandView::moving() const { return animation_ && animation_->state() == QAbstractAnimation::Running; }

// Aligned to the bottom, the strip keeps the lower edge and the toast or body lies above it.
bool IslandView::opensUp() const { return (model_.alignment() & Qt::AlignBottom) != 0; }

// Brings the toast line and the body in step with the model's phase, then moves the box. The body
// has to be made or dropped first, because target() takes the height from `body_`. `toastShown_`
// is kept apart from the widget's visibility, since a toast that fades out is still visible.
void IslandView::phaseChanged(bool animated) {
  const IslandPhase phase = model_.phase();
  const bool toast = phase == IslandPhase::toast;
  if (toast && !toastShown_) {
    toastShown_ = true;
    toast_->show();
    OverlayFade::in(toast_, 0.12, 0);
  } else if (!toast && toastShown_) {
    toastShown_ = false;
    OverlayFade::out(toast_, 0.12, Motion::easeOut(), [this] {
      // Another toast may have begun during the fade; hiding the widget then would take the new
      // one away.
      if (!toastShown_) toast_->hide();
    });
  }
  if (phase == IslandPhase::expanded && !body_) {
    if (prebuilt_) {
      // Followed the picker's model while hidden; only its scroll is its own.
      body_ = std::exchange(prebuilt_, nullptr);
      body_->cardList()->verticalScrollBar()->setValue(0);
    } else {
      body_ = new IslandBody(model_, frame_);
      body_->setPalette(palette());
    }
    // Once a body has been made this way, a later prebuildBody() has nothing left to do.
    firstBodyMade_ = true;
    body_->show();
    OverlayFade::in(body_, 0.14, 0.06);
  } else if (phase != IslandPhase::expanded && body_) {
    // The old body fades where it is and goes; a new expansion builds a new one.
    const QPointer<IslandBody> leaving = body_;
    // Cleared before the fade ends, so extrasHeight() and place() ignore the leaving body at once
    // and the box can shrink while it fades. The guarded pointer covers the case that the body is
    // destroyed with its parent first.
    body_ = nullptr;
    OverlayFade::out(leaving, 0.08, Motion::easeIn(), [leaving] {
      if (leaving) leaving->deleteLater();
    });
  }
  // A body made after the outline lies above it among the frame's children; its corners would stay
  // square if the outline were not raised again.
  outline_->raise();
  if (!animated) {
    retarget();
  } else if (phase == IslandPhase::expanded) {
    animateTo(std::make_unique<SpringAnimation>(0.34, 0.88));
  } else {
    auto animation = std::make_unique<QVariantAnimation>();
    animation->setDuration(160);
    animation->setEasingCurve(Motion::easeIn());
    animateTo(std::move(animation));
  }
}

// Builds the body ahead of the first expansion, at most once. The exchange sets the flag within
// the test itself, so a second call returns, as does a call after phaseChanged() has made a body.
void IslandView::prebuildBody() {
  if (body_ || std::exchange(firstBodyMade_, true)) return;
  prebuilt_ = new IslandBody(model_, frame_);
  prebuilt_->setPalette(palette());
  // Explicitly hidden: showing the window again must not bring it along.
  prebuilt_->hide();
  // The same width as place() gives the body, so the drawing done ahead is at the size used later.
  // The wings passed are fixed, which keeps it independent of the strip's present wings.
  const int width = static_cast<int>(std::lround(
      Layout::width(model_.geometry(), IslandPhase::expanded, model_.size(), BrumletKit::Wings::clean)));
  PickerPrebuild::drawOnce(*prebuilt_, QSize(width, prebuilt_->sizeHint().height()).expandedTo(QSize(1, 1)));
  PickerPrebuild::settleSprings();
}

// Fills the strip from the model without measuring or moving the island; the callers do that
// afterwards.
void IslandView::refreshStrip() {
  const BrumletKit::Wings wings = model_.wings();
  const BrumletKit::MenuState& state = model_.state();
  const bool detailed = model_.style() == BrumletKit::IslandStyle::detailed;

  // A draggable pill keeps its wings at the side it grows from.
  Qt::Alignment horizontal = Qt::AlignHCenter;
  if (model_.draggable()) horizontal = model_.alignment() & Qt::AlignHorizontal_Mask;
  // The side the pill is anchored to loses its stretch, so the spare width gathers at the other
  // end: aligned left gives stretches 0 and 1. Centred, both are 1 and share it evenly.
  stripLayout_->setStretch(0, horizontal & Qt::AlignLeft ? 0 : 1);
  stripLayout_->setStretch(4, horizontal & Qt::AlignRight ? 0 : 1);
  left_->setFixedWidth(static_cast<int>(std::lround(wings.left)));
  gap_->setFixedWidth(static_cast<int>(std::lround(model_.geometry().gapWidth())));
  right_->setFixedWidth(static_cast<int>(std::lround(wings.right)));

  const bool running = state.running >= 1;
  terminal_->setVisible(!running);
  spinning_->setVisible(running);
  count_->setVisible(running);
  if (running) count_->setText(QString::number(state.running));

  if (detailed) {
    rightLayout_->setContentsMargins(10, 0, 10, 0);
    // Without the leading stretch the dot stands at the left margin. Which of text and trailing
    // stretch takes the remaining width is decided below.
    rightLayout_->setStretch(0, 0);
    // Here the right wing follows the running command, while the left wing and the dot of the
    // other style follow the count in `state.running`.
    const std::optional<QString>& command = model_.runningCommand();
    if (command) {
      dot_->set(NamedColors::Color::Cyan, true);
      rightText_->setFont(Fonts::system(11.5, QFont::Medium, Fonts::Design::Monospaced));
      rightText_->setColor(white(0.85));
      rightText_->setText(*command);
      // The command takes the room there is and is cut at its end.
      rightLayout_->setStretch(2, 1);
      rightLayout_->setStretch(3, 0);
    } else {
      dot_->set(resultColor(state), false);
      rightText_->setFont(Fonts::system(11, QFont::Medium));
      rightText_->setColor(white(0.75));
      rightText_->setText(resultText(state));
      rightLayout_->setStretch(2, 0);
      rightLayout_->setStretch(3, 1);
    }
    rightText_->show();
  } else {
    rightLayout_->setContentsMargins(0, 0, 0, 0);
    // With the text hidden, equal stretches on both sides centre the dot in its wing. All of them
    // are set in each style, since the values of the style before would otherwise remain.
    rightLayout_->setStretch(0, 1);
    rightLayout_->setStretch(2, 0);
    rightLayout_->setStretch(3, 1);
    if (running) dot_->set(NamedColors::Color::Cyan, true);
    else dot_->set(resultColor(state), false);
    rightText_->hide();
  }
}

// Has to run before the toast is measured, because extrasHeight() and place() read this label's
// size hint.
void IslandView::refreshToast() {
  const IslandToast& toast = model_.toast();
  toastText_->setText(toast.text);
  toastText_->setColor(NamedColors::color(toast.isError ? NamedColors::Color::Red : NamedColors::Color::White, NamedColors::Scheme::Dark));
  // A copy line with a detail stays on one line; any other text wraps.
  if (BrumletKit::Notice::wraps(toast.text)) {
    // The text gets the toast's width less both side margins: a toast 320 wide leaves 320 - 36 =
    // 284.
    const qreal width = Layout::width(model_.geometry(), IslandPhase::toast, model_.size(), model_.wings());
    toastText_->setWrapping(BrumletKit::Notice::maxLines, width - 2 * kToastSide);
  } else {
    toastText_->setSingleLine(ElidedLabel::Elide::Middle);
  }
}

// The height the current phase adds to the strip. An expanded island without a body counts as 0,
// which is why phaseChanged() makes the body before it measures.
qreal IslandView::extrasHeight() const {
  switch (model_.phase()) {
    case IslandPhase::collapsed: return 0;
    case IslandPhase::toast: {
      const qreal text = toastText_->sizeHint().height();
      return std::max(kToastLeast, text + 2 * kToastTopBottom);
    }
    case IslandPhase::expanded: return body_ ? body_->sizeHint().height() : 0;
  }
  return 0;
}

// The box the island should end on in the model's current phase. It doesn't depend on the shown
// box, so it can be asked for in the middle of an animation.
IslandView::Box IslandView::target() const {
  const qreal width = Layout::width(model_.geometry(), model_.phase(), model_.size(), model_.wings());
  return {width, model_.geometry().topHeight() + extrasHeight(), Layout::cornerRadius(model_.phase())};
}

// Starts from the box as shown, so an animation that interrupts another goes on from there without
// a jump.
void IslandView::animateTo(std::unique_ptr<QVariantAnimation> animation) {
  if (animation_) animation_->stop();
  from_ = shown_;
  to_ = target();
  animation_ = std::move(animation);
  animation_->setStartValue(0.0);
  animation_->setEndValue(1.0);
  // `to_` is read at every step, so retarget() can redirect a running animation by changing it.
  // Halfway from a width of 200 to 400 the island is 300 wide.
  connect(animation_.get(), &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    const qreal p = value.toReal();
    shown_ = {from_.width + (to_.width - from_.width) * p, from_.height + (to_.height - from_.height) * p,
              from_.radius + (to_.radius - from_.radius) * p};
    place();
  });
  Motion::start(animation_.get());
  // With motion off it has ended already.
  const bool atOnce = !moving();
  // `finished` is connected only while the animation still runs. If it ended within the start, the
  // last line reports the rest instead, so one run reports it once.
  if (atOnce) shown_ = to_;
  else connect(animation_.get(), &QAbstractAnimation::finished, this, &IslandView::cameToRest);
  place();
  // The model gets the final size as the movement begins, not the sizes in between.
  model_.setPanelSize(QSizeF(to_.width, to_.height));
  if (atOnce) emit cameToRest();
}

// Measures again without starting an animation. A running one keeps its timing, and its own end
// reports the rest; a standing island reports it here, even if its box did not change.
void IslandView::retarget() {
  to_ = target();
  // A running animation ends on the new measure; otherwise it applies at once.
  const bool atOnce = !moving();
  if (atOnce) shown_ = to_;
  place();
  model_.setPanelSize(QSizeF(to_.width, to_.height));
  if (atOnce) emit cameToRest();
}

// Lays out the frame in the view and the children in the frame's coordinates. For a height of 200
// and a strip of 32, a toast 40 high lies at 32 when the island opens down; when it opens up, the
// strip is at 168 and the toast at 128.
void IslandView::place() {
  const QRectF island = islandRect();
  const QRect r(static_cast<int>(std::lround(island.x())), static_cast<int>(std::lround(island.y())),
                static_cast<int>(std::lround(island.width())), static_cast<int>(std::lround(island.height())));
  frame_->setGeometry(r);
  const int w = r.width();
  const int h = r.height();
  const int strip = static_cast<int>(std::lround(model_.geometry().topHeight()));
  const bool up = opensUp();
  strip_->setGeometry(0, up ? h - strip : 0, w, strip);
  // isHidden() tells only whether the toast itself was hidden, so it is also placed while the
  // window is not on screen, and while it fades out.
  if (!toast_->isHidden()) {
    // Rounded up, so a fractional height never cuts the text.
    const int th = static_cast<int>(std::ceil(std::max(
        kToastLeast, toastText_->sizeHint().height() + 2.0 * kToastTopBottom)));
    toast_->setGeometry(0, up ? h - strip - th : strip, w, th);
  }
  if (body_) {
    // The body keeps its full size during the animation and the frame uncovers it. With a frame
    // 200 wide and a body of 400 it starts at -100, so both sides are clipped equally.
    const int bw = static_cast<int>(std::lround(
        Layout::width(model_.geometry(), IslandPhase::expanded, model_.size(), BrumletKit::Wings::clean)));
    const int bh = body_->sizeHint().height();
    body_->setGeometry((w - bw) / 2, up ? h - strip - bh : strip, bw, bh);
  }
  outline_->setGeometry(0, 0, w, h);
  // Asked for explicitly, since the radius can change while the geometry stays the same, and then
  // setGeometry() would cause no repaint. The painting itself comes later from the event loop,
  // after `drawn` has been emitted.
  frame_->update();
  outline_->update();
  emit drawn();
}

// The anchor is computed from the window's size, so the island is placed again when that changes;
// its own box stays as it is.
void IslandView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

}  // namespace BrumletBar
