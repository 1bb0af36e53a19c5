/*
 * Implements custom-painted controls whose values live in the caller's bindings, and the wheel
 * handling they share. A user's act reaches the binding's setter through a click or a step, while
 * refresh() goes the other way and brings the widgets in line with the getter. Wheel events are
 * first checked against the keyboard focus, then summed into whole notches before they change
 * anything. Colours are looked up from the palette during each paint, so no control keeps a colour
 * of its own.
 */
#include "BrumletBar/settings/Controls.hpp"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QWheelEvent>

#include <algorithm>

#include "BrumletBar/settings/Theme.hpp"
#include "BrumletBar/widgets/Fonts.hpp"
#include "BrumletBar/widgets/Shape.hpp"

namespace BrumletBar::settings {

// The wheel ----------------------------------------------------------------------

namespace {

// Descendants count because in the picker and the stepper it is the inner buttons that hold the
// focus, not the control itself.
bool focusWithin(const QWidget& control) {
  const QWidget* focus = QApplication::focusWidget();
  return focus && (focus == &control || control.isAncestorOf(focus));
}

/// Turns a control's wheel events away while the focus is elsewhere.
class WheelGate : public QObject {
 public:
  // The control is also the parent, so the gate is destroyed with it and the reference stays valid
  // as long as the gate lives.
  explicit WheelGate(QWidget& control) : QObject(&control), control_(control) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Wheel || focusWithin(control_)) return false;
    // Taken from the control but not accepted: Qt hands an ignored wheel
    // event on to the parent, and so to the scroll area.
    event->ignore();
    return true;
  }

 private:
  QWidget& control_;
};

}  // namespace

void takeWheelOnlyWithFocus(QWidget& control) {
  // Pop-up pickers take the focus from the wheel itself, which would let
  // the very wheel that passes over them change them.
  if (control.focusPolicy() == Qt::WheelFocus) control.setFocusPolicy(Qt::StrongFocus);
  // Each call installs one more gate, so one call per control is enough.
  control.installEventFilter(new WheelGate(control));
}

int WheelNotches::take(const QWheelEvent& event) {
  const QPoint delta = event.angleDelta();
  // A horizontal wheel counts too (right as down), as for Qt's sliders.
  rest_ += delta.y() != 0 ? delta.y() : -delta.x();
  // Division truncates toward zero, so the remainder keeps its sign. Three events of 50 give 0, 0
  // and 1 notches and leave 30; a single -130 gives -1 and leaves -10.
  const int notches = rest_ / 120;
  rest_ -= notches * 120;
  return notches;
}

// Switch ---------------------------------------------------------------------

Switch::Switch(const QString& accessibleName, QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setText(accessibleName);
  setAccessibleName(accessibleName);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setCursor(Qt::PointingHandCursor);
}

void Switch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPalette& p = palette();
  // The track keeps its fixed size and is centred, should a layout make the widget larger.
  const QRectF track = QRectF(QPointF(), QSizeF(kSize)).translated((width() - kSize.width()) / 2.0,
                                                                    (height() - kSize.height()) / 2.0);
  const bool on = isChecked();
  const qreal fade = isEnabled() ? 1.0 : 0.45;
  Shape::capsule().fill(painter, track,
                        on ? Theme::color(Theme::Color::Accent, p, fade) : Theme::color(Theme::Color::Line, p, fade));
  if (!on) Shape::capsule().strokeInside(painter, track, Theme::color(Theme::Color::Muted, p, 0.35 * fade));
  const qreal knob = track.height() - 4;
  // On the 18 high track the knob is 14 across with a margin of 2. In a widget of 32 by 18 it
  // spans 2 to 16 when off and 16 to 30 when on.
  const QRectF knobRect(on ? track.right() - 2 - knob : track.left() + 2, track.top() + 2, knob, knob);
  Shape::capsule().fill(painter, knobRect, QColor(255, 255, 255, static_cast<int>(255 * fade)));
  if (hasFocus()) {
    Shape::capsule().strokeInside(painter, track.adjusted(-1, -1, 1, 1), Theme::color(Theme::Color::Accent, p, 0.5),
                                  1.0);
  }
}

// SegmentedPicker --------------------------------------------------------------

