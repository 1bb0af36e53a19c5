// Every symbol draws, in its tint only; unknown names draw nothing; a symbol
// drawn again is the picture made the first time, until the drawing caches
// are let go.
#include "BrumletBar/widgets/Symbols.hpp"

#include <QPainter>

#include <string>

#include <gtest/gtest.h>

#include "BrumletBar/widgets/DrawingCaches.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "BrumletBar/widgets/NamedColors.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"

namespace {

using BrumletBar::Symbols;

// The tests below take this as the complete set: each name must be known to Symbols, and the count
// must equal that of Symbols::names(), so a symbol added there needs its name here too. A name
// listed twice would upset the count. The position in the list also fixes the symbol's cell on the
// sheet.
const QStringList kNames = {"terminal", "exclamationmark.triangle", "magnifyingglass", "checkmark",
                            "checkmark.circle.fill", "exclamationmark", "info", "ellipsis.circle",
                            "chevron.right", "arrow.triangle.2.circlepath", "plus.rectangle.on.rectangle",
                            "lock", "eye.slash", "clock", "exclamationmark.circle.fill", "xmark.circle.fill",
                            "arrow.up.right", "doc.on.clipboard.fill", "rectangle.stack.fill",
                            "macwindow.on.rectangle", "hand.raised.fill", "ladybug.fill", "stethoscope",
                            "shippingbox.fill", "power", "globe", "bell.badge.fill", "timer", "terminal.fill",
                            "chevron.forward.2", "internaldrive.fill", "circle.lefthalf.filled", "text.badge.plus",
                            "hand.draw.fill", "sidebar.left", "sidebar.right", "line.diagonal",
                            "cursorarrow.motionlines", "rectangle.center.inset.filled", "record.circle",
                            "arrow.up.left.and.arrow.down.right", "pause.circle.fill", "doc.text.fill",
                            "lock.shield.fill", "trash.fill", "list.bullet.rectangle.fill", "doc.plaintext.fill",
                            "dot.radiowaves.left.and.right", "hourglass", "gearshape.fill", "capsule.tophalf.filled",
                            "keyboard", "record.circle.fill", "sparkles", "book.fill", "info.circle.fill"};

/// Opaque pixels, and how many of them differ from `tint` scaled by their
/// coverage (premultiplied: each channel = tint × alpha).
struct Ink {
  // Counts every pixel with any alpha at all, so the soft edge pixels of a stroke are included.
  int pixels = 0;
  int offTint = 0;
};

Ink inkOf(const QImage& image, const QColor& tint) {
  Ink ink;
  const QImage pre = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < pre.height(); ++y) {
    for (int x = 0; x < pre.width(); ++x) {
      const QRgb p = pre.pixel(x, y);
      const int a = qAlpha(p);
      if (a == 0) continue;
      ++ink.pixels;
      // The product is divided as integers and so rounds down, while the conversion may round
      // otherwise; a difference of 1 is therefore allowed. For a channel of 69 at alpha 128, 69 *
      // 128 / 255 gives 34, and 33 to 35 pass.
      const auto off = [&](int channel, int want) { return std::abs(channel - want * a / 255) > 1; };
      if (off(qRed(p), tint.red()) || off(qGreen(p), tint.green()) || off(qBlue(p), tint.blue())) ++ink.offTint;
    }
  }
  return ink;
}

TEST(Symbols, EveryNameDrawsInItsTint) {
  for (const QString& name : kNames) EXPECT_TRUE(Symbols::has(name)) << name.toStdString();
  // Together with the loop above this catches a symbol that Symbols knows but the list lacks.
  EXPECT_EQ(Symbols::names().size(), kNames.size());
  const QColor tints[] = {QColor(0xFF, 0x45, 0x3A), QColor(0x64, 0xD2, 0xFF), QColor(255, 255, 255)};
  for (const QString& name : kNames) {
    for (const QColor& tint : tints) {
      for (qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(testing::Message() << name.toStdString() << " ratio " << ratio);
        const QImage image = Symbols::image(name, 11, QFont::DemiBold, tint, ratio);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(11, 11) * ratio);
        EXPECT_EQ(image.devicePixelRatio(), ratio);
        const Ink ink = inkOf(image, tint);
        // The floor grows with the area in pixels: more than 10 at ratio 1, more than 40 at ratio
        // 2.
        EXPECT_GT(ink.pixels, 10 * ratio * ratio);
        EXPECT_EQ(ink.offTint, 0);
      }
    }
  }
}

TEST(Symbols, HeavierWeightsDrawMoreInk) {
  // Sums alpha instead of counting pixels, so a stroke that widens by a fraction of a pixel still
  // raises the result.
  const auto coverage = [](QFont::Weight weight) {
    const QImage image = Symbols::image("checkmark", 24, weight, Qt::black, 2);
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) sum += qAlpha(image.pixel(x, y));
    return sum;
  };
  EXPECT_LT(coverage(QFont::Light), coverage(QFont::Normal));
  EXPECT_LT(coverage(QFont::Normal), coverage(QFont::Bold));
}

