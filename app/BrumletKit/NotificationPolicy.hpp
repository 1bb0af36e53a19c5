// Which just-finished commands deserve a desktop notification: only those
// past the caller's high-water mark, none while a terminal is in front, only
// long enough ones, never bm itself. The policy keeps no state: the caller
// owns the Mark and hands it in and back on every call. Plain values; any
// thread.
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

#include "BrumletKit/CommandInfo.hpp"

namespace BrumletKit {

struct NotificationPolicy {
  /// How far the policy has looked: the newest command considered. Ordered
  /// by end time, then id.
  struct Mark {
    std::int64_t endedAtMs = 0;
    std::int64_t id = 0;

    static constexpr Mark none() { return {}; }
    /// A finished row with an end time has a mark; others have none.
    static std::optional<Mark> of(const CommandInfo& row);
    /// The greatest mark among the rows; none() when no row has one.
    static Mark latest(const QList<CommandInfo>& rows);

    friend auto operator<=>(const Mark&, const Mark&) = default;
  };

  struct Decision {
    QList<CommandInfo> notify;  ///< oldest first
    Mark lastSeen;
    friend bool operator==(const Decision&, const Decision&) = default;
  };

  std::uint64_t minimumDurationMs = 0;
  QSet<QString> terminalBundleIDs;  ///< exact, case-sensitive ids (on Linux: executable names)

  /// The built-in terminal applications' ids, and the Linux terminals' executable names.
  static const QSet<QString>& defaultTerminals();

  /// The mark moves past every newer finished row, announced or not, so a row
  /// is considered once only.
  Decision evaluate(const QList<CommandInfo>& recent, Mark lastSeen,
                    const std::optional<QString>& frontmostBundleID) const;
};

}  // namespace BrumletKit
