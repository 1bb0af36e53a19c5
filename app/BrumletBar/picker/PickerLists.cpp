#include "BrumletBar/picker/PickerLists.hpp"

#include <QAccessible>
#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QHash>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "BrumletBar/picker/PickerModel.hpp"
#include "BrumletBar/widgets/Motion.hpp"
#include "BrumletBar/widgets/SpringAnimation.hpp"

namespace BrumletBar::PickerLists {

namespace {

/// Moves `widgets` into `layout` in this order, before its closing stretch,
/// when they are not already there in this order.
void arrange(QVBoxLayout* layout, const QList<QWidget*>& widgets) {
  // The one item beyond the widgets is the closing stretch. The count is compared first, so
  // itemAt(i) is not asked past the end.
  bool inOrder = layout->count() == widgets.size() + 1;
  for (qsizetype i = 0; inOrder && i < widgets.size(); ++i) inOrder = layout->itemAt(i)->widget() == widgets[i];
  if (inOrder) return;
  // Everything is taken out before anything goes in, so the indices count from an empty front:
  // with A, B, stretch and B, C wanted, only the stretch remains, and inserting at 0 and 1 gives
  // B, C, stretch.
  for (QWidget* widget : widgets) layout->removeWidget(widget);
  for (qsizetype i = 0; i < widgets.size(); ++i) layout->insertWidget(static_cast<int>(i), widgets[i]);
}

/// Takes a widget that is no longer listed out of the view; deleted later, as
/// it may be the sender of the click that led here.
void retire(QVBoxLayout* layout, QWidget* widget) {
  // Out of the layout and hidden at once, so it takes no room until the event loop deletes it.
  // Until then a card is still a child of the list, and nearView turns it away because it is
  // hidden.
  layout->removeWidget(widget);
  widget->hide();
  widget->deleteLater();
}

// The running command is kept apart from `card.commands`, so both are searched. Whether the card
// is expanded plays no part.
bool cardHolds(const BrumletKit::TerminalCard& card, std::int64_t id) {
  return (card.running && card.running->id == id) ||
         std::ranges::any_of(card.commands, [id](const BrumletKit::CommandInfo& c) { return c.id == id; });
}

// Decides whether a kept row is redrawn, so a member added to Fields has to be compared here too,
// or a change in it alone would not show.
bool sameFields(const CommandRow::Fields& a, const CommandRow::Fields& b) {
  return a.row == b.row && a.running == b.running && a.selected == b.selected && a.marked == b.marked &&
         a.showDirectory == b.showDirectory;
}

// The same rule for cards. The context is not part of the fields, so a text that only ages does
// not count as a change here.
bool sameFields(const TerminalCardView::Fields& a, const TerminalCardView::Fields& b) {
  return a.card == b.card && a.number == b.number && a.expanded == b.expanded && a.selected == b.selected &&
         a.marked == b.marked;
}

}  // namespace

// When the selection moves from card 1 to card 3, only these two get different fields, and the
// others compare equal in syncCards and are left alone.
TerminalCardView::Fields cardFields(const BrumletKit::TerminalCard& card, int number, const PickerModel& model) {
  TerminalCardView::Fields fields{card, number, model.expandedCards().contains(card.id), std::nullopt, {}};
  if (model.selected() && cardHolds(card, *model.selected())) fields.selected = model.selected();
  for (const std::int64_t id : model.marked()) {
    if (cardHolds(card, id)) fields.marked.insert(id);
  }
  return fields;
}

QList<TerminalCardView*> syncCards(const QList<TerminalCardView*>& views, const QList<BrumletKit::TerminalCard>& cards,
                                   const PickerModel& model, const CommandRow::Context& context, QVBoxLayout* layout,
                                   QWidget* parent, const std::function<void(TerminalCardView*)>& wire,
                                   StandIns* standIns) {
  // Read once, so the whole pass treats its cards alike even if assistive technology starts
  // meanwhile.
  const bool later = standIns && standIns->active();
  QHash<QString, TerminalCardView*> unused;
  for (TerminalCardView* view : views) unused.insert(view->fields().card.id, view);
  QList<TerminalCardView*> order;
  for (qsizetype i = 0; i < cards.size(); ++i) {
    // Numbers follow the position, from 1, as PickerModel::copyCard counts them; a card that
    // changes place gets a new number and is redrawn for it.
    const TerminalCardView::Fields fields = cardFields(cards[i], static_cast<int>(i + 1), model);
    TerminalCardView* view = unused.take(fields.card.id);
    if (view) {
      if (!sameFields(view->fields(), fields)) {
        view->set(fields, context);
        if (!view->built() && later) standIns->measure(view, context);
      }
      if (!later) view->build(context);
    } else {
      if (later) {
        view = new TerminalCardView(fields, TerminalCardView::Hints{}, parent);
        // Sized first, so the layout places it and the cards below it with the size it will have
        // once built. The watch is set before show(), so the filter sees the show and the moves
        // that follow.
        standIns->measure(view, context);
        standIns->watch(view);
      } else {
        view = new TerminalCardView(fields, context, parent);
      }
      wire(view);
      view->show();
    }
    order << view;
  }
  // What was not taken from the hash is no longer listed. It has to leave the layout before
  // arrange counts the items.
  for (TerminalCardView* view : std::as_const(unused)) retire(layout, view);
  arrange(layout, QList<QWidget*>(order.begin(), order.end()));
  return order;
}

StandIns::StandIns(QScrollArea* scroll, std::function<CommandRow::Context()> context)
    : QObject(scroll), scroll_(scroll), context_(std::move(context)) {
  // Scrolling and resizing change what is near without moving a card within the list, so both are
  // observed apart from the cards' own events.
  scroll_->viewport()->installEventFilter(this);
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &StandIns::buildNearView);
}