// Kept at namespace scope because a Qt message handler is a plain function pointer and cannot
// capture a local.
int warnings = 0;
void countWarnings(QtMsgType, const QMessageLogContext&, const QString& text) {
  if (text.contains("no.such.symbol")) ++warnings;
}

TEST(Symbols, ASymbolIsRenderedOnceUntilTheDrawingCachesGo) {
  const auto draw = [](QColor tint, qreal size = 15) {
    return Symbols::image("terminal", size, QFont::Medium, tint, 2.0);
  };
  const QImage first = draw(Qt::white);
  ASSERT_FALSE(first.isNull());
  // The same picture, not the same pixels drawn again.
  EXPECT_EQ(draw(Qt::white).cacheKey(), first.cacheKey());
  EXPECT_EQ(draw(Qt::white).devicePixelRatio(), 2.0);
  // Another tint or size is a picture of its own, in its own colour.
  const QImage red = draw(Qt::red);
  EXPECT_NE(red.cacheKey(), first.cacheKey());
  EXPECT_EQ(inkOf(red, Qt::red).offTint, 0);
  EXPECT_GT(inkOf(red, Qt::red).pixels, 0);
  EXPECT_EQ(draw(Qt::white, 11).width(), 22);
  BrumletBar::releaseDrawingCaches();
  const QImage again = draw(Qt::white);
  // `first` still holds its own data after the release, so the new picture must have another key,
  // while the comparison after it looks at the pixels and finds them the same.
  EXPECT_NE(again.cacheKey(), first.cacheKey());
  EXPECT_EQ(again, first);
}

TEST(Symbols, UnknownNameIsNullAndDrawsNothing) {
  // While this handler is installed, messages from Qt are counted or dropped, not printed; the
  // previous one has to be put back before the test ends.
  const QtMessageHandler before = qInstallMessageHandler(countWarnings);
  // The last name would lead back to a real symbol if it were used as a relative path; it must be
  // refused like the others.
  for (const QString& name : {QStringLiteral("no.such.symbol"), QString(), QStringLiteral("../symbols/terminal")}) {
    EXPECT_FALSE(Symbols::has(name));
    EXPECT_TRUE(Symbols::image(name, 11, QFont::Normal, Qt::red).isNull());
  }
  QImage canvas(20, 20, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  // The name was already asked for in the loop, so this draw must not add a second warning.
  Symbols::draw(painter, QRectF(0, 0, 20, 20), "no.such.symbol", QFont::Normal, Qt::red);
  painter.end();
  qInstallMessageHandler(before);
  EXPECT_EQ(inkOf(canvas, Qt::red).pixels, 0);
  EXPECT_EQ(warnings, 1) << "one warning per name";
}

// All symbols at the sizes and colours the views use, on dark and light.
TEST(Symbols, RendersASheet) {
  using BrumletBar::NamedColors;
  for (qreal ratio : {1.0, 2.0}) {
    // Each symbol takes 28 points across, 20 for itself and 8 of gap; the two rows are 40 points
    // high each.
    QImage sheet(QSize(40 + 28 * kNames.size(), 80) * ratio, QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(ratio);
    sheet.fill(Qt::transparent);
    QPainter painter(&sheet);
    // The painter works in points on an image with a device pixel ratio, so the width in pixels is
    // divided back.
    painter.fillRect(QRectF(0, 0, sheet.width() / ratio, 40), Qt::black);
    painter.fillRect(QRectF(0, 40, sheet.width() / ratio, 40), Qt::white);
    for (int i = 0; i < kNames.size(); ++i) {
      const qreal x = 20 + 28 * i;
      Symbols::draw(painter, QRectF(x, 10, 20, 20), kNames[i], QFont::DemiBold,
                    NamedColors::color(NamedColors::Color::White, NamedColors::Scheme::Dark, 0.85));
      Symbols::draw(painter, QRectF(x, 50, 20, 20), kNames[i], QFont::Normal,
                    NamedColors::color(NamedColors::Color::Secondary, NamedColors::Scheme::Light));
    }
    painter.end();
    brumlet_test::saveArtifact(sheet, ratio == 1.0 ? "symbols" : "symbols@2x");
    // Every symbol leaves ink in its own cell, on the dark row and the light one.
    const auto inked = [&](qreal x, qreal y, QRgb ground) {
      // QImage::pixel counts in device pixels, so the cell is scaled by hand: the second symbol,
      // at x = 48, starts at pixel 96 at ratio 2 and spans 40 pixels.
      int differing = 0;
      for (int dy = 0; dy < int(20 * ratio); ++dy)
        for (int dx = 0; dx < int(20 * ratio); ++dx)
          differing += sheet.pixel(int(x * ratio) + dx, int(y * ratio) + dy) != ground;
      return differing;
    };
    for (int i = 0; i < kNames.size(); ++i) {
      SCOPED_TRACE(kNames[i].toStdString() + " at " + std::to_string(ratio));
      EXPECT_GT(inked(20 + 28 * i, 10, qRgb(0, 0, 0)), 4 * ratio * ratio);
      EXPECT_GT(inked(20 + 28 * i, 50, qRgb(255, 255, 255)), 4 * ratio * ratio);
    }
  }
}

}  // namespace
