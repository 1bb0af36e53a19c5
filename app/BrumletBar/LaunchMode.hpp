// What a start of the program is asked to do, read from its whole argument
// list (the program's path included), comparing whole strings exactly:
// "--self-test" wins over everything, "--unregister-login-item" over the rest,
// "--export-diagnostics <path>" over "--ui-snapshot <dir>"; either of the
// last two with nothing after it is ignored. Below them all, "--help" and
// "--version" print and end the run: they never start the application nor
// reach a running one. Pure; any thread.
#pragma once

#include <string>
#include <vector>

namespace BrumletBar {

struct LaunchMode {
  enum class Kind { start, selfTest, unregisterLoginItem, exportDiagnostics, uiSnapshot, help, version };

  Kind kind = Kind::start;
  std::string argument;  ///< exportDiagnostics: the zip's path; uiSnapshot: the folder

  static LaunchMode scan(const std::vector<std::string>& args);

  friend bool operator==(const LaunchMode&, const LaunchMode&) = default;
};

}  // namespace BrumletBar
