// Key caps, key hints and the mode chip: their sizes, their look in pixels,
// and the chip's cycle.
#include "BrumletBar/picker/KeyCap.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <gtest/gtest.h>

#include "BrumletBar/picker/KeyHint.hpp"
#include "BrumletBar/picker/ModeChip.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "BrumletBar/widgets/NamedColors.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Interaction.hpp"
#include "tests/BrumletBar/widgets/WidgetTest.hpp"

namespace {

using BrumletBar::KeyCap;
using BrumletBar::KeyHint;
using BrumletBar::ModeChip;
using BrumletBar::Render;
using BrumletBar::NamedColors;
using BrumletKit::OutputMode;

// The widgets are sized from their own hints, shown, and checked through their accessors and by
// probing pixels of a grabbed image. The cap and the chip have translucent fills, so both are
// placed on a plain white surface and the expected colours are blended over white in the same way
// before comparing. Sizes are checked against font metrics measured at run time, so the tests do
// not depend on one font's widths. The chip's test also plays the part of its owner, answering
// each cycle signal by setting the next mode.
QColor light(NamedColors::Color name, qreal opacity = 1.0) { return NamedColors::color(name, NamedColors::Scheme::Light, opacity); }

/// `color` over white, as the eye sees it.
QColor overWhite(const QColor& color) {
  const qreal a = color.alphaF();
  // Ordinary blending over an opaque ground: a black channel at 0.07 gives 0 * 0.07 + 255 * 0.93 =
  // 237.15, rounded to 237.
  const auto mix = [a](int c) { return static_cast<int>(std::lround(c * a + 255 * (1 - a))); };
  return QColor(mix(color.red()), mix(color.green()), mix(color.blue()));
}

// The surface paints every pixel opaque, so a translucent child gives the colours overWhite()
// computes, and a point outside the child must read as pure white.
class White : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::white); }
};

TEST(KeyCap, IsAtLeastEighteenSquareAndPadsLongerKeys) {
  for (const char* text : {"1", "⌘↵", "esc", "1–9"}) {
    SCOPED_TRACE(text);
    KeyCap cap(QString::fromUtf8(text));
    const QSize size = cap.sizeHint();
    EXPECT_GE(size.width(), 18);
    EXPECT_GE(size.height(), 18);
    const qreal advance = QFontMetricsF(cap.font()).horizontalAdvance(cap.text());
    EXPECT_GE(size.width(), advance + 10 - 0.001);
    // The extra 1 allows for rounding up to whole pixels: an advance of 20.3 needs 30.3, so 31
    // passes and 32 does not. For a short key the floor applies instead: an advance of 7 would
    // need only 17, and 18 is used.
    EXPECT_LE(size.width(), std::max(18.0, advance + 10) + 1);
  }
  EXPECT_EQ(KeyCap(QStringLiteral("1")).sizeHint(), QSize(18, 18));
  EXPECT_EQ(KeyCap(QStringLiteral("1")).font().weight(), QFont::DemiBold);
}

TEST(KeyCap, LookOverWhite) {
  White surface;
  surface.resize(60, 30);
  auto* cap = new KeyCap(QStringLiteral("&1"), &surface);
  // The surface has no layout, so the cap is placed by hand; the margin around it leaves white
  // pixels to probe outside its edge.
  cap->setGeometry(10, 5, cap->sizeHint().width(), cap->sizeHint().height());
  surface.show();
  const QImage image = Render::grab(surface);
  brumlet_test::saveArtifact(image, "keycap");
  const QRectF r = cap->geometry();
  // At the edge two layers of the same colour lie on each other. The fill lets 0.93 of the ground
  // through and the outline 0.9 of that, 0.837 in all, so together they act like one layer at
  // 0.163. Adding 0.5 to a coordinate aims at the middle of a pixel.
  EXPECT_EQ(probe(image, {
                             // the inner 1-px outline at 0.1 over the fill at 0.07, the fill alone inside it
                             {{r.left() + 0.5, r.center().y()},
                              overWhite(light(NamedColors::Color::Primary, 1 - 0.93 * 0.9)), 3},
                             {{r.left() + 2.5, r.center().y()}, overWhite(light(NamedColors::Color::Primary, 0.07)), 3},
                             // nothing outside the cap
                             {{r.left() - 1.5, r.center().y()}, Qt::white, 0},
                         }),
            "");
  // The "&" is a character of the key, not a mnemonic marker: it is drawn.
  const qreal withAmpersand = QFontMetricsF(cap->font()).horizontalAdvance(QStringLiteral("&1"));
  EXPECT_GE(cap->width(), withAmpersand + 10 - 0.001);
}

