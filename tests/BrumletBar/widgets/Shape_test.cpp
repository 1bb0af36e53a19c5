// Outlines, fills and inside strokes, checked by pixel probes.
#include "BrumletBar/widgets/Shape.hpp"

#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include "BrumletBar/widgets/Render.hpp"
#include "BrumletBar/widgets/NamedColors.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/widgets/WidgetTest.hpp"

namespace {

using BrumletBar::Render;
using BrumletBar::Shape;
using BrumletBar::NamedColors;

const QColor kInk(0, 0, 255);
const QColor kNone(0, 0, 0, 0);

/// `draw` on a transparent image of `size` at `ratio`.
template <class Draw>
QImage paint(QSize size, qreal ratio, Draw draw) {
  QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  draw(painter);
  return image;
}

TEST(Shape, RoundedRectangleFillsInsideItsCorners) {
  for (bool continuous : {false, true}) {
    for (qreal ratio : {1.0, 2.0}) {
      SCOPED_TRACE(testing::Message() << "continuous " << continuous << " ratio " << ratio);
      const QImage image = paint({100, 40}, ratio, [&](QPainter& p) {
        Shape::rounded(12, continuous).fill(p, QRectF(0, 0, 100, 40), kInk);
      });
      EXPECT_EQ(probe(image, {{{0, 0}, kNone},
                                      {{99.5, 0}, kNone},
                                      {{0, 39.5}, kNone},
                                      {{99.5, 39.5}, kNone},
                                      {{2, 2}, kNone},
                                      {{50, 20}, kInk},
                                      {{50, 0.5}, kInk},
                                      {{0.5, 20}, kInk},
                                      {{12, 12}, kInk}}),
                "");
    }
  }
}

TEST(Shape, ContinuousCornersBendFurtherAlongTheEdge) {
  // 0.8 × the radius from the corner along the top edge, a circular corner
  // of radius 100 has come within 2.1 px of the edge; a continuous one is
  // still 3.3 px away.
  const auto pixelNearEdge = [](bool continuous) {
    const QImage image = paint({400, 400}, 1, [&](QPainter& p) {
      Shape::rounded(100, continuous).fill(p, QRectF(0, 0, 400, 400), kInk);
    });
    return Render::pixel(image, {80.5, 2.5}).alpha();
  };
  EXPECT_GT(pixelNearEdge(false), 200);
  EXPECT_EQ(pixelNearEdge(true), 0);
}

TEST(Shape, PerCornerRadiiAndOversizedRadiiShrinkToFit) {
  const QImage image = paint({100, 40}, 1, [&](QPainter& p) {
    Shape::rounded(Shape::Radii{0, 0, 80, 80}).fill(p, QRectF(0, 0, 100, 40), kInk);
  });
  // Square top corners; the bottom radii would need 80 px of each side and
  // 160 of the bottom: both shrink by half, to meet the top and each other.
  EXPECT_EQ(probe(image, {{{0.5, 0.5}, kInk}, {{99.5, 0.5}, kInk}, {{50, 39.5}, kInk},
                                  {{5, 35}, kNone}, {{95, 35}, kNone}, {{30, 30}, kInk}}),
            "");
}

TEST(Shape, CapsuleEndsAreHalfCircles) {
  const QImage image = paint({100, 40}, 2, [&](QPainter& p) {
    Shape::capsule().fill(p, QRectF(0, 0, 100, 40), kInk);
  });
  EXPECT_EQ(probe(image, {{{0.25, 20}, kInk},
                                  {{99.75, 20}, kInk},
                                  {{3, 3}, kNone},
                                  {{97, 37}, kNone},
                                  // On the circle of radius 20 round (20, 20), 45° up-left: just inside.
                                  {{20 - 13.5, 20 - 13.5}, kInk},
                                  {{20 - 15, 20 - 15}, kNone},
                                  {{50, 0.25}, kInk}}),
            "");
}

TEST(Shape, InsideStrokeStaysInsideTheBounds) {
  const QColor stroke = NamedColors::color(NamedColors::Color::White, NamedColors::Scheme::Dark, 1.0);
  for (const Shape& shape : {Shape::rounded(12, true), Shape::capsule(), Shape::rectangle()}) {
    for (qreal ratio : {1.0, 2.0}) {
      const QRectF bounds(10, 10, 100, 40);
      const QImage image = paint({120, 60}, ratio, [&](QPainter& p) { shape.strokeInside(p, bounds, stroke); });
      int outside = 0;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          const QPointF at((x + 0.5) / ratio, (y + 0.5) / ratio);
          if (!bounds.contains(at) && qAlpha(image.pixel(x, y)) != 0) ++outside;
        }
      }
      EXPECT_EQ(outside, 0) << "ratio " << ratio;
      // The line lies on the bounds' edge, the middle stays empty.
      EXPECT_EQ(probe(image, {{{60, 10.5}, stroke, 40}, {{60, 30}, kNone}}), "") << "ratio " << ratio;
    }
  }
}

/// A translucent ground shaped as a rounded rectangle filling a 120 × 60
/// widget: filled whole, or over the part being painted only.
class Ground : public QWidget {
 public:
  explicit Ground(bool over) : over_(over) { resize(120, 60); }
  QPainterPath path() const { return Shape::rounded(14).path(QRectF(rect())); }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor glass(30, 30, 30, 200);
    if (over_) {
      BrumletBar::fillPathOver(painter, path(), glass, event->rect());
    } else {
      painter.fillPath(path(), glass);
    }
  }

 private:
  bool over_;
};

