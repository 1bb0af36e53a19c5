// The picker's lists as every surface that shows them keeps them: cards and
// command rows reused by id across updates (so a running row keeps its
// animation and a scrolled list keeps its place), redrawn only when their
// fields changed, put in order in their layout, and the selection brought
// into view by the smallest scroll. Shared by the picker panel and the
// overlays' expanded body.
//
// Main thread only.
#pragma once

#include <QList>
#include <QVariantAnimation>

#include <functional>
#include <memory>

#include "BrumletBar/picker/CommandRow.hpp"
#include "BrumletBar/picker/TerminalCardView.hpp"

class QScrollArea;
class QVBoxLayout;

namespace BrumletBar {

class PickerModel;

namespace PickerLists {

/// The spring that scrolls the selection into view.
constexpr double kScrollResponse = 0.5;
constexpr double kScrollDamping = 0.85;

/// Makes the cards of a long list as stand-ins (see TerminalCardView) and
/// builds each before it is drawn: when it comes within a viewport's height
/// of what its scroll area shows, as the list scrolls, the viewport is
/// resized or the list is laid out anew. While an assistive technology is
/// active every card is built, so it can reach them all.
class StandIns : public QObject {
 public:
  /// `context` dates the rows of a card built later.
  StandIns(QScrollArea* scroll, std::function<CommandRow::Context()> context);

  /// Whether new cards are made as stand-ins now.
  bool active() const;
  /// The sizes a card with `fields` takes once built.
  TerminalCardView::Hints hints(const TerminalCardView::Fields& fields, const CommandRow::Context& context);
  /// A new stand-in in the list: built as soon as it is laid out near the view.
  void watch(TerminalCardView* card);
  /// Sizes `card`, a stand-in, for its fields and `context`: measured unless
  /// it was for these fields with the same context-dependent texts.
  void measure(TerminalCardView* card, const CommandRow::Context& context);
  /// Builds every stand-in among `cards` near the view; measures the others
  /// again where `context` changes their texts (an age moved on).
  void refresh(const QList<TerminalCardView*>& cards, const CommandRow::Context& context);
  /// Builds the card that holds command `id`, if any.
  void buildHolding(std::int64_t id, const QList<TerminalCardView*>& cards);
  /// How many times a card was laid out to be measured (tests).
  int measurements() const { return measurements_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool nearView(const TerminalCardView* card) const;
  void buildNearView();

  QScrollArea* scroll_;
  std::function<CommandRow::Context()> context_;
  TerminalCardView* measure_ = nullptr;  ///< hidden, in the list
  int measurements_ = 0;
};

/// A card's fields with only the selection and marks that fall on it, so a
/// card is redrawn only when something on it changed.
TerminalCardView::Fields cardFields(const BrumletKit::TerminalCard& card, int number, const PickerModel& model);

/// Makes `layout` (whose last item is a stretch, or which ends with
/// `trailing`) list one card view for each of `cards`, numbered from 1:
/// views of cards still listed are kept and updated, new ones are made in
/// `parent` and given to `wire`, the others retired. Returns the views in
/// order. `context` dates and places what is drawn anew. With `standIns`,
/// new cards are made as stand-ins while it is active.
QList<TerminalCardView*> syncCards(const QList<TerminalCardView*>& views, const QList<BrumletKit::TerminalCard>& cards,
                                   const PickerModel& model, const CommandRow::Context& context, QVBoxLayout* layout,
                                   QWidget* parent, const std::function<void(TerminalCardView*)>& wire,
                                   StandIns* standIns = nullptr);

/// The same for command rows (never running; `showDirectory` as given);
/// `trailing` widgets stay after the rows, in this order.
QList<CommandRow*> syncRows(const QList<CommandRow*>& rows, const QList<BrumletKit::CommandInfo>& commands,
                            const PickerModel& model, const CommandRow::Context& context, bool showDirectory,
                            QVBoxLayout* layout, QWidget* parent, const std::function<void(CommandRow*)>& wire,
                            const QList<QWidget*>& trailing = {});

/// The row showing `id` among the cards' rows or `rows`; null when none does.
CommandRow* rowShowing(std::int64_t id, const QList<TerminalCardView*>& cards, const QList<CommandRow*>& rows = {});

/// Scrolls `scroll` by the least amount that shows the whole of `target`,
/// with a spring (0.5 s, damping 0.85) kept in `spring` when `animated`.
void scrollIntoView(QScrollArea* scroll, QWidget* target, bool animated, std::unique_ptr<QVariantAnimation>& spring);

}  // namespace PickerLists

}  // namespace BrumletBar