bool StandIns::active() const { return !QAccessible::isActive(); }

TerminalCardView::Hints StandIns::hints(const TerminalCardView::Fields& fields, const CommandRow::Context& context) {
  // The selection's tint does not change a card's size, and a hidden card
  // would only start its spring.
  TerminalCardView::Fields measured = fields;
  measured.selected.reset();
  // One measuring card serves every measurement. It is a child of the list's widget, so
  // buildNearView has to skip it by name.
  if (!measure_) {
    measure_ = new TerminalCardView(measured, context, scroll_->widget());
    measure_->setMeasuring();
    measure_->hide();
  } else {
    measure_->set(measured, context);
  }
  // Laid out as if shown: a layout leaves out the widgets that are hidden,
  // and those never shown are.
  for (QWidget* widget : measure_->findChildren<QWidget*>()) {
    // Widgets hidden on purpose carry this attribute and stay left out of the size. Showing the
    // others puts nothing on screen, as the measuring card itself is hidden.
    if (!widget->testAttribute(Qt::WA_WState_ExplicitShowHide)) widget->show();
    widget->updateGeometry();
  }
  // Layouts cache their size hints; without this the sizes of the card measured before could be
  // returned.
  for (QLayout* layout : measure_->findChildren<QLayout*>()) layout->invalidate();
  ++measurements_;
  return measure_->hints();
}

void StandIns::measure(TerminalCardView* card, const CommandRow::Context& context) {
  // Measuring is a full layout of the measuring card, and a retime (each
  // minute, each showing) mostly finds the texts the list's update measured with.
  QStringList texts = TerminalCardView::contextTexts(card->fields(), context);
  if (card->measuredWith(texts)) return;
  card->setHints(hints(card->fields(), context), std::move(texts));
}

void StandIns::watch(TerminalCardView* card) { card->installEventFilter(this); }

void StandIns::refresh(const QList<TerminalCardView*>& cards, const CommandRow::Context& context) {
  for (TerminalCardView* card : cards) {
    if (card->built()) continue;
    if (!active() || nearView(card)) card->build(context);
    else measure(card, context);
  }
}

// Builds whatever the distance from the view, so a command far down the list can be reached before
// it is scrolled to.
void StandIns::buildHolding(std::int64_t id, const QList<TerminalCardView*>& cards) {
  for (TerminalCardView* card : cards) {
    if (!card->built() && cardHolds(card->fields().card, id)) card->build(context_());
  }
}

bool StandIns::nearView(const TerminalCardView* card) const {
  // Not laid out yet: its place is not known.
  if (card->isHidden() || !card->testAttribute(Qt::WA_Moved)) return false;
  const QWidget* viewport = scroll_->viewport();
  const int height = viewport->height();
  // In list coordinates: the view and one viewport height on either side. Scrolled by 1000 with a
  // height of 400, the list's y is -1000, so the band starts at 600 and is 1200 high, reaching 400
  // beyond the visible 1000 to 1400.
  const QRect near(0, -scroll_->widget()->y() - height, viewport->width(), 3 * height);
  return card->geometry().intersects(near);
}

