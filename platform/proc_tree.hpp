// The process tree as /proc shows it at one moment: who is whose parent, whose
// user it runs as and on which controlling terminal, and a process's starting
// environment. Stand-ins for the process queries other systems offer the
// application. Stateless and thread-safe; processes come and go while /proc
// is read, so a snapshot may miss or half-see one, and whatever cannot be read
// is left out rather than reported.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brumlet_platform::proc {

struct Process {
  pid_t pid = 0;
  pid_t ppid = 0;
  uid_t uid = 0;   ///< the owner of its /proc entry: its effective user
  int tty_nr = 0;  ///< controlling terminal, 0 for none
  friend bool operator==(const Process&, const Process&) = default;
};

/// Every process readable in /proc, at most `limit` of them.
std::vector<Process> list_processes(std::size_t limit);

/// `root` first, then the processes below it, at most `limit` in all: the
/// children of `root` and of every process found that `descend` takes, each
/// read from the children lists of its threads (/proc/<pid>/task/<tid>/children),
/// so only that part of the table is visited. Empty when `root` is gone; none
/// when the kernel keeps no children lists (read list_processes instead).
/// `proc` is where procfs is mounted.
std::optional<std::vector<Process>> descendants(pid_t root, std::size_t limit,
                                                const std::function<bool(const Process&)>& descend,
                                                const std::string& proc = "/proc");

/// The value of `name` in the environment `pid` started with; none when the
/// process is gone, not ours to read, or has no such variable.
std::optional<std::string> environment_value(pid_t pid, std::string_view name);

/// The device path of a controlling terminal number ("/dev/pts/3",
/// "/dev/tty2"); none for 0 and for devices that are neither.
std::optional<std::string> tty_path(int tty_nr);

}  // namespace brumlet_platform::proc
