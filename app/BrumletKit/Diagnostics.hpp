// The pure side of the diagnostics export: the Markdown report rendered from
// the gathered facts, the redaction of home folder, user and host names, the
// archive's base name and the choice of crash reports. Pure; any thread.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <optional>

#include "BrumletKit/DiagnosticsFacts.hpp"

namespace BrumletKit::Diagnostics {

inline constexpr int crashReportDays = 30;
inline constexpr int maxCrashReports = 5;

/// A file of the crash-report folder.
struct CrashFile {
  QString name;
  QDateTime modified;
};

/// The report: sections App, Settings, Screens, Setup checks, Terminals,
/// Crash reports and Log, each missing fact with its fallback line; ends
/// with exactly one line feed.
QString report(const DiagnosticsFacts& facts, const QDateTime& date);
/// The home path (at least 2 characters, where "/", a word boundary or the
/// end follows) to "~", then the whole-word host to "<host>", then the
/// whole-word user to "<user>"; values match literally, case-sensitively.
QString redact(const QString& text, const QString& home, const QString& user, const std::optional<QString>& host);
/// "Brumlet Diagnostics yyyy-MM-dd HH.mm.ss" in the zone; the caller adds ".zip".
QString fileName(const QDateTime& date, const QTimeZone& timeZone);
/// Names of the application's, the wrapper's and bm's ".ips" reports of the
/// last crashReportDays × 86400 s, newest first (stable), at most maxCrashReports.
QStringList crashReports(const QList<CrashFile>& files, const QDateTime& now);

}  // namespace BrumletKit::Diagnostics
