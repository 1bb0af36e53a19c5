/*
 * Builds the picker's widgets once and then keeps them in step with the shared picker model. Input
 * goes to the model first: typing, clicks and the mode chip call its setters, and its signals lead
 * back to `refresh`, which redraws the list, the preview and the footer from what the model then
 * holds. The list area has three widgets, of which at most one is visible. The card list's height
 * comes from the cards as measured, so it is set only after they are brought up to date.
 */
#include "BrumletBar/overlay/IslandBody.hpp"

#include <QDateTime>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <utility>

#include "BrumletBar/overlay/IslandModel.hpp"
#include "BrumletBar/picker/CommandRow.hpp"
#include "BrumletBar/picker/KeyHint.hpp"
#include "BrumletBar/picker/ModeChip.hpp"
#include "BrumletBar/picker/PickerKeyMap.hpp"
#include "BrumletBar/picker/PickerLists.hpp"
#include "BrumletBar/picker/PickerModel.hpp"
#include "BrumletBar/picker/PickerPrebuild.hpp"
#include "BrumletBar/picker/TerminalCardView.hpp"
#include "BrumletBar/widgets/ElidedLabel.hpp"
#include "BrumletBar/widgets/Fonts.hpp"
#include "BrumletBar/widgets/Shape.hpp"
#include "BrumletBar/widgets/SymbolView.hpp"
#include "BrumletBar/widgets/Symbols.hpp"
#include "BrumletBar/widgets/ThinScrollBar.hpp"
#include "BrumletBar/widgets/NamedColors.hpp"
#include "BrumletKit/KeyNames.hpp"
#include "BrumletKit/Presentation.hpp"
#include "BrumletKit/TerminalCards.hpp"

namespace BrumletBar {

namespace P = BrumletKit::Presentation;

namespace {

constexpr qreal kCaption = 10;
constexpr int kHeadlineLimit = 70;
constexpr int kPreviewLines = 6;
// Used both by the layouts and by the sum in `cardsHeight`, so that the computed height keeps
// matching what is laid out.
constexpr int kGap = 8;
/// What the body needs besides the card list, and the list's floor.
constexpr qreal kRoomForTheRest = 230;
constexpr qreal kLeastListHeight = 120;
/// The side padding of the body and of the preview box.
constexpr int kSide = 14;
// `resizeEvent` subtracts this and `kSide`, twice each, to find the wrap width.
constexpr int kPreviewPadding = 10;

// The dark scheme is named here instead of being taken from a widget's palette, so the colour does
// not depend on the application's appearance.
QColor white(qreal opacity) { return NamedColors::color(NamedColors::Color::White, NamedColors::Scheme::Dark, opacity); }

// Works on a copy of the widget's palette, so the other roles keep their colours.
void setTextColor(QWidget* widget, QPalette::ColorRole role, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(role, color);
  widget->setPalette(palette);
}

/// The preview's ground: a rounded rectangle of white at 0.06.
class PreviewBox : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Shape::rounded(10, true).fill(painter, QRectF(rect()), white(0.06));
  }
};

}  // namespace

