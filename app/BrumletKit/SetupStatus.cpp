/*
 * Reduces the list of checks to flags. The ids "rc" and "recording" are judged by their first
 * entry alone, the others by whether some entry matches, so a list without an id leaves its flag
 * false. Order counts in one place: needsUpdate is built from runsShellFromPath and helperBroken,
 * which must be set before it.
 */
#include "BrumletKit/SetupStatus.hpp"

#include <algorithm>

namespace BrumletKit {

SetupStatus SetupStatus::from(const QList<DoctorCheck>& checks) {
  using Level = DoctorCheck::Level;
  // The pointer leads into `checks`, which must outlive its use.
  const auto first = [&](QStringView id) -> const DoctorCheck* {
    auto it = std::ranges::find_if(checks, [&](const DoctorCheck& c) { return c.id == id; });
    return it == checks.end() ? nullptr : &*it;
  };
  const auto any = [&](auto&& pred) { return std::ranges::any_of(checks, pred); };
  const auto notOk = [](QStringView id) { return [id](const DoctorCheck& c) { return c.id == id && !c.isOk(); }; };

  const DoctorCheck* rc = first(u"rc");
  const DoctorCheck* recording = first(u"recording");

  SetupStatus s;
  // One check has one level, so needsSetup and unsupportedShell are never both true.
  s.needsSetup = rc && rc->level == Level::fail;
  s.unsupportedShell = rc && rc->level == Level::warn;
  s.runsShellFromPath = any(notOk(u"rc_bin"));
  // A missing helper only matters once the start-up lines are known to be
  // ours: before the setup it is the setup's job, not a relink's.
  const bool setupPresent =
      (rc && rc->level == Level::ok) || any([](const DoctorCheck& c) { return c.id == u"rc_version"; });
  s.helperBroken = setupPresent && any([](const DoctorCheck& c) { return c.runsMissingHelper(); });
  s.needsUpdate = s.runsShellFromPath || s.helperBroken || any(notOk(u"rc_version")) || any(notOk(u"bash_login"));
  if (auto it = std::ranges::find_if(checks, notOk(u"agents")); it != checks.end()) s.agentProblem = *it;
  s.recordingWorks = recording && recording->level == Level::ok;
  for (const DoctorCheck& c : checks)
    if (!c.isOk()) s.problems.append(c);
  return s;
}

}  // namespace BrumletKit
