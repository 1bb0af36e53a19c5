// Font sizes are pixels whatever the screen's DPI.
#include "BrumletBar/widgets/Fonts.hpp"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRawFont>
#include <QScreen>
#include <QWidget>

#include <cmath>

#include <gtest/gtest.h>

#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/widgets/WidgetTest.hpp"

namespace {

using BrumletBar::Fonts;

// The em `font` asks for on `screen`, and the em a widget there draws it at.
// Qt draws every font at a whole pixel size (it rounds the size a point size
// gives), so 12.5 asks for 12.5 and draws at 13 on every screen alike.
void expectEm(const QFont& font, qreal em, QScreen* screen) {
  QWidget widget;
  widget.setScreen(screen);
  widget.setGeometry(QRect(screen->geometry().topLeft() + QPoint(10, 10), QSize(50, 50)));
  ASSERT_EQ(widget.screen(), screen);
  ASSERT_DOUBLE_EQ(widget.logicalDpiY(), screen->logicalDotsPerInchY());
  EXPECT_NEAR(font.pointSizeF() * widget.logicalDpiY() / 72.0, em, 1e-9);
  const QFont drawn(font, &widget);
  EXPECT_EQ(QRawFont::fromFont(drawn).pixelSize(), std::round(em));
  QFont reference = font;
  reference.setPixelSize(static_cast<int>(std::round(em)));
  const QString run = QStringLiteral("MMMMMMMMMM");
  EXPECT_DOUBLE_EQ(QFontMetricsF(drawn, &widget).horizontalAdvance(run),
                   QFontMetricsF(reference, &widget).horizontalAdvance(run));
}

TEST(Fonts, EmIsPixelsAtAnyLogicalDpi) {
  if (brumlet_test::rerunOnScreens(kTwoScreens)) return;
  const QList<QScreen*> screens = QGuiApplication::screens();
  ASSERT_EQ(screens.size(), 2);
  ASSERT_EQ(screens[0]->logicalDotsPerInchY(), 96);
  ASSERT_EQ(screens[1]->logicalDotsPerInchY(), 144);
  for (QScreen* screen : screens) {
    SCOPED_TRACE(screen->name().toStdString());
    const QFont medium = Fonts::system(14, QFont::Medium, Fonts::Design::Default, screen);
    expectEm(medium, 14, screen);
    EXPECT_EQ(QFontInfo(medium).weight(), QFont::Medium);
    const QFont mono = Fonts::system(12.5, QFont::Normal, Fonts::Design::Monospaced, screen);
    expectEm(mono, 12.5, screen);
    EXPECT_TRUE(QFontInfo(QFont(mono)).fixedPitch());
    // Whatever "monospace" means on this desktop (Noto Sans Mono, which Qt
    // does not take for fixed pitch, once fonts-noto-mono is there).
    EXPECT_EQ(QFontInfo(mono).family(), "DejaVu Sans Mono");
  }
}

TEST(Fonts, RoundedAndDefaultAreTheApplicationFontSerifIsDejaVuSerif) {
  EXPECT_EQ(QFontInfo(Fonts::system(11, QFont::DemiBold, Fonts::Design::Rounded)).family(), "DejaVu Sans");
  const QFont serif = Fonts::system(20, QFont::Normal, Fonts::Design::Serif);
  EXPECT_EQ(QFontInfo(serif).family(), "DejaVu Serif");
  EXPECT_NEAR(serif.pointSizeF() * Fonts::logicalDpi() / 72.0, 20, 1e-9);
  EXPECT_EQ(Fonts::logicalDpi(nullptr), QGuiApplication::primaryScreen()->logicalDotsPerInchY());
}

}  // namespace
