#include "BrumletKit/MenuState.hpp"

#include <QCoreApplication>

namespace BrumletKit {

namespace {

/// The later of two finished commands; strictly later only, so among equal
/// ends the one met first keeps it.
const CommandInfo* later(const CommandInfo* held, const CommandInfo& other) {
  if (!held || other.endedAtMs.value_or(0) > held->endedAtMs.value_or(0)) return &other;
  return held;
}

/// What speaks for `session`: its last command when finished, else its
/// newest finished command among `recent`.
const CommandInfo* finishedOf(const SessionInfo& session, const QList<CommandInfo>& recent) {
  if (session.last && session.last->isFinished()) return &*session.last;
  const CommandInfo* newest = nullptr;
  for (const CommandInfo& command : recent)
    if (command.session == session.id && command.isFinished()) newest = later(newest, command);
  return newest;
}

}  // namespace

MenuState MenuState::from(const QList<SessionInfo>& sessions, const QList<CommandInfo>& recent) {
  MenuState state;
  const CommandInfo* newest = nullptr;
  for (const SessionInfo& session : sessions) {
    state.running += int(session.running.size());
    if (const CommandInfo* finished = finishedOf(session, recent)) newest = later(newest, *finished);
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
