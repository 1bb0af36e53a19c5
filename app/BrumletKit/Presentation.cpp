/*
 * Turns command rows into the words and choices the application shows: which commands count, which
 * can be copied, how one or many are summed up in a line, and what the picker lists, selects and
 * reports. Command lines are split at blanks, not parsed as a shell would. The filters build on
 * each other: isSkipped starts from isNoise, isCopyable falls back on isSkipped, and copyable
 * applies it to a list for the picker and fallbackId. Selection, marks and the current time come
 * in as arguments and results go out as new values, so nothing is remembered between calls.
 */
#include "BrumletKit/Presentation.hpp"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <limits>

namespace BrumletKit::Presentation {
namespace {

// The context is the one lupdate gives a tr() in this namespace.
QString tr(const char* text) { return QCoreApplication::translate("BrumletKit::Presentation", text); }
// Counted texts: `n` picks the plural form (and fills %n). Counts beyond int
// are not shown truthfully anyway, so they stop there.
QString tr(const char* text, const char* disambiguation, std::int64_t n) {
  return QCoreApplication::translate("BrumletKit::Presentation", text, disambiguation,
                                     int(std::clamp<std::int64_t>(n, 0, std::numeric_limits<int>::max())));
}

// Words are split at the blank alone: tabs and newlines belong to a word.
QStringList words(const QString& cmd) { return cmd.split(u' ', Qt::SkipEmptyParts); }

bool isAssignment(const QString& word) { return word.contains(u'='); }

// Gives -1 when the command is empty or holds nothing but assignments; callers must test for that
// before indexing.
qsizetype firstNonAssignment(const QStringList& w) {
  auto it = std::ranges::find_if_not(w, isAssignment);
  return it == w.end() ? -1 : it - w.begin();
}

// Unicode numeric, so "exit ١٣٠" counts like "exit 130".
bool allNumeric(const QString& word) {
  // Whole code points are tested, so digits outside the 16-bit range work. A sign is not numeric:
  // "exit -1" does not pass.
  const QList<uint> points = word.toUcs4();
  return std::ranges::all_of(points, [](uint c) { return QChar::isNumber(char32_t(c)); });
}

// End offsets of the user-perceived characters of `text`.
QList<qsizetype> graphemeEnds(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  QList<qsizetype> ends;
  // toNextBoundary returns -1 past the end, which also stops the loop at once for empty text. "ab"
  // gives 1 and 2.
  for (qsizetype p = finder.toNextBoundary(); p > 0; p = finder.toNextBoundary()) ends << p;
  return ends;
}

// Rows without a value add 0, so the sum covers only what was recorded.
template <class T>
std::int64_t sumOf(const QList<CommandInfo>& rows, std::optional<T> CommandInfo::*field) {
  std::int64_t sum = 0;
  for (const CommandInfo& row : rows) sum += (row.*field).value_or(0);
  return sum;
}

QString outputPart(const CommandInfo& row) {
  if (row.binary.value_or(false)) return tr("binary output, not copied");
  // Without a line count the reason is worked out in order: a row that has output is reported as
  // damaged, one with a byte count as not recorded, and the rest as having had no output.
  if (!row.originalLines) {
    if (row.hasOutput) return tr("output file damaged");
    return row.bytes != 0 ? tr("output not recorded") : tr("no output");
  }
  const std::int64_t original = *row.originalLines;
  if (original < 1) return tr("no output");
  // A missing kept count, or one not below the original, means nothing was cut, so one number is
  // enough. Otherwise 1,000 lines cut to 200 read "1,000 → 200 lines", with the plural chosen by
  // the second number.
  if (!row.keptLines || *row.keptLines >= original) return tr("%1 lines", nullptr, original).arg(thousands(original));
  return tr("%1 → %2 lines", nullptr, *row.keptLines).arg(thousands(original), thousands(*row.keptLines));
}

// The whole seconds between `ms` and `now`, never negative.
std::int64_t secondsSince(std::int64_t ms, const QDateTime& now) {
  // Both times are cut to whole seconds before subtracting, so 1,999 ms seen at 2,000 ms is
  // already 1 second old. A start in the future gives 0.
  return std::max<std::int64_t>(0, now.toSecsSinceEpoch() - ms / 1000);
}

}  // namespace

// Leading assignments are passed over and a path is accepted: "A=1 /usr/bin/bm" matches, while
// "bmx" and "sudo bm" do not.
bool isBmInvocation(const QString& cmd) {
  const QStringList w = words(cmd);
  const qsizetype i = firstNonAssignment(w);
  return i >= 0 && (w[i] == u"bm" || w[i].endsWith(u"/bm"));
}

bool isNoise(const QString& cmd) {
  if (isBmInvocation(cmd)) return true;
  const QStringList w = words(cmd);
  const qsizetype i = firstNonAssignment(w);
  if (i < 0 || (w[i] != u"exit" && w[i] != u"logout")) return false;
  // Counts the words behind exit or logout. "exit 130" has one, and it is numeric, so it is noise;
  // "exit 1 2" has two and is not.
  const qsizetype after = w.size() - i - 1;
  return after == 0 || (after == 1 && allNumeric(w[i + 1]));
}

bool isSkipped(const CommandInfo& row) {
  if (isNoise(row.cmd)) return true;
  // A missing exit code is treated as a failure, and a failed command is never skipped here, even
  // a plain cd.
  if (row.exitCode.value_or(1) != 0) return false;
  // Any joiner means another command may have produced output, so "cd src && make" is kept
  // although its first word is a quiet one.
  for (QStringView joiner : {u"&&", u"||", u";", u"|", u"\n"})
    if (row.cmd.contains(joiner)) return false;
  const QStringList w = words(row.cmd);
  const qsizetype i = firstNonAssignment(w);
  if (i < 0) return false;
  static const QStringList kQuiet = {"clear", "reset", "cd", "pushd", "popd"};
  if (kQuiet.contains(w[i])) return true;
  // The command must be exactly two words long, so tput with further arguments is kept.
  return w[i] == u"tput" && w.size() - i == 2 && (w[i + 1] == u"clear" || w[i + 1] == u"reset");
}

// Reduces a command to its program name and arguments by dropping assignments, then wrappers, then
// the program's directory: "LANG=C sudo /usr/bin/less f" becomes "less" and "f".
QStringList commandWords(const QString& cmd) {
  QStringList w = words(cmd);
  qsizetype i = 0;
  // An option holding "=" ("-x=1") is not an assignment and ends the prefix.
  while (i < w.size() && w[i].contains(u'=') && !w[i].startsWith(u'-')) ++i;
  static const QStringList kWrappers = {"sudo", "command", "exec", "nohup"};
  while (i < w.size() && kWrappers.contains(w[i])) ++i;
  w = w.mid(i);
  if (w.isEmpty()) return w;
  QString& program = w[0];
  // A word made only of slashes stays whole, since cutting after its last slash would leave an
  // empty name.
  if (program.count(u'/') != program.size()) program = program.mid(program.lastIndexOf(u'/') + 1);
  return w;
}

bool isScreenProgram(const QString& cmd) {
  const QStringList w = commandWords(cmd);
  if (w.isEmpty()) return false;
  static const QStringList kScreens = {"less", "more", "most", "man", "vi", "vim", "nvim", "nano",
                                       "emacs", "top", "htop", "btop", "watch", "tig", "lazygit"};
  if (kScreens.contains(w[0])) return true;
  static const QStringList kGitPagers = {"log", "diff", "show", "blame"};
  // Git counts only when the pager command is its very next word: "git log" does, "git status"
  // does not.
  return w[0] == u"git" && w.size() > 1 && kGitPagers.contains(w[1]);
}

bool useRunningSnapshot(const CommandInfo& row) {
  // What was recorded about the row outranks the guess from its name: the alternate screen rules a
  // snapshot out, then a known screen value decides, and only without one is the command line
  // examined.
  if (row.altScreen.value_or(false)) return false;
  if (row.screen) return !*row.screen;
  return !isScreenProgram(row.cmd);
}

bool isCopyable(const CommandInfo& row) {
  // bm's own verdict when it gives one; the rule is only the fallback (and
  // splits the command line three times, so it is not worked out in vain).
  return row.isFinished() && !(row.skip ? *row.skip : isSkipped(row));
}

QList<CommandInfo> copyable(const QList<CommandInfo>& rows) {
  QList<CommandInfo> kept;
  for (const CommandInfo& row : rows)
    if (isCopyable(row)) kept << row;
  return kept;
}

// Only bm's own commands are left out here, not all noise, so an unfinished "exit" still appears.
QList<CommandInfo> running(const QList<CommandInfo>& rows) {
  QList<CommandInfo> kept;
  for (const CommandInfo& row : rows)
    if (!row.isFinished() && !isBmInvocation(row.cmd)) kept << row;
  return kept;
}

QList<CommandInfo> dropStaleRunning(const QList<CommandInfo>& rows, const std::optional<QSet<QString>>& openSessions) {
  // An absent set means the open sessions are unknown, so nothing is dropped. An empty set means
  // none are open, and every unfinished row goes.
  if (!openSessions) return rows;
  QList<CommandInfo> kept;
  for (const CommandInfo& row : rows)
    if (row.isFinished() || openSessions->contains(row.session)) kept << row;
  return kept;
}

// The first row that is not noise decides, so the rows must come newest first. With no such row
// the answer is the latest finished command.
LatestTarget latestTarget(const QList<CommandInfo>& rows) {
  for (const CommandInfo& row : rows) {
    if (isNoise(row.cmd)) continue;
    return row.isFinished() ? LatestTarget::latestFinished() : LatestTarget::running(row.id);
  }
  return LatestTarget::latestFinished();
}

std::optional<std::int64_t> fallbackId(const CommandInfo& runningRow, const QList<CommandInfo>& rows) {
  // copyable keeps the order of the rows, so this is the first copyable one from the same session,
  // or nothing if that session has none.
  for (const CommandInfo& row : copyable(rows))
    if (row.session == runningRow.session) return row.id;
  return std::nullopt;
}

QString icon(const CommandInfo& row) {
  switch (row.status) {
    case CommandInfo::Status::running: return u"…"_qs;
    case CommandInfo::Status::unterminated: return u"–"_qs;
    case CommandInfo::Status::completed: break;
  }
  // 130 is the shell's code for a command interrupted with Ctrl-C (128 + signal 2), shown as
  // neither success nor failure, like a missing code.
  if (!row.exitCode || *row.exitCode == 130) return u"–"_qs;
  return *row.exitCode == 0 ? u"✓"_qs : u"✗"_qs;
}

QString headline(const QString& cmd) {
  QStringList lines;
  for (const QString& piece : cmd.split(u'\n'))
    if (QString line = piece.trimmed(); !line.isEmpty()) lines << line;
  if (lines.isEmpty()) return tr("(blank command)");
  if (lines.size() == 1) return lines[0];
  // Blank lines are not counted: three lines with text and one empty line give the first line
  // followed by "+2 lines".
  return lines[0] + u' ' + tr("+%n lines", nullptr, lines.size() - 1);
}

QString truncate(const QString& text, int limit) {
  limit = std::max(limit, 1);
  const QList<qsizetype> ends = graphemeEnds(text);
  if (ends.size() <= limit) return text;
  // The ellipsis takes one place of the limit, and cutting at a grapheme end never splits a
  // visible character. "abcd" with limit 3 keeps up to ends[1] = 2, giving "ab…"; limit 1 leaves
  // the ellipsis alone.
  return text.left(limit == 1 ? 0 : ends[limit - 2]) + u'…';
}

QString hud(const CommandInfo& row) {
  QStringList parts{icon(row) + u' ' + truncate(headline(row.cmd), 48), row.statusText, outputPart(row)};
  if (row.redactions.value_or(0) > 0) parts << tr("%n redacted", nullptr, *row.redactions);
  return parts.join(u" · ");
}

QString hudForMany(const QList<CommandInfo>& rows) {
  if (rows.isEmpty()) return {};
  if (rows.size() == 1) return hud(rows[0]);
  const auto failed = std::ranges::count_if(rows, &CommandInfo::failed);
  // One failed command is enough to mark the whole batch with the cross.
  QStringList parts{(failed ? u"✗ "_qs : u"✓ "_qs) + tr("%n commands", nullptr, rows.size())};
  if (failed) parts << tr("%n failed", nullptr, failed);
  const std::int64_t kept = sumOf(rows, &CommandInfo::keptLines);
  parts << tr("%1 lines", nullptr, kept).arg(thousands(kept));
  if (const std::int64_t redacted = sumOf(rows, &CommandInfo::redactions); redacted > 0)
    parts << tr("%n redacted", nullptr, redacted);
  return parts.join(u" · ");
}

QString merged(const QList<CommandInfo>& rows) {
  QStringList forms;
  // Rows without markdown are left out entirely, so they leave no empty line in the result.
  for (const CommandInfo& row : rows)
    if (row.markdown) forms << *row.markdown;
  return forms.join(u'\n');
}

QString thousands(std::int64_t n) {
  // Grouped by hand, en_US style: Qt puts the user's locale into the C and
  // C++ globals at start-up, and a comma-decimal user must still read 12,408.
  const QString digits = QString::number(n);
  const qsizetype sign = n < 0 ? 1 : 0;
  QString out = digits.left(sign);
  for (qsizetype i = sign; i < digits.size(); ++i) {
    // A comma goes in wherever the digits still to come are a multiple of three. In 12408 that
    // happens after two digits, with three left: "12,408". The first test prevents a leading
    // comma, as in 123 or -123.
    if (i > sign && (digits.size() - i) % 3 == 0) out += u',';
    out += digits[i];
  }
  return out;
}

QString relativeAge(std::int64_t ms, const QDateTime& now) {
  const std::int64_t s = secondsSince(ms, now);
  // Units are cut down, not rounded: 3,599 seconds read as 59 minutes and 7,199 as one hour.
  if (s < 60) return tr("%ns ago", nullptr, s);
  if (s < 3600) return tr("%nm ago", nullptr, s / 60);
  if (s >= 86400) return tr("%nd ago", nullptr, s / 86400);
  return tr("%nh ago", nullptr, s / 3600);
}

QString elapsed(std::int64_t sinceMs, const QDateTime& now) {
  const std::int64_t s = secondsSince(sinceMs, now);
  if (s < 60) return QString::number(s) + u's';
  if (s < 3600) return QString::number(s / 60) + u'm';
  if (s >= 86400) return QString::number(s / 86400) + u'd';
  return QString::number(s / 3600) + u'h';
}

QString duration(std::uint64_t ms) {
  // QString::number always writes the C locale's "." ("%.1f" would give
  // "1,5s" under a comma-decimal locale).
  if (ms <= 999) return QString::number(ms) + u"ms"_qs;
  // One decimal below a minute: 1,500 ms gives "1.5s". Above that the smaller unit is padded:
  // 61,000 ms gives "1m 01s" and 3,660,000 ms "1h 01m", where seconds are dropped.
  if (ms <= 59999) return QString::number(double(ms) / 1000.0, 'f', 1) + u's';
  const std::uint64_t s = ms / 1000;
  const auto twoDigits = [](std::uint64_t v) { return QString::number(v).rightJustified(2, u'0'); };
  if (ms <= 3599999) return QString::number(s / 60) + u"m "_qs + twoDigits(s % 60) + u's';
  return QString::number(s / 3600) + u"h "_qs + twoDigits((s % 3600) / 60) + u'm';
}

CopyFailure copyFailure(const QString& errorText) {
  // The decision rests on the wording of bm's message, so these two phrases must stay in step with
  // it and must not be translated.
  if (errorText.startsWith(u"nothing recorded yet")) {
    if (errorText.contains(u"bm setup")) return CopyFailure::needsSetup();
    return CopyFailure::message(tr("Nothing recorded yet: open a new terminal tab and run a command."));
  }
  return CopyFailure::message(u"Brumlet: "_qs + errorText);
}

std::optional<QString> damagedOutput(const QList<CommandInfo>& commands) {
  QStringList lines;
  for (const CommandInfo& command : commands) {
    // bm's text at the prompt, word for word, so both say the same.
    if (command.isOutputDamaged())
      lines << u"Brumlet: the output file of command %1 is damaged"_qs.arg(command.id);
  }
  if (lines.isEmpty()) return std::nullopt;
  return lines.join(u'\n');
}

// ---- The picker ----

QList<CommandInfo> pickerRows(const QList<CommandInfo>& recent, const QString& query,
                              const std::optional<SearchResult>& searched) {
  const QList<CommandInfo> rows = copyable(recent);
  if (query.isEmpty()) return rows;
  QList<CommandInfo> matching;
  // Qt's case folding, the same for every locale (no per-locale rules such as
  // the Turkish dotless i): a query finds the same rows for every user.
  for (const CommandInfo& row : rows)
    if (row.cmd.contains(query, Qt::CaseInsensitive) || row.cwd.contains(query, Qt::CaseInsensitive)) matching << row;
  if (!matching.isEmpty()) return matching;
  // Search results are used only when no loaded row matches, and only if they answer the current
  // query; a late answer to an earlier one is ignored.
  if (searched && searched->query == query) return copyable(searched->rows);
  return {};
}

std::optional<std::int64_t> moved(std::optional<std::int64_t> selected, std::int64_t step,
                                  const QList<std::int64_t>& ids) {
  if (ids.isEmpty()) return std::nullopt;
  // No selection, or one whose row has disappeared, counts as the first row, so a step of 1 then
  // lands on the second.
  const qsizetype at = selected ? std::max<qsizetype>(ids.indexOf(*selected), 0) : 0;
  // Clamp before adding so no step can overflow.
  const std::int64_t last = ids.size() - 1;
  // The step is limited to the room on either side. From index 2 of five rows a step of 10 becomes
  // 2 and stops at index 4; there is no wrapping round.
  const std::int64_t target = std::clamp<std::int64_t>(step, -at, last - at) + at;
  return ids[qsizetype(target)];
}

QSet<std::int64_t> toggled(QSet<std::int64_t> marked, std::optional<std::int64_t> id) {
  // remove reports whether the id was there, so an unmarked id is inserted and a marked one is
  // just taken out. The set is a copy; the caller's stays unchanged.
  if (id && !marked.remove(*id)) marked.insert(*id);
  return marked;
}

CopyAction copyAction(std::optional<std::int64_t> selected, const QSet<std::int64_t>& marked) {
  // Marks win over the selection, which is ignored while any exist. A QSet has no order of its
  // own, so the ids are sorted to copy in ascending order.
  if (!marked.isEmpty()) {
    QList<std::int64_t> ids(marked.begin(), marked.end());
    std::ranges::sort(ids);
    return CopyAction::many(ids);
  }
  return selected ? CopyAction::one(*selected) : CopyAction::nothing();
}

std::optional<QString> pickerError(const std::optional<QString>& loadError,
                                   const std::optional<SearchError>& searchError, const QString& query) {
  if (loadError) return loadError;
  // An error from a search for an earlier query is not shown against the present one.
  if (searchError && !query.isEmpty() && searchError->query == query) return searchError->message;
  return std::nullopt;
}

QString pickerEmpty(const QString& query, const std::optional<QString>& error, bool searching) {
  // An error outranks the searching text, and that outranks the two messages for an empty list.
  if (error) {
    const CopyFailure failure = copyFailure(*error);
    if (failure.kind == CopyFailure::Kind::message) return failure.text;
    return tr("Brumlet isn't set up for your shell yet: choose “Set Up Terminal…” from Brumlet's menu.");
  }
  if (searching && !query.isEmpty()) return tr("Searching older commands…");
  if (query.isEmpty()) return tr("No finished commands yet. Run one in a terminal tab.");
  return tr("No recent command matches “%1”.").arg(query);
}

QString tail(const std::optional<QString>& text, int count, bool hasOutput, std::uint64_t bytes) {
  if (text && !text->isEmpty()) {
    const QStringList lines = text->split(u'\n');
    // Five lines with a count of 2 start at index 3. A count larger than the text starts at 0, and
    // a negative one is taken as 0 and gives an empty string.
    return lines.mid(std::max<qsizetype>(0, lines.size() - std::max(count, 0))).join(u'\n');
  }
  // Text that is present but empty means the command printed nothing; only absent text needs the
  // output flag and byte count to explain why.
  if (text) return tr("No output.");
  if (hasOutput) return tr("The recorded output can't be read: its file is missing or damaged.");
  if (bytes > 0) return tr("Output was not recorded.");
  return tr("No output.");
}

}  // namespace BrumletKit::Presentation
