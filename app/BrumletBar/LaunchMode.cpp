/*
 * Runs a fixed chain of checks in which the first match returns, so the order of the lines in
 * `scan` is the precedence.
 */
#include "BrumletBar/LaunchMode.hpp"

#include <algorithm>

namespace BrumletBar {

namespace {

bool has(const std::vector<std::string>& args, const char* option) {
  return std::find(args.begin(), args.end(), option) != args.end();
}

/// The argument after the first `option`; none when it is missing or last.
const std::string* valueOf(const std::vector<std::string>& args, const char* option) {
  const auto at = std::find(args.begin(), args.end(), option);
  if (at == args.end() || at + 1 == args.end()) return nullptr;
  return &*(at + 1);
}

}  // namespace

LaunchMode LaunchMode::scan(const std::vector<std::string>& args) {
  if (has(args, "--self-test")) return {Kind::selfTest, {}};
  if (has(args, "--unregister-login-item")) return {Kind::unregisterLoginItem, {}};
  // What follows the option is taken as it stands, even another option: `--export-diagnostics
  // --help` gives exportDiagnostics with "--help" as its path. The pointer leads into `args`, so
  // the result keeps a copy.
  if (const std::string* path = valueOf(args, "--export-diagnostics")) return {Kind::exportDiagnostics, *path};
  if (const std::string* dir = valueOf(args, "--ui-snapshot")) return {Kind::uiSnapshot, *dir};
  if (has(args, "--help")) return {Kind::help, {}};
  if (has(args, "--version")) return {Kind::version, {}};
  return {};
}

}  // namespace BrumletBar
