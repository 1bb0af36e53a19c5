/*
 * Puts the terminal's saved modes back on each way out handled here: terminate, a fatal signal, a
 * stop signal or die. install_panic_hook comes first and sets process-wide handlers;
 * route_stop_signals later replaces those of SIGHUP and SIGTERM, while SIGINT and SIGQUIT keep the
 * fatal one. The stop handler reaches the session only through two atomics, the shell's pid and a
 * pipe's write end.
 */
#include "shell/fatal.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <exception>
#include <string>
#include <unistd.h>

#include "platform/fd.hpp"
#include "shell/debug_log.hpp"
#include "shell/term.hpp"
#include "shell/thread.hpp"

namespace brumlet_shell::fatal {
namespace {

void write_stderr(std::string_view text) noexcept { (void)brumlet_platform::fd::write_all(STDERR_FILENO, text); }

[[noreturn]] void on_terminate() noexcept {
  // Done before the message is built: that allocates, and a throw could otherwise leave the
  // terminal unrestored.
  term::restore_saved_modes();
  std::string line = "brumlet-shell: fatal error";
  try {
    if (auto current = std::current_exception()) std::rethrow_exception(current);
  } catch (const std::exception& e) {
    line.append(": ").append(e.what());
  } catch (...) {
  }
  line.push_back('\n');
  write_stderr(line);
  std::abort();
}

// Fixed before any thread starts; read by whichever thread fails.
std::optional<std::filesystem::path>* debug_log = nullptr;

void report_failure(std::string_view thread_name, std::string_view what) {
  if (thread_name != "brumlet-recorder") return thread::report_on_stderr(thread_name, what);
  // Without a hook installed or a debug log path, the recorder's failure is dropped silently.
  if (debug_log != nullptr && *debug_log) {
    std::string line = "recorder panic: ";
    line.append(what);
    sink::append_line(**debug_log, line);
  }
}

// The signal stays blocked while its handler runs, so the raised copy is delivered on return, with
// the default action.
void on_fatal_signal(int sig) {
  term::restore_saved_modes();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Set once by route_stop_signals, before its handler is installed.
std::atomic<pid_t> stop_shell{-1};
std::atomic<int> stop_write_fd{-1};

void on_stop_signal(int sig) {
  // The interrupted code may be about to read errno, which kill and write can change.
  const int saved = errno;
  term::restore_saved_modes();
  // kill with -1 would signal every process it may reach, and with 0 our own group.
  if (pid_t shell = stop_shell.load(); shell > 0) ::kill(shell, sig);
  if (int fd = stop_write_fd.load(); fd >= 0) {
    char one = 1;
    ssize_t ignored = ::write(fd, &one, 1);  // a full pipe already holds a wake-up
    (void)ignored;
  }
  errno = saved;
}

// The signals the fatal handler took over; one ignored by whoever started
// us stays ignored.
constexpr int kFatalSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
constexpr int kStopSignals[] = {SIGHUP, SIGTERM};

bool ignored_from_start(int sig) {
  struct sigaction now = {};
  return ::sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

}  // namespace

void install_panic_hook() {
  // Static because debug_log keeps its address after this function returns.
  static std::optional<std::filesystem::path> path = sink::debug_log_path();
  debug_log = &path;
  thread::set_failure_reporter(&report_failure);
  ::signal(SIGPIPE, SIG_IGN);
  std::set_terminate(&on_terminate);
  struct sigaction sa = {};
  sa.sa_handler = &on_fatal_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : kFatalSignals) {
    if (!ignored_from_start(sig)) ::sigaction(sig, &sa, nullptr);
  }
}

std::expected<int, std::error_code> route_stop_signals(pid_t shell) {
  int fds[2];
  // Only the write end is made non-blocking, so the handler cannot hang on a full pipe.
  if (::pipe2(fds, O_CLOEXEC) < 0) return std::unexpected(std::error_code(errno, std::system_category()));
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  stop_shell.store(shell);
  if (int old = stop_write_fd.exchange(fds[1]); old >= 0) ::close(old);
  struct sigaction sa = {};
  sa.sa_handler = &on_stop_signal;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  for (int sig : kStopSignals) {
    if (!ignored_from_start(sig)) ::sigaction(sig, &sa, nullptr);
  }
  // The write end stays open in stop_write_fd, so the reader sees no end of file.
  return fds[0];
}

void die(std::string_view what) noexcept {
  term::restore_saved_modes();
  std::string line = "brumlet-shell: ";
  try {
    line.append(what).push_back('\n');
  } catch (...) {
  }
  write_stderr(line);
  ::_exit(1);
}

}  // namespace brumlet_shell::fatal
