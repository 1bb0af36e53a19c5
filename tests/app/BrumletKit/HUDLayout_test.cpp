#include "BrumletKit/HUDLayout.hpp"

#include <gtest/gtest.h>

#include "BrumletKit/Notice.hpp"
#include "tests/app/BrumletKit/QtPrinting.hpp"

namespace {

using namespace BrumletKit;

TEST(Notice, OnlyATextWithADetailPartStaysOnOneLine) {
  struct Case {
    const char* text;
    bool wraps;
  } const cases[] = {
      {"✓ pnpm build · exit 0", false},
      {"✗ 2 commands · 1 failed · 40 lines", false},
      {"Nothing recorded yet. Open a new terminal tab after setup, run a command, then try again.", true},
      {"✓ pnpm build", true},       // a symbol but no detail
      {"✓ pnpm build · ", true},    // an empty detail is none
      {"pnpm build · exit 0", true},  // no symbol: all title
      {"", true},
  };
  for (const auto& c : cases) EXPECT_EQ(Notice::wraps(QString::fromUtf8(c.text)), c.wraps) << c.text;
  EXPECT_EQ(Notice::maxLines, 6);
}

TEST(HUDLayout, PanelFitsTheTextWithinItsBoundsAboveTheFrameBottom) {
  const Rect visible{100, 50, 1440, 870};
  struct Case {
    Size text;
    double width, height;
  } const cases[] = {
      {{0, 0}, 160, 44},      // the least panel
      {{100, 10}, 160, 44},   // narrow and low: still the least
      {{700, 18.2}, 720, 45}, // capped width; 44.2 goes up to the next whole point
      {{300, 36}, 340, 62},
      {{680, 18}, 720, 44},
  };
  for (const auto& c : cases) {
    const Rect frame = HUDLayout::frame(c.text, visible);
    EXPECT_EQ(frame.size(), (Size{c.width, c.height})) << c.text.width << "x" << c.text.height;
    EXPECT_DOUBLE_EQ(frame.midX(), visible.midX());
    EXPECT_DOUBLE_EQ(frame.minY(), 50 + 120);
  }
  EXPECT_EQ(HUDLayout::maxTextWidth, 680);
}

}  // namespace
