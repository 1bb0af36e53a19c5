#include "BrumletKit/MenuState.hpp"

#include <QCoreApplication>

namespace BrumletKit {

MenuState MenuState::from(const QList<SessionInfo>& sessions) {
  MenuState state;
  const CommandInfo* newest = nullptr;
  for (const SessionInfo& session : sessions) {
    state.running += int(session.running.size());
    if (!session.last || !session.last->isFinished()) continue;
    // Strictly later only: among equal ends the first session keeps it.
    if (!newest || session.last->endedAtMs.value_or(0) > newest->endedAtMs.value_or(0)) newest = &*session.last;
  }
  state.lastFailed = newest && newest->failed();
  return state;
}

MenuState MenuState::unavailable(const QString& problem) { return {0, false, problem}; }

std::optional<QString> MenuState::problemLine() const {
  if (!problem) return std::nullopt;
  return QCoreApplication::translate("MenuState", "Not up to date: %1").arg(*problem);
}

QString MenuState::toolTip() const {
  if (problem) return u"Brumlet — "_qs + *problemLine();
  if (running == 1) return QCoreApplication::translate("MenuState", "Brumlet — 1 command running");
  if (running != 0) return QCoreApplication::translate("MenuState", "Brumlet — %n commands running", nullptr, running);
  if (lastFailed) return QCoreApplication::translate("MenuState", "Brumlet — the last command failed");
  return u"Brumlet"_qs;
}

}  // namespace BrumletKit
