// Named threads that never let an exception escape. Each thread of a session
// gets a name the fatal-error handler can tell apart (the kernel keeps only
// 15 bytes of it, so the full name is also kept per thread). What a thread
// body throws is caught at its top and handed to the failure reporter: the
// thread ends, the process does not. Safe to call from any thread.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

namespace brumlet_shell::thread {

/// Reports the failure of a thread; `what` describes the exception.
using FailureReporter = void (*)(std::string_view thread_name, std::string_view what);

/// Starts `body` on a new thread named `name`. The error is the system's
/// reason when the thread could not be created.
std::expected<std::thread, std::error_code> spawn(std::string name, std::move_only_function<void()> body);

/// Name given by `spawn` to the calling thread; empty on other threads.
std::string_view current_name() noexcept;

/// Replaces the reporter (the default prints one line on standard error).
/// Meant to be called once, before any thread starts.
void set_failure_reporter(FailureReporter reporter) noexcept;

/// The default reporter: "brumlet-shell: thread '<name>' failed: <what>".
void report_on_stderr(std::string_view thread_name, std::string_view what);

}  // namespace brumlet_shell::thread
