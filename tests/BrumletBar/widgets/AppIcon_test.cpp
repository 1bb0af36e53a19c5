// The application's icon as the desktop and the settings window show it: a
// terminal tile with its copy lifted out, and none of another system's
// window decorations (the red, yellow and green title-bar buttons).
#include "BrumletBar/widgets/AppIcon.hpp"

#include <gtest/gtest.h>

#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/widgets/WidgetTest.hpp"

namespace {

using BrumletBar::AppIcon;
using BrumletBar::Render;

TEST(AppIcon, ATerminalTileWithItsCopyAndNoTitleBarButtons) {
  for (const qreal ratio : {1.0, 2.0}) {
    SCOPED_TRACE(ratio);
    const QImage icon = AppIcon::image(128, ratio);
    ASSERT_FALSE(icon.isNull());
    brumlet_test::saveArtifact(icon, ratio == 1.0 ? "icon-128" : "icon-128@2x");
    EXPECT_EQ(probe(icon, {{{2, 2}, QColor(0, 0, 0, 0), 0},          // outside the tile
                           {{20, 80}, QColor(0x27, 0x30, 0x3f)},      // the terminal
                           {{36, 43}, QColor(0xd8, 0xde, 0xe9)},      // its prompt
                           {{56, 70}, QColor(0xf2, 0xa9, 0x3b)},      // the copy
                           {{22, 23}, QColor(0x27, 0x30, 0x3f)}}),    // where a button sat
              "");
    const QColor buttons[] = {QColor(0xe5, 0x67, 0x5c), QColor(0xe6, 0xb3, 0x4c), QColor(0x5f, 0xbf, 0x6a)};
    int found = 0;
    for (int y = 0; y < icon.height(); ++y)
      for (int x = 0; x < icon.width(); ++x) {
        const QColor pixel = icon.pixelColor(x, y);
        for (const QColor& button : buttons) found += Render::near(pixel, button, 10);
      }
    EXPECT_EQ(found, 0) << "pixels in a title-bar button's colour";
  }
}

}  // namespace
