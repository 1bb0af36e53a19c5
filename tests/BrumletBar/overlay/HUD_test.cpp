// The message panel rendered offscreen with the rig's pinned font: its size
// for the kinds of notice, the text shown literally and in the error colour,
// and its timing on a fake clock and on real time.
#include "BrumletBar/overlay/HUD.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "BrumletBar/appearance/AppAppearance.hpp"
#include "BrumletBar/overlay/OverlayPanel.hpp"
#include "BrumletBar/widgets/ElidedLabel.hpp"
#include "BrumletBar/widgets/FakeScreens.hpp"
#include "BrumletBar/widgets/Motion.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "BrumletBar/widgets/NamedColors.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/FakeMainQueue.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Spin.hpp"

namespace {

using brumlet_test::spinUntil;
using BrumletBar::ElidedLabel;
using BrumletBar::FakeScreens;
using BrumletBar::HUD;
using BrumletBar::Motion;
using BrumletBar::OverlayPanel;
using BrumletBar::AppAppearance;
using BrumletBar::Render;
using BrumletBar::ScreenInfo;
using BrumletBar::NamedColors;

// The tests look for this character as the sign of a cut: inside the line of a long title, at the
// end of the last line of long prose.
const QChar kEllipsis(0x2026);

// The numbers expected below rest on this screen: 1440 wide puts the centre at x 720, and 900 high
// puts the panel's lower edge at 900 - 120 = 780.
ScreenInfo primary1440() {
  return {QStringLiteral("Primary"), QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900), 1.0, true};
}

// Searches the panel's children, so a message must have been shown first; callers dereference the
// result without a null check.
ElidedLabel* labelOf(const HUD& hud) { return hud.panel()->findChild<ElidedLabel*>(); }

/// The lines the label paints at its own width.
QStringList paintedLines(const ElidedLabel& label) {
  // Lays the text out again from the label's present state instead of reading pixels, so the label
  // must already have its final width.
  return ElidedLabel::layout(label.text(), label.font(), label.mode(), label.width(), &label).lines;
}

// Measured against the label as the paint device and left unrounded; callers round up where they
// compare with whole pixels.
qreal advance(const ElidedLabel& label, const QString& text) {
  return QFontMetricsF(label.font(), &label).horizontalAdvance(text);
}

/// Columns of `image` that hold a pixel matching `ink`.
std::pair<int, int> inkColumns(const QImage& image, const std::function<bool(QColor)>& ink) {
  // Without a match these starting values come back unchanged, {160, -1} for an image 160 wide, so
  // a second value of 0 or more means that some ink was found.
  int first = image.width(), last = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // The comma keeps both updates under the one condition.
      if (ink(image.pixelColor(x, y))) first = std::min(first, x), last = std::max(last, x);
    }
  }
  return {first, last};
}

class HUDTest : public testing::Test {
 protected:
  // Without animations a message that ends is hidden within the same advance of the fake clock,
  // with no fade left to wait for.
  void SetUp() override { Motion::setAnimationsEnabled(false); }
  // The switch is static and outlives the fixture, so it is turned on again for tests that need
  // real fades.
  void TearDown() override { Motion::setAnimationsEnabled(true); }

  BrumletKit::FakeMainQueue queue;
  FakeScreens screens{{primary1440()}};
  std::unique_ptr<BrumletKit::Defaults> defaults = BrumletKit::Defaults::inMemory();
  // Declared last because it is given pointers to the members above: it is built after them and
  // destroyed before them.
  HUD hud{queue, &screens, defaults.get()};
};

