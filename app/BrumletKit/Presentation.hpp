// The rule book between bm's command records and what the user reads and
// decides: notices after a copy, headlines, ages and durations, outcome icons,
// which commands are noise, which one copy-latest takes, how a failed copy is
// reported, and the picker's rows, steps, marks, messages and output preview.
// Pure functions over values (runningOrLatest only chains the producers it is
// given); callable from any thread. Texts are localised through
// QCoreApplication::translate with the English text as key; icons, separators,
// the "Brumlet: " prefix, elapsed() and duration() never are. Numbers ignore
// the user's locale.
#pragma once

#include <QList>
#include <QSet>
#include <QStringList>
#include <QString>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <utility>

#include "BrumletKit/CommandInfo.hpp"

class QDateTime;

namespace BrumletKit::Presentation {

/// What copy-latest takes: a running command (by id) or the newest finished one.
struct LatestTarget {
  enum class Kind { running, latestFinished };
  Kind kind = Kind::latestFinished;
  std::int64_t id = 0;  ///< running only; 0 otherwise, so equality compares case and id

  static LatestTarget running(std::int64_t id) { return {Kind::running, id}; }
  static LatestTarget latestFinished() { return {}; }
  friend bool operator==(const LatestTarget&, const LatestTarget&) = default;
};

/// How a failed copy is reported: a text, or the setup window instead.
struct CopyFailure {
  enum class Kind { message, needsSetup };
  Kind kind = Kind::message;
  QString text;  ///< message only

  static CopyFailure message(QString text) { return {Kind::message, std::move(text)}; }
  static CopyFailure needsSetup() { return {Kind::needsSetup, {}}; }
  friend bool operator==(const CopyFailure&, const CopyFailure&) = default;
};

/// What a copy from the picker means.
struct CopyAction {
  enum class Kind { one, many, nothing };
  Kind kind = Kind::nothing;
  QList<std::int64_t> ids;  ///< one: the id; many: ascending; nothing: empty

