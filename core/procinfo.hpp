// Process information: a process's short command name and its parent, as the
// kernel reports them. The tty-claim test uses it to tell a live wrapper from
// a stale claim and to walk up a process's ancestors. Stateless and
// thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace brumlet_core::procinfo {

struct Info {
  std::string name;     ///< short command name, invalid UTF-8 replaced by U+FFFD
  std::int32_t parent;  ///< parent process id, never negative
};

/// The command name and parent of `pid`; none for a negative pid, a process
/// that no longer exists or one that cannot be queried.
std::optional<Info> info(std::int32_t pid);

}  // namespace brumlet_core::procinfo
