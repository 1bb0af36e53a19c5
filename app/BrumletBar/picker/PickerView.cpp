/*
 * Lays out the picker (search field and mode chip, a list beside the preview, a footer of key
 * hints) and keeps it in step with the model. The view writes edits, clicks and mode changes to
 * the model, and the model's signals bring back the redraw of the header, left pane or footer. A
 * query edit is special: the signals it sets off are held back and answered by one redraw. The
 * left pane shows one of three pages, picked from the query and the cards. While the view is
 * shown, a timer keeps the rows' times current.
 */
#include "BrumletBar/picker/PickerView.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "BrumletBar/picker/PickerModel.hpp"
#include "BrumletBar/picker/CommandRow.hpp"
#include "BrumletBar/picker/Divider.hpp"
#include "BrumletBar/picker/KeyHint.hpp"
#include "BrumletBar/picker/ModeChip.hpp"
#include "BrumletBar/picker/PickerKeyMap.hpp"
#include "BrumletBar/picker/PickerLists.hpp"
#include "BrumletBar/picker/PreviewPane.hpp"
#include "BrumletBar/picker/TerminalCardView.hpp"
#include "BrumletBar/widgets/ElidedLabel.hpp"
#include "BrumletBar/widgets/Fonts.hpp"
#include "BrumletBar/widgets/SymbolView.hpp"
#include "BrumletBar/widgets/ThinScrollBar.hpp"
#include "BrumletBar/widgets/NamedColors.hpp"
#include "BrumletKit/Presentation.hpp"
#include "BrumletKit/KeyNames.hpp"
#include "BrumletKit/TerminalCards.hpp"

namespace BrumletBar {

namespace P = BrumletKit::Presentation;
namespace KeyNames = BrumletKit::KeyNames;

namespace {

constexpr int kLeftWidth = 470;
constexpr qreal kCaption = 10;
constexpr qreal kFieldSize = 17;
constexpr qreal kMagnifierSize = 15;

/// A transparent vertical list in a scroll area: the thin scroll bar shows
/// while the list is longer than the pane.
QScrollArea* scrollList(QWidget* parent, int spacing, QVBoxLayout*& layout) {
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  // The keys belong to the search field: a press on the list's ground must
  // not take the focus (a scroll area's own policy), or typing goes nowhere.
  scroll->setFocusPolicy(Qt::NoFocus);
  // The content follows the pane's width, which the rows need as there is no horizontal bar to
  // reach anything wider.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll->viewport()->setAutoFillBackground(false);
  ThinScrollBar::apply(scroll->verticalScrollBar());
  auto* content = new QWidget();
  content->setAutoFillBackground(false);
  // Handed back through the reference parameter, because the callers go on inserting rows into it.
  layout = new QVBoxLayout(content);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(spacing);
  // Takes up the spare height, so a short list sits at the top instead of spreading out.
  layout->addStretch(1);
  scroll->setWidget(content);
  return scroll;
}

QLabel* emptyLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  // The text is made from the typed query or an error, so markup in it must show as plain
  // characters.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  label->setMargin(20);
  return label;
}

}  // namespace

