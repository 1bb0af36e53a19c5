#include "platform/proc_tree.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/proc.hpp"

namespace brumlet_platform::proc {
namespace {

TEST(ProcTree, TerminalNumbersAndPaths) {
  struct Case {
    std::string_view stat;
    int tty_nr;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"42 (bash) S 7 42 40 34816 1 2", 34816, "/dev/pts/0"},       // 136:0
      {"42 (bash) S 7 42 40 34819 1 2", 34819, "/dev/pts/3"},       // 136:3
      {"42 (bash) S 7 42 40 1083392 1 2", 1083392, "/dev/pts/256"},  // 136:256, minor's high bits
      {"42 (getty) S 1 42 42 1026 1 2", 1026, "/dev/tty2"},         // 4:2
      {"42 (daemon) S 1 42 42 0 -1 2", 0, std::nullopt},
      {"42 (serial) S 1 42 42 1088 1 2", 1088, std::nullopt},        // 4:64 is a serial line
      {"42 () S 0 0 0", 0, std::nullopt},                            // cut short: no terminal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stat);
    auto stat = parse_stat(c.stat);
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->tty_nr, c.tty_nr);
    EXPECT_EQ(tty_path(stat->tty_nr), c.path);
  }
  EXPECT_FALSE(parse_stat("42 (bash) S 7 42 40 x1"));
}

TEST(ProcTree, ListsThisProcessAndReadsItsEnvironment) {
  ::setenv("BRUMLET_PROC_TREE_TEST", "a=b", 1);
  const auto all = list_processes(1 << 16);
  const auto self = std::find_if(all.begin(), all.end(), [](const Process& p) { return p.pid == ::getpid(); });
  ASSERT_NE(self, all.end());
  EXPECT_EQ(self->ppid, ::getppid());
  EXPECT_EQ(self->uid, ::geteuid());
  EXPECT_EQ(list_processes(1).size(), 1u);
  // The starting environment, not today's: a variable set now is not there.
  EXPECT_EQ(environment_value(::getpid(), "BRUMLET_PROC_TREE_TEST"), std::nullopt);
  EXPECT_EQ(environment_value(::getpid(), "PATH"), std::string(std::getenv("PATH") ? std::getenv("PATH") : ""));
  EXPECT_EQ(environment_value(::getpid(), "PAT"), std::nullopt);
  EXPECT_EQ(environment_value(-1, "PATH"), std::nullopt);
}

}  // namespace
}  // namespace brumlet_platform::proc
