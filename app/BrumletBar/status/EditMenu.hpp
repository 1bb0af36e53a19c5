// The standard editing keys in the application's text fields. Elsewhere an
// application without a menu bar needs an Edit menu for Copy, Paste and the
// others to reach its text fields; on Linux every Qt text field handles
// Ctrl+C, V, X, A, Z and Ctrl+Shift+Z itself, so there is nothing to install.
// The call is kept so start-up reads the same everywhere, and this is the one
// place that says why nothing else binds those keys: an application-wide
// shortcut on them would take them from the text fields.
//
// Main thread only.
#pragma once

class QApplication;

namespace BrumletBar {

class EditMenu {
 public:
  EditMenu() = delete;

  /// Does nothing (see above); called once at launch.
  static void install(QApplication* application);
};

}  // namespace BrumletBar
