#include "BrumletBar/picker/TerminalCardView.hpp"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "BrumletBar/picker/KeyCap.hpp"
#include "BrumletBar/widgets/ElidedLabel.hpp"
#include "BrumletBar/widgets/Fonts.hpp"
#include "BrumletBar/widgets/GroundColor.hpp"
#include "BrumletBar/widgets/Shape.hpp"
#include "BrumletBar/widgets/SymbolView.hpp"
#include "BrumletBar/widgets/NamedColors.hpp"
#include "BrumletKit/TerminalCards.hpp"

namespace BrumletBar {

namespace {

/// The "closed" badge: 10 medium, tertiary, over a capsule of primary at 0.06.
class Badge : public QWidget {
 public:
  explicit Badge(QWidget* parent) : QWidget(parent), text_(QCoreApplication::translate("BrumletBar::TerminalCardView", "closed")) {
    setFont(Fonts::system(10, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override {
    const QFontMetricsF metrics(font());
    // Six on each side of the text and two above and below. Rounding up keeps a fractional width
    // whole: 33.2 + 12 asks for 46, not 45.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_) + 12)),
            static_cast<int>(std::ceil(metrics.height() + 4))};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Shape::capsule().fill(painter, QRectF(rect()), NamedColors::color(NamedColors::Color::Primary, palette(), 0.06));
    painter.setFont(font());
    painter.setPen(NamedColors::color(NamedColors::Color::Tertiary, palette()));
    ElidedLabel::drawCentred(painter, QRectF(rect()), text_);
  }

 private:
  QString text_;
};

/// A plain text button: 11, secondary, padded 8 on the sides and 2 on top.
class MoreButton : public QAbstractButton {
 public:
  explicit MoreButton(QWidget* parent) : QAbstractButton(parent) {
    setFont(Fonts::system(11));
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override {
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 16)),
            static_cast<int>(std::ceil(metrics.height() + 2))};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(NamedColors::color(NamedColors::Color::Secondary, palette()));
    // These insets are the 16 across and 2 down that `sizeHint` adds, so the text gets its
    // measured width; change both together.
    ElidedLabel::drawCentred(painter, QRectF(rect()).adjusted(8, 2, -8, 0), text());
  }
};

/// The card's outline, for its background and its veil alike.
Shape cardShape() { return Shape::rounded(12, true); }

/// What dims a closed card: the colour the card lies on, at 0.2, over the
/// card and everything in it. Over a ground of one colour that is exactly
/// the card drawn at 0.8 opacity, without an opacity effect of its own,
/// which Qt cannot draw while an ancestor fades through one. It lets every
/// press and hover through to the rows under it.
class Veil : public QWidget {
 public:
  explicit Veil(QWidget* card) : QWidget(card) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor veil = GroundColor::under(this);
    // A card value of 100 on a ground of 200 ends at 0.8 × 100 + 0.2 × 200 = 120, just as if the
    // card were drawn at 0.8 opacity.
    veil.setAlphaF(1.0F - TerminalCardView::kClosedOpacity);
    cardShape().fill(painter, QRectF(rect()), veil);
  }
};

}  // namespace

TerminalCardView::TerminalCardView(const Fields& fields, const CommandRow::Context& context, QWidget* parent)
    : QWidget(parent), fields_(fields) {
  make(context);
}

TerminalCardView::TerminalCardView(const Fields& fields, const Hints& hints, QWidget* parent)
    : QWidget(parent), fields_(fields), hints_(hints) {}