namespace {

/// One segment: its label centred, raised on the surface colour when chosen.
class Segment : public QAbstractButton {
 public:
  explicit Segment(const QString& label) {
    setCheckable(true);
    setText(label);
    setAccessibleName(label);
    setFocusPolicy(Qt::StrongFocus);
    setFont(Fonts::system(12, QFont::Medium));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override {
    return {fontMetrics().horizontalAdvance(text()) + 24, fontMetrics().height() + 10};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& p = palette();
    // The inset of 2 leaves a strip of the track visible around the raised segment.
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    if (isChecked()) {
      const Shape shape = Shape::rounded(6, true);
      shape.fill(painter, box, Theme::color(Theme::Color::Surface, p));
      shape.strokeInside(painter, box, Theme::color(Theme::Color::Line, p));
    }
    if (hasFocus()) Shape::rounded(6, true).strokeInside(painter, box, Theme::color(Theme::Color::Accent, p, 0.6));
    painter.setPen(Theme::color(isChecked() ? Theme::Color::Text : Theme::Color::Muted, p, isEnabled() ? 1.0 : 0.5));
    painter.drawText(box, Qt::AlignCenter, text());
  }
};

/// A stepper's button: a sign on a small rounded square.
class StepButton : public QAbstractButton {
 public:
  StepButton(const QString& sign, const QString& name) {
    setText(sign);
    setAccessibleName(name);
    setFocusPolicy(Qt::StrongFocus);
    setFont(Fonts::system(13, QFont::DemiBold));
    setFixedSize(24, 22);
    // While the button is held, each repeat emits clicked again, so the stepper goes on by one at
    // a time.
    setAutoRepeat(true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& p = palette();
    const Shape shape = Shape::rounded(6, true);
    const QRectF box(rect());
    shape.fill(painter, box, Theme::color(Theme::Color::Raised, p, isDown() ? 0.6 : 1.0));
    shape.strokeInside(painter, box, Theme::color(hasFocus() ? Theme::Color::Accent : Theme::Color::Line, p));
    painter.setPen(Theme::color(Theme::Color::Text, p, isEnabled() ? 1.0 : 0.35));
    painter.drawText(box, Qt::AlignCenter, text());
  }
};

}  // namespace

SegmentedPicker::SegmentedPicker(const QStringList& labels, Binding<int> selection, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this)), selection_(std::move(selection)) {
  group_->setExclusive(true);
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(2, 2, 2, 2);
  line->setSpacing(0);
  for (int i = 0; i < labels.size(); ++i) {
    auto* segment = new Segment(labels[i]);
    // The index serves as the button's id, so the binding's value is a position in `labels`.
    group_->addButton(segment, i);
    line->addWidget(segment);
  }
  refresh();
  // idClicked follows clicks, including click() called from code, but not setChecked(). That is
  // why refresh() can change the checked segment without writing the binding.
  connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
    // A click on the segment already stored writes nothing. Without a getter there is nothing to
    // compare with, and every click is written.
    if (selection_.set && (!selection_.get || selection_.get() != id)) selection_.set(id);
    update();
  });
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

int SegmentedPicker::selected() const { return group_->checkedId(); }

QList<QAbstractButton*> SegmentedPicker::segments() const { return group_->buttons(); }

// Checks the segment the binding names. A value that matches no segment, such as the -1 used when
// there is no getter, leaves none checked.
void SegmentedPicker::refresh() {
  const int wanted = selection_.get ? selection_.get() : -1;
  if (QAbstractButton* button = group_->button(wanted)) {
    button->setChecked(true);
  } else if (QAbstractButton* checked = group_->checkedButton()) {
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for that
    // one call and then restored.
    group_->setExclusive(false);
    checked->setChecked(false);
    group_->setExclusive(true);
  }
  update();
}

void SegmentedPicker::wheelEvent(QWheelEvent* event) {
  if (!focusWithin(*this)) return event->ignore();
  event->accept();
  const int notches = wheel_.take(*event);
  // The event has been accepted by now, so a part of a notch is kept in the count and does not
  // scroll the page.
  if (notches == 0) return;
  const int from = std::max(0, selected());
  // A notch down is negative, and subtracting it moves to a higher index: from 0, -1 leads to 1.
  // At either end the clamp gives the same index back.
  const int to = std::clamp(from - notches, 0, int(group_->buttons().size()) - 1);
  QAbstractButton* segment = group_->button(to);
  // With nothing selected `from` is 0 too, so a notch up may still choose the first segment;
  // otherwise an unchanged index ends here.
  if (!segment || (to == from && selected() >= 0)) return;
  segment->setFocus(Qt::OtherFocusReason);
  // Going through click() uses the same handler as the mouse, so the binding is written in one
  // place.
  segment->click();
}

