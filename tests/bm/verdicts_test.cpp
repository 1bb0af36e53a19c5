/*
 * Tables of command lines check two yes-or-no answers: skip, which also takes whether the command
 * exited with zero, and screen, which gets the text alone.
 */
#include "bm/verdicts.hpp"

#include <gtest/gtest.h>

namespace {

using namespace brumlet_bm::verdicts;

TEST(Verdicts, Skip) {
  struct Case {
    const char* cmd;
    bool exited_zero;
    bool skip;
  };
  // The status matters for some entries only: cd is skipped after success but kept after failure,
  // while "exit 3" is skipped though it failed.
  const Case cases[] = {
      {"bm", true, true},
      {"bm --print", false, true},
      {"FOO=1 ~/bin/bm -2", true, true},
      {"ebm", true, false},
      {"exit", false, true},
      {"logout", true, true},
      {"exit 3", false, true},
      {"exit now", false, false},
      {"clear", true, true},
      {"cd src", true, true},
      {"cd /nope", false, false},  // a failed cd is worth copying
      {"tput reset", true, true},
      {"tput cols", true, false},
      {"cd src && make", true, false},
      {"clear; ls", true, false},
      {"make", true, false},
      {"", true, false},
      {" (private)", true, true},  // what the store keeps of a line that began with a blank
      {" (private)", false, true},
  };
  for (const auto& c : cases) EXPECT_EQ(skip(c.cmd, c.exited_zero), c.skip) << c.cmd;
}

TEST(Verdicts, Screen) {
  // Paths, assignments and doubled blanks in front of or between the words must not hide the
  // program.
  for (const char* cmd : {"vim x", "/usr/bin/less log", "git log --oneline", "git  diff", "TERM=xterm htop", "watch ls"})
    EXPECT_TRUE(screen(cmd)) << cmd;
  for (const char* cmd : {"git status", "make", "vimdiff-like", "echo vim", ""}) EXPECT_FALSE(screen(cmd)) << cmd;
}

}  // namespace
