/*
 * Renders gathered facts as a diagnostics report and supplies its companions: name redaction, a
 * base file name and a pick of crash reports. The report grows as a list of lines, section by
 * section, with a fallback sentence where a fact is missing, and is joined at the end. It does not
 * call redact, so home, host and user names stay in the text until redact is run over it. Dates
 * come in as arguments; the clock is not read here.
 */
#include "BrumletKit/Diagnostics.hpp"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>

namespace BrumletKit::Diagnostics {
namespace {

QString levelMark(DoctorCheck::Level level) {
  switch (level) {
    case DoctorCheck::Level::ok: return u"✓"_qs;
    case DoctorCheck::Level::warn: return u"!"_qs;
    case DoctorCheck::Level::fail: return u"✗"_qs;
  }
  return u"?"_qs;
}

// The config check quotes the user's own values (paths, patterns); the
// report keeps only that something was quoted. Escaped quotes stay inside.
QString shownWhat(const DoctorCheck& check) {
  if (check.id != u"config") return check.what;
  static const QRegularExpression kQuoted(uR"("(?:[^"\\]|\\[^\n\r])*")"_qs);
  // In the config check, key "a\"b" in "x" reads key "…" in "…"; an opening quote without a
  // partner stays as it is.
  return QString(check.what).replace(kQuoted, u"\"…\""_qs);
}

QString checkLine(const DoctorCheck& check) {
  QString line = u"- "_qs + levelMark(check.level) + u' ' + check.id + u": "_qs + shownWhat(check);
  if (check.fix) line += u" → "_qs + *check.fix;
  return line;
}

void section(QStringList& lines, const char* title) { lines << QString() << u"## "_qs + QLatin1String(title) << QString(); }

// Every match of `pattern` (built around the escaped literal) becomes
// `replacement`; a pattern that cannot be built changes nothing.
QString replaced(QString text, const QString& pattern, const QString& replacement) {
  // With Unicode properties, \b counts accented letters as part of a word, so the user "jos" is
  // not replaced inside "josé".
  const QRegularExpression re(pattern, QRegularExpression::UseUnicodePropertiesOption);
  if (!re.isValid()) return text;
  // The replacements hold no backslashes, so they are inserted literally.
  return text.replace(re, replacement);
}

}  // namespace

QString report(const DiagnosticsFacts& facts, const QDateTime& date) {
  QStringList lines;
  lines << u"# Brumlet diagnostics"_qs << QString();
  // Written out: Qt's ISO form may end in "+00:00" instead of "Z".
  const QString exported = QLocale::c().toString(date.toUTC(), u"yyyy-MM-dd'T'HH:mm:ss'Z'"_qs);
  lines << u"Exported "_qs + exported + u". The report holds no command lines and no command output."_qs;

  section(lines, "App");
  lines << u"- Brumlet "_qs + facts.appVersion;
  lines << u"- "_qs + facts.system + u" · "_qs + facts.hardware;
  lines << u"- Languages: "_qs + (facts.languages.isEmpty() ? u"system default"_qs : facts.languages.join(u", "));
  lines << u"- "_qs + facts.bmVersion.value_or(u"bm: not found"_qs);

  section(lines, "Settings");
  for (const auto& setting : facts.settings) lines << u"- "_qs + setting.key + u": "_qs + setting.value;
  if (facts.settings.isEmpty()) lines << u"None changed."_qs;

  section(lines, "Screens");
  for (const QString& screen : facts.screens) lines << u"- "_qs + screen;
  if (facts.screens.isEmpty()) lines << u"None reported."_qs;

  section(lines, "Setup checks");
  for (const DoctorCheck& check : facts.doctor) lines << checkLine(check);
  if (facts.doctor.isEmpty()) lines << u"bm doctor gave no answer."_qs;

  section(lines, "Terminals");
  // An absent value means the query failed, which is told apart from a real 0 open, 0 recorded.
  lines << (facts.sessions ? u"%1 open, %2 recorded"_qs.arg(facts.sessions->open).arg(facts.sessions->total)
                           : u"Could not read the terminals."_qs);

  section(lines, "Crash reports");
  for (const QString& name : facts.crashReports) lines << u"- "_qs + name + u" (in crash-reports/)"_qs;
  if (facts.crashReports.isEmpty()) lines << u"No crash reports in the last %1 days."_qs.arg(crashReportDays);

  section(lines, "Log");
  if (facts.logLines.isEmpty()) {
    lines << u"No log entries."_qs;
  } else {
    lines << u"```"_qs << facts.logLines << u"```"_qs;
  }
  return lines.join(u'\n') + u'\n';
}

// The home path goes first because it usually contains the user name: replacing "ann" earlier
// would turn /home/ann into /home/<user>, which the home pattern no longer matches. With home
// /home/ann, /home/ann/x becomes ~/x while /home/anna stays.
QString redact(const QString& text, const QString& home, const QString& user, const std::optional<QString>& host) {
  QString out = text;
  // A lone "/" would turn every slash into "~".
  if (home.size() >= 2) out = replaced(out, QRegularExpression::escape(home) + uR"((?=/|\b|\z))"_qs, u"~"_qs);
  // An empty name would leave a pattern of bare word boundaries and insert the placeholder at each
  // of them, hence the check here and for the user.
  if (host && !host->isEmpty())
    out = replaced(out, uR"(\b)"_qs + QRegularExpression::escape(*host) + uR"(\b)"_qs, u"<host>"_qs);
  if (!user.isEmpty()) out = replaced(out, uR"(\b)"_qs + QRegularExpression::escape(user) + uR"(\b)"_qs, u"<user>"_qs);
  return out;
}

QString fileName(const QDateTime& date, const QTimeZone& timeZone) {
  return u"Brumlet Diagnostics "_qs + QLocale::c().toString(date.toTimeZone(timeZone), u"yyyy-MM-dd HH.mm.ss"_qs);
}

QStringList crashReports(const QList<CrashFile>& files, const QDateTime& now) {
  // Counts back 30 × 86400 = 2592000 elapsed seconds, not calendar days; a file modified exactly
  // at the cut-off is still kept.
  const QDateTime cutOff = now.addSecs(-std::int64_t(crashReportDays) * 86400);
  QList<CrashFile> kept;
  for (const CrashFile& file : files) {
    const bool ours = std::ranges::any_of(std::initializer_list<QStringView>{u"Brumlet-", u"brumlet-shell-", u"bm-"},
                                          [&](QStringView prefix) { return file.name.startsWith(prefix); });
    if (ours && file.name.endsWith(u".ips") && file.modified >= cutOff) kept << file;
  }
  std::ranges::stable_sort(kept, std::greater<>(), &CrashFile::modified);
  QStringList names;
  // The cap comes after the sort, so of seven matches the five newest remain. first() must not be
  // asked for more than the list holds, hence the min.
  for (const CrashFile& file : kept.first(std::min<qsizetype>(kept.size(), maxCrashReports))) names << file.name;
  return names;
}

}  // namespace BrumletKit::Diagnostics
