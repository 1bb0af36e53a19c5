// The process entry of the tray application: reads the command line, runs a
// one-shot mode or starts the application and its event loop. Main thread only.
#pragma once

namespace BrumletBar {

class BrumletApp {
 public:
  BrumletApp() = delete;

  /// Scans every argument (whole strings, exact): "--unregister-login-item"
  /// removes the login item and ends. Otherwise, when the application runs
  /// already, hands it the brumlet: URLs among the arguments (or asks it to
  /// come forward) and gives 0; else the application starts with those URLs
  /// and runs until it quits (SIGTERM and SIGINT included). Returns the exit
  /// status.
  static int main(int argc, char** argv);

  /// Unregisters the login item when it is enabled; a failure prints
  /// "unregister-login-item: FAIL <description>" to standard error and gives
  /// 1, everything else (never registered included) gives 0 and prints nothing.
  static int unregisterLoginItem();
};

}  // namespace BrumletBar
