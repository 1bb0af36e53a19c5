// The diagnostics export: one zip file for a problem report, holding one
// folder named like the zip (without its extension) with `report.md` (the
// facts gathered here, rendered by BrumletKit::Diagnostics and redacted:
// home folder "~", user "<user>", host names "<host>") and, when there are
// any, up to five redacted crash reports of the application's own folder
// under `crash-reports/`. Core dumps are never taken: they hold recorded
// output.
//
// The folder is staged in a private temporary directory (removed whatever
// the outcome) and packed by platform/qt/zip_archive, which replaces only a
// file at the destination, never a directory.
//
// Main thread only. The bm runs and the log read happen on threads of their
// own; the result is handed to `done` on `context`'s thread, and not at all
// once `context` is gone.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "BrumletKit/BmClient.hpp"
#include "BrumletKit/DiagnosticsFacts.hpp"

namespace BrumletBar::DiagnosticsExport {

struct Outcome {
  enum class Kind { saved, failed, cancelled };
  Kind kind = Kind::cancelled;
  QString text;       ///< saved: the zip's path; failed: the readable message
  bool shown = true;  ///< saved by `run`: whether a file manager showed it

  static Outcome saved(QString path, bool shown = true) { return {Kind::saved, std::move(path), shown}; }
  static Outcome failed(QString message) { return {Kind::failed, std::move(message)}; }
  static Outcome cancelled() { return {Kind::cancelled, {}}; }
  friend bool operator==(const Outcome&, const Outcome&) = default;
};
using Done = std::function<void(Outcome)>;

/// Asks for the destination in a file chooser (zip files; the default name
/// "Brumlet Diagnostics <date>.zip"), writes there, and shows the written zip
/// in the file manager; `saved` comes once the desktop has answered, saying
/// whether it was shown. Cancelling writes nothing and gives `cancelled`.
void run(std::optional<BrumletKit::BmClient> bm, QObject* context, Done done);
/// Writes the zip at `zip` (any name: a path without ".zip" is used as it
/// is); `saved` with that same path, or `failed`. Without a client the zip
/// still comes, with less in it.
void write(const QString& zip, std::optional<BrumletKit::BmClient> bm, QObject* context, Done done);

/// The facts of the report: `bm --version`, `bm --json doctor` and
/// `bm --json sessions --all` one after the other (each failure only leaves
/// its fact out), then the machine, the settings, the screens (none without
/// a display), the log lines of the last day and the crash reports' names.
void gather(std::optional<BrumletKit::BmClient> bm, QObject* context,
            std::function<void(BrumletKit::DiagnosticsFacts)> done);

/// `$XDG_STATE_HOME/brumlet/crash-reports`: the application's own crash
/// reports, beside its log.
QString crashReportFolder();

}  // namespace BrumletBar::DiagnosticsExport
