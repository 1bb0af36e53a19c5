// The one state behind every way of picking a recorded command (the picker
// panel, the expanded island, the expanded side dock), which all show the
// same instance: the terminal cards and recent commands fetched from bm, the
// search text, the selection, the marks, the output mode, the preview of the
// selected command and the search among older commands. It copies nothing
// itself: a copy ends in one of the three copy callbacks, always after
// `onClose`.
//
// Published fields: each has a getter and a `<field>Changed` signal, except
// `query`, whose signal is `queryTextChanged` (`queryChanged()` is the
// operation the views call after every edit). A signal fires only when the
// value really changed, and `changed()` follows every one of them, for views
// that redraw everything. Writing `query` (setQuery) does not run
// `queryChanged()`: the views call it themselves.
//
// Requests: `load()` asks for sessions and recent commands at once and applies
// both when both are in (loads are not single-flight: the last to finish
// wins; a failure of either drops the other's result). The preview and the
// search are single-flight: a newer request, or `reset()` for the search,
// makes the older one's result be dropped unseen. The search waits 0.25 s of
// the main queue after the last query change. The preview only ever holds the
// selected command's output: a request for another command or mode clears it
// to the loading text at once, so the old output never stands under the new
// header.
//
// Thread-safety: main thread only. Results come back to the main thread and
// are dropped once the model is gone.
#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "BrumletBar/picker/PickerSource.hpp"
#include "BrumletKit/BmClient.hpp"
#include "BrumletKit/CommandInfo.hpp"
#include "BrumletKit/MainQueue.hpp"
#include "BrumletKit/OutputMode.hpp"
#include "BrumletKit/Presentation.hpp"
#include "BrumletKit/SessionInfo.hpp"
#include "BrumletKit/TerminalCard.hpp"

namespace BrumletBar {

class PickerModel final : public QObject {
  Q_OBJECT

 public:
  using OutputMode = BrumletKit::OutputMode;
  using CommandInfo = BrumletKit::CommandInfo;
  using SessionInfo = BrumletKit::SessionInfo;
  using TerminalCard = BrumletKit::TerminalCard;
  using SearchResult = BrumletKit::Presentation::SearchResult;
  using SearchError = BrumletKit::Presentation::SearchError;

  /// Copy one finished command.
  using CopyOne = std::function<void(std::int64_t id, OutputMode mode)>;
  /// Copy a running command; `fallback` is the newest finished command of the
  /// same terminal, for when the running one has nothing worth copying.
  using CopyRunning = std::function<void(std::int64_t id, std::optional<std::int64_t> fallback, OutputMode mode)>;
  /// Copy several commands as one text; ids ascending.
  using CopyMany = std::function<void(QList<std::int64_t> ids, OutputMode mode)>;

  /// The application's model: requests through `bm`, the search's wait on
  /// MainQueue::main(), cards' folders abbreviated against the user's home.
  PickerModel(BrumletKit::BmClient bm, CopyOne onCopy, CopyRunning onCopyRunning, CopyMany onCopyMany,
              QObject* parent = nullptr);
  /// Requests through `source`, the search's wait on `queue`, folders
  /// abbreviated against `home`.
  PickerModel(PickerSource source, CopyOne onCopy, CopyRunning onCopyRunning, CopyMany onCopyMany,
              BrumletKit::MainQueue& queue, QString home, QObject* parent = nullptr);
  ~PickerModel() override;

  // ---- Callbacks ----

  const CopyOne onCopy;
  const CopyRunning onCopyRunning;
  const CopyMany onCopyMany;
  /// Closes the surface that shows the picker; empty at first. Called before
  /// every copy; the views call it on Escape when it is set. Replaceable.
  std::function<void()> onClose;

  // ---- Published fields ----

  /// One card per recorded terminal session, in TerminalCards::build's order.
  const QList<TerminalCard>& cards() const { return cards_; }
  /// Ids of the cards that show up to 12 commands instead of 4.
  const QSet<QString>& expandedCards() const { return expandedCards_; }
  /// The 60 most recent commands of all terminals, newest first.
  const QList<CommandInfo>& rows() const { return rows_; }
  /// The search text; bound two-way to the search field.
  const QString& query() const { return query_; }
  /// The selected command's id.
  std::optional<std::int64_t> selected() const { return selected_; }
  /// How much output a copy and the preview take; smart after every reset().
  OutputMode mode() const { return mode_; }
  /// The text of the preview pane.
  const QString& preview() const { return preview_; }
  /// The preview while the selected command's output is on its way.
  static QString loadingText();
  /// The last load's failure text; cleared by the next successful load.
  const std::optional<QString>& error() const { return error_; }
  /// Ids marked for a combined copy.
  const QSet<std::int64_t>& marked() const { return marked_; }
  /// The last search among older commands, with the query it was made for.
  const std::optional<SearchResult>& searched() const { return searched_; }
  /// The last search's failure, with the query it was made for.
  const std::optional<SearchError>& searchError() const { return searchError_; }
  /// A search among older commands is waiting or running.
  bool searching() const { return searching_; }