TEST_F(HUDTest, SizesThePanelForEachKindOfNotice) {
  const QString snapshot = QStringLiteral("✓ pnpm build · exit 0 · 3,200 → 240 lines · 1 redacted");
  // Far wider than the panel may become, so the line has to be cut, and the exit status at its end
  // shows where.
  const QString longTitle = QStringLiteral("✓ ") + QString(300, u'a') + QStringLiteral(" · exit 0");
  QString prose;
  while (prose.size() < 2000) prose += QStringLiteral("the quick brown fox jumps over the lazy dog ");
  // The phrase has 44 characters, so the loop stops at 46 × 44 = 2024 and this cuts the text to
  // exactly 2000.
  prose.truncate(2000);
  const QString markup = QStringLiteral("<b>x</b>");

  struct Case {
    const char* name;
    QString text;
  };
  for (const Case& c : {Case{"copied", QStringLiteral("Copied")}, Case{"snapshot", snapshot},
                        Case{"long_title", longTitle}, Case{"prose", prose}, Case{"markup", markup}}) {
    SCOPED_TRACE(c.name);
    // One panel serves all the cases, so each size must come from the new text and not from what
    // the previous message left behind.
    hud.show(c.text, false, 1.2);
    OverlayPanel& panel = *hud.panel();
    ElidedLabel& label = *labelOf(hud);
    ASSERT_TRUE(panel.isVisible());
    EXPECT_EQ(label.text(), c.text);
    const QImage image = Render::grab(panel);
    brumlet_test::saveArtifact(image, std::string("hud_") + c.name);

    const QStringList lines = paintedLines(label);
    const QRect frame = panel.geometry();
    // Centred on the screen, its bottom 120 above the screen's bottom.
    EXPECT_NEAR(frame.x() + frame.width() / 2.0, 720, 0.5) << frame.x();
    // QRect::bottom() is top + height - 1, hence the added 1: a panel 44 high has its top at 736,
    // bottom() gives 779, and the edge is 780.
    EXPECT_EQ(frame.bottom() + 1, 900 - 120);

    const std::string name = c.name;
    if (name == "copied") {
      // The size for a very short text, which does not follow the rule of text width plus 40 that
      // the snapshot case checks.
      EXPECT_EQ(frame.size(), QSize(160, 44));
    } else if (name == "snapshot") {
      ASSERT_EQ(lines.size(), 1);
      EXPECT_EQ(lines[0], snapshot);
      // The text's width rounded up, plus 40 of padding: an advance of 412.3 would give 413 + 40 =
      // 453.
      EXPECT_EQ(frame.size(), QSize(static_cast<int>(std::ceil(advance(label, snapshot))) + 40, 44));
    } else if (name == "long_title") {
      // The widest the panel gets: 680 for the text and 40 of padding.
      EXPECT_EQ(frame.size(), QSize(720, 44));
      ASSERT_EQ(lines.size(), 1);
      // indexOf gives -1 when nothing was cut, so the check for more than 10 proves both that
      // there is an ellipsis and that it comes after the start of the title.
      const qsizetype cut = lines[0].indexOf(kEllipsis);
      EXPECT_GT(cut, 10) << lines[0].toStdString();
      EXPECT_TRUE(lines[0].startsWith(QStringLiteral("✓ aaa")));
      EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" · exit 0"))) << lines[0].toStdString();
      EXPECT_LE(advance(label, lines[0]), 680);
    } else if (name == "prose") {
      // 2000 characters need more than six lines, so the text stops at the sixth, which must then
      // end in the ellipsis.
      ASSERT_EQ(lines.size(), 6);
      qreal widest = 0;
      for (const QString& line : lines) widest = std::max(widest, advance(label, line));
      EXPECT_LE(widest, 680);
      EXPECT_TRUE(lines.back().endsWith(kEllipsis)) << lines.back().toStdString();
      const qreal lineSpacing = QFontMetricsF(label.font(), &label).lineSpacing();
      // The panel takes the width of the widest painted line, which word wrapping can leave short
      // of the full 680.
      EXPECT_EQ(frame.width(), static_cast<int>(std::ceil(widest)) + 40);
      // Six lines rounded up, plus 26 of vertical padding: a spacing of 17.3 would give 103.8,
      // then 104, then 130.
      EXPECT_EQ(frame.height(), static_cast<int>(std::ceil(std::ceil(6 * lineSpacing) + 26)));
    } else if (name == "markup") {
      // Tags are text: the ink spans the whole literal, not one bold "x".
      const auto [first, last] = inkColumns(image, [](QColor c) { return c.red() > 150 && c.alpha() > 150; });
      // The margin of a fifth allows for side bearings and for faint edge pixels under the ink
      // threshold, while a lone "x" would still fall far short.
      EXPECT_GE(last - first, 0.8 * advance(label, markup)) << first << ".." << last;
    }
  }
}

