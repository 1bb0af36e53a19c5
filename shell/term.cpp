/*
 * Puts standard input into raw mode and back, and reads the terminal's name and size. Entering raw
 * mode keeps the old modes twice: in the returned guard, for ordinary exits, and in a global for
 * signal handlers. An atomic flag says whether the global copy may be written back, and taking it
 * clears it.
 */
#include "shell/term.hpp"

#include <atomic>
#include <climits>
#include <sys/ioctl.h>
#include <unistd.h>

#include "shell/debug_log.hpp"
#include "platform/text.hpp"

namespace brumlet_shell::term {
namespace {

// The last saved modes, readable from a signal handler: written once before
// `armed` is raised, never while armed.
struct termios emergency_modes;
std::atomic<bool> armed{false};

}  // namespace

void RawModeGuard::restore() noexcept {
  if (!active_) return;
  active_ = false;
  armed.store(false);
  (void)::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
}

std::expected<RawModeGuard, std::error_code> enter_raw_mode() {
  struct termios saved;
  if (::tcgetattr(STDIN_FILENO, &saved) < 0) return std::unexpected(std::error_code(errno, std::system_category()));
  struct termios raw = saved;
  ::cfmakeraw(&raw);
  // Lowered before the struct is rewritten, so a handler that interrupts the copy finds false and
  // writes nothing half-filled.
  armed.store(false);
  emergency_modes = saved;
  armed.store(true);
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) < 0) {
    int e = errno;
    armed.store(false);
    return std::unexpected(std::error_code(e, std::system_category()));
  }
  return RawModeGuard(saved);
}

void restore_saved_modes() noexcept {
  if (armed.exchange(false)) (void)::tcsetattr(STDIN_FILENO, TCSANOW, &emergency_modes);
}

std::optional<std::string> tty_name() {
  if (!::isatty(STDIN_FILENO)) return std::nullopt;
  char buf[PATH_MAX];
  // A terminal whose name cannot be read gives an empty string, not none.
  if (::ttyname_r(STDIN_FILENO, buf, sizeof buf) != 0) return std::string();
  return brumlet_platform::text::lossy_utf8(buf);
}

std::optional<Size> window_size(int fd) {
  struct winsize ws = {};
  if (::ioctl(fd, TIOCGWINSZ, &ws) < 0 || ws.ws_row == 0 || ws.ws_col == 0) return std::nullopt;
  return Size{ws.ws_col, ws.ws_row};
}

}  // namespace brumlet_shell::term
