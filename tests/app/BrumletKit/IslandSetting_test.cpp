/*
 * Checks that the floating style read back from the defaults is clean for the exact word "clean"
 * and detailed for the other words tried or none.
 */
#include "BrumletKit/IslandSetting.hpp"

#include <gtest/gtest.h>

#include "BrumletKit/Defaults.hpp"

namespace {

using namespace BrumletKit;

TEST(IslandSetting, OnlyTheWordCleanMakesTheFloatingBubbleClean) {
  const auto defaults = Defaults::inMemory();
  defaults->registerDefaults(IslandSetting::defaults());
  EXPECT_EQ(IslandSetting::floatingStyleValue(*defaults), IslandStyle::detailed) << "nothing stored";
  // The comparison is exact: a capital or a leading space already makes the word unknown, which
  // falls back to detailed.
  for (const char* word : {"", "detailed", "Clean", " clean", "panel"}) {
    defaults->set(IslandSetting::floatingStyle.name(), QString::fromLatin1(word));
    EXPECT_EQ(IslandSetting::floatingStyleValue(*defaults), IslandStyle::detailed) << '"' << word << '"';
  }
  defaults->set(IslandSetting::floatingStyle.name(), QStringLiteral("clean"));
  EXPECT_EQ(IslandSetting::floatingStyleValue(*defaults), IslandStyle::clean);
}

}  // namespace
