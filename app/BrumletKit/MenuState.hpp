// The small value every always-visible surface renders (tray icon, island,
// floating bubble, side dock tab): commands running, whether the last one
// failed, and why the state may be stale. A plain value, any thread.
#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "BrumletKit/CommandInfo.hpp"
#include "BrumletKit/SessionInfo.hpp"

namespace BrumletKit {

struct MenuState {
  int running = 0;                 ///< commands running in the open terminals
  bool lastFailed = false;         ///< the most recently finished command failed
  std::optional<QString> problem;  ///< the error that stopped the last refresh

  /// Every running command counts; the most recently finished command of the
  /// sessions (absent end: 0; ties: the first session) decides lastFailed.
  /// A session's `last` speaks for it when finished; while it runs, its
  /// newest finished command among `recent` does, so an older failure of
  /// another session cannot show through.
  static MenuState from(const QList<SessionInfo>& sessions, const QList<CommandInfo>& recent = {});
  static MenuState unavailable(const QString& problem);

  /// "Not up to date: <problem>" (localised), absent without a problem.
  std::optional<QString> problemLine() const;
  /// The problem, else the running count, else the failure, else "Brumlet".
  QString toolTip() const;

  friend bool operator==(const MenuState&, const MenuState&) = default;
};

}  // namespace BrumletKit
