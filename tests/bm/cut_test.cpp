/*
 * Checks how recorded output is shortened and how error lines are recognised. Some tests send a
 * recorded blob through output::from_blob, others give plain text straight to cut::apply, and both
 * compare the resulting lines with the counts reported beside them. Smart mode joins head, error
 * contexts and tail, Errors mode keeps contexts alone, and Full drops nothing. The last tests hold
 * the block-wise error search and its prebuilt gate table to what the plain pattern says of single
 * lines.
 */
#include "bm/cut.hpp"

#include <gtest/gtest.h>

#include <random>

#include "bm/output.hpp"
#include "core/redact_rules.hpp"
#include "tables/error_line_gates.hpp"

namespace {

using namespace brumlet_bm;
using cut::Mode;

// Splits on every newline and keeps empty pieces, so a text ending in a newline would give one
// more, empty, line. The line counts asserted below therefore also show that the cut text has no
// trailing newline.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t nl = text.find('\n', start);
    out.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) return out;
    start = nl + 1;
  }
}

// A 10,000-line build with two failures in the middle, as recorded bytes.
brumlet_core::blob::Blob build_log() {
  std::string bytes;
  for (int i = 0; i < 10000; ++i) {
    if (i == 5000) bytes += "src/parse.c:10:5: error: expected ';'\r\n";
    else if (i == 7000) bytes += "FAILED: build/parse.o\r\n";
    else bytes += "compiling unit_" + std::to_string(i) + ".c\r\n";
  }
  // The longest line is far shorter than 120 columns, so none wraps and 10,000 recorded lines stay
  // 10,000. The final CRLF does not count as another line either.
  brumlet_core::blob::Blob b;
  b.cols = 120;
  b.rows = 40;
  b.events.push_back({brumlet_core::blob::BlobEvent::Bytes{bytes}});
  return b;
}

TEST(Cut, SmartKeepsHeadErrorContextsAndTail) {
  auto out = output::from_blob(build_log(), Mode::Smart, cut::Settings{});
  ASSERT_TRUE(out.text);
  EXPECT_EQ(out.original_lines, 10000u);
  const auto lines = lines_of(*out.text);
  // 40 head, marker, 11 around the error, marker, 11 around FAILED, marker, 150 tail.
  ASSERT_EQ(lines.size(), 215u);
  EXPECT_EQ(out.kept_lines, 215u);
  EXPECT_EQ(lines[0], "compiling unit_0.c");
  EXPECT_EQ(lines[39], "compiling unit_39.c");
  EXPECT_EQ(lines[40], "… 4955 lines …");
  EXPECT_EQ(lines[41], "compiling unit_4995.c");
  EXPECT_EQ(lines[46], "src/parse.c:10:5: error: expected ';'");
  EXPECT_EQ(lines[51], "compiling unit_5005.c");
  EXPECT_EQ(lines[52], "… 1989 lines …");
  EXPECT_EQ(lines[58], "FAILED: build/parse.o");
  EXPECT_EQ(lines[64], "… 2844 lines …");
  EXPECT_EQ(lines[65], "compiling unit_9850.c");
  EXPECT_EQ(lines.back(), "compiling unit_9999.c");
}

TEST(Cut, ErrorsKeepsOnlyTheContextsSeparated) {
  auto out = output::from_blob(build_log(), Mode::Errors, cut::Settings{});
  const auto lines = lines_of(*out.text);
  // Two contexts of 11 lines and one separator make 23. The separator is a bare ellipsis without a
  // count, and nothing marks what was dropped before the first context or after the last.
  ASSERT_EQ(lines.size(), 23u);
  EXPECT_EQ(lines[0], "compiling unit_4995.c");
  EXPECT_EQ(lines[5], "src/parse.c:10:5: error: expected ';'");
  EXPECT_EQ(lines[11], "…");
  EXPECT_EQ(lines[17], "FAILED: build/parse.o");
  EXPECT_EQ(out.kept_lines, 23u);
  EXPECT_EQ(out.original_lines, 10000u);
}