TEST(KeyHint, ShowsTheKeyAndItsLabelFiveApart) {
  KeyHint hint(QStringLiteral("⌘↵"), QStringLiteral("Mark"));
  hint.resize(hint.sizeHint());
  hint.show();
  EXPECT_EQ(hint.key(), QStringLiteral("⌘↵"));
  EXPECT_EQ(hint.label(), QStringLiteral("Mark"));
  auto* cap = hint.findChild<KeyCap*>();
  ASSERT_NE(cap, nullptr);
  // Only direct children are listed, so widgets inside the cap would not disturb the count. They
  // come in the order they were added, which makes the second one the label.
  const QList<QWidget*> children = hint.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  ASSERT_EQ(children.size(), 2);
  // The cap's edge is x plus width, because QRect::right() is one less and would make the gap 6.
  EXPECT_EQ(children[1]->x() - (cap->x() + cap->width()), 5);
  hint.set(QStringLiteral("↵"), QStringLiteral("Copy 2"));
  EXPECT_EQ(hint.label(), QStringLiteral("Copy 2"));
  hint.resize(hint.sizeHint());
  brumlet_test::saveArtifact(Render::grab(hint), "keyhint");
}

TEST(ModeChip, ShowsTheModeAndAsksForTheNext) {
  White surface;
  surface.resize(140, 40);
  auto* chip = new ModeChip(OutputMode::smart, &surface);
  chip->move(10, 5);
  chip->resize(chip->sizeHint());
  surface.show();
  EXPECT_EQ(chip->text(), QStringLiteral("Smart"));
  EXPECT_EQ(chip->toolTip(), QStringLiteral("Output mode (Tab cycles): smart, full, errors only"));
  // A click on the chip must not take the keyboard focus away from the widget being typed in.
  EXPECT_EQ(chip->focusPolicy(), Qt::NoFocus);

  int cycles = 0;
  // The chip only asks: its mode changes because this handler calls setMode(). Without that call
  // the label would stay at "Smart" however often it is clicked.
  QObject::connect(chip, &ModeChip::cycle, [&] {
    ++cycles;
    chip->setMode(chip->mode().next());
  });
  // The chip starts at Smart, so the first click shows Full and the third comes back round to
  // Smart.
  const char* const labels[] = {"Full", "Errors only", "Smart"};
  for (const char* label : labels) {
    brumlet_test::click(*chip, QPoint(chip->width() / 2, chip->height() / 2));
    EXPECT_EQ(chip->text().toStdString(), label);
  }
  EXPECT_EQ(cycles, 3);

  // No layout resizes the chip when its text changes, so its size is taken from the hint again
  // before the grab.
  chip->resize(chip->sizeHint());
  const QImage image = Render::grab(surface);
  brumlet_test::saveArtifact(image, "modechip");
  const QRectF r = chip->geometry();
  // The capsule's accent tint at 0.15, left of the label; square corners are outside it.
  EXPECT_EQ(probe(image, {{{r.left() + 4.5, r.center().y()}, overWhite(light(NamedColors::Color::Accent, 0.15)), 3},
                          {{r.left() + 0.5, r.top() + 0.5}, Qt::white, 3}}),
            "");
}

}  // namespace
