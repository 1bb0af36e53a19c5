// Ends the Qt event loop cleanly on SIGTERM and SIGINT: the handler only
// writes a byte to a pipe (async-signal-safe), and the main thread, woken by
// a socket notifier on the other end, asks the application to quit with
// status 0. Signals stay unblocked, so child processes inherit nothing odd.
//
// Call once, on the main thread, after the QCoreApplication exists.
#pragma once

namespace brumlet_platform {

/// Installs the handlers; false when the pipe or the handlers could not be set
/// up (the signals then keep their default action).
bool quitOnTerminationSignals();

}  // namespace brumlet_platform