// Members are initialised in the order the header declares them. `menu_`, `rowsLayout_`,
// `headline_` and `lines_` each take an earlier member as parent, so moving those declarations
// could pass on a pointer not yet set.
IslandBody::IslandBody(IslandModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      picker_(model.picker()),
      keyMap_(new PickerKeyMap(picker_, this)),
      field_(new QLineEdit(this)),
      chip_(new ModeChip(picker_.mode(), this)),
      menuButton_(new QToolButton(this)),
      menu_(new QMenu(menuButton_)),
      rowsBox_(new QWidget(this)),
      rowsLayout_(new QVBoxLayout(rowsBox_)),
      cardScroll_(new QScrollArea(this)),
      empty_(new QLabel(this)),
      preview_(new PreviewBox(this)),
      headline_(new ElidedLabel(preview_)),
      lines_(new ElidedLabel(preview_)) {
  // Search row: magnifier, field, mode chip, overlay menu.
  auto* magnifier = new SymbolView(QStringLiteral("magnifyingglass"), 11, QFont::Normal, NamedColors::Color::White, this);
  magnifier->setOpacity(0.5);
  field_->setFont(Fonts::system(13));
  field_->setFrame(false);
  field_->setPlaceholderText(tr("Search every terminal"));
  setTextColor(field_, QPalette::Base, Qt::transparent);
  setTextColor(field_, QPalette::Text, white(1));
  // Comes before `textChanged` is connected, so taking over the shared query does not write it
  // back to the picker.
  field_->setText(picker_.query());
  keyMap_->attach(field_);
  // Focus given to the body as a whole lands in the search field.
  setFocusProxy(field_);

  menuButton_->setIcon(QIcon(QPixmap::fromImage(
      Symbols::image(QStringLiteral("ellipsis.circle"), 15, QFont::Normal, white(0.7), 2.0))));
  menuButton_->setIconSize(QSize(15, 15));
  menuButton_->setAutoRaise(true);
  menuButton_->setFocusPolicy(Qt::NoFocus);
  menuButton_->setPopupMode(QToolButton::InstantPopup);
  menuButton_->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; background: transparent; }"
                                            "QToolButton::menu-indicator { image: none; width: 0; }"));
  menuButton_->setMenu(menu_);
  menuButton_->setToolTip(tr("More"));
  // Filled again before each opening, so the items follow the model's current actions.
  connect(menu_, &QMenu::aboutToShow, this, &IslandBody::rebuildMenu);
  rebuildMenu();

  auto* search = new QHBoxLayout();
  search->setContentsMargins(4, 0, 4, 0);
  search->setSpacing(8);
  search->addWidget(magnifier, 0, Qt::AlignVCenter);
  search->addWidget(field_, 1, Qt::AlignVCenter);
  search->addWidget(chip_, 0, Qt::AlignVCenter);
  search->addWidget(menuButton_, 0, Qt::AlignVCenter);

  // List area: the rows of a query, the cards, or the empty-state text.
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(kGap);
  rowsLayout_->addStretch(1);
  cardScroll_->setFrameShape(QFrame::NoFrame);
  cardScroll_->setWidgetResizable(true);
  // The keys belong to the search field: a press on the cards' ground must
  // not take the focus (a scroll area's own policy), or typing goes nowhere.
  cardScroll_->setFocusPolicy(Qt::NoFocus);
  cardScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  cardScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  ThinScrollBar::apply(cardScroll_->verticalScrollBar());
  cardScroll_->viewport()->setAutoFillBackground(false);
  auto* cardContent = new QWidget();
  cardLayout_ = new QVBoxLayout(cardContent);
  // Half a gap above and half below: the 4 + 4 that `cardsHeight` starts its sum with.
  cardLayout_->setContentsMargins(0, kGap / 2, 0, kGap / 2);
  cardLayout_->setSpacing(kGap);
  cardLayout_->addStretch(1);
  // `QScrollArea` wants the content's layout set before this call. It takes ownership of the
  // content and switches its background filling on, so switching that off has to come afterwards.
  cardScroll_->setWidget(cardContent);
  // The scroll area fills what it is given; the island's black shows through.
  cardContent->setAutoFillBackground(false);
  // The text can carry a load error; as plain text, signs such as < in it are shown and not read
  // as markup.
  empty_->setTextFormat(Qt::PlainText);
  empty_->setWordWrap(true);
  empty_->setMargin(8);
  empty_->setFont(Fonts::system(12));
  setTextColor(empty_, QPalette::WindowText, white(0.6));

  // Preview: headline and the last lines of the output.
  headline_->setFont(Fonts::system(11, QFont::DemiBold, Fonts::Design::Monospaced));
  headline_->setColor(white(0.8));
  headline_->setSingleLine(ElidedLabel::Elide::Tail);
  lines_->setFont(Fonts::system(10.5, QFont::Normal, Fonts::Design::Monospaced));
  lines_->setColor(white(0.65));
  // The width 0 is only a start; `resizeEvent` sets the real one once the body has a width.
  lines_->setWrapping(kPreviewLines, 0);
  auto* previewColumn = new QVBoxLayout(preview_);
  previewColumn->setContentsMargins(kPreviewPadding, kPreviewPadding, kPreviewPadding, kPreviewPadding);
  previewColumn->setSpacing(4);
  previewColumn->addWidget(headline_);
  previewColumn->addWidget(lines_);

  // Footer: key hints; no mark key and no error here.
  auto* footerWidget = new QWidget(this);
  footerWidget->setFont(Fonts::system(kCaption));
  cardsHint_ = new KeyHint(QString(), tr("Copy terminal"), footerWidget);
  arrowsHint_ = new KeyHint(QStringLiteral("←→"), tr("Terminal"), footerWidget);
  copyHint_ = new KeyHint(BrumletKit::KeyNames::name(QStringLiteral("↵")), tr("Copy"), footerWidget);
  modeHint_ = new KeyHint(BrumletKit::KeyNames::name(QStringLiteral("⇥")), picker_.mode().label(), footerWidget);
  closeHint_ = new KeyHint(BrumletKit::KeyNames::name(QStringLiteral("⎋")), tr("Close"), footerWidget);
  auto* footer = new QHBoxLayout(footerWidget);
  footer->setContentsMargins(4, 0, 4, 0);
  footer->setSpacing(14);
  for (KeyHint* hint : {cardsHint_, arrowsHint_, copyHint_, modeHint_}) footer->addWidget(hint, 0, Qt::AlignVCenter);
  // Takes the spare width, which puts the close hint at the far end, apart from the others.
  footer->addStretch(1);
  footer->addWidget(closeHint_, 0, Qt::AlignVCenter);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kSide, 6, kSide, 12);
  column->setSpacing(kGap);
  column->addLayout(search);
  column->addWidget(rowsBox_);
  column->addWidget(cardScroll_);
  column->addWidget(empty_);
  column->addWidget(preview_);
  column->addWidget(footerWidget);

  // The way back is `queryTextChanged` to `queryEdited`, which leaves the field alone when its
  // text already matches, so an edit does not go round in a loop.
  connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) { picker_.setQuery(text); });
  connect(chip_, &ModeChip::cycle, this, [this] {
    picker_.setMode(picker_.mode().next());
    // Asked for after the mode is set, so that the preview is loaded under the new mode.
    picker_.loadPreview();
  });
  connect(&picker_, &PickerModel::queryTextChanged, this, &IslandBody::queryEdited);
  connect(&picker_, &PickerModel::changed, this, &IslandBody::refresh);
  connect(&picker_, &PickerModel::selectedChanged, this, &IslandBody::scrollToSelection);
  // The size only enters the bound on the card list's height, so the preview and the footer need
  // no redraw.
  connect(&model_, &IslandModel::sizeChanged, this, &IslandBody::refreshList);
  connect(&model_, &IslandModel::focusTickChanged, this, &IslandBody::focusSoon);

  // The picker is shared and may already hold a query, cards or a selection; the signals only
  // report later changes.
  refresh();
}

