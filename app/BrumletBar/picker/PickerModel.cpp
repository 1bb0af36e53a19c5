/*
 * Holds the picker's state and turns the user's steps into changes of it, announcing each real
 * change through one helper. A load waits for both the sessions and the recent commands, then
 * rebuilds rows, cards, selection and preview in that order. A query is matched against the loaded
 * rows first, and older commands are searched only when nothing matches. Answers come later than
 * their requests, so searches and previews carry a generation number by which an outdated answer
 * is dropped. Copying reads all it needs, closes the picker and only then calls the copy callback.
 */
#include "BrumletBar/picker/PickerModel.hpp"

#include <QDir>

#include <algorithm>

#include <memory>

#include "BrumletKit/TerminalCards.hpp"

namespace BrumletBar {

using BrumletKit::BmClient;
using BrumletKit::MainQueue;
namespace Presentation = BrumletKit::Presentation;
namespace TerminalCards = BrumletKit::TerminalCards;

namespace {

// How many recent commands a load asks for; a query is matched against these before the source is
// searched.
constexpr int kRecentLimit = 60;
constexpr int kSearchLimit = 20;
constexpr int kPreviewLines = 40;
// Each query change starts this wait again, so quick typing leads to one search after the last
// change, not one for each letter.
constexpr double kSearchDelay = 0.25;
constexpr int kNumberedCards = 9;  // the digit keys 1 to 9

}  // namespace

PickerModel::PickerModel(BmClient bm, CopyOne onCopy, CopyRunning onCopyRunning, CopyMany onCopyMany,
                         QObject* parent)
    : PickerModel(PickerSource::bm(bm), std::move(onCopy), std::move(onCopyRunning), std::move(onCopyMany),
                  MainQueue::main(), QDir::homePath(), parent) {}

// In the initialisers the name outside the parentheses is the member and the one inside is the
// parameter that hides it.
PickerModel::PickerModel(PickerSource source, CopyOne onCopy, CopyRunning onCopyRunning, CopyMany onCopyMany,
                         MainQueue& queue, QString home, QObject* parent)
    : QObject(parent),
      onCopy(std::move(onCopy)),
      onCopyRunning(std::move(onCopyRunning)),
      onCopyMany(std::move(onCopyMany)),
      source_(std::move(source)),
      queue_(queue),
      home_(std::move(home)) {}

// The waiting search's callback holds `this`, so it is called off before the model goes.
PickerModel::~PickerModel() { searchWait_.cancel(); }

template <class T>
void PickerModel::assign(T& field, T value, void (PickerModel::*signal)()) {
  // An equal value sends no signal, so repeated assignments cause no redraw. The field is written
  // before both signals, so a slot that reads the model finds the new value.
  if (field == value) return;
  field = std::move(value);
  emit(this->*signal)();
  emit changed();
}

// The setters only store and signal. What follows from a change is a separate call: PickerKeyMap
// calls loadPreview after setMode, and queryChanged updates the selection and the search for a new
// query.
void PickerModel::setQuery(QString query) { assign(query_, std::move(query), &PickerModel::queryTextChanged); }
void PickerModel::setSelected(std::optional<std::int64_t> id) { assign(selected_, id, &PickerModel::selectedChanged); }
void PickerModel::setMode(OutputMode mode) { assign(mode_, mode, &PickerModel::modeChanged); }
void PickerModel::setMarked(QSet<std::int64_t> marked) {
  assign(marked_, std::move(marked), &PickerModel::markedChanged);
}
void PickerModel::setExpandedCards(QSet<QString> ids) {
  assign(expandedCards_, std::move(ids), &PickerModel::expandedCardsChanged);
}

// ---- Derived values ----

QList<PickerModel::CommandInfo> PickerModel::filtered() const {
  return Presentation::pickerRows(rows_, query_, searched_);
}

// The ids the selection can walk, in the order shown. move, firstNavigable and queryChanged all
// rely on it, so it has to match what is on screen.
QList<std::int64_t> PickerModel::navigationIds() const {
  // Only a query without a single character shows the cards: blanks are a query too.
  if (query_.isEmpty()) return TerminalCards::ids(cards_, expandedCards_);
  QList<std::int64_t> ids;
  for (const CommandInfo& row : filtered()) ids << row.id;
  return ids;
}

// Looks in the recent rows, then the search results, then the cards' running commands, as a
// running command may be in neither list. Null also when the selected id is no longer in any of
// them.
std::optional<PickerModel::CommandInfo> PickerModel::selectedCommand() const {
  if (!selected_) return std::nullopt;
  const std::int64_t id = *selected_;
  for (const CommandInfo& row : rows_)
    if (row.id == id) return row;
  if (searched_)
    for (const CommandInfo& row : searched_->rows)
      if (row.id == id) return row;
  for (const TerminalCard& card : cards_)
    if (card.running && card.running->id == id) return card.running;
  return std::nullopt;
}

std::optional<QString> PickerModel::shownError() const {
  return Presentation::pickerError(error_, searchError_, query_);
}

std::optional<std::int64_t> PickerModel::firstNavigable() const {
  const QList<std::int64_t> ids = navigationIds();
  // front() on an empty list is undefined, so the empty case is answered first.
  if (ids.isEmpty()) return std::nullopt;
  return ids.front();
}

bool PickerModel::isRunning(std::int64_t id) const {
  return std::ranges::any_of(cards_, [id](const TerminalCard& card) { return card.running && card.running->id == id; });
}

// Null when no card is running this command; otherwise the answer is the card's own, which may be
// null as well.
std::optional<std::int64_t> PickerModel::fallbackId(std::int64_t forRunning) const {
  for (const TerminalCard& card : cards_)
    if (card.running && card.running->id == forRunning) return card.fallbackId();
  return std::nullopt;
}

// ---- Operations ----

void PickerModel::reset() {
  // Cancelled before the fields are cleared, so a late answer cannot put old results back. Rows,
  // cards, selection and preview are left as they are.
  cancelSearch();
  assign(searched_, std::optional<SearchResult>(), &PickerModel::searchedChanged);
  assign(searchError_, std::optional<SearchError>(), &PickerModel::searchErrorChanged);
  assign(searching_, false, &PickerModel::searchingChanged);
  assign(query_, QString(), &PickerModel::queryTextChanged);
  assign(mode_, OutputMode(OutputMode::smart), &PickerModel::modeChanged);
  assign(error_, std::optional<QString>(), &PickerModel::errorChanged);
  assign(marked_, QSet<std::int64_t>(), &PickerModel::markedChanged);
  assign(expandedCards_, QSet<QString>(), &PickerModel::expandedCardsChanged);
}

void PickerModel::load() {
  // Both answers are needed before anything changes; whichever comes second applies the pair.
  struct Pending {
    std::optional<Sessions> sessions;
    std::optional<Commands> recent;
  };
  // Shared by both callbacks and made anew for each load, so overlapping loads do not mix their
  // answers.
  auto pending = std::make_shared<Pending>();
  // Runs after each answer and does nothing on the first: if the recent commands come first,
  // `sessions` is still empty, and the sessions' answer then applies both.
  auto settle = [this, pending] {
    if (pending->sessions && pending->recent) applyLoad(*pending->sessions, *pending->recent);
  };
  source_.sessions(true, this, [pending, settle](Sessions sessions) {
    pending->sessions = std::move(sessions);
    settle();
  });
  source_.recent(kRecentLimit, this, [pending, settle](Commands recent) {
    pending->recent = std::move(recent);
    settle();
  });
}

void PickerModel::applyLoad(const Sessions& sessions, const Commands& recent) {
  // The sessions are awaited first, so their failure is the one reported when both fail.
  if (!sessions || !recent) {
    // On failure only the error changes; the rows, cards and selection from the last good load
    // stay.
    const BmClient::Failure& failure = !sessions ? sessions.error() : recent.error();
    assign(error_, std::optional(failure.errorDescription()), &PickerModel::errorChanged);
    return;
  }
  // Rows go first because the cards are built from `rows_`, and the selection comes after both
  // because firstNavigable reads them.
  assign(rows_, *recent, &PickerModel::rowsChanged);
  assign(cards_, TerminalCards::build(*sessions, rows_, home_), &PickerModel::cardsChanged);
  assign(error_, std::optional<QString>(), &PickerModel::errorChanged);
  // Each successful load moves the selection to the first entry, or to the first match while a
  // query is typed.
  assign(selected_, firstNavigable(), &PickerModel::selectedChanged);
  loadPreview();
}

void PickerModel::queryChanged() {
  const QList<std::int64_t> ids = navigationIds();
  // A selection that is still listed stays put; otherwise the first entry is taken, or none when
  // the list is empty.
  if (!selected_ || !ids.contains(*selected_))
    assign(selected_, ids.isEmpty() ? std::nullopt : std::optional(ids.front()), &PickerModel::selectedChanged);
  loadPreview();
  searchOlderIfNeeded();
}

void PickerModel::cancelSearch() {
  // Cancelling the wait stops a search not yet sent. Raising the generation drops the answer of
  // one already sent.
  searchWait_.cancel();
  ++searchGeneration_;
}

void PickerModel::searchOlderIfNeeded() {
  cancelSearch();
  // Results for this very query, even empty ones, are not asked for again; only a different query
  // leads to a new search.
  const bool alreadySearched = searched_ && searched_->query == query_;
  if (query_.isEmpty() || alreadySearched || !filtered().isEmpty()) {
    assign(searching_, false, &PickerModel::searchingChanged);
    return;
  }
  assign(searching_, true, &PickerModel::searchingChanged);
  // Taken after cancelSearch raised it, or this request would count as outdated. If it is 5 here,
  // the next change makes it 6 and the answer for 5 is dropped.
  const std::uint64_t generation = searchGeneration_;
  // Kept beside the generation because setQuery alone does not raise that number, so the answer
  // compares the text too.
  const QString query = query_;
  searchWait_ = queue_.after(kSearchDelay, this, [this, generation, query] {
    if (generation != searchGeneration_) return;
    source_.search(query, kSearchLimit, this, [this, generation, query](Commands found) {
      // A cancelled search, or one for a query no longer shown, changes nothing;
      // `searching` stays as the newer call left it.
      if (generation != searchGeneration_ || query_ != query) return;
      // A failed search is stored as one without rows, so the queryChanged call below does not
      // send it again; the failure itself goes into `searchError_`.
      assign(searched_, std::optional(SearchResult{query, found.value_or(QList<CommandInfo>())}),
             &PickerModel::searchedChanged);
      assign(searchError_,
             found ? std::optional<SearchError>() : std::optional(SearchError{query, found.error().errorDescription()}),
             &PickerModel::searchErrorChanged);
      assign(searching_, false, &PickerModel::searchingChanged);
      // `searched` now belongs to this query, so this pass starts no new search.
      queryChanged();
    });
  });
}

QString PickerModel::loadingText() { return tr("Loading…"); }

void PickerModel::loadPreview() {
  // Keeps the preview that useSample set from being replaced.
  if (sample_) return;
  // Raised even when nothing is selected, so an answer still on its way cannot fill the emptied
  // preview.
  const std::uint64_t generation = ++previewGeneration_;
  if (!selected_) {
    previewOf_.reset();
    assign(preview_, QString(), &PickerModel::previewChanged);
    return;
  }
  const std::int64_t id = *selected_;
  const std::pair<std::int64_t, OutputMode> of{id, mode_};
  // The same command in the same mode keeps its text until the fresh one lands.
  if (previewOf_ != of) {
    // Forgotten together with the text: going back to the earlier command before an answer lands
    // shows the loading text again, not a match with something no longer on screen.
    previewOf_.reset();
    assign(preview_, loadingText(), &PickerModel::previewChanged);
  }
  auto done = [this, generation, of](BmClient::Result<CommandInfo> record) {
    if (generation != previewGeneration_) return;
    // Set for a failure as well, whose description is shown as the preview and stays until the
    // next answer for the same command and mode.
    previewOf_ = of;
    assign(preview_,
           record ? Presentation::tail(record->text, kPreviewLines, record->hasOutput, record->bytes)
                  : record.error().errorDescription(),
           &PickerModel::previewChanged);
  };
  // A running command has no stored output yet: its live output so far.
  const PickerSource::Record& fetch = isRunning(id) ? source_.running : source_.command;
  fetch(id, mode_, this, std::move(done));
}

void PickerModel::move(int step) {
  const std::optional<std::int64_t> next = Presentation::moved(selected_, step, navigationIds());
  if (!next) return;
  assign(selected_, next, &PickerModel::selectedChanged);
  loadPreview();
}

void PickerModel::moveCard(int step) {
  // The cards are not shown while a query is typed, so there is no card to move to.
  if (!query_.isEmpty()) return;
  const std::optional<std::int64_t> next = TerminalCards::cardMoved(selected_, step, cards_, expandedCards_);
  if (!next) return;
  assign(selected_, next, &PickerModel::selectedChanged);
  loadPreview();
}

void PickerModel::close() {
  // A copy so that a closing action which replaces onClose still runs whole.
  if (const std::function<void()> action = onClose) action();
}

void PickerModel::copySelected() {
  const Presentation::CopyAction action = Presentation::copyAction(selected_, marked_);
  // Taken before closing: what the user asked to copy, whatever closing changes.
  const OutputMode mode = mode_;
  switch (action.kind) {
    case Presentation::CopyAction::Kind::nothing: return;
    case Presentation::CopyAction::Kind::many:
      close();
      if (onCopyMany) onCopyMany(action.ids, mode);
      return;
    case Presentation::CopyAction::Kind::one: {
      const std::int64_t id = action.ids.front();
      // Both are read from the cards, so they are looked up before close() runs an action that may
      // change them.
      const bool running = isRunning(id);
      const std::optional<std::int64_t> fallback = fallbackId(id);
      close();
      if (running) {
        if (onCopyRunning) onCopyRunning(id, fallback, mode);
      } else if (onCopy) {
        onCopy(id, mode);
      }
      return;
    }
  }
}

bool PickerModel::copyCard(int number) {
  // The bound also protects the index below: with three cards, 3 reads `cards_[2]`, while 4
  // returns false and the key map lets the digit be typed.
  if (number < 1 || number > kNumberedCards || number > cards_.size()) return false;
  // A copy, since closing may replace the cards while this one is still needed. Marks and
  // selection play no part here.
  const TerminalCard card = cards_[number - 1];
  const std::optional<std::int64_t> id = card.latestId();
  if (!id) return false;
  const OutputMode mode = mode_;
  close();
  // The latest command may be the running one or a finished one; only the running one goes to the
  // callback that also takes a fallback.
  if (card.running && card.running->id == *id) {
    if (onCopyRunning) onCopyRunning(*id, card.fallbackId(), mode);
  } else if (onCopy) {
    onCopy(*id, mode);
  }
  return true;
}

void PickerModel::useSample(const QList<SessionInfo>& sessions, const QList<CommandInfo>& recent,
                            const QString& preview) {
  // Stops loadPreview only. load() does not look at it, so a caller that wants to keep the sample
  // must not load.
  sample_ = true;
  assign(rows_, recent, &PickerModel::rowsChanged);
  assign(cards_, TerminalCards::build(sessions, rows_, home_), &PickerModel::cardsChanged);
  assign(selected_, firstNavigable(), &PickerModel::selectedChanged);
  assign(preview_, preview, &PickerModel::previewChanged);
}

}  // namespace BrumletBar
