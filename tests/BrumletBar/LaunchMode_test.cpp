// The argument scan: whole strings only, the precedence of the modes, and a
// trailing option that takes a value being ignored.
#include "BrumletBar/LaunchMode.hpp"

#include <gtest/gtest.h>

namespace {

using BrumletBar::LaunchMode;
using Kind = LaunchMode::Kind;

TEST(LaunchMode, Scan) {
  const struct {
    std::vector<std::string> args;  // after the program's path
    LaunchMode mode;
  } cases[] = {
      {{}, {Kind::start, ""}},
      {{"--self-test", "--export-diagnostics", "x"}, {Kind::selfTest, ""}},
      {{"--ui-snapshot", "d", "--unregister-login-item", "--self-test"}, {Kind::selfTest, ""}},
      {{"--unregister-login-item", "--ui-snapshot", "d"}, {Kind::unregisterLoginItem, ""}},
      {{"--export-diagnostics", "x", "--unregister-login-item"}, {Kind::unregisterLoginItem, ""}},
      {{"--export-diagnostics", "x", "--ui-snapshot", "d"}, {Kind::exportDiagnostics, "x"}},
      {{"--ui-snapshot", "d", "--export-diagnostics", "x"}, {Kind::exportDiagnostics, "x"}},
      // The value is whatever follows, even another option.
      {{"--export-diagnostics", "--ui-snapshot"}, {Kind::exportDiagnostics, "--ui-snapshot"}},
      {{"--ui-snapshot", "out dir"}, {Kind::uiSnapshot, "out dir"}},
      // Last, with no value: ignored.
      {{"--ui-snapshot", "d", "--export-diagnostics"}, {Kind::uiSnapshot, "d"}},
      {{"--export-diagnostics"}, {Kind::start, ""}},
      {{"--ui-snapshot"}, {Kind::start, ""}},
      // Whole strings, exactly.
      {{"--self-test=1", "--Self-Test", "-self-test", "--self-test "}, {Kind::start, ""}},
      {{"--export-diagnostics=x.zip"}, {Kind::start, ""}},
      // Help and version come after every mode, help before version.
      {{"--help"}, {Kind::help, ""}},
      {{"--help", "brumlet://pick"}, {Kind::help, ""}},
      {{"-h"}, {Kind::start, ""}},
      {{"--version", "--help"}, {Kind::help, ""}},
      {{"brumlet://copy", "--version"}, {Kind::version, ""}},
      {{"--version", "--self-test"}, {Kind::selfTest, ""}},
      {{"--help", "--export-diagnostics", "x"}, {Kind::exportDiagnostics, "x"}},
      {{"--help=1", "--versions"}, {Kind::start, ""}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"/usr/bin/BrumletBar"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const LaunchMode mode = LaunchMode::scan(args);
    std::string shown;
    for (const auto& a : c.args) shown += "[" + a + "]";
    EXPECT_EQ(mode.kind, c.mode.kind) << shown;
    EXPECT_EQ(mode.argument, c.mode.argument) << shown;
  }
}

}  // namespace
