// A test fixture for hook-script tests that run the same case in several real
// shells: TEST_P(HookScript, ...) then
// INSTANTIATE_TEST_SUITE_P(Shells, HookScript, testing::Values(Shell::Zsh, ...), shell_name).
// A shell that is not installed (nushell may be missing) skips its cases.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/hooks.hpp"
#include "tests/support/shell_harness.hpp"

namespace brumlet_test {

class HookScript : public testing::TestWithParam<brumlet_core::hooks::Shell::Kind> {
 protected:
  brumlet_core::hooks::Shell shell() const { return GetParam(); }
  void SetUp() override {
    if (!shell_available(shell())) GTEST_SKIP() << shell().name() << " is not installed";
  }
  ShellHarness::Options options() const { return ShellHarness::Options(shell()); }
  std::unique_ptr<ShellHarness> start(const ShellHarness::Options& o) { return ShellHarness::start(o); }
  /// A command line that runs `sh_code` through /bin/sh: the same text in
  /// every shell.
  static std::string via_sh(const std::string& sh_code) { return "sh -c '" + sh_code + "'"; }
};

/// Names the instantiated cases after the shell.
inline std::string shell_name(const testing::TestParamInfo<brumlet_core::hooks::Shell::Kind>& info) {
  return std::string(brumlet_core::hooks::Shell(info.param).name());
}

/// `text` as a bracketed paste: it reaches the line editor as it stands,
/// control characters included (typed, they would be taken as keys).
inline std::string pasted(const std::string& text) { return "\x1b[200~" + text + "\x1b[201~"; }

}  // namespace brumlet_test