// Defaulted here because the header merely declares `QVariantAnimation`, and the `unique_ptr` in
// `scroll_` needs the complete type to delete it.
IslandBody::~IslandBody() = default;

void IslandBody::prebuild(IslandModel& model) {
  static bool done = false;
  // Sets the flag and reads its old value in one step, so it is already set while the first call
  // is still at work.
  if (std::exchange(done, true)) return;
  IslandBody body(model);
  // Raises the size to at least 1 by 1, so that an empty or invalid hint still gives something to
  // draw on.
  PickerPrebuild::drawOnce(body, body.sizeHint().expandedTo(QSize(1, 1)));
  PickerPrebuild::settleSprings();
}

// Three cards of 100 give 8 + 300 + 2 * 8 = 324; no cards give 8. It reads `cards_`, so the result
// is only as fresh as the last `refreshList` that showed cards.
qreal IslandBody::cardsHeight() const {
  qreal height = kGap;
  for (const TerminalCardView* card : cards_) height += card->sizeHint().height();
  // Gaps lie between cards: without the test, an empty list would take 8 away.
  if (cards_.size() > 1) height += static_cast<qreal>((cards_.size() - 1) * kGap);
  return height;
}

// The floor of 120 holds for the room allowed, not for the result. With `maxHeight` 600 the room
// is 370, so cards of 324 get 324 and cards of 500 get 370 and scroll. With 300 the room would be
// 70 and is raised to 120, yet cards of 90 still get only 90.
qreal IslandBody::cardListHeight(qreal maxHeight, qreal cardsHeight) {
  return std::min(std::max(maxHeight - kRoomForTheRest, kLeastListHeight), cardsHeight);
}

IslandBody::List IslandBody::list() const {
  if (!picker_.query().isEmpty()) return List::rows;
  if (!picker_.cards().isEmpty()) return List::cards;
  return List::empty;
}

QWidget* IslandBody::previewBox() const { return preview_; }

// `isHidden` asks about the widget's own state, not its parents', so these three also answer while
// the whole body is hidden.
QString IslandBody::emptyText() const { return empty_->isHidden() ? QString() : empty_->text(); }
QString IslandBody::previewHeadline() const { return preview_->isHidden() ? QString() : headline_->text(); }
QString IslandBody::previewLines() const { return preview_->isHidden() ? QString() : lines_->text(); }

