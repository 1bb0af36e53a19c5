/*
 * Checks that each output mode keeps its stored word, its label and its place in the cycle smart,
 * full, errors and back to smart, and that only the exact word is read back.
 */
#include "BrumletKit/OutputMode.hpp"

#include <gtest/gtest.h>

#include "tests/app/BrumletKit/QtPrinting.hpp"

namespace {

using BrumletKit::OutputMode;

TEST(OutputMode, WordsLabelsAndCycling) {
  struct Case {
    OutputMode mode;
    const char* word;
    const char* label;
    OutputMode next;
  } const cases[] = {{OutputMode::smart, "smart", "Smart", OutputMode::full},
                     {OutputMode::full, "full", "Full", OutputMode::errors},
                     {OutputMode::errors, "errors", "Errors only", OutputMode::smart}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.mode.rawValue(), c.word);
    EXPECT_EQ(c.mode.label(), c.label);
    EXPECT_EQ(c.mode.next(), c.next);
    EXPECT_EQ(OutputMode::fromRawValue(QString::fromUtf8(c.word)), c.mode);
  }
  // The order matters as well as the members, since std::array compares element by element.
  EXPECT_EQ(OutputMode::allCases, (std::array<OutputMode, 3>{OutputMode::smart, OutputMode::full, OutputMode::errors}));
  // Reading is strict: other case, a leading space or a near miss gives no mode instead of a
  // guess.
  for (const char* word : {"Smart", "FULL", " smart", "", "error"})
    EXPECT_EQ(OutputMode::fromRawValue(QString::fromUtf8(word)), std::nullopt) << word;
}

}  // namespace
