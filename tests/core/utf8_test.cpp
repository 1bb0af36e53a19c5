/*
 * Runs one table of byte strings through both lossy and valid, and derives the expected validity
 * from whether the lossy text equals the input, so the two functions are held to the same verdict.
 */
#include "core/utf8.hpp"

#include <gtest/gtest.h>

namespace brumlet_core::utf8 {
namespace {

TEST(Utf8, ValidAndLossyAgree) {
  struct Case {
    std::string_view bytes;
    std::string_view lossy;  // equal to bytes exactly when valid
  };
  // Some literals are split in two because a hex escape takes in following hex digits: \xFF then b
  // would become one escape.
  const Case cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"h\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "h\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"\xE2\x82" "A", "\xEF\xBF\xBD" "A"},           // cut-off sequence: one replacement
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},       // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
      {"end\xF0\x9F\x98", "end\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(lossy(c.bytes), c.lossy);
    EXPECT_EQ(valid(c.bytes), c.bytes == c.lossy);
  }
}

}  // namespace
}  // namespace brumlet_core::utf8