// Members are initialized in the order the class declares them, whatever the order here. left_
// must therefore be declared before both scroll areas, searchScroll_ before searchEmpty_, and
// cardScroll_ before standIns_. The two layout pointers are filled in by scrollList, so a default
// initializer on them must not run after their scroll area's.
PickerView::PickerView(PickerModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      keyMap_(new PickerKeyMap(model, this)),
      field_(new QLineEdit(this)),
      chip_(new ModeChip(model.mode(), this)),
      left_(new QStackedWidget(this)),
      searchScroll_(scrollList(left_, 2, searchLayout_)),
      searchEmpty_(emptyLabel(searchScroll_->widget())),
      empty_(emptyLabel(left_)),
      cardScroll_(scrollList(left_, 10, cardLayout_)),
      standIns_(new PickerLists::StandIns(cardScroll_, [this] { return context(); })),
      preview_(new PreviewPane(model, this)),
      clock_([] { return QDateTime::currentDateTimeUtc(); }),
      ageTimer_(new QTimer(this)) {
  ageTimer_->setInterval(kAgeInterval);
  connect(ageTimer_, &QTimer::timeout, this, &PickerView::retime);
  // Header: magnifier, field, mode chip.
  field_->setFont(Fonts::system(kFieldSize));
  field_->setFrame(false);
  QPalette fieldPalette = field_->palette();
  fieldPalette.setColor(QPalette::Base, Qt::transparent);
  field_->setPalette(fieldPalette);
  // Set before textChanged is connected, so taking over the model's text is not reported back as
  // an edit.
  field_->setText(model_.query());
  keyMap_->attach(field_);
  // Whoever focuses the view (the panel on show) means the search field.
  setFocusProxy(field_);
  auto* header = new QHBoxLayout();
  header->setContentsMargins(16, 4, 16, 10);
  header->setSpacing(10);
  header->addWidget(new SymbolView(QStringLiteral("magnifyingglass"), kMagnifierSize, QFont::Normal,
                                   NamedColors::Color::Secondary, this),
                    0, Qt::AlignVCenter);
  header->addWidget(field_, 1, Qt::AlignVCenter);
  header->addWidget(chip_, 0, Qt::AlignVCenter);

  // Left pane: search list, empty-state text, card list.
  searchLayout_->insertWidget(0, searchEmpty_);
  left_->addWidget(searchScroll_);
  left_->addWidget(empty_);
  left_->addWidget(cardScroll_);
  // Only the preview has a stretch factor in this row, so it takes all the width the window gains.
  left_->setFixedWidth(kLeftWidth);
  auto* middle = new QHBoxLayout();
  middle->setContentsMargins(0, 0, 0, 0);
  middle->setSpacing(0);
  middle->addWidget(left_);
  middle->addWidget(new Divider(Qt::Vertical, this));
  middle->addWidget(preview_, 1);

  // Footer: key hints, the load error, close.
  auto* footerWidget = new QWidget(this);
  footerWidget->setFont(Fonts::system(kCaption));
  // The key text stays empty until refreshFooter knows how many cards there are.
  cardsHint_ = new KeyHint(QString(), tr("Copy terminal"), footerWidget);
  arrowsHint_ = new KeyHint(QStringLiteral("←→"), tr("Terminal"), footerWidget);
  copyHint_ = new KeyHint(KeyNames::spelled(u"↵"_qs), tr("Copy"), footerWidget);
  markHint_ = new KeyHint(KeyNames::spelled(u"⌃↵"_qs), tr("Mark"), footerWidget);
  modeHint_ = new KeyHint(KeyNames::name(u"⇥"_qs), model_.mode().label(), footerWidget);
  error_ = new ElidedLabel(footerWidget);
  error_->setSingleLine(ElidedLabel::Elide::Tail);
  // Ignored lets the layout disregard the label's own width, so a long error is cut at its tail
  // instead of widening the footer.
  error_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  closeHint_ = new KeyHint(KeyNames::name(u"⎋"_qs), tr("Close"), footerWidget);
  auto* footer = new QHBoxLayout(footerWidget);
  footer->setContentsMargins(14, 9, 14, 9);
  footer->setSpacing(16);
  for (KeyHint* hint : {cardsHint_, arrowsHint_, copyHint_, markHint_, modeHint_})
    footer->addWidget(hint, 0, Qt::AlignVCenter);
  // While an error shows, this stretch and the label share the spare width equally. With the label
  // hidden the stretch takes it all, which keeps the close hint at the right edge.
  footer->addStretch(1);
  footer->addWidget(error_, 1, Qt::AlignVCenter);
  footer->addWidget(closeHint_, 0, Qt::AlignVCenter);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addLayout(header);
  column->addWidget(new Divider(Qt::Horizontal, this));
  column->addLayout(middle, 1);
  column->addWidget(new Divider(Qt::Horizontal, this));
  column->addWidget(footerWidget);

  // textChanged fires for setText too, yet this cannot loop. Typing "gi" stores "gi", and
  // queryEdited then finds the field already equal. A reset() empties the field, which stores the
  // same empty query again, and an unchanged value raises no signal.
  connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) { model_.setQuery(text); });
  connect(chip_, &ModeChip::cycle, this, [this] {
    // The mode goes first, because loadPreview takes no argument and reads the model's current
    // one.
    model_.setMode(model_.mode().next());
    model_.loadPreview();
  });

  connect(&model_, &PickerModel::queryTextChanged, this, &PickerView::queryEdited);
  // Whether there are cards decides the field's placeholder, the left page, the card key hints and
  // where a load error appears, so all three parts are redrawn.
  connect(&model_, &PickerModel::cardsChanged, this, [this] {
    refreshHeader();
    leftChanged();
    refreshFooter();
  });
  for (auto signal : {&PickerModel::expandedCardsChanged, &PickerModel::rowsChanged, &PickerModel::searchedChanged,
                      &PickerModel::searchErrorChanged, &PickerModel::searchingChanged}) {
    connect(&model_, signal, this, &PickerView::leftChanged);
  }
  // Both show in two places: marks in the rows and in the copy hint's count, the error in the left
  // pane or in the footer.
  for (auto signal : {&PickerModel::errorChanged, &PickerModel::markedChanged}) {
    connect(&model_, signal, this, [this] {
      leftChanged();
      refreshFooter();
    });
  }
  // The list is redrawn before scrolling, so that the selected row exists. During a batch that
  // redraw is still to come, so the scroll is only noted for queryEdited to carry out.
  connect(&model_, &PickerModel::selectedChanged, this, [this] {
    leftChanged();
    if (batching_) scrollPending_ = true;
    else scrollToSelection();
  });
  connect(&model_, &PickerModel::modeChanged, this, [this] {
    refreshHeader();
    refreshFooter();
  });

  // The signals report later changes only, so the first state is drawn by hand.
  recolor();
  refreshHeader();
  refreshLeft();
  refreshFooter();
}

