// The terminals the user added to the recorded ones: the application's side
// of `[record] terminals` in the configuration file, which it reads and
// changes only through bm and never keeps a copy of. On Linux an
// application is known by its executable name (what the wrapper compares
// with that list), so the ids here are such names.
//
// Every successful bm answer replaces the whole list (first occurrences in
// bm's order), clears the error and hands the list to the terminal cards
// (TerminalCards' customTerminals and appNames, written only here); a failed
// one keeps the list and sets `error` to the failure's text. Operations are
// neither queued nor cancelled: overlapping ones apply their answers in the
// order they finish, and an answer that arrives after the model is gone is
// dropped.
//
// The candidates are the running applications with an ordinary window that
// are neither known here nor already listed. Main thread only.
#pragma once

#include <sys/types.h>

#include <vector>

#include <QIcon>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include "BrumletBar/desktop/RunningApps.hpp"
#include "BrumletBar/seams/ExtraTerminalsModel.hpp"
#include "BrumletKit/BmClient.hpp"

namespace BrumletBar {
class DesktopApps;
}

namespace BrumletBar::settings {

class ExtraTerminals : public QObject, public BrumletBar::ExtraTerminalsModel {
  Q_OBJECT
  Q_PROPERTY(QStringList ids READ ids NOTIFY idsChanged)
  Q_PROPERTY(QString error READ error NOTIFY errorChanged)

 public:
  /// `running`: the desktop's running applications, null where the desktop
  /// layer sees no other application's windows. `apps`: the installed
  /// applications for names and icons, null for none. Both must outlive the
  /// model.
  ExtraTerminals(BrumletKit::BmClient bm, RunningApps* running, const DesktopApps* apps,
                 QObject* parent = nullptr);

  const QStringList& ids() const { return ids_; }
  /// Empty when the last operation succeeded (or none has ended yet).
  const QString& error() const { return error_; }

  void load() override;
  /// Asks bm to add the application's id; an application without one is ignored.
  void add(const RunningApp& app);
  void remove(const QString& id);

  /// Whether the desktop layer lets the model see running applications.
  bool seesApplications() const { return running_ != nullptr; }
  /// The running applications the menu offers now.
  std::vector<RunningApp> candidates() const;
  /// Of `running`, those with an ordinary window that are not process
  /// `self`, not known, not unsupported, not in `excluding` and not an id bm
  /// would refuse; sorted by name (plain comparison, stable).
  static std::vector<RunningApp> candidates(std::vector<RunningApp> running, const QStringList& excluding,
                                            pid_t self);

  /// The ids never offered: the built-in bundle identifiers, every
  /// application the terminal cards know, and this application.
  static const QSet<QString>& knownBundleIds();
  /// Whether bm accepts `id` as a terminal id (not empty, no leading "-",
  /// no control characters).
  static bool acceptable(const QString& id);

  /// The installed application's name, else the id itself.
  QString displayName(const QString& id) const;
  /// The installed application's icon (its theme name or file), else null.
  QIcon icon(const QString& id) const;
  /// A desktop entry's `Icon`: a file path or a name in the icon theme.
  static QIcon iconNamed(const QString& iconName);

 signals:
  void idsChanged();
  void errorChanged();

 private:
  void answered(const BrumletKit::BmClient::Result<QStringList>& result);
  void apply(const QStringList& list);
  void setError(const QString& error);

  BrumletKit::BmClient bm_;
  RunningApps* running_;
  const DesktopApps* apps_;
  QStringList ids_;
  QString error_;
};

}  // namespace BrumletBar::settings
