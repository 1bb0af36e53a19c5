// Renders at a chosen ratio and the probes that check them; the texts a
// layout cuts short.
#include "BrumletBar/widgets/Render.hpp"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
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

TEST(Render, CutTextsAreTheLabelsAndButtonsTooSmallOrReachingPastTheirPlace) {
  QWidget window;
  window.resize(300, 200);
  const auto label = [&](const QString& text, QRect at, bool wrap, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(wrap);
    l->setGeometry(at);
    return l;
  };
  const QString sentence = u"A sentence long enough to need three lines at this width"_qs;
  label(u"fits"_qs, QRect(0, 0, 100, 20), false, &window);
  label(u"a single line cut short"_qs, QRect(0, 20, 40, 20), false, &window);
  QLabel* wrapped = label(sentence, QRect(0, 40, 120, 20), true, &window);
  label(sentence + u" too"_qs, QRect(150, 40, 120, 200), true, &window)->resize(120, wrapped->heightForWidth(120) + 40);
  auto* button = new QPushButton(u"Erase All Recordings"_qs, &window);
  button->setGeometry(0, 120, 30, 30);
  // A page wider than its place: its text fits the page, not the window.
  auto* page = new QWidget(&window);
  page->setGeometry(200, 150, 200, 40);
  label(u"on a page too wide"_qs, QRect(0, 0, 150, 20), false, page);
  window.show();

  EXPECT_EQ(Render::cutTexts(window),
            (QStringList{u"a single line cut short"_qs, sentence, u"on a page too wide"_qs,
                         u"Erase All Recordings"_qs}));
  // Hidden ones are not looked at.
  page->hide();
  button->hide();
  EXPECT_EQ(Render::cutTexts(window), (QStringList{u"a single line cut short"_qs, sentence}));
}

// A text scrolled out of sight is reachable, one clipped at a side or at the
// bottom of a box that does not scroll is not; two texts laid over each other
// are both hidden in part, however well each fits its own place.
TEST(Render, CutTextsKnowScrollingClippingAndOverlap) {
  QWidget window;
  window.resize(300, 200);
  auto* scroll = new QScrollArea(&window);
  scroll->setGeometry(0, 0, 150, 100);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  for (int i = 0; i < 12; ++i) column->addWidget(new QLabel(u"row %1"_qs.arg(i)));
  scroll->setWidget(content);
  content->resize(130, content->sizeHint().height());
  ASSERT_GT(content->height(), 2 * scroll->viewport()->height());

  auto* box = new QWidget(&window);
  box->setGeometry(160, 0, 140, 40);
  (new QLabel(u"below a box's bottom"_qs, box))->setGeometry(0, 30, 140, 20);
  (new QLabel(u"laid over"_qs, &window))->setGeometry(160, 100, 100, 20);
  (new QLabel(u"another"_qs, &window))->setGeometry(200, 110, 100, 20);
  (new QLabel(u"beside"_qs, &window))->setGeometry(160, 150, 60, 20);
  (new QLabel(u"it"_qs, &window))->setGeometry(220, 150, 60, 20);
  window.show();

  const QStringList expected{u"below a box's bottom"_qs, u"laid over overlapping another"_qs};
  EXPECT_EQ(Render::cutTexts(window), expected);
  // Scrolled to its end, the first rows are out of sight above: still reachable.
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  EXPECT_EQ(Render::cutTexts(window), expected);
  // Wider than the area that does not scroll sideways: cut.
  content->resize(400, content->height());
  EXPECT_EQ(Render::cutTexts(window).size(), expected.size() + 12);
}

}  // namespace
