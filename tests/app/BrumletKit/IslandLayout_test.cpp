/*
 * Checks the geometry of an island at the top of a screen, with numbers worked out for a screen
 * with and without a notch. NotchGeometry::from reduces the screen, its top inset and the two side
 * areas to one value; frame() combines that with a phase, a content height, a size and the wings
 * into a rectangle. Y grows upwards, so the top edge is maxY and a taller island starts at a
 * smaller y.
 */
#include "BrumletKit/IslandLayout.hpp"

#include <gtest/gtest.h>

namespace {

using namespace BrumletKit;
using IslandLayout::frame;

// A 1512 × 982 screen at the origin, and one with a notch 200 wide and 32
// high in its top middle (the auxiliary areas left and right of it).
const Rect screen{0, 0, 1512, 982};
const Rect leftArea{0, 950, 656, 32}, rightArea{856, 950, 656, 32};
// An inset of 0 means no notch even though both areas are given.
const NotchGeometry plain = NotchGeometry::from(screen, 0, leftArea, rightArea);
const NotchGeometry notched = NotchGeometry::from(screen, 32, leftArea, rightArea);

TEST(NotchGeometry, ANotchNeedsAnInsetAndTwoAreasWithAGapBetweenThem) {
  // The notch is the gap between the areas: from 656 to 856, 200 wide, centred on 756.
  EXPECT_EQ(notched.notch, (Rect{656, 950, 200, 32}));
  EXPECT_EQ(notched.topHeight(), 32);
  EXPECT_EQ(notched.gapWidth(), 200);
  EXPECT_EQ(notched.centerX(), 756);

  const Rect overlapping{600, 950, 700, 32};  // begins left of the left area's end
  for (const NotchGeometry& g :
       {plain, NotchGeometry::from(screen, 32, leftArea, std::nullopt), NotchGeometry::from(screen, 32, std::nullopt, rightArea),
        NotchGeometry::from(screen, 32, leftArea, overlapping)}) {
    EXPECT_FALSE(g.hasNotch());
    EXPECT_EQ(g.topHeight(), 30);
    EXPECT_EQ(g.gapWidth(), 0);
    EXPECT_EQ(g.centerX(), 756);
    // Nothing of a rejected notch stays in the value, or it would differ from plain.
    EXPECT_EQ(g, plain);
  }
  EXPECT_NE(notched, plain);
}

TEST(IslandLayout, WingsFollowTheStyleAndTheRunningCommand) {
  EXPECT_EQ(Wings::of(IslandStyle::clean, true), Wings::clean);
  EXPECT_EQ(Wings::of(IslandStyle::detailed, false), (Wings{76, 76}));
  EXPECT_EQ(Wings::of(IslandStyle::detailed, true), (Wings{76, 190}));
}

TEST(IslandLayout, CollapsedIslandHangsBelowTheTopOrFlushWithTheNotch) {
  // Without a notch the clean wings make up the whole width of 80, so x is 756 - 40, and 6 points
  // stay free above. With one, 80 + 200 gives 280. The content height of 500 plays no part while
  // collapsed.
  EXPECT_EQ(frame(plain, IslandPhase::collapsed, 500, {}, Wings::clean), (Rect{716, 982 - 6 - 30, 80, 30}));
  EXPECT_EQ(frame(notched, IslandPhase::collapsed, 500, {}, Wings::clean), (Rect{616, 950, 280, 32}));
}

TEST(IslandLayout, ToastAndExpandedHeightsFollowTheContentWithinBounds) {
  const IslandLayout::Size size(600, 400);
  struct Case {
    IslandPhase phase;
    double content;
    double width, height;
  } const cases[] = {
      {IslandPhase::toast, 10, 540, 32 + 40},  // never less than the 40-point message area
      {IslandPhase::toast, 90, 540, 32 + 90},
      {IslandPhase::expanded, 120, 600, 32 + 120},
      {IslandPhase::expanded, 1000, 600, 32 + 400},  // cut at maxHeight
  };
  for (const auto& c : cases) {
    const Rect r = frame(notched, c.phase, c.content, size, Wings::clean);
    EXPECT_EQ(r.size(), (Size{c.width, c.height})) << c.content;
    EXPECT_EQ(r.maxY(), 982);
    EXPECT_EQ(r.midX(), 756);
    EXPECT_EQ(IslandLayout::width(notched, c.phase, size, Wings::clean), c.width);
  }
  // A detailed island wider than the expanded size keeps its collapsed width.
  const Wings wide{400, 400};
  // 400 + 200 + 400 is 1000, more than the 600 of the size.
  EXPECT_EQ(frame(notched, IslandPhase::expanded, 0, size, wide).width, 1000);
}

TEST(IslandLayout, IslandStaysEightPointsInsideTheScreen) {
  const NotchGeometry narrow{Rect{100, 0, 500, 800}, std::nullopt};
  const Rect toast = frame(narrow, IslandPhase::toast, 0, {}, Wings::clean);
  // 500 less 8 on either side leaves 484, below the toast's usual 540.
  EXPECT_EQ(toast.width, 484);
  EXPECT_EQ(toast.minX(), 108);
  // A notch near the right edge pushes the island back inside.
  const NotchGeometry offCentre{screen, Rect{1400, 950, 100, 32}};
  // Centred on 1450, a toast 540 wide would reach 1720; it moves left until its right edge is at
  // 1504.
  EXPECT_EQ(frame(offCentre, IslandPhase::toast, 0, {}, Wings::clean).maxX(), 1512 - 8);
  EXPECT_EQ(IslandLayout::panelFrame(offCentre, {}).maxX(), 1512 - 8);
}

TEST(IslandLayout, PanelFrameHoldsTheStripAndTheExpandedIsland) {
  const IslandLayout::Size size(600, 400);
  // 976 is 982 less the 6-point gap, and 430 is the 30-point strip plus the maximum height of 400.
  EXPECT_EQ(IslandLayout::panelFrame(plain, size), (Rect{456, 976 - 430, 600, 430}));
  EXPECT_EQ(IslandLayout::panelFrame(notched, size), (Rect{456, 982 - 432, 600, 432}));
  const NotchGeometry tiny{Rect{0, 0, 60, 100}, std::nullopt};
  EXPECT_EQ(IslandLayout::panelFrame(tiny, size).width, 44);
  EXPECT_EQ(IslandLayout::cornerRadius(IslandPhase::collapsed), 14);
  EXPECT_EQ(IslandLayout::cornerRadius(IslandPhase::expanded), 20);
}

TEST(IslandLayout, SizeIsClampedIntoTheAllowedRanges) {
  // The constructor clamps the width to 480 to 900 and the height to 360 to 900.
  const IslandLayout::Size big(2000, 100), small(10, 5000), fine(700, 500);
  EXPECT_EQ(big, (IslandLayout::Size(900, 360)));
  EXPECT_EQ(big.maxWidth, 900);
  EXPECT_EQ(big.maxHeight, 360);
  EXPECT_EQ(small.maxWidth, 480);
  EXPECT_EQ(small.maxHeight, 900);
  EXPECT_EQ(fine.maxWidth, 700);
  EXPECT_EQ(IslandLayout::Size().maxWidth, 600);
  EXPECT_EQ(IslandLayout::Size().maxHeight, 640);
  EXPECT_EQ(IslandLayout::toastMaxHeight(true), 132);
  EXPECT_EQ(IslandLayout::toastMaxHeight(false), 40);
}

}  // namespace
