/*
 * Picks the finished commands to announce from a list of recent ones. Rows newer than the caller's
 * mark are collected, sorted oldest first and filtered by the frontmost application, duration and
 * command; the returned mark goes into the next call.
 */
#include "BrumletKit/NotificationPolicy.hpp"

#include <algorithm>
#include <utility>

#include "BrumletKit/Presentation.hpp"

namespace BrumletKit {

std::optional<NotificationPolicy::Mark> NotificationPolicy::Mark::of(const CommandInfo& row) {
  if (!row.isFinished() || !row.endedAtMs) return std::nullopt;
  return Mark{*row.endedAtMs, row.id};
}

NotificationPolicy::Mark NotificationPolicy::Mark::latest(const QList<CommandInfo>& rows) {
  Mark best = none();
  bool any = false;
  for (const CommandInfo& row : rows) {
    // `any` lets the first mark in even if it does not exceed none().
    if (auto mark = of(row); mark && (!any || *mark > best)) {
      best = *mark;
      any = true;
    }
  }
  return best;
}

const QSet<QString>& NotificationPolicy::defaultTerminals() {
  static const QSet<QString> kTerminals = {
      "com.mitchellh.ghostty", "com.googlecode.iterm2", "com.apple.Terminal", "com.github.wez.wezterm",
      "net.kovidgoyal.kitty", "com.microsoft.VSCode", "com.microsoft.VSCodeInsiders", "com.vscodium",
      "com.todesktop.230313mzl4w4u92", "com.exafunction.windsurf", "org.alacritty", "dev.zed.Zed",
      "dev.zed.Zed-Preview",
      // The frontmost application on Linux is named by its process's executable.
      "ghostty", "gnome-terminal-server", "konsole", "kitty", "alacritty", "wezterm-gui", "foot", "xterm", "tilix",
      "xfce4-terminal", "terminator", "code"};
  return kTerminals;
}

NotificationPolicy::Decision NotificationPolicy::evaluate(const QList<CommandInfo>& recent, Mark lastSeen,
                                                          const std::optional<QString>& frontmostBundleID) const {
  QList<std::pair<Mark, const CommandInfo*>> fresh;
  for (const CommandInfo& row : recent)
    if (auto mark = Mark::of(row); mark && *mark > lastSeen) fresh.append({*mark, &row});
  // Marks compare by end time, then id: (100, 5) comes before (100, 7). The last entry is
  // therefore the new high-water mark.
  std::ranges::stable_sort(fresh, {}, &std::pair<Mark, const CommandInfo*>::first);

  // The mark is set before any filter, so commands that end while a terminal is in front are not
  // announced later.
  Decision decision{{}, fresh.isEmpty() ? lastSeen : fresh.back().first};
  if (frontmostBundleID && terminalBundleIDs.contains(*frontmostBundleID)) return decision;
  for (const auto& [mark, row] : fresh) {
    // A row without a duration passes only when the minimum is 0.
    const bool longEnough = row->durationMs ? *row->durationMs >= minimumDurationMs : minimumDurationMs == 0;
    if (longEnough && !Presentation::isBmInvocation(row->cmd)) decision.notify << *row;
  }
  return decision;
}

}  // namespace BrumletKit
