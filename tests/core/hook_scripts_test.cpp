// The zsh, fish and nushell hook scripts, each loaded into the real shell on a
// pseudo-terminal; what they print goes through the real marker parser and
// recorder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/shell_harness.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using brumlet_core::hooks::Shell;
using brumlet_core::marker::Marker;
using brumlet_test::ShellHarness;

class HookScript : public testing::TestWithParam<Shell::Kind> {
 protected:
  Shell shell() const { return GetParam(); }
  void SetUp() override {
    if (!brumlet_test::shell_available(shell())) GTEST_SKIP() << shell().name() << " is not installed";
  }
  ShellHarness::Options options() const { return ShellHarness::Options(shell()); }
  // Starts the shell and waits for its first prompt.
  std::unique_ptr<ShellHarness> start(const ShellHarness::Options& o) {
    auto sh = ShellHarness::start(o);
    if (sh) {
      EXPECT_TRUE(sh->wait_for_quiet()) << "no prompt";
    }
    return sh;
  }
  // The command line that prints `sh_code`'s output through /bin/sh, the
  // same in every shell.
  static std::string via_sh(const std::string& sh_code) { return "sh -c '" + sh_code + "'"; }
};

std::string name_of(const testing::TestParamInfo<Shell::Kind>& info) {
  return std::string(Shell(info.param).name());
}

// One start and one end per command, with the command's text, directory,
// number and status; the number reaches the command as BRUMLET_CMD_SEQ and
// the nonce does not reach it at all.
TEST_P(HookScript, OneStartAndOneEndPerCommand) {
  auto sh = start(options());
  ASSERT_TRUE(sh);
  const std::string home = sh->home().string();

  auto first = sh->run(via_sh("echo seq=$BRUMLET_CMD_SEQ nonce=${BRUMLET_NONCE-gone}"));
  ASSERT_TRUE(first);
  EXPECT_THAT(first->head, testing::HasSubstr("seq=1 nonce=gone\r\n"));
  sh->line("");  // an empty line is no command
  auto failed = sh->run(via_sh("exit 3"));
  ASSERT_TRUE(failed) << testing::PrintToString(sh->output());
  auto last = sh->run("echo done");
  ASSERT_TRUE(last);

  const auto starts = sh->starts();
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_EQ(starts[0], (Marker::Start{1, via_sh("echo seq=$BRUMLET_CMD_SEQ nonce=${BRUMLET_NONCE-gone}"), home}));
  EXPECT_EQ(starts[1], (Marker::Start{2, via_sh("exit 3"), home}));
  EXPECT_EQ(starts[2], (Marker::Start{3, "echo done", home}));
  const auto ends = sh->ends();
  ASSERT_EQ(ends.size(), 3u);
  EXPECT_EQ(ends[0], (Marker::End{0, home}));
  EXPECT_EQ(ends[1], (Marker::End{3, home}));
  EXPECT_EQ(ends[2], (Marker::End{0, home}));
  // Strictly alternating: no end without a start.
  for (std::size_t i = 0; i < sh->markers().size(); ++i)
    EXPECT_EQ(std::holds_alternative<Marker::Start>(sh->markers()[i].value), i % 2 == 0) << i;
}

INSTANTIATE_TEST_SUITE_P(Shells, HookScript, testing::Values(Shell::Zsh, Shell::Fish, Shell::Nushell), name_of);

}  // namespace