PickerView::~PickerView() = default;

// The query outranks the cards, and a blank counts as text: a query of one space shows the search
// list even when there are cards.
PickerView::Left PickerView::left() const {
  if (!model_.query().isEmpty()) return Left::searchList;
  if (model_.cards().isEmpty()) return Left::empty;
  return Left::cards;
}

// isHidden asks whether the widget itself was hidden, not whether it is on screen, so this answer,
// like footerHints and footerError, also holds while the whole view is not shown.
QString PickerView::emptyText() const {
  if (left_->currentWidget() == empty_) return empty_->text();
  if (left_->currentWidget() == searchScroll_ && !searchEmpty_->isHidden()) return searchEmpty_->text();
  return {};
}

QList<KeyHint*> PickerView::footerHints() const {
  QList<KeyHint*> shown;
  for (KeyHint* hint : {cardsHint_, arrowsHint_, copyHint_, markHint_, modeHint_, closeHint_}) {
    if (!hint->isHidden()) shown << hint;
  }
  return shown;
}

QString PickerView::footerError() const { return error_->isHidden() ? QString() : error_->text(); }

void PickerView::queryEdited() {
  // Needed when the query was changed from outside the field, as by reset(). After typing, the
  // texts are equal and the cursor stays where it is.
  if (field_->text() != model_.query()) field_->setText(model_.query());
  // The model's answer to the edit (a new selection, a search started) is
  // shown in one pass afterwards, so a keystroke builds and lays out the lists once.
  batching_ = true;
  // Only signals raised during this call are held back. A search result that comes in later finds
  // batching_ false and redraws the list through leftChanged.
  model_.queryChanged();
  batching_ = false;
  // Both run even if the model raised no further signal, because the query alone switches the left
  // page and the card key hints.
  refreshLeft();
  refreshFooter();
  // Comes after the redraw, which has built the rows to scroll to. The exchange also clears the
  // note, so the next edit starts without one.
  if (std::exchange(scrollPending_, false)) scrollToSelection();
}

void PickerView::leftChanged() {
  if (!batching_) refreshLeft();
}

void PickerView::refreshHeader() {
  field_->setPlaceholderText(model_.cards().isEmpty() ? tr("Search commands") : tr("Search every terminal"));
  chip_->setMode(model_.mode());
}

void PickerView::refreshLeft() {
  // Only the list on show is brought up to date; the other one is when it shows.
  switch (left()) {
    case Left::searchList:
      // The rows are updated before the page is switched, so the list never comes up with old
      // contents.
      refreshSearch();
      left_->setCurrentWidget(searchScroll_);
      break;
    case Left::empty:
      // This page shows only with an empty query, so it passes no search text and no search under
      // way.
      empty_->setText(P::pickerEmpty(QString(), model_.shownError(), false));
      left_->setCurrentWidget(empty_);
      break;
    case Left::cards:
      refreshCards();
      left_->setCurrentWidget(cardScroll_);
      break;
  }
}

void PickerView::refreshCards() {
  // The previous views go in and the current ones come back, so cards_ must be replaced by the
  // result each time.
  cards_ = PickerLists::syncCards(cards_, model_.cards(), model_, context(), cardLayout_, cardScroll_->widget(),
                                  [this](TerminalCardView* view) {
                                    connect(view, &TerminalCardView::expand, this, [this](const QString& id) {
                                      // The set is changed as a copy and handed to the setter,
                                      // since that is what raises expandedCardsChanged and so
                                      // redraws the cards.
                                      QSet<QString> expanded = model_.expandedCards();
                                      expanded.insert(id);
                                      model_.setExpandedCards(expanded);
                                    });
                                    connect(view, &TerminalCardView::rowClicked, this, &PickerView::select);
                                    connect(view, &TerminalCardView::rowCommandClicked, this,
                                            &PickerView::toggleMark);
                                    connect(view, &TerminalCardView::rowDoubleClicked, this,
                                            &PickerView::selectAndCopy);
                                  },
                                  standIns_);
}

