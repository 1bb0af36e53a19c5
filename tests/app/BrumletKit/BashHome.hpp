// A temporary HOME whose interactive bash loads the recording hook when
// brumlet-shell wraps it (BRUMLET_NONCE set), with a plain "$ " prompt: the
// start of every test that records a real bash for the real bm.
#pragma once

#include "core/hooks.hpp"
#include "tests/support/temp_dir.hpp"

namespace brumlet_test {

/// False when there is no bash to record (the test should skip).
inline bool prepareBashHome(const TempDir& home) {
  using brumlet_core::hooks::Shell;
  if (!brumlet_core::hooks::is_program("/bin/bash")) return false;
  write_file(home / "hook.bash", Shell(Shell::Bash).script());
  write_file(home / ".bashrc", "PS1='$ '\n[ -n \"$BRUMLET_NONCE\" ] && source ~/hook.bash\n");
  return true;
}

}  // namespace brumlet_test