// Runs at most once per card, as it creates the children and installs the layout. `display` comes
// last because it touches the title widgets, the rows layout and the button, which must all exist
// by then.
void TerminalCardView::make(const CommandRow::Context& context) {
  number_ = new KeyCap(QString(), this);
  name_ = new ElidedLabel(this);
  directory_ = new ElidedLabel(this);
  branch_ = new ElidedLabel(this);
  badge_ = new Badge(this);
  rowsLayout_ = new QVBoxLayout();
  name_->setFont(Fonts::system(12.5, QFont::DemiBold));
  // Minimum makes the size hint a floor, so the layout does not squeeze the name when the title
  // line is short of room.
  name_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
  directory_->setFont(Fonts::system(11, QFont::Normal, Fonts::Design::Monospaced));
  // Cut at the head, a long path keeps its last folders readable.
  directory_->setSingleLine(ElidedLabel::Elide::Head);
  branch_->setFont(Fonts::system(10.5, QFont::Normal, Fonts::Design::Monospaced));

  auto* title = new QHBoxLayout();
  title->setContentsMargins(6, 0, 6, 4);
  title->setSpacing(8);
  title->addWidget(number_, 0, Qt::AlignVCenter);
  title->addWidget(new SymbolView(QStringLiteral("terminal"), 11, QFont::DemiBold, NamedColors::Color::Secondary, this), 0,
                   Qt::AlignVCenter);
  title->addWidget(name_, 0, Qt::AlignVCenter);
  title->addWidget(directory_, 0, Qt::AlignVCenter);
  title->addWidget(branch_, 0, Qt::AlignVCenter);
  // Takes up spare width, which pushes the badge to the right edge of the title line.
  title->addItem(new QSpacerItem(4, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
  title->addWidget(badge_, 0, Qt::AlignVCenter);

  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(4);

  more_ = new MoreButton(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 10, 10, 10);
  column->setSpacing(4);
  column->addLayout(title);
  column->addLayout(rowsLayout_);
  column->addWidget(more_, 0, Qt::AlignLeft);

  // The id is read at the click, not captured here, so after `set` the button names the card shown
  // now.
  connect(more_, &QAbstractButton::clicked, this, [this] { emit expand(fields_.card.id); });
  recolor();
  display(context);
}

void TerminalCardView::build(const CommandRow::Context& context) {
  if (built()) return;
  make(context);
  // Widgets made in a card on show stay hidden unless shown; those the card
  // hides itself stay so.
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // `show`, `hide` and `setVisible` all set this attribute. Children without it are those
    // `display` gave no visibility, such as the name and directory labels, so a hidden badge or
    // button is not brought back.
    if (!child->testAttribute(Qt::WA_WState_ExplicitShowHide)) child->show();
  }
  // Laid out now, within the stand-in's place: it is drawn next.
  layout()->activate();
}

void TerminalCardView::setHints(const Hints& hints, QStringList texts) {
  if (built()) return;
  // Stored before the comparison below: a new measurement that gives the same sizes must still
  // count as made with these texts.
  measuredWith_ = std::move(texts);
  if (hints == hints_) return;
  hints_ = hints;
  updateGeometry();
}

QSize TerminalCardView::sizeHint() const { return built() ? QWidget::sizeHint() : hints_.size; }
QSize TerminalCardView::minimumSizeHint() const { return built() ? QWidget::minimumSizeHint() : hints_.minimum; }

const TerminalCardView* TerminalCardView::ensureBuilt() const {
  // Casting const away is defined only while the card object itself was not created const. The
  // build uses the current context, as an accessor is given none.
  auto* self = const_cast<TerminalCardView*>(this);
  self->build(CommandRow::Context::current());
  return this;
}

void TerminalCardView::set(const Fields& fields, const CommandRow::Context& context) {
  fields_ = fields;
  if (built()) display(context);
  else measuredWith_.reset();
}

// `isHidden` reports the state `display` set, whereas `isVisible` would also be false for a shown
// cap in a card that is off screen.
KeyCap* TerminalCardView::numberCap() const { return ensureBuilt()->number_->isHidden() ? nullptr : number_; }
QAbstractButton* TerminalCardView::moreButton() const { return ensureBuilt()->more_->isHidden() ? nullptr : more_; }
bool TerminalCardView::closedBadgeShown() const { return !ensureBuilt()->badge_->isHidden(); }

void TerminalCardView::display(const CommandRow::Context& context) {
  const BrumletKit::TerminalCard& card = fields_.card;
  const bool keyed = fields_.number >= 1 && fields_.number <= BrumletKit::TerminalCards::maxKeyed;
  number_->setText(keyed ? QString::number(fields_.number) : QString());
  number_->setVisible(keyed);
  name_->setText(card.terminal);
  directory_->setText(card.directory);
  branch_->setText(card.branch.value_or(QString()));
  branch_->setVisible(card.branch.has_value());
  badge_->setVisible(!card.isOpen);

  // Rows are matched by command id so a row on screen stays the same widget.
  QHash<std::int64_t, CommandRow*> unused;
  for (CommandRow* row : std::as_const(order_)) unused.insert(row->fields().row.id, row);
  QList<CommandRow*> order;
  // `rowFor` takes each row it reuses out of `unused`. With rows 7, 8, 9 on the card and 10, 7, 8
  // wanted, it makes 10, keeps 7 and 8, and leaves 9 to be removed below.
  for (const CommandRow::Fields& row : rowFields(fields_)) order << rowFor(row, context, unused);
  for (CommandRow* row : std::as_const(unused)) {
    // The row may be the sender of the click that led here: delete it later.
    rowsLayout_->removeWidget(row);
    // Deletion waits for the event loop, so the row is hidden now; otherwise it would stay drawn
    // at its old place, outside the layout.
    row->hide();
    row->deleteLater();
  }
  // `addWidget` appends, so adding only the new rows would put a new running command at the
  // bottom. Taking all rows out and adding them again gives the wanted order and keeps the
  // widgets.
  for (CommandRow* row : std::as_const(order)) rowsLayout_->removeWidget(row);
  for (CommandRow* row : std::as_const(order)) rowsLayout_->addWidget(row);
  order_ = order;

  const qsizetype hidden = card.hiddenCount();
  more_->setText(tr("%n more…", nullptr, static_cast<int>(hidden)));
  // Once expanded, the card drops the button whatever the hidden count is.
  more_->setVisible(!fields_.expanded && hidden >= 1);

  if (card.isOpen) {
    if (veil_) veil_->hide();
  } else {
    if (!veil_) veil_ = new Veil(this);
    // The veil is in no layout, so its geometry is set here and again in `resizeEvent`.
    veil_->setGeometry(rect());
    // Above every child, the rows made just now included.
    veil_->raise();
    veil_->show();
  }
}

QList<CommandRow::Fields> TerminalCardView::rowFields(const Fields& fields) {
  const BrumletKit::TerminalCard& card = fields.card;
  const auto row = [&fields](const BrumletKit::CommandInfo& command, bool running) {
    return CommandRow::Fields{command, running, fields.selected == command.id, fields.marked.contains(command.id),
                              false};
  };
  QList<CommandRow::Fields> rows;
  if (card.running) rows << row(*card.running, true);
  // The running command does not count towards the limit: with one running, 6 others and the card
  // not expanded, min(6, 4) = 4 gives 5 rows.
  const qsizetype shown = std::min<qsizetype>(
      card.commands.size(),
      fields.expanded ? BrumletKit::TerminalCards::maxCommands : BrumletKit::TerminalCards::shownCommands);
  for (qsizetype i = 0; i < shown; ++i) rows << row(card.commands[i], false);
  return rows;
}

QStringList TerminalCardView::contextTexts(const Fields& fields, const CommandRow::Context& context) {
  // The title line's texts are the card's own; a row's headline and dot are its command's.
  QStringList texts;
  // Walks the same rows as `display`, so two lists are equal only when the meta lines agree in
  // number, order and text.
  for (const CommandRow::Fields& row : rowFields(fields)) texts << CommandRow::meta(row, context);
  return texts;
}

CommandRow* TerminalCardView::rowFor(const CommandRow::Fields& fields, const CommandRow::Context& context,
                                     QHash<std::int64_t, CommandRow*>& unused) {
  // `take` gives null for an unknown id and removes a known one, so a row is not handed out twice
  // nor deleted as left over.
  CommandRow* row = unused.take(fields.row.id);
  // When measuring, any leftover row will do, since `set` replaces its fields; this saves making
  // widgets for each card measured.
  if (!row && measuring_ && !unused.isEmpty()) row = unused.take(unused.begin().key());
  if (row) {
    row->set(fields, context);
    return row;
  }
  row = new CommandRow(fields, context, this);
  row->show();  // a child added to a shown card would otherwise appear only later
  // Connected only on creation: a reused row still has its connections, and a second set would
  // emit every click twice.
  connect(row, &CommandRow::clicked, this, &TerminalCardView::rowClicked);
  connect(row, &CommandRow::commandClicked, this, &TerminalCardView::rowCommandClicked);
  connect(row, &CommandRow::doubleClicked, this, &TerminalCardView::rowDoubleClicked);
  return row;
}

// The labels are given finished colours rather than palette roles, so this must run again after a
// palette change. `paintEvent` looks its colours up each time and needs no such step.
void TerminalCardView::recolor() {
  name_->setColor(NamedColors::color(NamedColors::Color::Label, palette()));
  directory_->setColor(NamedColors::color(NamedColors::Color::Secondary, palette()));
  branch_->setColor(NamedColors::color(NamedColors::Color::Tertiary, palette()));
}

void TerminalCardView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Shape shape = cardShape();
  const QRectF area(rect());
  shape.fill(painter, area, NamedColors::color(NamedColors::Color::ControlBackground, palette(), 0.72));
  // Drawn after the fill, which would otherwise tint the outline.
  shape.strokeInside(painter, area, NamedColors::color(NamedColors::Color::Primary, palette(), 0.07), 1.0);
}

void TerminalCardView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (veil_) veil_->setGeometry(rect());
}

void TerminalCardView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange && built()) recolor();
}

}  // namespace BrumletBar