// The error lines are found wherever they stand among the lines the cut
// asks: first or last of the middle part, last of the text, and among
// collapsed repeats.
TEST(Cut, AnErrorLineAtAnEndOfWhatIsAskedIsFound) {
  cut::Settings s;
  s.head_lines = 2;
  s.tail_lines = 2;
  // With no context lines, a kept error line stands by itself, so an error missed at a boundary
  // changes the result visibly.
  s.context_lines = 0;
  const auto text_with = [](std::size_t at, std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += (i == at ? "error: here" : "line " + std::to_string(i)) + "\n";
    text.pop_back();
    return text;
  };
  EXPECT_EQ(cut::apply(text_with(2, 9), Mode::Smart, s).text, "line 0\nline 1\nerror: here\n… 4 lines …\nline 7\nline 8");
  EXPECT_EQ(cut::apply(text_with(6, 9), Mode::Smart, s).text, "line 0\nline 1\n… 4 lines …\nerror: here\nline 7\nline 8");
  EXPECT_EQ(cut::apply(text_with(8, 9), Mode::Errors, s).text, "error: here");
  // Repeats collapse before the cut counts lines: the four x lines become one x and one repeat
  // marker, which is why the marker says 2 lines and not 4.
  EXPECT_EQ(cut::apply("a\nb\nx\nx\nx\nx\nerror: here\nc\nd", Mode::Smart, s).text,
            "a\nb\n… 2 lines …\nerror: here\nc\nd");
}

TEST(Cut, FullKeepsEverything) {
  auto out = output::from_blob(build_log(), Mode::Full, cut::Settings{});
  EXPECT_EQ(out.kept_lines, 10000u);
  EXPECT_EQ(out.original_lines, 10000u);
}

TEST(Cut, ErrorsFallsBackToWarningsThenToTheTail) {
  cut::Settings s;
  s.context_lines = 1;
  s.tail_lines = 2;
  EXPECT_EQ(cut::apply("a\nb\nwarning: unused x\nc\nd", Mode::Errors, s).text, "b\nwarning: unused x\nc");
  // With neither errors nor warnings the last tail_lines lines are returned, so Errors mode still
  // gives some text here.
  EXPECT_EQ(cut::apply("a\nb\nc\nd", Mode::Errors, s).text, "c\nd");
  // In smart mode a warning is no error: nothing between head and tail is kept.
  s.head_lines = 1;
  EXPECT_EQ(cut::apply("a\nb\nwarning: x\nc\nd\ne", Mode::Smart, s).text, "a\n… 3 lines …\nd\ne");
}

TEST(Cut, OverlappingWindowsMerge) {
  cut::Settings s;
  s.head_lines = 0;
  s.tail_lines = 0;
  s.context_lines = 2;
  // The errors at 2 and 4 have windows 0 to 4 and 2 to 6, which join into 0 to 6 with no line
  // given twice. kept_lines is 8 because the closing marker counts as a line, beside the seven
  // kept.
  auto r = cut::apply("0\n1\nerror A\n3\nerror B\n5\n6\n7\n8", Mode::Smart, s);
  EXPECT_EQ(r.text, "0\n1\nerror A\n3\nerror B\n5\n6\n… 2 lines …");
  EXPECT_EQ(r.kept_lines, 8u);
}

TEST(Cut, RepeatedLinesCollapseAfterThree) {
  EXPECT_EQ(cut::apply("x\nx\nx\ny", Mode::Smart, {}).text, "x\nx\nx\ny");
  // Five equal lines become the first one and a marker counting the other four; a run of three
  // stays as it is.
  EXPECT_EQ(cut::apply("x\nx\nx\nx\nx\ny", Mode::Smart, {}).text, "x\n… repeated 4 times\ny");
}