void SegmentedPicker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Shape track = Shape::rounded(8, true);
  track.fill(painter, QRectF(rect()), Theme::color(Theme::Color::Line, palette(), 0.6));
}

// Stepper ----------------------------------------------------------------------

Stepper::Stepper(int min, int max, Binding<int> value, const QString& accessibleName, QWidget* parent)
    : QWidget(parent),
      min_(std::min(min, max)),
      max_(std::max(min, max)),
      value_(std::move(value)),
      minus_(new StepButton(QStringLiteral("\u2212"), tr("Decrease %1").arg(accessibleName))),
      plus_(new StepButton(QStringLiteral("+"), tr("Increase %1").arg(accessibleName))) {
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(4);
  line->addWidget(minus_);
  line->addWidget(plus_);
  setAccessibleName(accessibleName);
  // The buttons and the wheel meet in step(), which holds the bounds check and the write.
  connect(minus_, &QAbstractButton::clicked, this, [this] { step(-1); });
  connect(plus_, &QAbstractButton::clicked, this, [this] { step(+1); });
  refresh();
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Stepper::wheelEvent(QWheelEvent* event) {
  if (!focusWithin(*this)) return event->ignore();
  event->accept();
  // Notches are added as they come, up being positive, unlike in the picker, where up means a
  // lower index.
  if (const int notches = wheel_.take(*event)) step(notches);
}

void Stepper::step(int by) {
  // The constructor has sorted the bounds, which std::clamp requires. In a range of 1 to 5, a
  // value of 4 and three notches up give 7, cut to 5.
  const int next = std::clamp(value() + by, min_, max_);
  // At a bound the clamped value equals the present one, so the setter is not called.
  if (next != value() && value_.set) value_.set(next);
  // Reads the binding back instead of relying on `next`, so the buttons match what the owner
  // really stored.
  refresh();
}

void Stepper::refresh() {
  const int now = value();
  minus_->setEnabled(now > min_);
  plus_->setEnabled(now < max_);
}

// MenuButton -------------------------------------------------------------------

MenuButton::MenuButton(const QString& text, QWidget* parent) : QToolButton(parent) {
  setText(text);
  setPopupMode(QToolButton::InstantPopup);
  setToolButtonStyle(Qt::ToolButtonTextOnly);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The added width is the strip that paintEvent() takes from the label again, so the text keeps the
// room the style asked for.
QSize MenuButton::sizeHint() const { return QToolButton::sizeHint() + QSize(kArrowRoom, 0); }

QRect MenuButton::arrowRect() const {
  constexpr int side = 8;
  // For a button 80 wide and 24 high this is x 64, y 8: inside the strip of 14 at the right, moved
  // 2 further left.
  return {width() - kArrowRoom - 2, (height() - side) / 2, side, side};
}

void MenuButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionToolButton option;
  initStyleOption(&option);
  // Without this flag the style does not draw its own menu arrow in addition to the one below.
  option.features &= ~QStyleOptionToolButton::HasMenu;
  // The frame first, across the whole button, then the text left of the
  // arrow and the arrow itself.
  const QString text = option.text;
  // CC_ToolButton draws the label together with the frame, so the text is emptied for that call
  // and put back for the label's own.
  option.text.clear();
  painter.drawComplexControl(QStyle::CC_ToolButton, option);
  option.text = text;
  option.rect = rect().adjusted(0, 0, -kArrowRoom, 0);
  painter.drawControl(QStyle::CE_ToolButtonLabel, option);
  QStyleOption arrow;
  // Takes over the palette and the state, so the arrow can look disabled or active along with the
  // button.
  arrow.initFrom(this);
  arrow.rect = arrowRect();
  painter.drawPrimitive(QStyle::PE_IndicatorArrowDown, arrow);
}

}  // namespace BrumletBar::settings
