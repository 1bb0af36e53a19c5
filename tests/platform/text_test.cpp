/*
 * Checks text functions that work on UTF-8 bytes: validation, splitting into words, trimming,
 * reading a file with a size limit, and replacing ill-formed bytes. Most tests run a table of
 * inputs with their expected results, written as hex escapes so that the exact bytes are visible.
 */
#include "platform/text.hpp"

#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace fs = std::filesystem;
namespace text = brumlet_platform::text;

TEST(Utf8, Validation) {
  struct Case {
    // A std::string with a given length can hold a NUL: the last case has three bytes, where a
    // plain literal would end after the a.
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ascii", true},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", true},
      {"\xf4\x8f\xbf\xbf", true},   // U+10FFFF
      {"\xff", false},
      {"\xc3", false},              // truncated
      {"\xc0\xaf", false},          // overlong "/"
      {"\xe0\x80\xaf", false},      // overlong
      {"\xed\xa0\x80", false},      // surrogate
      {"\xf4\x90\x80\x80", false},  // above U+10FFFF
      {"\xe2\x82", false},
      {std::string("a\0b", 3), true},
  };
  for (const auto& c : cases) EXPECT_EQ(text::is_valid_utf8(c.bytes), c.valid) << c.bytes;
}

TEST(Words, SplitAtUnicodeWhiteSpace) {
  using V = std::vector<std::string_view>;
  struct Case {
    std::string in;
    V expected;
  };
  // Some literals are split because a hex escape takes in every hex digit after it: \xa0 followed
  // directly by b would be read as one escape. Quotes do not group words, and an invalid byte
  // stays part of its word.
  const Case cases[] = {
      {"", V{}},
      {" \t\n ", V{}},
      {"aws configure", V{"aws", "configure"}},
      {"  aws  \t configure  ", V{"aws", "configure"}},
      {"a\xc2\xa0" "b\xe3\x80\x80" "c\xe2\x80\x83" "d", V{"a", "b", "c", "d"}},  // NBSP, ideographic, em space
      {"\xe2\x80\x8b", V{"\xe2\x80\x8b"}},  // zero-width space is not white space
      {"'a b'", V{"'a", "b'"}},
      {"caf\xc3\xa9\xff x", V{"caf\xc3\xa9\xff", "x"}},
  };
  for (const auto& c : cases) EXPECT_EQ(text::words(c.in), c.expected) << c.in;
}

TEST(Trim, BothEndsUnicodeAware) {
  EXPECT_EQ(text::trim("  a b \r\n"), "a b");
  // Both blanks take several bytes, two in front and three behind, and each has to go as a whole.
  EXPECT_EQ(text::trim("\xc2\xa0x\xe3\x80\x80"), "x");
  EXPECT_EQ(text::trim("\xc3\xa9"), "\xc3\xa9");  // é ends in 0xA9, not NBSP
  EXPECT_EQ(text::trim(" \t "), "");
}

TEST(ReadUtf8File, Outcomes) {
  brumlet_test::TempDir dir;
  brumlet_test::write_file(dir / "ok", "hello\n");
  brumlet_test::write_file(dir / "bad", "he\xffllo");
  brumlet_test::write_file(dir / "big", std::string(100, 'x'));
  fs::create_directory(dir / "sub");

  EXPECT_EQ(text::read_utf8_file(dir / "ok", 1024), "hello\n");
  EXPECT_EQ(text::read_utf8_file(dir / "missing", 1024).error(), std::errc::no_such_file_or_directory);
  EXPECT_EQ(text::read_utf8_file(dir / "bad", 1024).error(), std::errc::illegal_byte_sequence);
  EXPECT_EQ(text::read_utf8_file(dir / "sub", 1024).error(), std::errc::is_a_directory);
  // One byte below the file's size is already too small a limit; the content is not cut to fit.
  EXPECT_EQ(text::read_utf8_file(dir / "big", 99).error(), std::errc::file_too_large);
  EXPECT_EQ(text::read_utf8_file("/dev/null", 1024), "");
}

TEST(LossyUtf8, ReplacesEachMaximalIllFormedPart) {
  // U+FFFD, the replacement character, in UTF-8.
  const std::string r = "\xef\xbf\xbd";
  // The number of marks depends on how far a sequence could still have become valid. E2 82 is a
  // proper beginning and gets one mark, but F4 allows no second byte above 8F, so in F4 90 80 80
  // each of the four bytes gets its own.
  const std::pair<std::string, std::string> cases[] = {
      {"plain \xc3\xa9 \xf0\x9f\x98\x80", "plain \xc3\xa9 \xf0\x9f\x98\x80"},
      {"\xff", r},
      {"a\xe2\x82" "b", "a" + r + "b"},     // truncated three-byte sequence: one mark
      {"\xed\xa0\x80", r + r + r},          // surrogate: not a valid prefix at all
      {"\xc0\xaf", r + r},                  // overlong
      {"\xf4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {"\xf0\x9f\x98", r},                  // cut at the end
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(text::lossy_utf8(in), out);
}

}  // namespace