TEST(Shape, FillingOverThePaintedPartGivesThePixelsOfTheWholeFill) {
  struct Part {
    QRect rect;
    bool wellInside;
  };
  const Part parts[] = {
      {{40, 20, 18, 20}, true},    // a light in the middle: filled as a rectangle
      {{2, 2, 20, 20}, false},     // over a corner
      {{100, 20, 20, 10}, false},  // over the right side
      {{1, 24, 10, 10}, false},    // a pixel from the left side
      {{14, 1, 30, 10}, false},    // a pixel from the top
  };
  for (const qreal ratio : {1.0, 1.5, 2.0}) {
    for (const Part& part : parts) {
      SCOPED_TRACE(testing::Message() << "ratio " << ratio << " part " << part.rect.x() << "," << part.rect.y());
      Ground whole(false), over(true);
      EXPECT_EQ(BrumletBar::wellInside(whole.path(), part.rect), part.wellInside);
      const auto draw = [&](QWidget& ground) {
        QImage image(QSize(120, 60) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(QColor(200, 120, 40));
        ground.render(&image, part.rect.topLeft(), QRegion(part.rect), QWidget::DrawChildren);
        return image;
      };
      EXPECT_EQ(draw(whole), draw(over));
    }
  }
}

TEST(NamedColors, NamedColoursAtAnOpacity) {
  using C = NamedColors::Color;
  EXPECT_EQ(NamedColors::color(C::Primary, NamedColors::Scheme::Dark), QColor(Qt::white));
  EXPECT_EQ(NamedColors::color(C::Primary, NamedColors::Scheme::Light), QColor(Qt::black));
  // A colour with its own alpha keeps it multiplied: secondary is 0.6.
  EXPECT_NEAR(NamedColors::color(C::Secondary, NamedColors::Scheme::Dark, 0.5).alphaF(), 0.3, 0.005);
  EXPECT_NEAR(NamedColors::color(C::ControlBackground, NamedColors::Scheme::Dark, 0.72).alphaF(), 0.72, 0.005);
  EXPECT_EQ(NamedColors::color(C::Clear, NamedColors::Scheme::Light).alpha(), 0);
  EXPECT_EQ(NamedColors::color(C::Red, NamedColors::Scheme::Dark, 2.0).alpha(), 255);
  EXPECT_EQ(NamedColors::schemeOf(QPalette(QColor(30, 30, 30))), NamedColors::Scheme::Dark);
  EXPECT_EQ(NamedColors::schemeOf(QPalette(QColor(240, 240, 240))), NamedColors::Scheme::Light);
}

// The shapes as the views use them, to look at.
TEST(Shape, RendersASheet) {
  const auto scheme = NamedColors::Scheme::Dark;
  for (qreal ratio : {1.0, 2.0}) {
    const QImage image = paint({360, 120}, ratio, [&](QPainter& p) {
      p.fillRect(QRectF(0, 0, 360, 120), NamedColors::color(NamedColors::Color::Black, scheme));
      const QRectF card(10, 10, 160, 60);
      Shape::rounded(12, true).fill(p, card, NamedColors::color(NamedColors::Color::ControlBackground, scheme, 0.72));
      Shape::rounded(12, true).strokeInside(p, card, NamedColors::color(NamedColors::Color::Primary, scheme, 0.07));
      const QRectF chip(190, 20, 70, 24);
      Shape::capsule().fill(p, chip, NamedColors::color(NamedColors::Color::Accent, scheme, 0.15));
      const QRectF island(10, 80, 200, 30);
      Shape::rounded(Shape::Radii{0, 0, 14, 14}).fill(p, island, NamedColors::color(NamedColors::Color::Black, scheme));
      Shape::rounded(Shape::Radii{0, 0, 14, 14})
          .strokeInside(p, island, NamedColors::color(NamedColors::Color::White, scheme, 0.1));
      Shape::rounded(5, true).fill(p, QRectF(280, 20, 18, 18), NamedColors::color(NamedColors::Color::Primary, scheme, 0.07));
      Shape::rounded(5, true).strokeInside(p, QRectF(280, 20, 18, 18),
                                           NamedColors::color(NamedColors::Color::Primary, scheme, 0.1));
      Shape::capsule().fill(p, QRectF(310, 24, 7, 7), NamedColors::color(NamedColors::Color::Green, scheme));
    });
    brumlet_test::saveArtifact(image, ratio == 1.0 ? "shapes" : "shapes@2x");
    // Probes in points: the card's corner stays the ground, its middle and
    // the chip are tinted, the dot is green.
    const auto at = [&](qreal x, qreal y) { return image.pixelColor(int(x * ratio), int(y * ratio)); };
    const QColor ground = at(2, 2);
    EXPECT_EQ(at(10.5, 10.5), ground) << "the card's corner is rounded off";
    EXPECT_NE(at(90, 40), ground);
    EXPECT_NE(at(225, 32), ground);
    EXPECT_EQ(at(190.5, 20.5), ground) << "the chip is a capsule";
    const QColor dot = at(313.5, 27.5);
    EXPECT_GT(dot.green(), dot.red());
    EXPECT_GT(dot.green(), dot.blue());
  }
}

}  // namespace
