/*
 * Checks how a small pill and the larger window that opens from it share one corner, in
 * coordinates where y grows upwards. A placement says whether the window grows up or down and from
 * which side. It is chosen from the pill's position in the visible frame, and then gives the
 * window from the pill and the pill back from the window. The same corner is what gets stored as
 * text, so the pill can be rebuilt from it with its size.
 */
#include "BrumletKit/FloatingPlacement.hpp"

#include <gtest/gtest.h>

#include "tests/app/BrumletKit/QtPrinting.hpp"

namespace {

using namespace BrumletKit;
using Horizontal = FloatingPlacement::Horizontal;

const Rect visible{0, 0, 1000, 800};
const Size pillSize{80, 30};

TEST(FloatingPlacement, ThePillsQuarterOfTheFrameDecidesTheWayTheWindowGrows) {
  // The pill's centre is what counts. At {460, 385} it lies at 460 + 40 = 500 and 385 + 15 = 400,
  // exactly the middle of the frame, and such a tie gives down and trailing.
  struct Case {
    Point origin;
    FloatingPlacement expected;
  } const cases[] = {
      {{10, 10}, {true, Horizontal::leading}},
      {{900, 10}, {true, Horizontal::trailing}},
      {{10, 700}, {false, Horizontal::leading}},
      {{900, 700}, {false, Horizontal::trailing}},
      {{460, 385}, {false, Horizontal::trailing}},  // the very middle
  };
  for (const auto& c : cases)
    EXPECT_EQ(FloatingPlacement::of(Rect::at(c.origin, pillSize), visible), c.expected) << c.origin.x << "," << c.origin.y;
}

TEST(FloatingPlacement, WindowAndPillShareTheAnchorCorner) {
  const Rect pill{300, 200, 80, 30};
  const Size windowSize{400, 500};
  for (bool up : {true, false}) {
    for (Horizontal h : {Horizontal::leading, Horizontal::trailing}) {
      const FloatingPlacement p{up, h};
      const Rect window = p.window(pill, windowSize);
      EXPECT_EQ(window.size(), windowSize);
      EXPECT_EQ(p.anchor(window), p.anchor(pill));
      // The pill must come back unchanged both from the window and from the bare anchor point, or
      // it would move each time the window opens and closes.
      EXPECT_EQ(p.pill(window, pillSize), pill);
      EXPECT_EQ(p.pill(p.anchor(pill), pillSize), pill);
    }
  }
  const FloatingPlacement upLeading{true, Horizontal::leading}, downTrailing{false, Horizontal::trailing};
  EXPECT_EQ(upLeading.window(pill, windowSize), (Rect{300, 200, 400, 500}));
  // The shared corner is the top right at 380, 230, so the window starts at 380 - 400 = -20 and
  // 230 - 500 = -270. It is not pushed back into the frame here.
  EXPECT_EQ(downTrailing.window(pill, windowSize), (Rect{-20, -270, 400, 500}));
  // The room runs from the shared corner to the frame's edge less the margin, so it includes the
  // pill's own height: 590 upwards here, 220 downwards below.
  EXPECT_EQ(upLeading.room(pill, visible, 10), 800 - 200 - 10);
  EXPECT_EQ(downTrailing.room(pill, visible, 10), 230 - 0 - 10);
}

TEST(FloatingPlacement, SavedFormKeepsTheAnchorCornerInWholePoints) {
  // The pill's right edge is 1512.7 and its top 944.2. Trailing and down store that corner, not
  // the origin, with the fractions cut off.
  const Rect pill{1512.7 - 80, 944.2 - 30, 80, 30};
  const FloatingPlacement topRight{false, Horizontal::trailing};
  EXPECT_EQ(topRight.saved(pill), u"1512,944,trailing,down"_qs);
  const auto read = FloatingPlacement::pill(u"1512,944,trailing,down", pillSize);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->maxX(), 1512);
  EXPECT_EQ(read->maxY(), 944);

  // Cut towards zero, and clamped first: no value gives an undefined cast.
  const FloatingPlacement upLeading{true, Horizontal::leading};
  EXPECT_EQ(upLeading.saved({-3.9, 0.5, 80, 30}), u"-3,0,leading,up"_qs);
  // Saving limits each number to ten million either way, and the next line stores a value that is
  // not a number as 0.
  EXPECT_EQ(upLeading.saved({1e300, -1e300, 80, 30}), u"10000000,-10000000,leading,up"_qs);
  EXPECT_EQ(upLeading.saved({std::nan(""), 7, 80, 30}), u"0,7,leading,up"_qs);
}