void PickerView::refreshSearch() {
  // The empty-state text stays last, after the rows.
  searchRows_ = PickerLists::syncRows(searchRows_, model_.filtered(), model_, context(), true, searchLayout_,
                                      searchScroll_->widget(), [this](CommandRow* row) { connectRow(row); },
                                      {searchEmpty_});
  // The label stands in for the rows only when there are none. Its text depends on whether a
  // search is running, and searchingChanged leads back here to update it.
  searchEmpty_->setVisible(searchRows_.isEmpty());
  if (searchRows_.isEmpty())
    searchEmpty_->setText(P::pickerEmpty(model_.query(), model_.shownError(), model_.searching()));
}

// Gives a search row the same three gestures as a row inside a card.
void PickerView::connectRow(CommandRow* row) {
  connect(row, &CommandRow::clicked, this, &PickerView::select);
  connect(row, &CommandRow::commandClicked, this, &PickerView::toggleMark);
  connect(row, &CommandRow::doubleClicked, this, &PickerView::selectAndCopy);
}

void PickerView::refreshFooter() {
  const bool cardKeys = model_.query().isEmpty() && !model_.cards().isEmpty();
  if (cardKeys) {
    // Only the first maxKeyed cards have a number key, so the range stops there. Three cards read
    // "1–3" if maxKeyed is at least 3.
    const auto keyed = std::min<qsizetype>(model_.cards().size(), BrumletKit::TerminalCards::maxKeyed);
    cardsHint_->set(QStringLiteral("1–") + QString::number(keyed), tr("Copy terminal"));
  }
  cardsHint_->setVisible(cardKeys);
  arrowsHint_->setVisible(cardKeys);
  const auto marks = static_cast<int>(model_.marked().size());
  // Follows what copySelected will take: no marks read "Copy" for the selected command, three
  // marks read "Copy 3".
  copyHint_->set(KeyNames::spelled(u"↵"_qs), marks == 0 ? tr("Copy") : tr("Copy %n", nullptr, marks));
  modeHint_->set(KeyNames::name(u"⇥"_qs), model_.mode().label());
  // Without cards the error is the left pane's text instead.
  const bool showError = model_.error().has_value() && !model_.cards().isEmpty();
  error_->setText(showError ? *model_.error() : QString());
  error_->setVisible(showError);
}

void PickerView::scrollToSelection() {
  const std::optional<std::int64_t> selected = model_.selected();
  if (!selected) return;
  // The card list glides to the row, while the search list jumps.
  const bool animated = left() == Left::cards;
  // Runs before the lookup, so that rowShowing sees whatever it has built for the selected id.
  if (animated) standIns_->buildHolding(*selected, cards_);
  CommandRow* target = animated ? PickerLists::rowShowing(*selected, cards_)
                                : PickerLists::rowShowing(*selected, {}, searchRows_);
  PickerLists::scrollIntoView(animated ? cardScroll_ : searchScroll_, target, animated, scroll_);
}

// A second click on the selected row raises no signal but still reloads the preview.
void PickerView::select(std::int64_t id) {
  model_.setSelected(id);
  model_.loadPreview();
}

// Leaves the selection and preview alone; markedChanged then redraws the rows and the footer
// count.
void PickerView::toggleMark(std::int64_t id) { model_.setMarked(P::toggled(model_.marked(), id)); }

void PickerView::selectAndCopy(std::int64_t id) {
  // Comes first because copySelected takes no id: with nothing marked, it reads the model's
  // selection.
  select(id);
  model_.copySelected();
}

// The colors are written into the children as fixed values, so they have to be worked out again
// when the palette changes.
void PickerView::recolor() {
  for (QLabel* label : {searchEmpty_, empty_}) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, NamedColors::color(NamedColors::Color::Secondary, this->palette()));
    label->setPalette(palette);
  }
  error_->setColor(NamedColors::color(NamedColors::Color::Red, palette()));
}

void PickerView::setClock(Clock clock) {
  clock_ = std::move(clock);
  // Rows already built would otherwise keep the old clock's times until the next tick.
  retime();
}

CommandRow::Context PickerView::context() const { return {clock_(), model_.home()}; }

void PickerView::retime() {
  // Read once and shared, so every row is timed against the same moment.
  const CommandRow::Context now = context();
  for (TerminalCardView* card : std::as_const(cards_)) {
    for (CommandRow* row : card->rows()) row->retime(now);
  }
  standIns_->refresh(cards_, now);
  for (CommandRow* row : std::as_const(searchRows_)) row->retime(now);
}

void PickerView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  field_->setFocus(Qt::OtherFocusReason);
  // The timer was stopped while hidden, so the times may be old, and its first tick comes only
  // after a full interval.
  retime();
  ageTimer_->start();
}

void PickerView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  ageTimer_->stop();
}

void PickerView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // recolor writes only to child widgets, so it does not set off another palette change on this
  // view.
  if (event->type() == QEvent::PaletteChange) recolor();
}

}  // namespace BrumletBar