TEST(Cut, LongLinesAndTheCharacterBudget) {
  const std::string long_line(2500, 'z');
  auto one = cut::apply(long_line, Mode::Smart, {});
  EXPECT_EQ(one.text, std::string(2000, 'z') + "…");

  cut::Settings s;
  // The 101 lines fit within the default 40 head and 150 tail lines, so only this budget can force
  // a cut. The check below measures bytes, and the ellipsis in a marker takes three of them in
  // UTF-8.
  s.max_chars = 200;
  std::string text;
  for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + "\n";
  text += "the end";
  auto r = cut::apply(text, Mode::Smart, s);
  EXPECT_LE(r.text.size(), 200u);
  EXPECT_TRUE(r.text.ends_with("line 99\nthe end"));  // never cut from the last lines
  EXPECT_TRUE(r.text.starts_with("line 0\n"));
  EXPECT_NE(r.text.find(" lines …"), std::string::npos);
}

TEST(Cut, ErrorLines) {
  for (const char* line : {"main.c:3: error: x", "Error: boom", "FATAL crash", "thread 'main' panicked at",
                           "java.lang.NullPointerException", "Traceback (most recent call last):",
                           "1 test failed", "FAIL src/a.test.ts", "npm ERR! code 1", "zsh: command not found: x",
                           "cat: x: No such file or directory", "bash: ./x: Permission denied",
                           "Segmentation fault (core dumped)", "a.o: undefined reference to `f'",
                           "ld: cannot find -lfoo", "E   assert 1 == 2", "✗ lint"}) {
    EXPECT_TRUE(cut::is_error_line(line)) << line;
  }
  // Near misses matter as much as hits: the last one starts with a capital E but lacks the space
  // that follows it in the assert line above.
  for (const char* line : {"compiling x", "warning: unused", "Finished in 2s", "Everything OK"})
    EXPECT_FALSE(cut::is_error_line(line)) << line;
}

// Lines are asked of the pattern only when together they hold what every
// error line holds: blocks of error lines, near misses and ordinary lines
// get the flags each line gets alone.
TEST(Cut, ErrorLinesOfABlockAreThoseOfEachLine) {
  // Pieces are glued together without separators, so a word may lose its boundary: an underscore
  // or letter joins onto it, while a hyphen or space does not. The Kelvin sign and the long s are
  // here because Unicode case folding maps them to k and s.
  const std::vector<std::string> pieces = {
      "main.c:3: error: x", "ERROR", "xerror", "errors", "Fatal", "fatality", "panicked", "panick", "Exception",
      "Traceback (most recent call last)", "traceback (most recent call last)", "failed", "FAILED", "failedx",
      "FAIL", "FAILURE", "Fail", "npm ERR!", "npm err!", "command not found", "Command not found",
      "No such file or directory", "Permission denied", "Segmentation fault", "undefined reference",
      "CANNOT FIND", "E ", "E", "e ", " \u2717", "\t\u2718", "x \u2717", "\u212A", "\u017F", "_", "-", " ",
      "compiling src/main.c", "test passed", "done", "warning: unused",
  };
  // The fixed seed makes a failing round come back on the next run.
  std::mt19937 random(69);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  int with_errors = 0, without = 0;
  for (int round = 0; round < 400; ++round) {
    // Zero to five lines, so empty blocks are covered too and must give an empty list of flags.
    std::vector<std::string> lines(random() % 6);
    for (std::string& line : lines) {
      for (int n = static_cast<int>(random() % 3) + 1; n > 0; --n) line += pieces[pick(random)];
    }
    const std::vector<bool> flags = cut::error_lines(lines);
    ASSERT_EQ(flags.size(), lines.size());
    bool any = false;
    for (size_t i = 0; i < lines.size(); ++i) {
      ASSERT_EQ(flags[i], cut::is_error_line(lines[i])) << lines[i];
      any = any || flags[i];
    }
    (any ? with_errors : without) += 1;
  }
  // Guards the test itself: if nearly all blocks fell on one side, agreement between the two
  // functions would prove little.
  EXPECT_GT(with_errors, 100);
  EXPECT_GT(without, 50);
  // The gate is the build's reading of the pattern, the same as one now.
  namespace rules = brumlet_core::redact::rules;
  // A change to kErrorPattern without a matching kErrorLineGates makes the two sources differ and
  // fails here.
  EXPECT_EQ(rules::GateTable(cut::kErrorLineGates).source("t"),
            rules::GateTable(std::vector<std::string>{std::string(cut::kErrorPattern)}).source("t"));
}

}  // namespace
