#include "platform/proc.hpp"

#include "tests/support/named_process.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <utility>

namespace brumlet_platform::proc {
namespace {

TEST(ParseStat, NameRunsFromFirstOpenToLastClose) {
  struct Case {
    std::string_view text;
    std::optional<std::string_view> comm;
    pid_t ppid, pgrp, session;
  };
  const Case cases[] = {
      {"42 (bash) S 7 42 40 34816", "bash", 7, 42, 40},
      {"42 (a) (b c) R 1 0 0 0", "a) (b c", 1, 0, 0},  // a name may hold blanks and parentheses
      {"42 () S 0 0 0", "", 0, 0, 0},
      {"42 (x)) Z 99 5 6 0 -1\n", "x)", 99, 5, 6},
      {"42 bash S 7 1 1", std::nullopt, 0, 0, 0},     // no parentheses
      {"42 (bash) S x7 1 1", std::nullopt, 0, 0, 0},  // parent not a number
      {"42 (bash) S 7 1", std::nullopt, 0, 0, 0},     // cut short
      {"42 (bash)", std::nullopt, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = parse_stat(c.text);
    ASSERT_EQ(got.has_value(), c.comm.has_value());
    if (!got) continue;
    EXPECT_EQ(got->comm, *c.comm);
    EXPECT_EQ(got->ppid, c.ppid);
    EXPECT_EQ(got->pgrp, c.pgrp);
    EXPECT_EQ(got->session, c.session);
  }
}

TEST(StartTime, IsTheTwentySecondFieldAfterTheName) {
  // Fields 8 to 21 between the terminal and the start.
  const std::string tail = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 ";
  EXPECT_EQ(parse_start_ticks("42 (a) (b) S 1 2 3 4" + tail + "12345 0 0\n"), 12345u);
  EXPECT_EQ(parse_start_ticks("42 (x) S 1 2 3 4" + tail + "777"), 777u);
  EXPECT_EQ(parse_start_ticks("42 (x) S 1 2 3 4" + tail), std::nullopt);  // cut short
  EXPECT_EQ(parse_start_ticks("42 (x) S 1 2 3 4" + tail + "-1 0"), std::nullopt);
  EXPECT_EQ(parse_start_ticks("no name at all"), std::nullopt);

  // A child started now started now, give or take the boot time's second.
  const auto now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  brumlet_test::NamedProcess child("sleeper");
  auto started = started_at_ms(child.pid());
  ASSERT_TRUE(started);
  EXPECT_GT(*started, now_ms - 2000);
  EXPECT_LT(*started, now_ms + 2000);
  EXPECT_EQ(started_at_ms(brumlet_test::gone_pid()), std::nullopt);
}

// Whatever a process calls itself (blanks, parentheses, text that looks like
// the fields after it), the fields are read after the last ")".
TEST(ParseStat, SeededNamesNeverConfuseTheFields) {
  std::mt19937 random(7717);
  const std::string alphabet = "() S1234567890abc\t\n)(";
  for (int round = 0; round < 2000; ++round) {
    std::string name;
    const int length = static_cast<int>(random() % 16);
    for (int i = 0; i < length; ++i) name += alphabet[random() % alphabet.size()];
    const pid_t ppid = static_cast<pid_t>(random() % 100000), pgrp = static_cast<pid_t>(random() % 100000),
                session = static_cast<pid_t>(random() % 100000);
    const std::string text = "42 (" + name + ") S " + std::to_string(ppid) + " " + std::to_string(pgrp) + " " +
                             std::to_string(session) + " 0 -1 4194560\n";
    SCOPED_TRACE(text);
    auto got = parse_stat(text);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->comm, name);
    EXPECT_EQ(got->ppid, ppid);
    EXPECT_EQ(got->pgrp, pgrp);
    EXPECT_EQ(got->session, session);
  }
}

TEST(ReadStat, KnowsThisProcessAndNothingNegative) {
  auto self = read_stat(::getpid());
  ASSERT_TRUE(self);
  EXPECT_EQ(self->ppid, ::getppid());
  EXPECT_EQ(self->pgrp, ::getpgrp());
  EXPECT_EQ(self->session, ::getsid(0));
  EXPECT_FALSE(read_stat(-1));
  auto exe = self_exe();
  ASSERT_TRUE(exe);
  EXPECT_EQ(exe->filename(), "platform_proc_test");
}

// The kernel cuts command names at 15 bytes; the program's file name mends
// the cut only when it continues the name (this test program's file is
// "platform_proc_test").
TEST(ApplicationName, MendsOnlyACutName) {
  const struct {
    const char* comm;
    const char* name;
  } cases[] = {
      {"kitty", "kitty"},                          // short: the name as it stands
      {"platform_proc_t", "platform_proc_test"},   // cut: the file name completes it
      {"gnome-terminal-", "gnome-terminal-"},      // cut, but another program's file
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.comm);
    brumlet_test::NamedProcess process(c.comm);
    EXPECT_EQ(application_name(process.pid()), c.name);
  }
  EXPECT_FALSE(application_name(brumlet_test::gone_pid()));
}

TEST(Runnable, ReadsTheRunningCountOfLoadavg) {
  const std::pair<const char*, std::optional<unsigned>> cases[] = {
      {"0.42 1.55 2.38 3/523 12345\n", 3u},
      {"10.00 9.00 8.00 17/1200 1\n", 17u},
      {"0.42 1.55 2.38 /523 12345", std::nullopt},
      {"0.42 1.55 2.38 3", std::nullopt},
      {"0.42 1.55", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, running] : cases) EXPECT_EQ(parse_runnable(text), running) << text;
  const auto now = runnable_now();
  ASSERT_TRUE(now.has_value());
  EXPECT_GE(*now, 1u) << "the caller runs";
}

}  // namespace
}  // namespace brumlet_platform::proc
