// Which tty belongs to exactly the terminal window in front, so copy-latest
// can take that window's latest command instead of the terminal's most
// recently active one. Asked while exact windows are on, which they are unless
// the user turned it off: no desktop here asks the user's leave for it, as
// the scripting permission elsewhere would. Any doubt gives no answer and the
// usual card choice.
//
// On X11 a terminal cannot be asked for its front tab, so the answer comes
// from the process tree: below the process that owns the active window, each
// branch's first process with a controlling terminal names that branch's tty
// (the wrapper runs the shell on a pty of its own, and a session records the
// terminal's tty, the one above it). Processes that carry the active window's
// id in WINDOWID win over the rest. Exactly one tty left is the answer. A
// terminal with one process per window thus answers exactly; one process for
// all its windows gives no answer.
//
// The probe only reads procfs, starts nothing and visits a bounded number of
// processes: those below the window's process, through the children lists
// of their threads (the whole table where the kernel keeps no such lists);
// it runs on its own thread under the 1.5 s limit of a process-wide
// TimedQuery. Main thread for `frontTTY`; the probe functions
// are pure or read /proc only, any thread.
#pragma once

#include <sys/types.h>

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "BrumletBar/desktop/TimedQuery.hpp"
#include "platform/proc_tree.hpp"

namespace BrumletKit {
class Defaults;
}

namespace BrumletBar::WindowMatch {

/// Whether exact windows are asked for: BrumletKit::preciseWindows as
/// stored, else its fallback.
bool isOn(const BrumletKit::Defaults& defaults);
/// How long the copy shortcut waits for an answer.
inline constexpr std::chrono::milliseconds limit{1500};
/// The most processes one question looks at.
inline constexpr std::size_t maxProcesses = 8192;

/// The tty of `window`, owned by `pid`; none when it cannot be told.
using Probe = std::function<std::optional<QString>(pid_t pid, std::uint32_t window)>;

/// The process-wide query: one question at a time, however often asked.
TimedQuery& query();

/// Answers `done` on the main thread with the front window's tty, or none:
/// at once (without probing) when the setting is turned off; else within `within`.
/// `terminal` is the recorded terminal in front; `pid` and `window` are the
/// active window's, captured when the shortcut fired.
void frontTTY(const QString& terminal, pid_t pid, std::uint32_t window, const BrumletKit::Defaults& defaults,
              QObject* context, std::function<void(std::optional<QString>)> done, Probe probe = {},
              TimedQuery* timed = nullptr, std::chrono::milliseconds within = limit);

/// The rule above over one snapshot of the process table. `windowIdOf` reads
/// a process's WINDOWID (asked only for branch heads); `uid` is the user
/// whose processes count.
std::optional<QString> match(const std::vector<brumlet_platform::proc::Process>& processes,
                             const std::function<std::optional<std::string>(pid_t)>& windowIdOf, pid_t pid,
                             std::uint32_t window, uid_t uid);

/// The rule over the live /proc, for this user: the same answer as over
/// every process, from the part of the table below `pid`.
std::optional<QString> probe(pid_t pid, std::uint32_t window);

}  // namespace BrumletBar::WindowMatch
