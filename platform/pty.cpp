/*
 * Creates a pseudo-terminal, starts a program on its slave side and waits for it. The slave from
 * open() goes to spawn(), the master to take_writer() for input, and the Child reports the end
 * through wait() or wait_unless(). A close-on-exec pipe links the forked child to spawn(): a
 * failure up to and including exec sends an errno through it, while a successful exec closes it
 * unwritten.
 */
#include "platform/pty.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace brumlet_platform::pty {
namespace {

std::error_code errno_code(int e) { return {e, std::system_category()}; }
std::error_code last_error() { return errno_code(errno); }

// A normal exit with 3 gives code 3 and no signal; a death by SIGKILL gives code 1 and signal 9.
ExitStatus decode(int status) {
  if (WIFEXITED(status)) return ExitStatus{static_cast<std::uint32_t>(WEXITSTATUS(status)), std::nullopt};
  return ExitStatus{1, WIFSIGNALED(status) ? std::optional<int>(WTERMSIG(status)) : std::nullopt};
}

// Only async-signal-safe calls in the child of a threaded process.
[[noreturn]] void report_and_exit(int report_fd) {
  // Saved first, because the write may change errno.
  int e = errno;
  ssize_t ignored = ::write(report_fd, &e, sizeof e);
  (void)ignored;
  ::_exit(127);
}

// Runs between fork and exec. setsid() has to come first, as only a session leader without a
// terminal can take `slave` as its controlling one.
[[noreturn]] void exec_child(int slave, int report_fd, const char* path, char* const argv[],
                             char* const envp[], const char* cwd) {
  auto fail = [report_fd]() { report_and_exit(report_fd); };
  if (::setsid() < 0) fail();
  if (::ioctl(slave, TIOCSCTTY, 0) < 0) fail();
  for (int fd = 0; fd < 3; ++fd)
    if (::dup2(slave, fd) < 0) fail();
  if (slave > 2) ::close(slave);

  sigset_t none;
  // The signal mask passes through fork and exec, so a signal blocked in the calling thread would
  // stay blocked in the program.
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // Ignored signals survive exec; the wrapper ignores SIGPIPE for itself only.
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(SIGPIPE, &dfl, nullptr);

  if (cwd != nullptr && ::chdir(cwd) < 0) {
    // A directory that went away must not cost the user a shell.
    const char* home = ::getenv("HOME");
    if (home == nullptr || ::chdir(home) < 0) (void)::chdir("/");
  }

  // Nothing of ours may leak into the shell: mark every descriptor above the
  // standard ones close-on-exec (the report pipe must live until exec).
  if (::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) < 0) {
    // Without close_range the descriptors are closed one by one. The report pipe is spared: it is
    // still needed should exec fail, and closes by itself when exec works.
    long max = ::sysconf(_SC_OPEN_MAX);
    if (max < 0 || max > 65536) max = 65536;
    for (int fd = 3; fd < max; ++fd)
      if (fd != report_fd) ::close(fd);
  }
  ::execve(path, argv, envp);
  report_and_exit(report_fd);
}

// The pointers borrow from `items`, which must stay alive and unchanged until exec; execve() finds
// the end of the array by the final null.
std::vector<char*> c_strings(const std::vector<std::string>& items) {
  std::vector<char*> out;
  out.reserve(items.size() + 1);
  for (const auto& s : items) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

}  // namespace

std::expected<Pair, std::error_code> open(WinSize size) {
  UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!master) return std::unexpected(last_error());
  if (::grantpt(master.get()) < 0 || ::unlockpt(master.get()) < 0) return std::unexpected(last_error());
  char name[128];
  if (int e = ::ptsname_r(master.get(), name, sizeof name); e != 0) return std::unexpected(errno_code(e));
  UniqueFd slave(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!slave) return std::unexpected(last_error());
  // Set before a program can run on the slave, so the first size it reads is the right one.
  if (auto r = resize(master.get(), size); !r) return std::unexpected(r.error());
  return Pair{std::move(master), std::move(slave), name};
}

std::expected<void, std::error_code> resize(int master_fd, WinSize size) {
  struct winsize ws = {};
  ws.ws_row = size.rows;
  ws.ws_col = size.cols;
  if (::ioctl(master_fd, TIOCSWINSZ, &ws) < 0) return std::unexpected(last_error());
  return {};
}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    pid_ = other.pid_;
    other.pid_ = -1;
  }
  return *this;
}