  static CopyAction one(std::int64_t id) { return {Kind::one, {id}}; }
  static CopyAction many(QList<std::int64_t> ascending) { return {Kind::many, std::move(ascending)}; }
  static CopyAction nothing() { return {}; }
  friend bool operator==(const CopyAction&, const CopyAction&) = default;
};

/// A search of older commands, kept with the query it was made for.
struct SearchResult {
  QString query;
  QList<CommandInfo> rows;
  friend bool operator==(const SearchResult&, const SearchResult&) = default;
};

/// A failed search, kept with the query it was made for.
struct SearchError {
  QString query;
  QString message;
  friend bool operator==(const SearchError&, const SearchError&) = default;
};

// ---- Commands ----

/// The first word that is not an assignment is "bm" or ends with "/bm".
bool isBmInvocation(const QString& cmd);
/// bm itself, or a bare exit/logout (with at most one all-numeric argument).
bool isNoise(const QString& cmd);
/// Noise, or a lone clear/reset/cd/pushd/popd/tput clear|reset that exited 0.
bool isSkipped(const CommandInfo& row);
/// The words from the program on: leading assignments and the wrappers
/// sudo/command/exec/nohup dropped, the program reduced to its last path part.
QStringList commandWords(const QString& cmd);
/// A pager, editor or monitor (through sudo/command/exec/nohup), or git log/diff/show/blame.
bool isScreenProgram(const QString& cmd);
/// The live output of this running command is worth copying (bm's verdicts first).
bool useRunningSnapshot(const CommandInfo& row);
/// A finished row not skipped (bm's `skip` when given).
bool isCopyable(const CommandInfo& row);
/// The rows isCopyable takes, order kept.
QList<CommandInfo> copyable(const QList<CommandInfo>& rows);
/// Running rows that are not bm itself, order kept.
QList<CommandInfo> running(const QList<CommandInfo>& rows);
/// Without a set: unchanged; with one: running rows of other sessions dropped.
QList<CommandInfo> dropStaleRunning(const QList<CommandInfo>& rows, const std::optional<QSet<QString>>& openSessions);
/// The first row (newest first) that is not noise decides.
LatestTarget latestTarget(const QList<CommandInfo>& rows);
/// The newest copyable row of the running row's session.
std::optional<std::int64_t> fallbackId(const CommandInfo& running, const QList<CommandInfo>& rows);

template <class E>
using Produced = std::expected<CommandInfo, E>;
template <class E>
using Producer = std::function<void(std::function<void(Produced<E>)>)>;

/// Asks `running` first; its row is delivered when its live output is worth
/// copying, otherwise (also when it failed, its error swallowed) `latest` is
/// asked and its result, error included, delivered. Producers deliver through
/// the callback they are given, now or later; `done` is called exactly once.
template <class E>
void runningOrLatest(Producer<E> running, Producer<E> latest, std::function<void(Produced<E>)> done) {
  running([latest = std::move(latest), done = std::move(done)](Produced<E> row) {
    if (row && useRunningSnapshot(*row)) return done(std::move(row));
    latest(done);
  });
}

/// "…" running, "✓" exit 0, "✗" failed, "–" otherwise.
QString icon(const CommandInfo& row);
/// The first non-blank line, with "+n lines" for the other non-blank ones.
QString headline(const QString& cmd);
/// At most `limit` (at least 1) user-perceived characters, the last "…" when cut.
QString truncate(const QString& text, int limit);
/// The notice after copying one command: icon and headline · status · output · redactions.
QString hud(const CommandInfo& row);
/// The notice after copying several commands together.
QString hudForMany(const QList<CommandInfo>& rows);
/// The rows' copy forms joined with newlines (rows without one left out).
QString merged(const QList<CommandInfo>& rows);
/// Decimal digits grouped by "," in threes, whatever the user's locale.
QString thousands(std::int64_t n);
/// "5m ago" (localised).
QString relativeAge(std::int64_t ms, const QDateTime& now);
/// "5m": relativeAge's number and unit alone, never localised.
QString elapsed(std::int64_t sinceMs, const QDateTime& now);
/// "250ms", "1.5s", "3m 05s", "2h 07m".
QString duration(std::uint64_t ms);
/// bm's failure text as the user sees it.
CopyFailure copyFailure(const QString& errorText);
/// Why `commands` must not be copied: one "Brumlet: the output file of
/// command N is damaged" line (bm's own words) for each whose output bm
/// could not read; absent when all could be read.
std::optional<QString> damagedOutput(const QList<CommandInfo>& commands);

// ---- The picker ----

/// Copyable recent rows containing the query (command or folder); failing
/// that, the copyable rows of a search made for exactly this query.
QList<CommandInfo> pickerRows(const QList<CommandInfo>& recent, const QString& query,
                              const std::optional<SearchResult>& searched);
/// The id `step` places away from the selection (none or unknown: the first), clamped.
std::optional<std::int64_t> moved(std::optional<std::int64_t> selected, std::int64_t step,
                                  const QList<std::int64_t>& ids);
/// The id added to or removed from the marks; no id: unchanged.
QSet<std::int64_t> toggled(QSet<std::int64_t> marked, std::optional<std::int64_t> id);
/// Marks win over the selection.
CopyAction copyAction(std::optional<std::int64_t> selected, const QSet<std::int64_t>& marked);
/// The load error, else the search error of the current (non-empty) query.
std::optional<QString> pickerError(const std::optional<QString>& loadError,
                                   const std::optional<SearchError>& searchError, const QString& query);
/// The text of an empty picker list.
QString pickerEmpty(const QString& query, const std::optional<QString>& error, bool searching);
/// The last `count` lines of the output, or why there are none.
QString tail(const std::optional<QString>& text, int count, bool hasOutput, std::uint64_t bytes);

}  // namespace BrumletKit::Presentation
