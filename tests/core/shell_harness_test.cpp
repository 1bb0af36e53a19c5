// The real-shell harness itself: it must leave no process behind.
#include "tests/support/shell_harness.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <string>

namespace brumlet_test {
namespace {

using brumlet_core::hooks::Shell;

// A background job (its own process group) is killed and reaped with the
// shell: afterwards not even a zombie answers to its pid.
TEST(ShellHarness, EndsAndReapsEveryProcessOfTheSession) {
  pid_t job = 0;
  {
    ShellHarness::Options o(Shell::Zsh);
    o.load_hook = false;
    o.before_hook = "setopt NO_BANG_HIST";  // $! is not a history event
    auto sh = ShellHarness::start(o);
    ASSERT_TRUE(sh);
    sh->line("sleep 1000 & echo j''ob=$!.");  // the echoed line never reads job=
    ASSERT_TRUE(sh->wait_until([&] {
      const auto at = sh->output().find("job=");
      return at != std::string::npos && sh->output().find('.', at) != std::string::npos;
    }));
    const std::string& out = sh->output();
    job = static_cast<pid_t>(std::stol(out.substr(out.find("job=") + 4)));
    ASSERT_GT(job, 0);
    ASSERT_EQ(::kill(job, 0), 0);
  }
  EXPECT_EQ(::kill(job, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

TEST(ShellHarness, ExitShellGivesTheStatus) {
  ShellHarness::Options o(Shell::Zsh);
  o.load_hook = false;
  auto sh = ShellHarness::start(o);
  ASSERT_TRUE(sh);
  EXPECT_EQ(sh->exit_shell(), 0);
}

}  // namespace
}  // namespace brumlet_test