// The panel follows the application's appearance, light or dark, and turns
// with it while a message shows.
TEST_F(HUDTest, ErrorsAreRedAndOtherTextIsTheLabelColourInEitherAppearance) {
  // The three inks exclude one another: green must be under 110 for red and over 190 for light,
  // and red must be under 70 for dark.
  auto redInk = [](QColor c) { return c.red() > 200 && c.green() < 110 && c.blue() < 110 && c.alpha() > 200; };
  auto lightInk = [](QColor c) { return c.red() > 190 && c.green() > 190 && c.blue() > 190; };
  // The alpha condition matters here: a clear corner pixel reads as black with alpha 0 and would
  // otherwise count as dark ink.
  auto darkInk = [](QColor c) { return c.red() < 70 && c.green() < 70 && c.blue() < 70 && c.alpha() > 200; };
  // The palette belongs to the whole application, so it is put back at the end for the tests that
  // follow. The checks between are all EXPECTs, which never return early.
  const QPalette before = QApplication::palette();
  for (const NamedColors::Scheme scheme : {NamedColors::Scheme::Dark, NamedColors::Scheme::Light}) {
    const bool dark = scheme == NamedColors::Scheme::Dark;
    QApplication::setPalette(AppAppearance::palette(scheme));
    for (bool isError : {true, false}) {
      SCOPED_TRACE(std::string(dark ? "dark " : "light ") + (isError ? "error" : "plain"));
      hud.show(QStringLiteral("Copy failed: the store is locked"), isError, 3);
      const QImage image = Render::grab(*hud.panel());
      brumlet_test::saveArtifact(image, std::string("hud_") + (dark ? "dark_" : "light_") + (isError ? "error" : "plain"));
      // Checked both ways: an error must have red pixels, and a plain message must have none.
      EXPECT_EQ(inkColumns(image, redInk).second >= 0, isError);
      EXPECT_EQ(inkColumns(image, dark ? lightInk : darkInk).second >= 0, !isError);
      // The ground is rounded: a corner pixel is clear, the middle of the top edge the scheme's.
      EXPECT_EQ(Render::check(image, {{{0.5, 0.5}, QColor(0, 0, 0, 0), 8}}).toStdString(), "");
      // Just inside the top edge and above the text, so the sample is ground and not part of a
      // letter.
      const QColor ground = Render::pixel(image, {image.width() / 2.0, 2.5});
      if (dark) EXPECT_LT(ground.lightnessF(), 0.2);
      else EXPECT_GT(ground.lightnessF(), 0.8);
      EXPECT_GT(ground.alpha(), 200);
    }
  }
  // Switched while the message shows: the text and the ground turn at once.
  QApplication::setPalette(AppAppearance::palette(NamedColors::Scheme::Dark));
  hud.show(QStringLiteral("Copied"), false, 3);
  EXPECT_EQ(labelOf(hud)->color(), NamedColors::color(NamedColors::Color::Label, NamedColors::Scheme::Dark));
  // No show() follows the switch, so the new label colour can only come from the palette change
  // itself.
  QApplication::setPalette(AppAppearance::palette(NamedColors::Scheme::Light));
  EXPECT_EQ(labelOf(hud)->color(), NamedColors::color(NamedColors::Color::Label, NamedColors::Scheme::Light));
  EXPECT_GT(Render::pixel(Render::grab(*hud.panel()), {hud.panel()->width() / 2.0, 2.5}).lightnessF(), 0.8);
  QApplication::setPalette(before);
}

