/*
 * Pins the exact text that copying a recorded command yields. Rows come from row() and go to
 * copy_form together with an output, or with none, and the results are compared as whole strings,
 * so even a changed space or separator fails. markdown() gives the fenced block with its trailing
 * status, while status_line() gives the one-line summary.
 */
#include "bm/copy_form.hpp"

#include <gtest/gtest.h>

namespace {

using namespace brumlet_bm;

queries::CommandRow row(std::string status, std::optional<int> exit_code) {
  queries::CommandRow r;
  r.id = 1;
  r.cmd = "make";
  r.status = std::move(status);
  r.exit_code = exit_code;
  r.blob = "1.bmb";
  r.bytes = 10;
  return r;
}

TEST(CopyForm, FenceIsLongerThanAnyBacktickRunInside) {
  auto r = row("completed", 0);
  EXPECT_EQ(copy_form::markdown(r, "make", std::string("ok")), "```\n$ make\nok\n```");
  // The fence is one backtick longer than the longest run in the command or the output, and at
  // least three long: a run of four gives five here.
  EXPECT_EQ(copy_form::markdown(r, "echo '````'", std::string("````")), "`````\n$ echo '````'\n````\n`````");
  EXPECT_EQ(copy_form::markdown(r, "true", std::nullopt), "```\n$ true\n```");
  // The longest run counts wherever it stands: after shorter ones, at the end.
  EXPECT_EQ(copy_form::markdown(r, "x`", std::string("`a``b````")), "`````\n$ x`\n`a``b````\n`````");
  EXPECT_EQ(copy_form::markdown(r, "a \\\n  b", std::string("x")), "```\n$ a \\\n  b\nx\n```");
}

TEST(CopyForm, StatusLineAfterTheFence) {
  struct Case {
    queries::CommandRow r;
    const char* after;
  };
  const Case cases[] = {
      {row("completed", 0), ""},
      {row("completed", 130), ""},  // interrupted is not a failure
      {row("completed", 2), "\nexit 2"},
      {row("unterminated", std::nullopt), "\nunterminated"},
      {row("running", std::nullopt), "\nrunning"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(copy_form::markdown(c.r, "make", std::nullopt), std::string("```\n$ make\n```") + c.after);
}

TEST(CopyForm, StatusLines) {
  auto ok = row("completed", 0);
  auto bad = row("completed", 2);
  output::Output cut;
  cut.original_lines = 12408;
  cut.kept_lines = 190;
  cut.redactions = 3;
  output::Output whole;
  whole.original_lines = 1;
  whole.kept_lines = 1;
  output::Output binary;
  binary.binary = true;
  const std::string long_cmd(60, 'x');
  EXPECT_EQ(copy_form::status_line({{&bad, "make", &cut}}), "✗ make · exit 2 · 12,408 → 190 lines · 3 redacted");
  EXPECT_EQ(copy_form::status_line({{&ok, "make", &whole}}), "✓ make · exit 0 · 1 line");
  EXPECT_EQ(copy_form::status_line({{&ok, "cat a.out", &binary}}), "✓ cat a.out · exit 0 · binary output, not copied");
  output::Output none;
  // Unlike whole, none carries no line counts and no binary flag, and that reads as a damaged
  // file. The newline ending the command adds no line, so two lines show as +1.
  EXPECT_EQ(copy_form::status_line({{&ok, "ls\nls -l\n", &none}}), "✓ ls +1 line · exit 0 · output file damaged");
  // A long command is cut to 47 characters plus the ellipsis, 48 in all.
  EXPECT_EQ(copy_form::status_line({{&ok, long_cmd, &whole}}),
            "✓ " + std::string(47, 'x') + "… · exit 0 · 1 line");
  // With several commands the kept lines are summed, 1 + 190 = 191, and a single failure turns the
  // mark to ✗.
  EXPECT_EQ(copy_form::status_line({{&ok, "a", &whole}, {&bad, "b", &cut}}),
            "✗ 2 commands · 1 failed · 191 lines · 3 redacted");
}

TEST(CopyForm, Thousands) {
  EXPECT_EQ(copy_form::thousands(0), "0");
  EXPECT_EQ(copy_form::thousands(999), "999");
  EXPECT_EQ(copy_form::thousands(1000), "1,000");
  EXPECT_EQ(copy_form::thousands(1234567), "1,234,567");
}

}  // namespace
