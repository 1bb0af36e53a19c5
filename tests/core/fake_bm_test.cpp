// The fake bm the application tests put beside the program: answers chosen
// by the exact argument vector, its knobs, and the log of every run.
#include "tests/support/fake_bm.hpp"

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.hpp"

namespace {

using brumlet_test::FakeBmTool;

FakeBmTool::Answer says(std::string out, int status = 0, std::string err = "", double delay = 0) {
  return {std::move(out), status, std::move(err), delay};
}

struct Ran {
  std::string out;
  int status = -1;
};

/// Runs the fake through the shell with `args` (already quoted); standard error joins the output.
Ran run(const FakeBmTool& bm, const std::string& args) {
  const std::string command = "'" + bm.tool().string() + "' " + args + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  Ran ran;
  if (!pipe) return ran;
  char buffer[256];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) ran.out.append(buffer, n);
  const int status = ::pclose(pipe);
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ran;
}

TEST(FakeBm, AnswersByExactArgumentsAndLogsEveryRun) {
  brumlet_test::TempDir dir;
  FakeBmTool bm(dir.path());
  bm.answer({"--json", "recent", "-n", "100"}, says("[]\n"));
  bm.answer({"--json", "sessions"}, says("", 1, "bm: nothing recorded yet\n"));
  bm.answer({"a b", ""}, says("spaces\n", 3));
  bm.otherwise(says("", 2, "unknown\n"));

  const struct Case {
    const char* args;
    std::string out;
    int status;
  } cases[] = {
      {"--json recent -n 100", "[]\n", 0},
      {"--json sessions", "bm: nothing recorded yet\n", 1},
      {"'a b' ''", "spaces\n", 3},
      {"--json recent -n 10", "unknown\n", 2},  // a prefix is not the same vector
      {"", "unknown\n", 2},
  };
  for (const Case& c : cases) {
    const Ran ran = run(bm, c.args);
    EXPECT_EQ(ran.out, c.out) << c.args;
    EXPECT_EQ(ran.status, c.status) << c.args;
  }
  EXPECT_EQ(bm.runs(), (std::vector<FakeBmTool::Argv>{{"--json", "recent", "-n", "100"},
                                                       {"--json", "sessions"},
                                                       {"a b", ""},
                                                       {"--json", "recent", "-n", "10"},
                                                       {}}));

  // A later answer for the same arguments replaces the earlier one.
  bm.answer({"--json", "sessions"}, says("[]\n"));
  EXPECT_EQ(run(bm, "--json sessions").out, "[]\n");
}

TEST(FakeBm, DelaysItsAnswer) {
  brumlet_test::TempDir dir;
  FakeBmTool bm(dir.path());
  bm.answer({"slow"}, says("late\n", 0, "", 0.3));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(run(bm, "slow").out, "late\n");
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
}

}  // namespace