QList<KeyHint*> IslandBody::footerHints() const {
  QList<KeyHint*> shown;
  for (KeyHint* hint : {cardsHint_, arrowsHint_, copyHint_, modeHint_, closeHint_}) {
    if (!hint->isHidden()) shown << hint;
  }
  return shown;
}

// Nine lines start at index 3 and keep six; four lines give a negative start, raised to 0, and
// stay whole. A closing line feed makes an empty last piece, which counts as one of the six.
QString IslandBody::lastLines(const QString& preview) {
  const QStringList lines = preview.split(u'\n');
  return lines.mid(std::max<qsizetype>(0, lines.size() - kPreviewLines)).join(u'\n');
}

void IslandBody::queryEdited() {
  // Only a query changed elsewhere is written into the field. `setText` moves the cursor to the
  // end, so doing it for the user's own typing would break edits in the middle of the text.
  if (field_->text() != picker_.query()) field_->setText(picker_.query());
  picker_.queryChanged();
  refresh();
}

void IslandBody::refresh() {
  chip_->setMode(picker_.mode());
  refreshList();
  refreshPreview();
  refreshFooter();
}

// Brings only the widgets of the shown kind up to date. The others are hidden and keep their old
// content, so `rows_` and `cards_` must not be read as current without asking `list` first.
void IslandBody::refreshList() {
  const List shown = list();
  // One time for the whole pass, so that rows drawn together are measured against the same moment.
  const CommandRow::Context context{QDateTime::currentDateTimeUtc(), picker_.home()};
  if (shown == List::rows) {
    // The previous widgets go in and the ones now shown come back, which is why the result
    // replaces `rows_`. The callback connects a row's signals to this body.
    rows_ = PickerLists::syncRows(rows_, picker_.filtered().mid(0, maxRows), picker_, context, true, rowsLayout_, rowsBox_,
                                  [this](CommandRow* row) {
                                    // A click selects, also with Ctrl held: no marking from a search row here.
                                    connect(row, &CommandRow::clicked, this, &IslandBody::select);
                                    connect(row, &CommandRow::commandClicked, this, &IslandBody::select);
                                    connect(row, &CommandRow::doubleClicked, this, [this](std::int64_t id) {
                                      // The selection has to come first, since `copySelected`
                                      // takes no id and works on what is selected.
                                      select(id);
                                      picker_.copySelected();
                                    });
                                  });
  }
  if (shown == List::cards) {
    cards_ = PickerLists::syncCards(cards_, picker_.cards().mid(0, maxCards), picker_, context, cardLayout_,
                                    cardScroll_->widget(), [this](TerminalCardView* view) {
                                      connect(view, &TerminalCardView::expand, this, [this](const QString& id) {
                                        // The set is copied, extended and handed back whole, so
                                        // the change goes through the model's setter; cards
                                        // expanded earlier stay so.
                                        QSet<QString> expanded = picker_.expandedCards();
                                        expanded.insert(id);
                                        picker_.setExpandedCards(expanded);
                                      });
                                      connect(view, &TerminalCardView::rowClicked, this, &IslandBody::select);
                                      connect(view, &TerminalCardView::rowCommandClicked, this,
                                              [this](std::int64_t id) {
                                                // Here a Ctrl click does mark, unlike in the search
                                                // rows; a second one on the same row takes the mark
                                                // off.
                                                picker_.setMarked(P::toggled(picker_.marked(), id));
                                              });
                                      connect(view, &TerminalCardView::rowDoubleClicked, this,
                                              [this](std::int64_t id) {
                                                select(id);
                                                picker_.copySelected();
                                              });
                                    });
    // Must follow the sync, since `cardsHeight` measures `cards_`. Rounding up matters: 323.4 cut
    // to 323 would leave the list a fraction short and make cards that fit scroll.
    cardScroll_->setFixedHeight(
        static_cast<int>(std::ceil(cardListHeight(model_.size().maxHeight, cardsHeight()))));
  }
  if (shown == List::empty) empty_->setText(P::pickerEmpty(QString(), picker_.error(), false));
  // A query without matches still counts as `List::rows`; the empty box is then hidden, and so are
  // the cards and the empty-state text.
  rowsBox_->setVisible(shown == List::rows && !rows_.isEmpty());
  cardScroll_->setVisible(shown == List::cards);
  empty_->setVisible(shown == List::empty);
}

