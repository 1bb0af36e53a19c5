// Qt's y-down screen coordinates against the kit's y-up ones, on fake and
// on real (offscreen) screens.
#include "BrumletBar/widgets/ScreenSpace.hpp"

#include <gtest/gtest.h>

#include "BrumletBar/widgets/FakeScreens.hpp"
#include "BrumletBar/widgets/Screens.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/widgets/WidgetTest.hpp"

namespace {

using BrumletBar::FakeScreens;
using BrumletBar::QtScreens;
using BrumletBar::ScreenInfo;
using BrumletBar::ScreenSpace;

const ScreenInfo kPrimary{"Primary", QRect(0, 0, 1440, 900), QRect(0, 27, 1440, 825), 2.0, true};
const ScreenInfo kSecond{"Second", QRect(1440, -180, 1920, 1080), QRect(1440, -180, 1920, 1080), 1.0, false};

TEST(ScreenSpace, FlipsAtThePrimaryScreensBottomLeft) {
  FakeScreens screens({kSecond, kPrimary});
  ASSERT_EQ(screens.list().front().name, "Primary");
  const ScreenSpace space = ScreenSpace::of(screens);
  EXPECT_EQ(space.frame(kPrimary), QRectF(0, 0, 1440, 900));
  EXPECT_EQ(space.frame(kSecond), QRectF(1440, 0, 1920, 1080));
  EXPECT_EQ(space.visibleFrame(kPrimary), QRectF(0, 48, 1440, 825));

  // The cursor in the top-left part of the second screen.
  const QPointF cursor(1500, 100);
  EXPECT_EQ(space.toKit(cursor), QPointF(1500, 800));
  EXPECT_TRUE(space.frame(kSecond).contains(space.toKit(cursor)));
  EXPECT_FALSE(space.frame(kPrimary).contains(space.toKit(cursor)));
  EXPECT_EQ(space.toQt(QPointF(1500, 800)), cursor);
  // The primary's top-left corner is its kit top (y = its height).
  EXPECT_EQ(space.toKit(QPointF(0, 0)), QPointF(0, 900));
}

TEST(ScreenSpace, PrimaryAnywhereInTheDesktop) {
  // The primary on the right of a taller screen: the origin moves with it.
  const ScreenInfo left{"Left", QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080), 1.0, false};
  const ScreenInfo primary{"Right", QRect(1920, 0, 1440, 900), QRect(1920, 0, 1440, 900), 1.0, true};
  const ScreenSpace space = ScreenSpace::of(FakeScreens({left, primary}));
  EXPECT_EQ(space.frame(primary), QRectF(0, 0, 1440, 900));
  EXPECT_EQ(space.frame(left), QRectF(-1920, -180, 1920, 1080));
  // No screen at all: Qt's origin, nothing flipped beyond y = 0.
  const ScreenSpace none = ScreenSpace::of(FakeScreens());
  EXPECT_EQ(none.toKit(QRectF(10, 20, 30, 40)), QRectF(10, -60, 30, 40));
}

TEST(ScreenSpace, FractionalRectsRoundTripExactly) {
  const ScreenSpace space(QRectF(0, 0, 1440, 900));
  const QRectF rects[] = {{12.5, 33.25, 600.75, 44.125},
                          {-1440.5, -180.25, 1920.5, 1080.75},
                          {1439.875, 899.5, 0.25, 0.5},
                          {0, 0, 0, 0}};
  for (const QRectF& r : rects) {
    EXPECT_EQ(space.toQt(space.toKit(r)), r);
    EXPECT_EQ(space.toKit(space.toQt(r)), r);
    // Size kept, top and bottom swapped.
    EXPECT_EQ(space.toKit(r).size(), r.size());
    EXPECT_EQ(space.toKit(r).bottom(), 900 - r.top());
  }
}

TEST(Screens, FakeScreensSignalChanges) {
  FakeScreens screens;
  int changes = 0;
  QObject::connect(&screens, &BrumletBar::Screens::changed, [&] { ++changes; });
  EXPECT_FALSE(screens.primary());
  screens.set({kSecond, kPrimary});
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(screens.primary()->name, "Primary");
}

TEST(Screens, RealScreensFromOffscreenConfiguration) {
  if (brumlet_test::rerunOnScreens(kTwoScreens)) return;
  QtScreens screens;
  const QList<ScreenInfo> list = screens.list();
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[0], (ScreenInfo{"Primary", QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900), 1.0, true}));
  EXPECT_EQ(list[1].name, "Second");
  EXPECT_EQ(list[1].geometry, QRect(1440, -180, 1920, 1080));
  EXPECT_FALSE(list[1].primary);
  const ScreenSpace space = ScreenSpace::of(screens);
  EXPECT_EQ(space.frame(list[1]), QRectF(1440, 0, 1920, 1080));
  // Offscreen has no panels: the visible frame is the whole screen.
  EXPECT_EQ(space.visibleFrame(list[0]), QRectF(0, 0, 1440, 900));
}

}  // namespace
