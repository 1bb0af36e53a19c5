// What a command record says of itself: failed and finished.
#include "BrumletKit/CommandInfo.hpp"

#include <gtest/gtest.h>

namespace {

using BrumletKit::CommandInfo;
using Status = CommandInfo::Status;

// Sets just the two fields that the verdicts are tested against; the rest keep their defaults, so
// two records built alike compare equal.
CommandInfo command(Status status, std::optional<std::int32_t> exitCode) {
  CommandInfo c;
  c.status = status;
  c.exitCode = exitCode;
  return c;
}

// A failure needs the completed status and a code that is present and neither 0 nor 130; a
// negative code counts. An unterminated command is finished without having failed, whatever its
// code.
TEST(CommandInfo, FailedOnlyWhenCompletedWithARealFailureCode) {
  struct Case {
    Status status;
    std::optional<std::int32_t> exitCode;
    bool failed, finished;
  } const cases[] = {
      {Status::completed, 1, true, true},
      {Status::completed, -1, true, true},
      {Status::completed, 0, false, true},
      {Status::completed, 130, false, true},  // interrupted by the user
      {Status::completed, std::nullopt, false, true},
      {Status::running, 1, false, false},
      {Status::unterminated, 1, false, true},
  };
  for (const auto& c : cases) {
    const CommandInfo info = command(c.status, c.exitCode);
    // -999 appears in no row, so in a failure message it can only mean an absent code.
    EXPECT_EQ(info.failed(), c.failed) << static_cast<int>(c.status) << " " << c.exitCode.value_or(-999);
    EXPECT_EQ(info.isFinished(), c.finished) << static_cast<int>(c.status);
  }
}

TEST(CommandInfo, EqualExactlyWhenEveryFieldIs) {
  CommandInfo a = command(Status::completed, 0);
  CommandInfo b = a;
  EXPECT_EQ(a, b);
  b.truncated = false;  // absent and present differ
  EXPECT_NE(a, b);
  // Starting again from a copy leaves cmd as the single difference.
  b = a;
  b.cmd = "ls";
  EXPECT_NE(a, b);
}

}  // namespace