void StandIns::buildNearView() {
  const QList<TerminalCardView*> cards = scroll_->widget()->findChildren<TerminalCardView*>(Qt::FindDirectChildrenOnly);
  for (TerminalCardView* card : cards) {
    if (card != measure_ && !card->built() && nearView(card)) card->build(context_());
  }
}

bool StandIns::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched == scroll_->viewport()) {
    if (type == QEvent::Resize) buildNearView();
  } else if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show) {
    // The cast relies on watch() being the only other place that installs this filter, and it
    // takes cards only. A built card keeps the filter, hence the built() check.
    auto* card = static_cast<TerminalCardView*>(watched);
    if (!card->built() && nearView(card)) card->build(context_());
  }
  return QObject::eventFilter(watched, event);
}

QList<CommandRow*> syncRows(const QList<CommandRow*>& rows, const QList<BrumletKit::CommandInfo>& commands,
                            const PickerModel& model, const CommandRow::Context& context, bool showDirectory,
                            QVBoxLayout* layout, QWidget* parent, const std::function<void(CommandRow*)>& wire,
                            const QList<QWidget*>& trailing) {
  QHash<std::int64_t, CommandRow*> unused;
  for (CommandRow* row : rows) unused.insert(row->fields().row.id, row);
  QList<CommandRow*> order;
  for (const BrumletKit::CommandInfo& command : commands) {
    // Comparing the optional with an id is false when nothing is selected. The second value is the
    // running flag, off for these rows.
    const CommandRow::Fields fields{command, false, model.selected() == command.id,
                                    model.marked().contains(command.id), showDirectory};
    CommandRow* row = unused.take(command.id);
    if (row) {
      if (!sameFields(row->fields(), fields)) row->set(fields, context);
    } else {
      row = new CommandRow(fields, context, parent);
      wire(row);
      row->show();
    }
    order << row;
  }
  for (CommandRow* row : std::as_const(unused)) retire(layout, row);
  // Trailing widgets are arranged as part of the list, so rows added later still land ahead of
  // them.
  QList<QWidget*> widgets(order.begin(), order.end());
  widgets << trailing;
  arrange(layout, widgets);
  return order;
}

// Cards are searched first, so a command shown both on a card and in `rows` gives the card's row.
CommandRow* rowShowing(std::int64_t id, const QList<TerminalCardView*>& cards, const QList<CommandRow*>& rows) {
  for (TerminalCardView* card : cards) {
    for (CommandRow* row : card->rows()) {
      if (row->fields().row.id == id) return row;
    }
  }
  for (CommandRow* row : rows) {
    if (row->fields().row.id == id) return row;
  }
  return nullptr;
}

void scrollIntoView(QScrollArea* scroll, QWidget* target, bool animated, std::unique_ptr<QVariantAnimation>& spring) {
  if (!target) return;
  // The lists were just changed: let their layouts settle before measuring.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QScrollBar* bar = scroll->verticalScrollBar();
  const int top = target->mapTo(scroll->widget(), QPoint(0, 0)).y();
  const int bottom = top + target->height();
  const int height = scroll->viewport()->height();
  int value = bar->value();
  // With the bar at 100 and a height of 400, a target from 450 to 530 ends below 500, so the bar
  // goes to 130. A target that starts above the view is aligned by its top, and one already in
  // view leaves the value as it is.
  if (top < value) value = top;
  else if (bottom > value + height) value = bottom - height;
  value = std::clamp(value, bar->minimum(), bar->maximum());
  // A spring still running would go on writing to the bar and undo the new position. The next one
  // starts from wherever the bar stands now.
  if (spring) spring->stop();
  if (!animated || value == bar->value()) {
    bar->setValue(value);
    return;
  }
  spring = std::make_unique<SpringAnimation>(kScrollResponse, kScrollDamping);
  spring->setStartValue(bar->value());
  spring->setEndValue(value);
  // The bar is the connection's context, so the connection ends with it and the captured pointer
  // is not used afterwards.
  QObject::connect(spring.get(), &QVariantAnimation::valueChanged, bar,
                   [bar](const QVariant& at) { bar->setValue(at.toInt()); });
  Motion::start(spring.get());
}

}  // namespace BrumletBar::PickerLists
