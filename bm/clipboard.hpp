// Putting text on the user's clipboard from a terminal program on Linux:
// BRUMLET_CLIPBOARD (a command split into words, never given to a shell),
// else wl-copy on Wayland, xclip or xsel on X11, else the OSC 52 sequence
// written to the controlling terminal. Runs on the calling thread; the
// helper's own output goes to /dev/null so a daemonising helper never keeps
// our standard streams open.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace brumlet_bm::clipboard {

/// The words of a BRUMLET_CLIPBOARD value: split at white space, with single
/// and double quotes grouping words (no expansion of any kind).
std::vector<std::string> split_words(std::string_view value);

/// The helper command to use, or an empty vector for OSC 52. A helper for
/// a display is chosen only when that display is reachable.
std::vector<std::string> choose_helper();

/// How the text went: "copied with xclip", "sent to the terminal (OSC 52)".
struct Copied {
  std::string way;
  bool osc52 = false;
};

/// Copies `text`; the error says what is missing, never a tool that is there.
std::expected<Copied, std::string> copy(std::string_view text);

/// Said once to a user inside tmux whose copy went by OSC 52.
inline constexpr std::string_view kTmuxHint =
    "tmux passes OSC 52 on to your terminal only with set-clipboard on (add \"set -g set-clipboard on\" to "
    "~/.tmux.conf)";

/// The OSC 52 sequence that asks the terminal to set its clipboard.
std::string osc52(std::string_view text);

}  // namespace brumlet_bm::clipboard
