// The settings palette: every colour in both schemes with its alpha, the
// family each named tint stands for, and the two members that look the same
// in both schemes.
#include "BrumletBar/settings/Theme.hpp"

#include <QFontInfo>

#include <gtest/gtest.h>

#include "BrumletBar/appearance/AppAppearance.hpp"

namespace BrumletBar::settings {
namespace {

using Named = BrumletBar::NamedColors::Color;
using Scheme = BrumletBar::NamedColors::Scheme;

// Tables of expected values are run against Theme's lookups, with a trace naming the row that
// fails. Colours are compared as full ARGB values and asked for both by scheme and by palette,
// which must agree. Tints are then mapped to their colour family, and last come the desktop
// gradient and the label font, which take no scheme at all.
TEST(SettingsTheme, EveryColourHasItsDarkAndLightValue) {
  struct Case {
    Theme::Color name;
    QRgb dark;
    QRgb light;
  };
  // 0xAARRGGBB: the translucent two are white and black at an alpha per scheme.
  const Case cases[] = {
      {Theme::Color::Canvas, 0xFF0D0E12, 0xFFF4F1EA},     {Theme::Color::Sidebar, 0xFF090A0D, 0xFFEBE7DD},
      {Theme::Color::Surface, 0xFF14161D, 0xFFFDFCF9},    {Theme::Color::Raised, 0xFF1C1F29, 0xFFF1EDE4},
      {Theme::Color::Line, 0xFF262A36, 0xFFDDD7C9},       {Theme::Color::Text, 0xFFECE7DC, 0xFF16171C},
      {Theme::Color::Muted, 0xFF9A9789, 0xFF6B685C},      {Theme::Color::Dim, 0xFF5F6170, 0xFF7D7869},
      {Theme::Color::Accent, 0xFF74D9BF, 0xFF177A61},     {Theme::Color::Coral, 0xFFEF7B6E, 0xFFB83F32},
      {Theme::Color::Amber, 0xFFE6B65C, 0xFF8F6414},      {Theme::Color::Periwinkle, 0xFF9EABFF, 0xFF4D5FCB},
      {Theme::Color::Sheen, qRgba(255, 255, 255, 18), qRgba(255, 255, 255, 230)},
      {Theme::Color::Shade, qRgba(0, 0, 0, 89), qRgba(0, 0, 0, 13)},
  };
  // A row added to the table needs this count raised as well; a row lost by accident is caught
  // here.
  EXPECT_EQ(std::size(cases), 14U);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.name));
    // rgba() includes the alpha, so an opaque entry has to be 0xFF there and the translucent ones
    // match exactly.
    EXPECT_EQ(Theme::color(c.name, Scheme::Dark).rgba(), c.dark);
    EXPECT_EQ(Theme::color(c.name, Scheme::Light).rgba(), c.light);
    // Drawn in the scheme of the palette it is asked for.
    EXPECT_EQ(Theme::color(c.name, AppAppearance::palette(Scheme::Dark)).rgba(), c.dark);
    EXPECT_EQ(Theme::color(c.name, AppAppearance::palette(Scheme::Light)).rgba(), c.light);
  }
  // The fractions behind the table's bytes: 18 / 255 is 0.071, 230 / 255 is 0.902, 89 / 255 is
  // 0.349 and 13 / 255 is 0.051. The tolerance covers the rounding to a byte.
  EXPECT_NEAR(Theme::color(Theme::Color::Sheen, Scheme::Dark).alphaF(), 0.07, 0.003);
  EXPECT_NEAR(Theme::color(Theme::Color::Sheen, Scheme::Light).alphaF(), 0.9, 0.003);
  EXPECT_NEAR(Theme::color(Theme::Color::Shade, Scheme::Dark).alphaF(), 0.35, 0.003);
  EXPECT_NEAR(Theme::color(Theme::Color::Shade, Scheme::Light).alphaF(), 0.05, 0.003);
  // An opacity multiplies the colour's own alpha.
  EXPECT_EQ(Theme::color(Theme::Color::Accent, Scheme::Dark, 0.5).alpha(), 128);
  // Shade's own 0.35 halved, not replaced by 0.5.
  EXPECT_NEAR(Theme::color(Theme::Color::Shade, Scheme::Dark, 0.5).alphaF(), 0.175, 0.003);
  EXPECT_EQ(Theme::coral(AppAppearance::palette(Scheme::Dark)).rgb(), 0xFFEF7B6E);
}

TEST(SettingsTheme, ToneMapsEachStandardTintToItsFamily) {
  struct Case {
    const char* name;
    // Built from a named colour or from a plain QColor, and the difference matters: only the named
    // ones below reach a family other than Muted.
    Theme::Tint tint;
    Theme::Color tone;
  };
  const Case cases[] = {
      {"green", Named::Green, Theme::Color::Accent},      {"teal", Named::Teal, Theme::Color::Accent},
      {"cyan", Named::Cyan, Theme::Color::Accent},        {"mint", Named::Mint, Theme::Color::Accent},
      {"blue", Named::Blue, Theme::Color::Periwinkle},    {"indigo", Named::Indigo, Theme::Color::Periwinkle},
      {"purple", Named::Purple, Theme::Color::Periwinkle}, {"red", Named::Red, Theme::Color::Coral},
      {"pink", Named::Pink, Theme::Color::Coral},         {"orange", Named::Orange, Theme::Color::Amber},
      {"yellow", Named::Yellow, Theme::Color::Amber},     {"brown", Named::Brown, Theme::Color::Amber},
      {"gray", Named::Gray, Theme::Color::Muted},         {"white", Named::White, Theme::Color::Muted},
      {"accent", Named::Accent, Theme::Color::Muted},
      {"a custom colour", QColor(0x12, 0x34, 0x56), Theme::Color::Muted},
      // Even when it has a standard colour's value: it is not that colour.
      {"blue's value", BrumletBar::NamedColors::color(Named::Blue, Scheme::Light), Theme::Color::Muted},
      {"blue at 0.5", Theme::Tint(Named::Blue, 0.5), Theme::Color::Muted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The match is by name at full opacity, not by value, so blue's own value as a QColor and
    // named blue at 0.5 both end as Muted.
    EXPECT_EQ(Theme::tone(c.tint), c.tone);
  }
}

TEST(SettingsTheme, DesktopAndLabelAreOneLookForBothSchemes) {
  // A rectangle away from the origin shows that the gradient follows its position too: from (10,
  // 20) to (10 + 200, 20 + 100).
  const QLinearGradient desktop = Theme::desktop(QRectF(10, 20, 200, 100));
  EXPECT_EQ(desktop.start(), QPointF(10, 20));
  EXPECT_EQ(desktop.finalStop(), QPointF(210, 120));
  // Stops the test before the two stops are indexed.
  ASSERT_EQ(desktop.stops().size(), 2);
  EXPECT_EQ(desktop.stops()[0], QGradientStop(0.0, QColor(55, 64, 122)));
  EXPECT_EQ(desktop.stops()[1], QGradientStop(1.0, QColor(31, 90, 82)));

  const QFont label = Theme::label();
  EXPECT_EQ(label.weight(), QFont::DemiBold);
  // QFontInfo tells of the font really found, which depends on what is installed; where that is
  // not fixed pitch, the request for it is enough.
  EXPECT_TRUE(QFontInfo(label).fixedPitch() || label.fixedPitch());
}

}  // namespace
}  // namespace BrumletBar::settings
