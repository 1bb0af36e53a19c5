// The interface language: the translations this build carries, the stored
// choice, and switching (which restarts Brumlet).
//
// The translations are the `brumlet_<code>.qm` files of the program's
// translations folder, plus "en", the language the texts are written in
// (its file holds only the plural forms of counted texts).
// The choice is kept under `kKey` in the standard Defaults as a
// one-element list, absent while the system's language is followed; it
// takes effect at the next start, when `installTranslator` loads it, so
// `apply` reopens Brumlet.
//
// Main thread only.
#pragma once

#include <functional>

#include <QString>
#include <QStringList>

class QCoreApplication;
class QMessageBox;

namespace BrumletKit {
class Defaults;
}

namespace BrumletBar::settings::AppLanguage {

/// Where the language switch reads and acts; `system()` is what the three
/// functions use. Tests replace parts of it and put it back.
struct System {
  /// The folder of the `brumlet_<code>.qm` files.
  QString translations;
  /// Null: BrumletKit::Defaults::standard().
  BrumletKit::Defaults* defaults = nullptr;
  /// The system's preferred languages, most wanted first.
  std::function<QStringList()> preferred;
  /// This program's path (what the relaunch starts).
  QString program;
  /// Starts `program` with `arguments` without waiting; false when it did not start.
  std::function<bool(const QString& program, const QStringList& arguments)> launch;
  std::function<void()> quit;
  /// Shows the failure alert (modal).
  std::function<void(QMessageBox& alert)> alert;

  /// The running program's: its translations folder, the standard
  /// defaults, QLocale::system().uiLanguages(), a detached start marked as
  /// a relaunch (kRelaunchVariable), QCoreApplication::quit, exec().
  static System real();
};
System& system();

/// Set in the relaunched program's environment, so its start waits for the
/// quitting one instead of handing itself over to it.
inline constexpr const char* kRelaunchVariable = "BRUMLET_RELAUNCH";
/// The key of the stored choice.
inline constexpr const char* kKey = "AppleLanguages";

/// The language codes Brumlet has texts for, sorted.
QStringList available();
/// The chosen language, else the system's when Brumlet has it; empty to
/// follow the system.
QString current();
/// Stores `code` (empty: follow the system) and restarts Brumlet.
void apply(const QString& code);

/// `<prefix>/share/brumlet/translations` beside an installed program's
/// `<prefix>/bin`, else `translations` beside a build tree's `bin`.
QString translationsFolder(const QString& programFolder);
/// The codes of the `brumlet_<code>.qm` files in `folder` and "en", sorted, once each.
QStringList codesIn(const QString& folder);
/// The first of `preferred` that is in `available`, exactly or by its
/// language part ("de-DE" → "de"); empty when it is in neither form.
QString match(const QString& preferred, const QStringList& available);
/// The language's own name for itself, each word capitalised ("en":
/// "English"); the code itself when the platform has no name for it.
QString displayName(const QString& code);
/// Loads the translation of current() (English when that is empty) into
/// `app`, and Qt's own for that language when the system has it, before any
/// window is made; false when Brumlet's file is missing or unusable.
bool installTranslator(QCoreApplication& app);

}  // namespace BrumletBar::settings::AppLanguage
