/*
 * Checks how the presentation mode and the island style are written to and read from the defaults
 * store. A stored word counts only if it matches a raw value exactly; otherwise the mode falls
 * back by screen, to island with a notch and floating without, and the style falls back to clean.
 * An in-memory store keeps each test apart from the user's settings.
 */
#include "BrumletKit/PresentationMode.hpp"

#include <gtest/gtest.h>

#include "tests/app/BrumletKit/QtPrinting.hpp"

namespace {

using namespace BrumletKit;

// The store is still empty for the first two checks, which gives the fallback for each kind of
// screen.
TEST(PresentationMode, LoadsOnlyARawValueElseTheDefaultForTheScreen) {
  auto defaults = Defaults::inMemory();
  EXPECT_EQ(PresentationMode::load(*defaults, true), PresentationMode::island);
  EXPECT_EQ(PresentationMode::load(*defaults, false), PresentationMode::floating);
  struct Case {
    const char* stored;
    PresentationMode withNotch, withoutNotch;
  } const cases[] = {
      {"panel", PresentationMode::floating, PresentationMode::floating},
      {"edge", PresentationMode::edge, PresentationMode::edge},
      {"menuBar", PresentationMode::menuBar, PresentationMode::menuBar},
      {"island", PresentationMode::island, PresentationMode::island},
      {"floating", PresentationMode::island, PresentationMode::floating},  // the case name is no raw value
      {"Edge", PresentationMode::island, PresentationMode::floating},
      {"", PresentationMode::island, PresentationMode::floating},
  };
  // A valid word gives the same mode in both columns; differing columns mean the word was rejected
  // and the screen decided.
  for (const auto& c : cases) {
    defaults->set("presentationMode", c.stored);
    EXPECT_EQ(PresentationMode::load(*defaults, true), c.withNotch) << c.stored;
    EXPECT_EQ(PresentationMode::load(*defaults, false), c.withoutNotch) << c.stored;
  }
}

TEST(PresentationMode, EveryModeSavesAndReadsBackWithItsTexts) {
  auto defaults = Defaults::inMemory();
  for (PresentationMode mode : PresentationMode::allCases) {
    mode.save(*defaults);
    // The notch flag is chosen so that the fallback differs from the mode just saved: island is
    // read without a notch, the others with one. A value that was not stored therefore cannot pass
    // by luck.
    EXPECT_EQ(PresentationMode::load(*defaults, mode != PresentationMode::island), mode);
    EXPECT_FALSE(mode.label().isEmpty());
    EXPECT_FALSE(mode.detail().isEmpty());
  }
  // Holds what the last round of the loop saved, so it also fixes menuBar as the last of allCases.
  EXPECT_EQ(defaults->string("presentationMode"), u"menuBar"_qs);
  EXPECT_EQ(PresentationMode(PresentationMode::floating).rawValue(), u"panel"_qs);
  EXPECT_EQ(PresentationMode(PresentationMode::floating).label(), u"Floating bubble"_qs);
}

TEST(IslandStyle, OnlyTheExactWordIsDetailed) {
  auto defaults = Defaults::inMemory();
  EXPECT_EQ(IslandStyle::load(*defaults), IslandStyle::clean);
  // "clean" is the only real style word here; the others differ from "detailed" by case, a
  // trailing space or more, and fall back.
  for (const char* word : {"Detailed", "clean", "detailed ", ""}) {
    defaults->set("islandStyle", word);
    EXPECT_EQ(IslandStyle::load(*defaults), IslandStyle::clean) << word;
  }
  IslandStyle(IslandStyle::detailed).save(*defaults);
  EXPECT_EQ(defaults->string("islandStyle"), u"detailed"_qs);
  EXPECT_EQ(IslandStyle::load(*defaults), IslandStyle::detailed);
  EXPECT_EQ(IslandStyle(IslandStyle::clean).detail(), u"A short strip: how many run and how the last command went."_qs);
}

}  // namespace