  // What the views write.
  void setQuery(QString query);
  void setSelected(std::optional<std::int64_t> id);
  void setMode(OutputMode mode);
  void setMarked(QSet<std::int64_t> marked);
  void setExpandedCards(QSet<QString> ids);

  /// The home folder that directories are abbreviated against.
  const QString& home() const { return home_; }

  /// True once useSample() filled the model; nothing is loaded from bm then.
  bool sample() const { return sample_; }

  // ---- Derived values, computed at each read ----

  /// The rows listed while a query is typed (Presentation::pickerRows).
  QList<CommandInfo> filtered() const;
  /// The ids the arrow keys walk, in display order: those of `filtered()`
  /// while the query has any character (blanks too), else each card's running
  /// command and first 4 (expanded: 12) commands, card after card.
  QList<std::int64_t> navigationIds() const;
  /// The record of `selected`: from `rows`, then the rows of `searched` (any
  /// query), then the cards' running commands.
  std::optional<CommandInfo> selectedCommand() const;
  /// The message the panel shows: the load error, else the current query's search error.
  std::optional<QString> shownError() const;

  // ---- Operations ----

  /// Prepares a fresh opening: the search cancelled and cleared, query empty,
  /// mode smart, no load error, marks or expanded cards. Cards, rows,
  /// selection and preview stay (and a preview under way still lands), so a
  /// reopened picker shows the old cards until the new load is in.
  void reset();
  /// Starts fetching every session and the 60 recent commands; returns at
  /// once. On success: rows, cards, error cleared, the first navigable id
  /// selected, the preview loaded. On failure only `error` changes.
  void load();
  /// To be called after every change of `query`: keeps the selection when
  /// still listed (else the first listed id), reloads the preview and starts
  /// the search among older commands when no recent row matches.
  void queryChanged();
  /// Steps the selection through navigationIds() (clamped at both ends) and
  /// reloads the preview, also when it stayed; nothing on an empty list.
  void move(int step);
  /// Selects the first id of the card `step` cards away; nothing while a query is typed.
  void moveCard(int step);
  /// Copies the marked commands, else the selected one; with neither, nothing
  /// happens (not even onClose).
  void copySelected();
  /// Copies the latest command of card `number` (1 to 9, 1-based); true when
  /// a copy was started.
  bool copyCard(int number);
  /// (Re)loads the preview of the selection in the current mode; nothing in sample mode.
  void loadPreview();
  /// Some card's running command has this id.
  bool isRunning(std::int64_t id) const;
  /// The newest finished command of the first card running `id`; none when no card runs it.
  std::optional<std::int64_t> fallbackId(std::int64_t forRunning) const;
  /// Fills the model with fixture data (the UI snapshots) and enters sample
  /// mode: rows, the cards built from them, the first navigable id, `preview`.
  void useSample(const QList<SessionInfo>& sessions, const QList<CommandInfo>& recent, const QString& preview);

 signals:
  void cardsChanged();
  void expandedCardsChanged();
  void rowsChanged();
  void queryTextChanged();
  void selectedChanged();
  void modeChanged();
  void previewChanged();
  void errorChanged();
  void markedChanged();
  void searchedChanged();
  void searchErrorChanged();
  void searchingChanged();
  /// After every signal above.
  void changed();

 private:
  using Sessions = BrumletKit::BmClient::Result<QList<SessionInfo>>;
  using Commands = BrumletKit::BmClient::Result<QList<CommandInfo>>;

  template <class T>
  void assign(T& field, T value, void (PickerModel::*signal)());
  void applyLoad(const Sessions& sessions, const Commands& recent);
  void searchOlderIfNeeded();
  void cancelSearch();
  std::optional<std::int64_t> firstNavigable() const;
  /// Runs onClose when set.
  void close();

  PickerSource source_;
  BrumletKit::MainQueue& queue_;
  QString home_;

  QList<TerminalCard> cards_;
  QSet<QString> expandedCards_;
  QList<CommandInfo> rows_;
  QString query_;
  std::optional<std::int64_t> selected_;
  OutputMode mode_ = OutputMode::smart;
  QString preview_;
  /// The command and mode whose answer `preview_` holds; none while loading.
  std::optional<std::pair<std::int64_t, OutputMode>> previewOf_;
  std::optional<QString> error_;
  QSet<std::int64_t> marked_;
  std::optional<SearchResult> searched_;
  std::optional<SearchError> searchError_;
  bool searching_ = false;
  bool sample_ = false;

  /// A result is applied only while its number is still the current one:
  /// starting or cancelling a request moves the number on.
  std::uint64_t previewGeneration_ = 0;
  std::uint64_t searchGeneration_ = 0;
  BrumletKit::MainQueue::Handle searchWait_;
};

}  // namespace BrumletBar
