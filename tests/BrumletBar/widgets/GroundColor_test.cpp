// The colour a widget is drawn on: the nearest declared surface among it and
// its parents, never one beyond its window, else its window's background.
#include "BrumletBar/widgets/GroundColor.hpp"

#include <QWidget>

#include <gtest/gtest.h>

#include "BrumletBar/appearance/AppAppearance.hpp"
#include "BrumletBar/widgets/NamedColors.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"

namespace {

using BrumletBar::AppAppearance;
using BrumletBar::GroundColor;
using BrumletBar::NamedColors;

TEST(GroundColor, TheNearestDeclaredSurfaceElseTheWindowsBackground) {
  // window (light palette) > outer (declared) > inner (declared) > leaf
  //                        > plain > lone
  // window > popup (a window of its own) > inPopup
  QWidget window;
  window.setPalette(AppAppearance::palette(NamedColors::Scheme::Light));
  auto* outer = new QWidget(&window);
  auto* inner = new QWidget(outer);
  auto* leaf = new QWidget(inner);
  auto* plain = new QWidget(outer);
  auto* lone = new QWidget(plain);
  auto* popup = new QWidget(&window, Qt::Tool);
  popup->setPalette(AppAppearance::palette(NamedColors::Scheme::Dark));
  auto* inPopup = new QWidget(popup);
  GroundColor::declare(outer, Qt::black);
  // A surface's slight translucency is its own: children blend with its colour.
  GroundColor::declare(inner, QColor(10, 20, 30, 200));

  const QColor light = AppAppearance::palette(NamedColors::Scheme::Light).color(QPalette::Window);
  const QColor dark = AppAppearance::palette(NamedColors::Scheme::Dark).color(QPalette::Window);
  ASSERT_NE(light, dark);
  const struct {
    const char* name;
    const QWidget* widget;
    QColor expected;
  } table[] = {
      {"leaf", leaf, QColor(10, 20, 30)},
      {"inner itself", inner, QColor(10, 20, 30)},
      {"lone under outer", lone, Qt::black},
      {"window", &window, light},
      {"in a window of its own", inPopup, dark},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GroundColor::under(c.widget), c.expected);
  }

  // A surface whose colour changes declares it again.
  GroundColor::declare(outer, Qt::white);
  EXPECT_EQ(GroundColor::under(lone), QColor(Qt::white));
}

}  // namespace