TEST(FloatingPlacement, ReadsOnlyFourPiecesWithTwoUsableNumbers) {
  // Numbers follow a strict form: a sign, a fraction and an exponent are accepted, while blanks,
  // doubled signs, separators, hex and foreign digits are not. 10000001 is just past the limit
  // used when saving and is refused.
  struct Case {
    const char* text;
    std::optional<Rect> pill;
  } const cases[] = {
      {"1,2,leading,up", Rect{1, 2, 80, 30}},
      {",1,2,leading,up", Rect{1, 2, 80, 30}},  // empty pieces are dropped
      {"1,,2,leading,,up,", Rect{1, 2, 80, 30}},
      {"1,2,left,sideways", Rect{1 - 80, 2 - 30, 80, 30}},  // trailing, down
      {"-5.5,+7,leading,down", Rect{-5.5, 7 - 30, 80, 30}},
      {"1e3,2,leading,up", Rect{1000, 2, 80, 30}},
      {"1,2,leading", std::nullopt},
      {"1,2,leading,up,5", std::nullopt},
      {"a,2,leading,up", std::nullopt},
      {"1, 2,leading,up", std::nullopt},  // no blanks
      {"1 ,2,leading,up", std::nullopt},
      {"1,2\t,leading,up", std::nullopt},
      {"++1,2,leading,up", std::nullopt},
      {"+-1,2,leading,up", std::nullopt},
      {"1_000,2,leading,up", std::nullopt},
      {"١,2,leading,up", std::nullopt},  // an Arabic-Indic one
      {"0x10,2,leading,up", std::nullopt},
      {"nan,1,leading,up", std::nullopt},
      {"inf,1,leading,up", std::nullopt},
      {"1,-inf,leading,up", std::nullopt},
      {"1e300,1,leading,up", std::nullopt},
      {"10000001,1,leading,up", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatingPlacement::pill(QString::fromUtf8(c.text), pillSize), c.pill) << c.text;
}

TEST(FloatingPlacement, SettleKeepsThePillInsideAndPullsItToNearEdges) {
  // With a margin of 12 the origin may lie from 12 to 1000 - 80 - 12 = 908 across and to 800 - 30
  // - 12 = 758 up. An origin within 32 of a bound moves onto it: 890 is 18 away and goes to 908,
  // and 750 goes to 758.
  struct Case {
    Point origin;
    Point settled;
  } const cases[] = {
      {{20, 400}, {12, 400}},    // 8 from the low bound: pulled to it
      {{50, 400}, {50, 400}},    // 38 away: stays
      {{-300, 400}, {12, 400}},  // outside: clamped
      {{890, 750}, {908, 758}},  // near the right and the top
      {{2000, 2000}, {908, 758}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FloatingPlacement::settle(Rect::at(c.origin, pillSize), visible, 12, 32), Rect::at(c.settled, pillSize))
        << c.origin.x << "," << c.origin.y;
  // A frame too small for the pill leaves it at the low bound.
  EXPECT_EQ(FloatingPlacement::settle({40, 40, 80, 30}, {0, 0, 50, 20}, 12, 32), (Rect{12, 12, 80, 30}));
  // Without a stored place the pill starts at the top right, at both high bounds.
  EXPECT_EQ(FloatingPlacement::initialPill(pillSize, visible, 12), (Rect{908, 758, 80, 30}));
}

TEST(FloatingPlacement, StoredPillComesBackThroughTheDefaults) {
  auto defaults = Defaults::inMemory();
  EXPECT_EQ(FloatingPlacement::load(*defaults, pillSize), std::nullopt);
  // One pill lies in the lower left quarter and one in the upper right, so two opposite corners
  // are stored. Their coordinates are whole, so nothing is lost in the text.
  for (const Rect& pill : {Rect{20, 30, 80, 30}, Rect{900, 700, 80, 30}}) {
    FloatingPlacement::save(*defaults, pill, visible);
    EXPECT_EQ(FloatingPlacement::load(*defaults, pillSize), pill);
  }
  // The second pill's corner is 900 + 80 = 980 and 700 + 30 = 730.
  EXPECT_EQ(defaults->string("floatingPillOrigin"), u"980,730,trailing,down"_qs);
  defaults->set("floatingPillOrigin", "nan,1,leading,up");
  EXPECT_EQ(FloatingPlacement::load(*defaults, pillSize), std::nullopt);
}

}  // namespace
