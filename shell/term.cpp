#include "shell/term.hpp"

#include <atomic>
#include <climits>
#include <sys/ioctl.h>
#include <unistd.h>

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
  if (::ttyname_r(STDIN_FILENO, buf, sizeof buf) != 0) return std::string();
  return lossy_utf8(buf);
}

std::optional<Size> window_size(int fd) {
  struct winsize ws = {};
  if (::ioctl(fd, TIOCGWINSZ, &ws) < 0 || ws.ws_row == 0 || ws.ws_col == 0) return std::nullopt;
  return Size{ws.ws_col, ws.ws_row};
}

std::string lossy_utf8(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(in[i]); };
  std::size_t i = 0;
  while (i < in.size()) {
    unsigned char c = byte(i);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool ok = len > 0 && i + len <= in.size();
    for (std::size_t k = 1; ok && k < len; ++k) ok = (byte(i + k) & 0xC0) == 0x80;
    if (ok && len > 1) {
      // Reject overlong forms, surrogates and values above U+10FFFF.
      unsigned cp = c & (0x7F >> len);
      for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (byte(i + k) & 0x3F);
      static constexpr unsigned kMin[] = {0, 0, 0x80, 0x800, 0x10000};
      ok = cp >= kMin[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    }
    if (ok) {
      out.append(in.substr(i, len));
      i += len;
    } else {
      out.append("\xEF\xBF\xBD");
      ++i;
    }
  }
  return out;
}

}  // namespace brumlet_shell::term
