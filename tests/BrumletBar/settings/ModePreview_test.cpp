// The presentation pictures at two widths: the island stays centred, the
// bubble, the dock's tab and the menu keep their insets from the right edge,
// and only the menu-bar-only picture shows the application's white key.
#include "BrumletBar/settings/ModePreview.hpp"

#include <gtest/gtest.h>

#include "BrumletBar/widgets/Render.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/widgets/WidgetTest.hpp"

namespace BrumletBar::settings {
namespace {

using BrumletKit::PresentationMode;

bool dark(const QColor& c) { return c.red() < 30 && c.green() < 30 && c.blue() < 30; }
bool light(const QColor& c) { return c.red() > 225 && c.green() > 225 && c.blue() > 225; }

TEST(ModePreview, FiguresKeepTheirPlacesAsThePictureNarrows) {
  for (const int width : {160, 240}) {
    for (const PresentationMode mode : PresentationMode::allCases) {
      const std::string name = mode.rawValue().toStdString() + "-" + std::to_string(width);
      SCOPED_TRACE(name);
      ModePreview preview(mode);
      preview.resize(width, 80);
      EXPECT_EQ(preview.sizeHint().height(), 58);
      const QImage image = Render::grab(preview, 2.0);
      brumlet_test::saveArtifact(image, "mode-" + name);
      const auto at = [&](qreal x, qreal y) { return Render::pixel(image, {x, y}); };
      const qreal w = width;

      // The island, 58 wide, at the top centre; nothing there otherwise.
      const bool island = mode == PresentationMode::island;
      EXPECT_EQ(dark(at(w / 2, 2)), island);
      EXPECT_EQ(dark(at(w / 2 - 27, 2)), island);
      EXPECT_EQ(dark(at(w / 2 + 27, 2)), island);
      EXPECT_FALSE(dark(at(w / 2 + 31, 2)));

      // The bubble ends 10 from the right edge, 16 down; its panel under it.
      const bool bubble = mode == PresentationMode::floating;
      EXPECT_EQ(dark(at(w - 11, 20.5)), bubble);
      EXPECT_FALSE(dark(at(w - 9, 20.5)));
      EXPECT_EQ(dark(at(w - 12, 40)), bubble);

      // The dock's tab against the right edge, centred below the menu bar.
      const bool tab = mode == PresentationMode::edge;
      EXPECT_EQ(dark(at(w - 2, 24)), tab);
      EXPECT_FALSE(dark(at(w - 10, 34)));

      // The menu hangs 6 from the right edge, 11 down.
      const bool menu = mode == PresentationMode::menuBar;
      EXPECT_EQ(light(at(w - 7, 13)), menu);
      EXPECT_FALSE(light(at(w - 5, 13)));
      // The key ends 8 from the right edge of the menu bar.
      EXPECT_EQ(light(at(w - 12.5, 2)), menu);
      EXPECT_FALSE(light(at(w - 7, 2)));
    }
  }
}

TEST(ModePreview, LayoutIconsEndEightFromTheRight) {
  for (const PresentationMode mode : PresentationMode::allCases) {
    const ModePreview::Layout layout = ModePreview::layout(mode, 200);
    ASSERT_EQ(layout.icons.size(), 3);
    const qreal end = layout.key ? layout.key->right() : layout.icons.last().right();
    EXPECT_DOUBLE_EQ(end, 192) << mode.rawValue().toStdString();
    EXPECT_EQ(layout.key.has_value(), mode == PresentationMode::menuBar);
  }
}

}  // namespace
}  // namespace BrumletBar::settings