TEST_F(HUDTest, WithoutAScreenThePanelSitsOnTheOrigin) {
  // With no screen the panel is placed against the point (0, 0): x is -160 / 2 = -80 and y is -120
  // - 44 = -164.
  screens.set({});
  hud.show(QStringLiteral("Copied"), false, 1.2);
  // Centred on x 0, its bottom 120 above y 0 (Qt's y grows downward).
  EXPECT_EQ(hud.panel()->geometry(), QRect(-80, -164, 160, 44));
}

TEST_F(HUDTest, ALaterMessageReplacesTheFirstAndKeepsItsOwnTime) {
  hud.show(QStringLiteral("first"), false, 1.2);
  queue.advance(0.5);
  hud.show(QStringLiteral("second"), true, 1.2);
  EXPECT_EQ(labelOf(hud)->text(), QStringLiteral("second"));
  EXPECT_EQ(labelOf(hud)->color(), NamedColors::color(NamedColors::Color::Red, hud.panel()->palette()));
  // The first message would have ended at 1.2 s, inside this step, so a timer left over from it
  // would hide the panel here.
  queue.advance(1.19);  // 1.69 s: past the first message's end
  EXPECT_TRUE(hud.panel()->isVisible());
  queue.advance(0.01);  // 1.7 s
  EXPECT_FALSE(hud.panel()->isVisible());
  // Nothing may stay queued: neither the replaced message's timer nor the one that just ran.
  EXPECT_EQ(queue.pendingCount(), 0);

  // The same panel comes back for the next message.
  OverlayPanel* panel = hud.panel();
  hud.show(QStringLiteral("third"), false, 1.2);
  EXPECT_EQ(hud.panel(), panel);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->windowOpacity(), 1.0);
}

// Real timers and animations; offscreen counts as composited, so the panel fades.
TEST(HUDRealTime, AMessageDuringTheFadeStopsItAndStaysItsFullTime) {
  // This test stays outside the fixture because the fixture switches off the fade it is about.
  ASSERT_TRUE(Motion::animationsEnabled());
  FakeScreens screens{{primary1440()}};
  auto defaults = BrumletKit::Defaults::inMemory();
  HUD hud(BrumletKit::MainQueue::main(), &screens, defaults.get());

  hud.show(QStringLiteral("first"), false, 0.2);
  OverlayPanel& panel = *hud.panel();
  // Waiting for the opacity to drop puts the second message in the middle of the fade, not before
  // it or after the panel is hidden.
  ASSERT_TRUE(spinUntil([&] { return panel.windowOpacity() < 1.0; })) << "the fade never began";
  ASSERT_TRUE(panel.isVisible());

  QElapsedTimer since;
  // Started before the message is shown, so the measured time cannot come out shorter than the
  // time the panel really stayed.
  since.start();
  hud.show(QStringLiteral("second"), false, 5);
  // Read before the event loop runs again: show() itself must restore the opacity.
  EXPECT_EQ(panel.windowOpacity(), 1.0);
  // Well past the end of the stopped fade, still fully shown.
  QElapsedTimer watch;
  watch.start();
  while (watch.elapsed() < 700) {
    // Events have to run here, or a fade that was not stopped would never get a tick in which to
    // show itself.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(panel.isVisible()) << "hidden after " << watch.elapsed() << " ms";
    ASSERT_EQ(panel.windowOpacity(), 1.0) << "after " << watch.elapsed() << " ms";
  }
  ASSERT_TRUE(spinUntil([&] { return !panel.isVisible(); }, 30000));
  // Only a lower bound, so a slow machine cannot fail it.
  EXPECT_GE(since.elapsed(), 5000);
}

}  // namespace
