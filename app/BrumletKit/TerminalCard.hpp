// One recorded shell session (a terminal tab, window or pane) as the picker
// and copy-latest see it: where it runs, whether it is still open, what runs
// in it and its newest finished commands. A plain value; any thread.
#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

#include "BrumletKit/CommandInfo.hpp"

namespace BrumletKit {

struct TerminalCard {
  QString id;        ///< the session id
  QString terminal;  ///< the terminal application's display name, not its id
  QString directory;  ///< the representative command's folder, "~"-abbreviated
  std::optional<QString> branch;
  std::optional<QString> tty;
  bool isOpen = false;  ///< the session is listed and has not ended
  std::optional<CommandInfo> running;
  QList<CommandInfo> commands;  ///< finished, copyable, newest first, at most TerminalCards::maxCommands
  std::int64_t lastActivityMs = 0;

  /// The running command, else the newest command.
  std::optional<std::int64_t> latestId() const;
  /// The newest command: what a running command's copy falls back to.
  std::optional<std::int64_t> fallbackId() const;
  /// The running command's id, then the first `limit` commands' ids.
  QList<std::int64_t> ids(qsizetype limit) const;
  QList<std::int64_t> ids() const { return ids(commands.size()); }
  /// Commands beyond those shown when the card is not expanded.
  qsizetype hiddenCount() const;
  bool hasCommand() const { return running || !commands.isEmpty(); }

  friend bool operator==(const TerminalCard&, const TerminalCard&) = default;
};

}  // namespace BrumletKit
