// One recorded shell session as bm prints it, with its running and last
// command. A plain value, immutable once decoded (BmJSON), safe to hand
// between threads.
#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

#include "BrumletKit/CommandInfo.hpp"

namespace BrumletKit {

struct SessionInfo {
  QString id;       ///< unique in a list of sessions
  QString shortId;  ///< bm's short form of the id, for display
  std::int32_t pid = 0;
  std::optional<QString> tty;       ///< the session's terminal device, when known
  std::optional<QString> terminal;  ///< the recognised terminal's id, when known
  std::int64_t startedAtMs = 0;
  std::optional<std::int64_t> endedAtMs;  ///< absent while the session is open
  QList<CommandInfo> running;             ///< its commands running now (may be empty)
  std::optional<CommandInfo> last;        ///< its most recent command

  bool isOpen() const { return !endedAtMs; }

  friend bool operator==(const SessionInfo&, const SessionInfo&) = default;
};

}  // namespace BrumletKit
