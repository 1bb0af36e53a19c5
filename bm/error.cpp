/*
 * Builds the error for an empty history and decides, by looking for the setup marker in the shell
 * start-up files, whether its message also points to bm setup.
 */
#include "bm/error.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>

namespace brumlet_bm {
namespace {

// The start-up files that the setup writes its marked block into.
bool setup_block_present() {
  const char* home = std::getenv("HOME");
  // Without HOME no file is looked at, even if ZDOTDIR is set, so the message carries the hint.
  if (!home || !*home) return false;
  const std::string h = home;
  const char* zdot = std::getenv("ZDOTDIR");
  const std::string files[] = {
      h + "/.bashrc",
      (zdot && *zdot ? std::string(zdot) : h) + "/.zshrc",
      h + "/.config/fish/conf.d/brumlet.fish",
  };
  for (const auto& f : files) {
    std::ifstream in(f);
    // A missing or unreadable file counts as one without the block.
    if (!in) continue;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find("# >>> brumlet >>>") != std::string::npos) return true;
  }
  return false;
}

}  // namespace

BmError nothing_recorded() {
  if (setup_block_present()) return BmError::failure("nothing recorded yet");
  return BmError::failure("nothing recorded yet (run bm setup)");
}

}  // namespace brumlet_bm