std::optional<pid_t> Child::pid() const noexcept {
  // Zero or below marks a Child that was moved from or already reaped; the kernel may give a
  // reaped number to another process.
  if (pid_ <= 0) return std::nullopt;
  return pid_;
}

std::expected<std::optional<ExitStatus>, std::error_code> Child::wait_unless(int wake_fd) {
  if (wake_fd < 0) return wait();
  if (pid_ <= 0) return std::unexpected(errno_code(ECHILD));
  // A pidfd turns the end of the process into a readable descriptor; a
  // kernel without one is asked every 50 ms instead.
  UniqueFd process(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
  for (;;) {
    struct pollfd fds[2] = {{wake_fd, POLLIN, 0}, {process.get(), POLLIN, 0}};
    // With a pidfd both descriptors are watched without a time limit; without one, the timeout
    // leads to the waitpid() check below.
    const int n = ::poll(fds, process ? 2 : 1, process ? -1 : 50);
    if (n < 0 && errno != EINTR) return std::unexpected(last_error());
    // Tested before waitpid(): if both are ready the wake wins, and the process stays to be reaped
    // by a later wait.
    if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) return std::nullopt;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r < 0 && errno != EINTR) return std::unexpected(last_error());
    if (r == pid_) {
      pid_ = -1;
      return decode(status);
    }
  }
}

std::expected<ExitStatus, std::error_code> Child::wait() {
  if (pid_ <= 0) return std::unexpected(errno_code(ECHILD));
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(last_error());
  }
  pid_ = -1;
  return decode(status);
}

std::expected<Child, std::error_code> spawn(const UniqueFd& slave, const Command& command) {
  int report[2];
  if (::pipe2(report, O_CLOEXEC) < 0) return std::unexpected(last_error());
  UniqueFd report_read(report[0]), report_write(report[1]);

  // Everything the child needs is laid out before fork: it may not allocate.
  const std::vector<std::string> default_argv{command.path};
  // Both choices are const lvalues, so the conditional makes no copy and the pointers refer to
  // strings that live until spawn() returns.
  std::vector<char*> argv = c_strings(command.argv.empty() ? default_argv : command.argv);
  std::vector<char*> envp = c_strings(command.env);
  const char* cwd = command.cwd ? command.cwd->c_str() : nullptr;

  pid_t pid = ::fork();
  if (pid < 0) return std::unexpected(last_error());
  if (pid == 0) exec_child(slave.get(), report_write.get(), command.path.c_str(), argv.data(), envp.data(), cwd);

  // The parent must drop its own write end, or the read below would never see the end of the pipe
  // after a successful exec.
  report_write.reset();
  int child_errno = 0;
  ssize_t n;
  do {
    n = ::read(report_read.get(), &child_errno, sizeof child_errno);
  } while (n < 0 && errno == EINTR);
  Child child(pid);
  // A whole int means the child failed before its program ran; it is then reaped here, so no
  // zombie is left. An end of file is taken as a started program.
  if (n == static_cast<ssize_t>(sizeof child_errno)) {
    (void)child.wait();
    return std::unexpected(errno_code(child_errno));
  }
  return child;
}

std::expected<void, std::error_code> Writer::write(std::string_view data) {
  return brumlet_platform::fd::write_all(fd_.get(), data);
}

void Writer::close() noexcept {
  if (!fd_) return;
  // On Linux the modes of a pty are those of its slave side, read through
  // either descriptor.
  struct termios modes;
  if (::tcgetattr(fd_.get(), &modes) == 0 && modes.c_cc[VEOF] != _POSIX_VDISABLE) {
    // In line mode the end-of-file character ends input only at the start of a line; in mid-line
    // it just hands over what was typed. Hence the newline before it.
    const char tail[2] = {'\n', static_cast<char>(modes.c_cc[VEOF])};
    (void)brumlet_platform::fd::write_all(fd_.get(), std::string_view(tail, 2));
  }
  fd_.reset();
}

std::expected<Writer, std::error_code> take_writer(int master_fd) {
  int fd = ::fcntl(master_fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(last_error());
  return Writer(UniqueFd(fd));
}

}  // namespace brumlet_platform::pty
