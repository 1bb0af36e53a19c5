#include "shell/fatal.hpp"

#include <csignal>
#include <cstdlib>
#include <exception>
#include <string>
#include <unistd.h>

#include "core/fd.hpp"
#include "shell/debug_log.hpp"
#include "shell/term.hpp"
#include "shell/thread.hpp"

namespace brumlet_shell::fatal {
namespace {

void write_stderr(std::string_view text) noexcept { (void)brumlet_core::fd::write_all(STDERR_FILENO, text); }

[[noreturn]] void on_terminate() noexcept {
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
  if (debug_log != nullptr && *debug_log) {
    std::string line = "recorder panic: ";
    line.append(what);
    sink::append_line(**debug_log, line);
  }
}

void on_fatal_signal(int sig) {
  term::restore_saved_modes();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

void install_panic_hook() {
  static std::optional<std::filesystem::path> path = sink::debug_log_path();
  debug_log = &path;
  thread::set_failure_reporter(&report_failure);
  ::signal(SIGPIPE, SIG_IGN);
  std::set_terminate(&on_terminate);
  struct sigaction sa = {};
  sa.sa_handler = &on_fatal_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
    struct sigaction old = {};
    // A signal ignored by whoever started us stays ignored.
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &sa, nullptr);
  }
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
