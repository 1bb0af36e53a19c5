// The one status the settings show for recording, derived from the
// overview's values. A plain value; any thread.
#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "BrumletKit/DoctorCheck.hpp"

namespace BrumletKit {

struct OverviewStatus {
  enum class Kind { paused, needsAttention, notUpdated, recording, checking };
  Kind kind = Kind::checking;
  QString text;                      ///< paused: the pause check's text; notUpdated: the error
  std::optional<DoctorCheck> check;  ///< needsAttention: the first problem
  int running = 0;                   ///< recording: the commands running now

  /// The first that applies: checking, paused, needsAttention, notUpdated, recording.
  static OverviewStatus of(bool checked, const std::optional<QString>& paused, const QList<DoctorCheck>& problems,
                           const std::optional<QString>& statsError, int running) {
    if (!checked) return {};
    if (paused) return {Kind::paused, *paused, std::nullopt, 0};
    if (!problems.isEmpty()) return {Kind::needsAttention, {}, problems.front(), 0};
    if (statsError) return {Kind::notUpdated, *statsError, std::nullopt, 0};
    return {Kind::recording, {}, std::nullopt, running};
  }
  bool isLive() const { return kind == Kind::recording; }

  friend bool operator==(const OverviewStatus&, const OverviewStatus&) = default;
};

}  // namespace BrumletKit
