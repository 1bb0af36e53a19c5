// The last line of defence of a process that has put the terminal in raw
// mode: whatever ends it (an uncaught exception, std::terminate, SIGTERM,
// SIGHUP) first writes the saved terminal modes back. While a session runs,
// SIGHUP (the window closed) and SIGTERM instead stop the session the normal
// way, so that its recording is closed too. Installed once, first
// thing in main, before any thread starts. A failing thread other than the
// recorder is reported on standard error; the recorder's failure goes only to
// the debug log, so nothing of recording ever reaches the terminal.
#pragma once

#include <sys/types.h>

#include <expected>
#include <string_view>
#include <system_error>

namespace brumlet_shell::fatal {

/// Ignores SIGPIPE (a closed terminal is an error value, never a death),
/// installs the terminate handler and the handlers of SIGHUP, SIGINT,
/// SIGQUIT and SIGTERM that restore the terminal and die of the signal, and
/// routes a failure of the recorder thread to the debug log (whose path is
/// taken now, once) instead of the terminal.
void install_panic_hook();

/// For the rest of the session of `shell`: SIGHUP and SIGTERM (unless
/// ignored from the start) no longer end the process. Each one writes the
/// terminal's modes back, is passed on to the shell, and makes the returned
/// descriptor readable, so that the main thread can run the session's normal
/// bounded stop. Once per process.
std::expected<int, std::error_code> route_stop_signals(pid_t shell);

/// Ends the process on an error there is no way around: restores the
/// terminal, prints "brumlet-shell: " and `what` on standard error, exits 1.
[[noreturn]] void die(std::string_view what) noexcept;

}  // namespace brumlet_shell::fatal
