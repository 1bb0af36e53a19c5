// Pseudo-terminals and the process on their slave side, over the Linux
// facilities (posix_openpt, fork + setsid + TIOCSCTTY, waitpid). Every
// descriptor made here is close-on-exec from birth, and a spawned program
// inherits none of ours: only the slave as its standard descriptors. The
// functions are safe to call from any thread; one Child is waited for by one
// thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/fd.hpp"

namespace brumlet_platform::pty {

using brumlet_platform::fd::UniqueFd;

struct WinSize {
  std::uint16_t rows = 24;
  std::uint16_t cols = 80;
};

/// Both sides of a new pseudo-terminal and the slave's device path.
struct Pair {
  UniqueFd master;
  UniqueFd slave;
  std::string slave_name;  // "/dev/pts/N"
};

/// Opens a pair whose window has `size` (no pixel sizes).
std::expected<Pair, std::error_code> open(WinSize size);

/// Sets the window size of the terminal behind `master_fd`; the kernel sends
/// SIGWINCH to its foreground process group.
std::expected<void, std::error_code> resize(int master_fd, WinSize size);

/// How a process ended: `code` is its exit status 0 to 255, or 1 when a
/// signal ended it (`signal` then names it).
struct ExitStatus {
  std::uint32_t code = 0;
  std::optional<int> signal;
};

/// What to run on the slave side. `argv[0]` is given as is; the program is
/// `path` (no PATH search). `env` holds "NAME=value" entries.
struct Command {
  std::string path;
  std::vector<std::string> argv;
  std::vector<std::string> env;
  std::optional<std::string> cwd;  // none: keep the current directory
};

/// A spawned process. Dropping it neither kills nor reaps the process.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  Child(Child&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  /// The process id, none once the process has been waited for.
  std::optional<pid_t> pid() const noexcept;

  /// Blocks until the process ends (retrying on EINTR) and reaps it.
  std::expected<ExitStatus, std::error_code> wait();

  /// As wait(), but gives none, leaving the process running and unreaped,
  /// as soon as `wake_fd` is readable (-1: never).
  std::expected<std::optional<ExitStatus>, std::error_code> wait_unless(int wake_fd);

 private:
  pid_t pid_;
};

/// Starts `command` in a new session whose controlling terminal is `slave`,
/// with the slave as standard input, output and error, every other
/// descriptor closed, an empty signal mask and SIGPIPE at its default. An
/// exec failure in the child is reported here as its errno.
std::expected<Child, std::error_code> spawn(const UniqueFd& slave, const Command& command);

/// Writes keyboard input into the master side through a descriptor of its
/// own. Closing it first sends a newline and the end-of-file character of
/// the terminal's current modes, so a shell reading a line sees the end of
/// input; nothing is sent when the modes cannot be read or VEOF is unset.
class Writer {
 public:
  explicit Writer(UniqueFd fd) : fd_(std::move(fd)) {}
  Writer(Writer&&) = default;
  Writer& operator=(Writer&&) = default;
  ~Writer() { close(); }

  /// Writes all of `data` (retrying on EINTR and after partial writes).
  std::expected<void, std::error_code> write(std::string_view data);

  /// Sends the end of input once and closes; later calls do nothing.
  void close() noexcept;

 private:
  UniqueFd fd_;
};

/// A writer on a close-on-exec duplicate of `master_fd`.
std::expected<Writer, std::error_code> take_writer(int master_fd);

}  // namespace brumlet_platform::pty
