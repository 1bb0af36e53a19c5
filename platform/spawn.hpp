// Starting a helper program (the clipboard tool, `bm completions`) with its
// three standard descriptors chosen by the caller. Stateless, thread-safe.
#pragma once

#include <sys/types.h>

#include <array>
#include <expected>
#include <string>
#include <vector>

namespace brumlet_platform::spawn {

/// Starts `argv[0]`, searched on PATH, with our environment. `stdio[i]`
/// becomes the child's descriptor i; -1 gives it /dev/null. The child starts
/// with SIGPIPE at its default, whatever this process ignores, and inherits
/// no other descriptor of ours as long as ours are close-on-exec. Gives the
/// child's pid, or the error number of the failed start.
std::expected<pid_t, int> start(const std::vector<std::string>& argv, std::array<int, 3> stdio);

}  // namespace brumlet_platform::spawn
