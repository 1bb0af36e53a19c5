/*
 * Starts threads whose body runs inside a catch-all, so what it throws ends in a call to the
 * current reporter. The new thread moves its name into thread-local storage before the body runs,
 * and failure reports and `current_name` read it there. The reporter is one atomic pointer shared
 * by the threads.
 */
#include "shell/thread.hpp"

#include <atomic>
#include <exception>
#include <pthread.h>
#include <unistd.h>

#include "platform/fd.hpp"

namespace brumlet_shell::thread {
namespace {

thread_local std::string tls_name;
std::atomic<FailureReporter> reporter{&report_on_stderr};

void run_guarded(std::move_only_function<void()>& body) noexcept {
  try {
    body();
  } catch (const std::exception& e) {
    reporter.load()(tls_name, e.what());
  } catch (...) {
    reporter.load()(tls_name, "unknown exception");
  }
}

}  // namespace

std::expected<std::thread, std::error_code> spawn(std::string name, std::move_only_function<void()> body) {
  try {
    return std::thread([name = std::move(name), body = std::move(body)]() mutable noexcept {
      // Linux keeps 15 bytes of a thread's name; the full one stays in tls_name.
      ::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
      try {
        tls_name = std::move(name);
      } catch (...) {
      }
      run_guarded(body);
    });
  } catch (const std::system_error& e) {
    return std::unexpected(e.code());
  } catch (...) {
    return std::unexpected(std::make_error_code(std::errc::not_enough_memory));
  }
}

std::string_view current_name() noexcept { return tls_name; }

// Null puts the default back, so `run_guarded` can call the loaded pointer unchecked.
void set_failure_reporter(FailureReporter r) noexcept { reporter.store(r ? r : &report_on_stderr); }

void report_on_stderr(std::string_view thread_name, std::string_view what) {
  // Ends in a carriage return too: in raw mode a bare newline leaves the cursor in its column.
  std::string line = "brumlet-shell: thread '";
  line.append(thread_name).append("' failed: ").append(what).append("\r\n");
  (void)brumlet_platform::fd::write_all(STDERR_FILENO, line);
}

}  // namespace brumlet_shell::thread
