// The environment of a recorded terminal in the tests that type bm at a real
// prompt: a private home, data directory and clipboard file, no configuration.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace bm_test {

inline std::string zsh_path() { return ::access("/usr/bin/zsh", X_OK) == 0 ? "/usr/bin/zsh" : "/bin/zsh"; }

/// `shell` is SHELL (the login shell); the clipboard command writes `home`/clip.
inline std::vector<std::string> prompt_env(const std::filesystem::path& home, const std::string& shell) {
  return {"PATH=" + std::string(BRUMLET_BIN_DIR) + ":/usr/local/bin:/usr/bin:/bin",
          "HOME=" + home.string(),
          "SHELL=" + shell,
          "TERM=xterm-256color",
          "LANG=C.UTF-8",
          "XDG_CONFIG_HOME=" + (home / ".config").string(),
          "BRUMLET_HOME=" + (home / "data").string(),
          "BRUMLET_CONFIG=/nonexistent",
          "BRUMLET_CLIPBOARD=sh -c 'cat > \"$0\"' " + (home / "clip").string()};
}

}  // namespace bm_test
