// The digest of bm doctor's checks that drives the setup window and the
// agents page. Made only by from(); a plain value, pure, any thread.
#pragma once

#include <QList>
#include <optional>

#include "BrumletKit/DoctorCheck.hpp"

namespace BrumletKit {

struct SetupStatus {
  bool needsSetup = false;         ///< the first "rc" check fails
  bool needsUpdate = false;        ///< the shell setup must be written again
  bool runsShellFromPath = false;  ///< some "rc_bin" check is not ok
  bool helperBroken = false;       ///< the start-up lines run a program that is missing
  std::optional<DoctorCheck> agentProblem;  ///< the first "agents" check that is not ok
  bool unsupportedShell = false;            ///< the first "rc" check warns
  bool recordingWorks = false;              ///< the first "recording" check is ok
  QList<DoctorCheck> problems;              ///< every check that is not ok, in order

  /// `checks` in bm's order.
  static SetupStatus from(const QList<DoctorCheck>& checks);

  friend bool operator==(const SetupStatus&, const SetupStatus&) = default;
};

}  // namespace BrumletKit
