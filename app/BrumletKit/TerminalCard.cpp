/*
 * Lists the command ids a card offers, the running command ahead of the finished ones.
 */
#include "BrumletKit/TerminalCard.hpp"

#include <algorithm>

#include "BrumletKit/TerminalCards.hpp"

namespace BrumletKit {

std::optional<std::int64_t> TerminalCard::latestId() const {
  if (running) return running->id;
  return fallbackId();
}

std::optional<std::int64_t> TerminalCard::fallbackId() const {
  if (commands.isEmpty()) return std::nullopt;
  return commands.front().id;
}

QList<std::int64_t> TerminalCard::ids(qsizetype limit) const {
  QList<std::int64_t> out;
  if (running) out << running->id;
  // `limit` counts finished commands only: with one running and a limit of 3, up to four ids come
  // back.
  for (qsizetype i = 0; i < std::min(limit, commands.size()); ++i) out << commands[i].id;
  return out;
}

qsizetype TerminalCard::hiddenCount() const {
  return std::max<qsizetype>(0, commands.size() - TerminalCards::shownCommands);
}

}  // namespace BrumletKit
