// Process facts read from the kernel through /proc: the short command name and
// parent of a process, and the path of the running program. These stand in for
// the per-process kernel queries other systems offer. Every function is
// stateless and thread-safe; a process that is gone, or a /proc entry that
// cannot be read or parsed, gives no answer rather than an error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace brumlet_platform::proc {

/// What /proc/<pid>/stat says of a process that matters here.
struct Stat {
  std::string comm;   ///< the kernel's short command name, raw bytes
  char state = '?';   ///< R, S, D, Z (exited, not yet reaped), ...
  pid_t ppid = 0;     ///< the parent's process id
  pid_t pgrp = 0;     ///< process group
  pid_t session = 0;  ///< session id
  int tty_nr = 0;     ///< controlling terminal's device number; 0 for none (or a line cut short)
};

/// Parses the text of a /proc/<pid>/stat file. The command name is whatever
/// lies between the first "(" and the last ")": it may itself hold blanks and
/// parentheses, so only the last ")" safely ends it.
std::optional<Stat> parse_stat(std::string_view text);

/// Reads and parses /proc/<pid>/stat; none for a negative or vanished pid.
std::optional<Stat> read_stat(pid_t pid);

/// The start of a process in clock ticks after boot (the 22nd field of the
/// text of /proc/<pid>/stat); none when the line holds no such number.
std::optional<std::uint64_t> parse_start_ticks(std::string_view stat);

/// When process `pid` started, in Unix milliseconds; none when it is gone
/// or cannot be read. Up to a second early (the boot time is kept in whole
/// seconds), never late, while the wall clock is not set back.
std::optional<std::int64_t> started_at_ms(pid_t pid);

/// The name a process's application goes by: its identity wherever the
/// system keys a table by application (the wrapper's launching terminal, the
/// application in front). The kernel keeps 15 bytes of a command name; when
/// `comm` may have been cut there, the file name of /proc/<pid>/exe is the
/// whole name provided it begins with `comm` (an interpreter's file name does
/// not, and then `comm` stands).
std::string application_name(pid_t pid, std::string_view comm);
/// The same for a process whose command name is read first; none when gone.
std::optional<std::string> application_name(pid_t pid);

/// The path of the running program (/proc/self/exe), none when unknown.
std::optional<std::filesystem::path> self_exe();

/// The number of tasks before the "/" in the text of /proc/loadavg
/// ("0.42 1.55 2.38 3/523 12345"): those running or ready to run.
std::optional<unsigned> parse_runnable(std::string_view loadavg);

/// The tasks of the whole machine running or ready to run at this moment,
/// the caller among them (/proc/loadavg); none when unknown.
std::optional<unsigned> runnable_now();

}  // namespace brumlet_platform::proc
