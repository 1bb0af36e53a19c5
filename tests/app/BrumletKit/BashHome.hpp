// A temporary HOME whose interactive bash loads the recording hook when
// brumlet-shell wraps it (BRUMLET_NONCE set), with a plain "$ " prompt: the
// start of every test that records a real bash for the real bm.
#pragma once

#include <string>
#include <vector>

#include "BrumletKit/BmClient.hpp"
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

/// The environment of brumlet-shell and bm over that home, as if a VTE
/// terminal ran them: the built programs first on PATH, the store in `data`.
inline BrumletKit::BmClient::Environment bashEnvironment(const QString& home, const QString& data) {
  return {{"PATH", QStringLiteral(BRUMLET_BIN_DIR) + ":/usr/local/bin:/usr/bin:/bin"},
          {"HOME", home},
          {"SHELL", "/bin/bash"},
          {"TERM", "xterm-256color"},
          {"LANG", "C.UTF-8"},
          {"VTE_VERSION", "7600"},
          {"XDG_CONFIG_HOME", home + "/.config"},
          {"XDG_DATA_HOME", home + "/.local/share"},
          {"BRUMLET_HOME", data},
          {"BRUMLET_CONFIG", home + "/config.toml"}};
}

/// `env` as NAME=value lines, for programs the test starts itself.
inline std::vector<std::string> environmentLines(const BrumletKit::BmClient::Environment& env) {
  std::vector<std::string> lines;
  for (auto it = env.cbegin(); it != env.cend(); ++it) lines.push_back((it.key() + '=' + it.value()).toStdString());
  return lines;
}

}  // namespace brumlet_test
