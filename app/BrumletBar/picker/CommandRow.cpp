/*
 * Shows one command through child widgets laid over a selection tint, and turns mouse events into
 * signals that carry the command's id. The constructor and `set` both pass the stored fields
 * through `display`, which fills the children, while `retime` rewrites the meta text alone from
 * the fields already stored. The tint runs apart from that path: `moveSelection` animates
 * `selection_` and `paintEvent` reads it on each repaint.
 */
#include "BrumletBar/picker/CommandRow.hpp"

#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QSpacerItem>
#include <QStringList>

#include <algorithm>

#include "BrumletBar/picker/StatusDot.hpp"
#include "BrumletBar/picker/StatusRule.hpp"
#include "BrumletBar/widgets/ElidedLabel.hpp"
#include "BrumletBar/widgets/Fonts.hpp"
#include "BrumletBar/widgets/Motion.hpp"
#include "BrumletBar/widgets/Shape.hpp"
#include "BrumletBar/widgets/SpringAnimation.hpp"
#include "BrumletBar/widgets/SymbolView.hpp"
#include "BrumletBar/widgets/NamedColors.hpp"
#include "BrumletKit/Presentation.hpp"
#include "BrumletKit/TerminalCards.hpp"

namespace BrumletBar {

CommandRow::Context CommandRow::Context::current() {
  return {QDateTime::currentDateTimeUtc(), QDir::homePath()};
}

CommandRow::CommandRow(const Fields& fields, const Context& context, QWidget* parent)
    : QWidget(parent),
      fields_(fields),
      dot_(new StatusDot(this)),
      check_(new SymbolView(QStringLiteral("checkmark.circle.fill"), 11, QFont::Normal, NamedColors::Color::Accent, this)),
      headline_(new ElidedLabel(this)),
      meta_(new ElidedLabel(this)) {
  headline_->setFont(Fonts::system(12.5, QFont::Normal, Fonts::Design::Monospaced));
  headline_->setSingleLine(ElidedLabel::Elide::Middle);
  meta_->setFont(Fonts::system(10.5));
  // The layout does not squeeze the meta line below its size hint under this policy, so a narrow
  // row has to find the width elsewhere.
  meta_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 5, 8, 5);
  row->setSpacing(8);
  row->addWidget(dot_, 0, Qt::AlignVCenter);
  row->addWidget(check_, 0, Qt::AlignVCenter);
  row->addWidget(headline_, 0, Qt::AlignVCenter);
  // Takes up spare width, which pushes the meta line to the right end.
  row->addItem(new QSpacerItem(8, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
  row->addWidget(meta_, 0, Qt::AlignVCenter);

  // A row built selected shows its full tint at once; the spring runs only for later changes.
  selection_ = fields_.selected ? 1.0 : 0.0;
  recolor();
  display(context);
}

// Defined here because the header only forward-declares `QVariantAnimation`, and the `unique_ptr`
// needs the complete type to delete it.
CommandRow::~CommandRow() = default;

void CommandRow::set(const Fields& fields, const Context& context) {
  // Compared before `fields_` is overwritten. When the flag is unchanged, a spring still under way
  // is left to finish.
  const bool selectionChanged = fields.selected != fields_.selected;
  fields_ = fields;
  display(context);
  if (selectionChanged) moveSelection(fields_.selected);
}

void CommandRow::display(const Context& context) {
  // Exactly one of the two marks is shown, and the layout gives the hidden one no space.
  dot_->setVisible(!fields_.marked);
  check_->setVisible(fields_.marked);
  dot_->set(statusColor(fields_.row, fields_.running), fields_.running);
  headline_->setText(BrumletKit::Presentation::headline(fields_.row.cmd));
  meta_->setText(meta(fields_, context));
}

void CommandRow::retime(const Context& context) { meta_->setText(meta(fields_, context)); }

// Parts that don't apply are left out rather than left blank: a finished command that did not
// fail, has no duration and hides its directory yields the age alone, with no separator.
QString CommandRow::meta(const Fields& fields, const Context& context) {
  namespace P = BrumletKit::Presentation;
  const BrumletKit::CommandInfo& row = fields.row;
  QStringList parts;
  if (fields.showDirectory) parts << BrumletKit::TerminalCards::abbreviate(row.cwd, context.home);
  if (fields.running) {
    parts << tr("running for ") + P::elapsed(row.startedAtMs, context.now);
  } else {
    if (row.failed()) parts << row.statusText;
    if (row.durationMs) parts << P::duration(*row.durationMs);
    // Age counts from the end of the command, or from its start when no end was recorded.
    parts << P::relativeAge(row.endedAtMs.value_or(row.startedAtMs), context.now);
  }
  return parts.join(QStringLiteral(" · "));
}

QString CommandRow::headlineText() const { return headline_->text(); }
QString CommandRow::metaText() const { return meta_->text(); }

void CommandRow::moveSelection(bool selected) {
  if (spring_) spring_->stop();
  spring_ = std::make_unique<SpringAnimation>(kSelectionResponse, kSelectionDamping);
  spring_->setStartValue(selection_);
  spring_->setEndValue(selected ? 1.0 : 0.0);
  connect(spring_.get(), &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    selection_ = value.toReal();
    update();
  });
  Motion::start(spring_.get());
}

void CommandRow::recolor() {
  headline_->setColor(NamedColors::color(NamedColors::Color::Label, palette()));
  meta_->setColor(NamedColors::color(NamedColors::Color::Tertiary, palette()));
}

void CommandRow::paintEvent(QPaintEvent*) {
  // A spring damped below 1 can overshoot its end value, so the share is clamped for painting:
  // 1.05 draws as 1 (opacity 0.2), and 0.5 draws at 0.1.
  const qreal share = std::clamp<qreal>(selection_, 0.0, 1.0);
  if (share <= 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  Shape::rounded(7, true).fill(painter, QRectF(rect()), NamedColors::color(NamedColors::Color::Accent, palette(), 0.2 * share));
}

void CommandRow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The labels keep the colour they were given, so a new palette has to be pushed to them; the
  // tint looks its colour up at each paint.
  if (event->type() == QEvent::PaletteChange) recolor();
}

void CommandRow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  event->accept();
}

void CommandRow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  // A click needs both its press and its release inside the row; dragging out before letting go
  // cancels it.
  const bool click = pressed_ && rect().contains(event->position().toPoint());
  pressed_ = false;
  event->accept();
  if (!click) return;
  if (event->modifiers() & Qt::ControlModifier) emit commandClicked(fields_.row.id);
  else emit clicked(fields_.row.id);
}

// The first press and release have already emitted `clicked` (or `commandClicked` with Ctrl), so
// listeners hear that signal before `doubleClicked`.
void CommandRow::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  // The second press of a double click comes as this event; its release is no click of its own.
  pressed_ = false;
  event->accept();
  emit doubleClicked(fields_.row.id);
}

}  // namespace BrumletBar
