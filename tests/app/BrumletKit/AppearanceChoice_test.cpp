/*
 * Checks that the stored word for the appearance becomes a choice, and that a saved choice comes
 * back as itself. Both tests start from their own in-memory Defaults, so nothing carries over
 * between them or touches real settings.
 */
#include "BrumletKit/AppearanceChoice.hpp"

#include <gtest/gtest.h>

#include "tests/app/BrumletKit/QtPrinting.hpp"

namespace {

using BrumletKit::AppearanceChoice;
using BrumletKit::Defaults;

// The comparison is case-sensitive, and whatever is not exactly "dark" or "light", a missing value
// included, loads as system.
TEST(AppearanceChoice, OnlyTheExactWordsChooseLightOrDark) {
  auto defaults = Defaults::inMemory();
  EXPECT_EQ(AppearanceChoice::load(*defaults), AppearanceChoice::system);
  struct Case {
    const char* stored;
    AppearanceChoice expected;
  } const cases[] = {{"dark", AppearanceChoice::dark},     {"light", AppearanceChoice::light},
                     {"Dark", AppearanceChoice::system},   {"LIGHT", AppearanceChoice::system},
                     {"system", AppearanceChoice::system}, {"", AppearanceChoice::system}};
  for (const auto& c : cases) {
    defaults->set("appearance", c.stored);
    EXPECT_EQ(AppearanceChoice::load(*defaults), c.expected) << c.stored;
  }
  defaults->set("appearance", QByteArray("dark"));  // bytes are no word
  EXPECT_EQ(AppearanceChoice::load(*defaults), AppearanceChoice::system);
}

TEST(AppearanceChoice, SavesItsWordAndNamesItsScheme) {
  auto defaults = Defaults::inMemory();
  // Each pass overwrites the word of the one before, so the load must see the newest value.
  for (AppearanceChoice choice : AppearanceChoice::allCases) {
    choice.save(*defaults);
    EXPECT_EQ(defaults->string("appearance"), choice.rawValue());
    EXPECT_EQ(AppearanceChoice::load(*defaults), choice);
  }
  // Following the system is expressed as no scheme at all, not as a third scheme.
  EXPECT_EQ(AppearanceChoice(AppearanceChoice::system).scheme(), std::nullopt);
  EXPECT_EQ(AppearanceChoice(AppearanceChoice::light).scheme(), AppearanceChoice::Scheme::light);
  EXPECT_EQ(AppearanceChoice(AppearanceChoice::dark).scheme(), AppearanceChoice::Scheme::dark);
}

}  // namespace
