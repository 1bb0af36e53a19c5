// The process entry of the tray application: reads the command line, runs a
// one-shot mode or starts the application and its event loop. The one-shot
// modes live in BrumletAppModes.cpp. Main thread only.
#pragma once

#include <optional>
#include <string>

namespace BrumletBar {

class BrumletApp {
 public:
  BrumletApp() = delete;

  /// Scans every argument (LaunchMode): a one-shot mode prints its lines and
  /// gives its exit status. Without a desktop it says so in one line on
  /// standard error and gives 1. Otherwise, when the application runs already,
  /// hands it the brumlet: URLs among the arguments (or asks it to come
  /// forward) and gives 0; else the application starts with those URLs and
  /// runs until it quits (SIGTERM and SIGINT included). Returns the exit
  /// status.
  static int main(int argc, char** argv);

  /// Checks that bm is found and lists the live sessions: "self-test: …"
  /// lines on standard output, 0 when it answered (or has recorded nothing
  /// yet), else 1. Needs no application object and no display.
  static int selfTest();

  /// Unregisters the login item when it is enabled; a failure prints
  /// "unregister-login-item: FAIL <description>" to standard error and gives
  /// 1, everything else (never registered included) gives 0 and prints nothing.
  static int unregisterLoginItem();

  /// Writes the diagnostics zip at `path` (relative to the current folder)
  /// without any window: "export-diagnostics: <absolute path>" and 0, or
  /// "export-diagnostics: FAIL <message>" and 1. Screens are described when
  /// a display is there; without one the export runs all the same.
  static int exportDiagnostics(int argc, char** argv, const std::string& path);

  /// Why the application cannot start here, when no desktop is reachable:
  /// neither DISPLAY nor WAYLAND_DISPLAY set, or an X display that does not
  /// answer. Nothing when QT_QPA_PLATFORM names a platform of its own.
  static std::optional<std::string> withoutDesktop();

  /// Renders every window and overlay with fixture data into `dir`
  /// (UISnapshot) and prints the report: 0 once the pictures were taken,
  /// 1 when bm is not found. Never asks or disturbs a running instance.
  static int uiSnapshot(int argc, char** argv, const std::string& dir);
};

}  // namespace BrumletBar
