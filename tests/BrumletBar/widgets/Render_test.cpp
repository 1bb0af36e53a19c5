// Renders at a chosen ratio and the probes that check them.
#include "BrumletBar/widgets/Render.hpp"

#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/widgets/WidgetTest.hpp"

namespace {

using BrumletBar::Render;

/// Red left half, a transparent right half with a blue child in it.
class Halves : public QWidget {
 public:
  Halves() {
    resize(40, 20);
    auto* child = new QWidget(this);
    child->setGeometry(30, 5, 5, 5);
    child->setAutoFillBackground(true);
    child->setPalette(QPalette(Qt::blue));
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRectF(0, 0, 20, 20), Qt::red); }
};

TEST(Render, GrabsAtARatioAndProbesInPoints) {
  Halves widget;
  // An overlay's window: nothing where it draws nothing.
  widget.setAttribute(Qt::WA_TranslucentBackground);
  for (qreal ratio : {1.0, 2.0}) {
    const QImage image = Render::grab(widget, ratio);
    EXPECT_EQ(image.size(), QSize(40, 20) * ratio);
    EXPECT_EQ(image.devicePixelRatio(), ratio);
    EXPECT_EQ(probe(image, {{{19.75, 19.75}, Qt::red, 0},
                                    {{20.25, 10}, QColor(0, 0, 0, 0), 0},
                                    {{34.75, 9.75}, Qt::blue, 0},
                                    {{35.25, 10}, QColor(0, 0, 0, 0), 0}}),
              "")
        << ratio;
  }
}

TEST(Render, ProbesReportEveryMiss) {
  Halves widget;
  const QImage image = Render::grab(widget);
  EXPECT_EQ(probe(image, {{{5, 5}, QColor(250, 0, 0), 8}}), "");
  EXPECT_EQ(probe(image, {{{5, 5}, QColor(200, 0, 0), 8}, {{50, 5}, Qt::red}, {{6, 6}, Qt::red}}),
            "at (5, 5): expected #ffc80000, found #ffff0000\n"
            "at (50, 5): expected #ffff0000, found (outside)\n");
  // A plain window has its background, as QWidget::grab shows it.
  EXPECT_EQ(probe(image, {{{30, 2}, widget.palette().color(QPalette::Window), 0}}), "");
  // Transparent is transparent whatever colour it carries.
  EXPECT_TRUE(Render::near(QColor(0, 0, 0, 0), QColor(255, 255, 255, 0), 0));
}

}  // namespace
