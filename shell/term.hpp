// The user's terminal as the wrapper sees it through standard input and
// output: its name, its window size and raw mode. The modes saved when raw
// mode is entered are also kept where the terminate handler and the fatal
// signal handlers can write them back (restore_saved_modes is
// async-signal-safe). Used from the main thread, except restore_saved_modes.
#pragma once

#include <termios.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <system_error>

namespace brumlet_shell::term {

/// The modes standard input had before raw mode; dropping the guard writes
/// them back (TCSANOW, a failure ignored).
class RawModeGuard {
 public:
  explicit RawModeGuard(const struct termios& saved) : saved_(saved), active_(true) {}
  RawModeGuard(RawModeGuard&& other) noexcept : saved_(other.saved_), active_(other.active_) {
    other.active_ = false;
  }
  RawModeGuard& operator=(RawModeGuard&&) = delete;
  RawModeGuard(const RawModeGuard&) = delete;
  ~RawModeGuard() { restore(); }

  /// Writes the saved modes back now; later calls do nothing.
  void restore() noexcept;

  const struct termios& saved() const noexcept { return saved_; }

 private:
  struct termios saved_;
  bool active_;
};

/// Saves the modes of standard input and makes it raw (cfmakeraw, TCSANOW).
std::expected<RawModeGuard, std::error_code> enter_raw_mode();

/// Writes back the modes saved by the last enter_raw_mode, if still raw.
/// Async-signal-safe: for the terminate handler and fatal signals.
void restore_saved_modes() noexcept;

/// The tty name of standard input (invalid UTF-8 replaced), none when
/// standard input is no terminal.
std::optional<std::string> tty_name();

/// The window size of `fd`; none when it cannot be read or is zero.
struct Size {
  std::uint16_t cols = 80;
  std::uint16_t rows = 24;
};
std::optional<Size> window_size(int fd);

}  // namespace brumlet_shell::term