void IslandBody::refreshPreview() {
  const std::optional<BrumletKit::CommandInfo> selected = picker_.selectedCommand();
  preview_->setVisible(selected.has_value());
  // The labels keep their old texts, but the box is hidden and the getters then return empty
  // strings.
  if (!selected) return;
  // Shortened twice: here to a fixed limit, then by the label to the width it has.
  headline_->setText(P::truncate(P::headline(selected->cmd), kHeadlineLimit));
  lines_->setText(lastLines(picker_.preview()));
}

void IslandBody::refreshFooter() {
  // The same condition as `list() == List::cards`: the card hints show only while cards do.
  const bool cardKeys = picker_.query().isEmpty() && !picker_.cards().isEmpty();
  if (cardKeys) {
    // Twelve cards give "1–9", as only nine are drawn; three give "1–3".
    const auto keyed = std::min<qsizetype>(picker_.cards().size(), maxCards);
    cardsHint_->set(QStringLiteral("1–") + QString::number(keyed), tr("Copy terminal"));
  }
  cardsHint_->setVisible(cardKeys);
  arrowsHint_->setVisible(cardKeys);
  const auto marks = static_cast<int>(picker_.marked().size());
  // Qt puts `marks` in place of %n and picks the plural form by it; without marks the hint names
  // no number.
  copyHint_->set(BrumletKit::KeyNames::name(QStringLiteral("↵")), marks == 0 ? tr("Copy") : tr("Copy %n", nullptr, marks));
  modeHint_->set(BrumletKit::KeyNames::name(QStringLiteral("⇥")), picker_.mode().label());
}

// Runs once at construction and again before each opening. `clear` deletes the old actions, which
// the menu owns, so a pointer to an item must not be kept across openings.
void IslandBody::rebuildMenu() {
  // The menu is a window of its own: it takes the overlay's dark look along.
  menu_->setPalette(palette());
  menu_->clear();
  // The callbacks are taken when chosen: `onLeave` may end this body.
  IslandModel* model = &model_;
  // Takes a pointer to the member, not the function itself, so the field is read when the item is
  // chosen. The lambdas capture the model and not `this`.
  const auto leavingFor = [model](std::function<void()> IslandActions::*action) {
    return [model, action] {
      // A local copy: what comes after `onLeave` then needs neither the body nor its menu.
      const std::function<void()> run = model->actions.*action;
      model->onLeave();
      if (run) run();
    };
  };
  // This item and Quit do not call `onLeave`, so choosing them does not by itself close the
  // picker.
  menu_->addAction(tr("Forget Latest Command…"), menu_, [model] {
    const std::function<void()> run = model->actions.forgetLatest;
    if (run) run();
  });
  menu_->addAction(tr("Set Up Terminal…"), menu_, leavingFor(&IslandActions::setup));
  if (model_.actions.checkForUpdates)
    menu_->addAction(tr("Check for Updates…"), menu_, leavingFor(&IslandActions::checkForUpdates));
  menu_->addAction(tr("Settings…"), menu_, leavingFor(&IslandActions::settings));
  menu_->addSeparator();
  menu_->addAction(tr("Quit Brumlet"), menu_, [model] {
    const std::function<void()> run = model->actions.quit;
    if (run) run();
  });
}

void IslandBody::focusSoon() {
  // With `this` as context, Qt drops the call if the body is destroyed before the timer fires.
  QTimer::singleShot(0, this, [this] { field_->setFocus(Qt::OtherFocusReason); });
}

void IslandBody::scrollToSelection() {
  const std::optional<std::int64_t> selected = picker_.selected();
  // Search rows are capped and lie outside the scroll area, so only the cards need scrolling.
  if (!selected || list() != List::cards) return;
  PickerLists::scrollIntoView(cardScroll_, PickerLists::rowShowing(*selected, cards_), true, scroll_);
}

// The one path for clicks on search rows and card rows. The selection is set first, because
// `loadPreview` takes no id.
void IslandBody::select(std::int64_t id) {
  picker_.setSelected(id);
  picker_.loadPreview();
}

// Runs at each showing, so a body kept hidden between openings gets the focus back too.
void IslandBody::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  focusSoon();
}

void IslandBody::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The preview's lines wrap at the width the box leaves them.
  const qreal wrap = width() - 2 * kSide - 2 * kPreviewPadding;
  // Skips resizes that change only the height, and so a needless new wrapping.
  if (lines_->mode().wrapWidth != wrap) lines_->setWrapping(kPreviewLines, wrap);
}

}  // namespace BrumletBar
