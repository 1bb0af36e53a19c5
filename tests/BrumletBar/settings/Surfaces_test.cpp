// The settings' surfaces as a user sees them: renders probed at the points
// that tell the blocks apart (dots, lines, separators between rows, the
// shadow under a card, glows), the group's geometry, the status dot's
// animation, and a gallery of every block in dark and light.
#include "BrumletBar/settings/Surfaces.hpp"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "BrumletBar/appearance/AppAppearance.hpp"
#include "BrumletBar/widgets/Fonts.hpp"
#include "BrumletBar/widgets/Motion.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Interaction.hpp"
#include "tests/BrumletBar/widgets/WidgetTest.hpp"

namespace BrumletBar::settings {
namespace {

using Scheme = BrumletBar::NamedColors::Scheme;

// Blocks get their scheme through the palette, are grabbed as images with Render::grab, and single
// pixels are compared with the theme's colours. Where positions come from a layout, the widgets
// sit in a page that goes through show() first, since geometry read earlier would not be settled.
// Sample points are chosen in logical coordinates, between dots or half a pixel inside a line, so
// a tolerance of 0 can be asked for. Motion's switches are shared by the whole process, and the
// fixture puts them back after a test.
const char* nameOf(Scheme scheme) { return scheme == Scheme::Dark ? "dark" : "light"; }

/// A widget of a fixed natural size that paints nothing.
class Block : public QWidget {
 public:
  explicit Block(QSize size) : size_(size) {}
  // The group test compares its own size hint with this one, so 200 × 50 there comes from nothing
  // but the block.
  QSize sizeHint() const override { return size_; }

 private:
  QSize size_;
};

/// A plain surface in one colour, the palette of a scheme.
class Host : public QWidget {
 public:
  explicit Host(Scheme scheme = Scheme::Dark, QColor fill = Qt::white) : fill_(fill) {
    // Children without a palette of their own inherit this one, which is how a scheme reaches the
    // blocks placed in the host.
    setPalette(AppAppearance::palette(scheme));
  }

 protected:
  // The temporary painter ends with the statement. Filling the whole rectangle gives anything
  // translucent above it a known colour to blend with.
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), fill_); }

 private:
  QColor fill_;
};

/// A row of a given inset holding a label.
PanelRow* row(const QString& text, qreal inset) {
  auto* label = new QLabel(text);
  // QLabel guesses the format by default; plain text keeps a row's words from being read as
  // markup.
  label->setTextFormat(Qt::PlainText);
  return panelRow(label, inset);
}

/// How far the 2 × 2 pixels around a dot centred on `at` stray, at most,
/// from the background `ground` (0: nothing drawn there).
int strengthAround(const QImage& image, QPointF at, const QColor& ground) {
  int best = 0;
  // For a dot at (9, 9) the samples are at 8.5 and 9.5 both ways, the centres of the four pixels
  // that meet there, so a dot spread over them by antialiasing is still found.
  for (const QPointF d : {QPointF(-0.5, -0.5), QPointF(0.5, -0.5), QPointF(-0.5, 0.5), QPointF(0.5, 0.5)}) {
    const QColor c = Render::pixel(image, at + d);
    // Only red is compared, and the largest difference wins: with a ground of 13, reds of 13, 20,
    // 40 and 13 give 27. An invalid colour is skipped and counts as nothing drawn.
    if (c.isValid()) best = std::max(best, std::abs(c.red() - ground.red()));
  }
  return best;
}

/// What a render paints behind a widget: its palette's window colour.
QColor windowOf(Scheme scheme) { return AppAppearance::palette(scheme).color(QPalette::Window); }

bool darker(const QColor& a, const QColor& than) {
  // Each channel has to be strictly lower, so a mere change of tint does not pass for a shadow.
  return a.red() < than.red() && a.green() < than.green() && a.blue() < than.blue();
}

void show(QWidget& widget) {
  widget.show();
  // Showing only queues part of the work; the pending events are run so that layouts are in place
  // before geometry is read or an image taken.
  QCoreApplication::processEvents();
}

class SurfacesTest : public testing::Test {
 protected:
  // Runs even when an ASSERT leaves a test early, so reduced motion or stopped animations do not
  // leak into the next test.
  void TearDown() override {
    Motion::setReducedMotion(false);
    Motion::setAnimationsEnabled(true);
  }
};

TEST_F(SurfacesTest, DotGridPutsDotsOnItsGridFadingDownwards) {
  DotGrid grid(18, 1.0);
  grid.setPalette(AppAppearance::palette(Scheme::Dark));
  // Two spacings of 18 each way: with dots at half a spacing, that makes 9 and 27 in both
  // directions, four dots in all.
  grid.resize(36, 36);
  const QColor ground = windowOf(Scheme::Dark);
  const QImage image = Render::grab(grid);
  brumlet_test::saveArtifact(image, "dot-grid-36");
  const QPointF dots[] = {{9, 9}, {27, 9}, {9, 27}, {27, 27}};
  for (const QPointF dot : dots) EXPECT_GT(strengthAround(image, dot, ground), 10) << dot.x() << "," << dot.y();
  // Between dots, nothing.
  for (const QPointF mid : {QPointF(18, 9), QPointF(9, 18), QPointF(18, 18), QPointF(27, 18), QPointF(18, 27)}) {
    EXPECT_EQ(strengthAround(image, mid, ground), 0) << mid.x() << "," << mid.y();
  }
  // The fade: the top row stronger than the bottom row.
  EXPECT_GT(strengthAround(image, {9, 9}, ground), strengthAround(image, {9, 27}, ground) + 10);

  // At most half a spacing wide or high: no dot at all.
  for (const QSize size : {QSize(9, 9), QSize(9, 36), QSize(36, 9)}) {
    // Half of 18 is 9. The three sizes cover both sides too small, only the width and only the
    // height, as either alone must be enough to leave the grid empty.
    grid.resize(size);
    const QImage none = Render::grab(grid);
    // Looks at the whole image, since a stray dot need not lie where the points above were.
    bool any = false;
    for (int y = 0; y < none.height(); ++y)
      for (int x = 0; x < none.width(); ++x) any = any || none.pixelColor(x, y) != ground;
    EXPECT_FALSE(any) << size.width() << "×" << size.height();
  }
}

TEST_F(SurfacesTest, HairlineIsOneDevicePixelThick) {
  const QColor line = Theme::color(Theme::Color::Line, Scheme::Dark);
  const QColor clear = windowOf(Scheme::Dark);
  Hairline horizontal;
  horizontal.setPalette(AppAppearance::palette(Scheme::Dark));
  horizontal.resize(40, horizontal.sizeHint().height());
  EXPECT_EQ(horizontal.height(), 1);
  EXPECT_EQ(probe(Render::grab(horizontal, 1), {{{5, 0.5}, line, 0}, {{35, 0.5}, line, 0}}), "");
  // At ratio 2 the widget's single logical pixel is two device rows, with centres at 0.25 and
  // 0.75. Only the first may carry the line; a line one logical pixel thick would fill both.
  const QImage twice = Render::grab(horizontal, 2);
  brumlet_test::saveArtifact(twice, "hairline-ratio-2");
  EXPECT_EQ(probe(twice, {{{5, 0.25}, line, 0}, {{5, 0.75}, clear, 0}}), "");

  // In a thicker frame it is centred, on a whole device pixel.
  horizontal.resize(40, 5);
  // Five rows have their middle at 2.5, the centre of the third. Clear rows on both sides with no
  // tolerance show that the line is not smeared over two.
  EXPECT_EQ(probe(Render::grab(horizontal, 1),
                  {{{5, 1.5}, clear, 0}, {{5, 2.5}, line, 0}, {{5, 3.5}, clear, 0}}),
            "");
  Hairline vertical(Qt::Vertical);
  vertical.setPalette(AppAppearance::palette(Scheme::Dark));
  vertical.resize(vertical.sizeHint().width(), 30);
  EXPECT_EQ(vertical.width(), 1);
  // The same check turned by a quarter: the two device columns are at 0.25 and 0.75.
  EXPECT_EQ(probe(Render::grab(vertical, 2), {{{0.25, 10}, line, 0}, {{0.75, 10}, clear, 0}}), "");
}

TEST_F(SurfacesTest, PanelShowsLinesOnlyBetweenItsShownRows) {
  const QColor surfaceColour = Theme::color(Theme::Color::Surface, Scheme::Dark);
  const QColor line = Theme::color(Theme::Color::Line, Scheme::Dark);
  // The canvas colour behind the card differs from the card's own, so a sample that misses the
  // card cannot pass as surface.
  Host host(Scheme::Dark, Theme::color(Theme::Color::Canvas, Scheme::Dark));
  auto* column = new QVBoxLayout(&host);
  column->setContentsMargins(30, 30, 30, 30);
  auto* panel = new Panel;
  column->addWidget(panel);
  column->addStretch(1);
  // Three different insets, so that a line starting at a fixed place for all rows would be
  // noticed.
  PanelRow* rows[] = {row(u"One"_qs, 0), row(u"Two"_qs, 38), row(u"Three"_qs, 20)};
  for (PanelRow* r : rows) panel->addRow(r);
  host.resize(400, 300);
  show(host);
  ASSERT_EQ(panel->rows(), QList<PanelRow*>(std::begin(rows), std::end(rows)));

  const auto lineAt = [&](const QImage& image, const PanelRow* r) {
    // Just after where the line should start, and just before.
    const QPointF top = r->mapTo(&host, QPointF(0, 0));
    const QPointF card = panel->card()->mapTo(&host, QPointF(0, 0));
    EXPECT_EQ(top.x() - card.x(), Panel::kPadding);
    // The line starts at the card's padding plus the row's inset, and y is the centre of the row's
    // first pixel. For the inset of 38 the two samples are 39 and 37 from the row's left edge, one
    // on the line and one still on the card.
    const QPointF start(card.x() + Panel::kPadding + r->inset(), top.y() + 0.5);
    return std::pair{Render::pixel(image, start + QPointF(1, 0)), Render::pixel(image, start - QPointF(1, 0))};
  };
  const QImage image = Render::grab(host);
  brumlet_test::saveArtifact(image, "panel-three-rows");
  EXPECT_FALSE(rows[0]->separatorShown());
  EXPECT_TRUE(rows[1]->separatorShown());
  EXPECT_TRUE(rows[2]->separatorShown());
  for (const PanelRow* r : {rows[1], rows[2]}) {
    const auto [after, before] = lineAt(image, r);
    EXPECT_TRUE(Render::near(after, line, 0)) << r->inset();
    EXPECT_TRUE(Render::near(before, surfaceColour, 0)) << r->inset();
  }
  // The first row draws no line of its own (the card's border runs there).
  EXPECT_EQ(probe(Render::grab(*rows[0]), {{{5, 0.5}, windowOf(Scheme::Dark), 0}}), "");

  // Hidden, the first row gives its place, and its line's absence, to the second.
  rows[0]->hide();
  QCoreApplication::processEvents();
  EXPECT_FALSE(rows[1]->separatorShown());
  EXPECT_TRUE(rows[2]->separatorShown());
  // The second row's line would start at 38, so 45 is where it would be seen. Grabbed by itself,
  // the row has the palette's window colour behind it and not the card's.
  EXPECT_EQ(probe(Render::grab(*rows[1]), {{{45, 0.5}, windowOf(Scheme::Dark), 0}}), "");
  // Shown again, it takes it back.
  rows[0]->show();
  QCoreApplication::processEvents();
  EXPECT_FALSE(rows[0]->separatorShown());
  EXPECT_TRUE(rows[1]->separatorShown());
}

TEST_F(SurfacesTest, PanelRowsInsideAViewCountAsThePanelsRows) {
  // A view of rows (as the extra terminals are) added as one row, its first
  // row shown and hidden later, as a page's error row is.
  auto* panel = new Panel;
  Host host;
  (new QVBoxLayout(&host))->addWidget(panel);
  auto* view = new QWidget;
  auto* inner = new QVBoxLayout(view);
  inner->setContentsMargins(0, 0, 0, 0);
  PanelRow* error = row(u"Error"_qs, 0);
  // Hidden explicitly before it has a parent, the row stays hidden when the host is shown;
  // otherwise showing the host would show it too.
  error->hide();
  PanelRow* listed = row(u"Listed"_qs, 38);
  inner->addWidget(error);
  panel->addRow(view);
  inner->addWidget(listed);  // added after the view joined the panel
  PanelRow* last = row(u"Last"_qs, 0);
  panel->addRow(last);
  show(host);
  // The listed row joined the view after the panel had taken the view in, so the state is polled
  // until the panel has caught up. With the error row hidden, this is the first row to be seen and
  // has no line.
  ASSERT_TRUE(brumlet_test::waitFor([&] { return !listed->separatorShown(); }));
  EXPECT_TRUE(last->separatorShown());
  error->show();
  // No events are processed after show(), so both separators must already be right when the call
  // returns.
  EXPECT_FALSE(error->separatorShown());
  EXPECT_TRUE(listed->separatorShown());
}

TEST_F(SurfacesTest, SettingsGroupIsItsContentWithOptionalLabelAndFooter) {
  {
    // Without label and footer nothing may be added around the content: the hint is the block's
    // own, and there are no empty widgets in their place.
    SettingsGroup group(std::nullopt, std::nullopt, new Block(QSize(200, 50)));
    EXPECT_EQ(group.sizeHint(), QSize(200, 50));
    EXPECT_EQ(group.label(), nullptr);
    EXPECT_EQ(group.footer(), nullptr);
    group.resize(300, 50);
    show(group);
    EXPECT_EQ(group.content()->geometry(), QRect(0, 0, 300, 50));
  }
  {
    SettingsGroup group(std::nullopt, Text::plain(u"A footnote."_qs), new Block(QSize(200, 50)));
    group.resize(300, group.heightForWidth(300));
    show(group);
    EXPECT_EQ(group.content()->geometry().top(), 0);
    // QRect::bottom() is the last row inside, hence the 1: content in rows 0 to 49 ends at 50, and
    // a gap of 10 puts the footer's top at 60.
    EXPECT_EQ(group.footer()->geometry().top() - (group.content()->geometry().bottom() + 1), 10);
    EXPECT_EQ(group.footer()->contentsMargins(), QMargins(4, 0, 4, 0));
  }
  {
    // A long footer wraps and makes the group taller; it is never cut.
    const QString longText = QString(u"This footnote goes on and on. "_qs).repeated(10);
    // Title and block are the same in both groups, so any difference in height comes from the
    // footer's text.
    SettingsGroup shortGroup(u"Title"_qs, Text::plain(u"Short."_qs), new Block(QSize(100, 50)));
    SettingsGroup longGroup(u"Title"_qs, Text::plain(longText), new Block(QSize(100, 50)));
    ASSERT_TRUE(longGroup.hasHeightForWidth());
    const int height = longGroup.heightForWidth(240);
    // More than three further lines of text are demanded, so a footer that stayed on one or two
    // lines fails.
    EXPECT_GT(height, shortGroup.heightForWidth(240) + 3 * QFontMetrics(longGroup.footer()->font()).height());
    longGroup.resize(240, height);
    show(longGroup);
    // The label has at least the height its own width asks for, and the next check keeps its last
    // row inside the group; together they rule out cut lines.
    EXPECT_GE(longGroup.footer()->height(), longGroup.footer()->heightForWidth(longGroup.footer()->width()));
    EXPECT_LE(longGroup.footer()->geometry().bottom(), longGroup.height() - 1);
    EXPECT_EQ(longGroup.content()->geometry().top() - (longGroup.label()->geometry().bottom() + 1), 10);
  }
}

TEST_F(SurfacesTest, ACardCastsItsShadowOutsideWithoutMovingTheLayout) {
  SettingsBackdrop page;
  page.setPalette(AppAppearance::palette(Scheme::Dark));
  auto* column = new QVBoxLayout(&page);
  column->setContentsMargins(40, 40, 40, 40);
  column->setSpacing(kPanelSpacing);
  auto* first = new Panel;
  first->addRow(row(u"One"_qs, 0));
  first->addRow(row(u"Two"_qs, 0));
  auto* second = new Panel(u"Second"_qs);
  second->addRow(row(u"Three"_qs, 0));
  column->addWidget(first);
  column->addWidget(second);
  column->addStretch(1);
  page.resize(800, 700);
  show(page);
  const QImage image = Render::grab(page);
  brumlet_test::saveArtifact(image, "panels-shadow-dark");

  // The gap is exactly the layout's spacing, which shows that the shadow takes up no room between
  // the panels.
  EXPECT_EQ(second->geometry().top() - (first->geometry().bottom() + 1), kPanelSpacing);
  ASSERT_NE(first->card()->shadow(), nullptr);
  EXPECT_EQ(first->card()->shadow()->parentWidget(), &page);  // not cut off by the panel
  // Mapped to the page, because the card's own position is relative to its parent and the pixels
  // are read from the page's image.
  const QRect card(first->card()->mapTo(&page, QPoint(0, 0)), first->card()->size());
  const QColor canvas = Theme::color(Theme::Color::Canvas, Scheme::Dark);
  // Between two columns of dots, 3 below the card's bottom edge.
  const QPointF below(108, card.bottom() + 1 + 3);
  // At x 108 the point is 692 from the page's right edge, far from the backdrop's glow in the
  // top-right corner, so a darker pixel here can be put down to the shadow.
  const QColor shaded = Render::pixel(image, below);
  EXPECT_TRUE(darker(shaded, canvas)) << qPrintable(shaded.name()) << " vs " << qPrintable(canvas.name());
  // The card itself is its fill.
  EXPECT_EQ(probe(image, {{QPointF(card.center()) + QPointF(0.5, 0.5),
                           Theme::color(Theme::Color::Surface, Scheme::Dark), 0}}),
            "");
  // Far below the last card only the canvas shows.
  EXPECT_EQ(probe(image, {{{108, 680}, canvas, 0}}), "");
}

TEST_F(SurfacesTest, HeroSurfaceGlowsFromItsTopLeftCorner) {
  Host host(Scheme::Dark, Theme::color(Theme::Color::Canvas, Scheme::Dark));
  auto* hero = new HeroSurface(Theme::Color::Coral, new Block(QSize(100, 100)), &host);
  // The host has no layout, so the geometry set here stays, and the samples below are hero
  // coordinates plus 20.
  hero->setGeometry(20, 20, 400, 200);
  host.resize(440, 260);
  show(host);
  const QImage image = Render::grab(host);
  brumlet_test::saveArtifact(image, "hero-coral-dark");
  const QColor surfaceColour = Theme::color(Theme::Color::Surface, Scheme::Dark);
  // Between dots (7 + 14 k), just inside each corner.
  const QColor corner = Render::pixel(image, QPointF(20 + 14, 20 + 14));
  // The bare surface is 0x14161D, with red its lowest channel, so these three checks fail without
  // the coral: red has to rise by more than 20 and also lead green and blue by more than 10.
  EXPECT_GT(corner.red(), surfaceColour.red() + 20) << qPrintable(corner.name());
  EXPECT_GT(corner.red(), corner.green() + 10) << qPrintable(corner.name());
  EXPECT_GT(corner.red(), corner.blue() + 10) << qPrintable(corner.name());
  // In the hero's own coordinates this is (392, 182), halfway between dots at 385 and 399 across
  // and 175 and 189 down. So near the opposite corner nothing of the glow is left.
  EXPECT_EQ(probe(image, {{{20 + 392, 20 + 182}, surfaceColour, 0}}), "");
}

TEST_F(SurfacesTest, PulseDotRingsOnlyWhileLiveAndMotionIsOn) {
  struct Case {
    const char* name;
    bool live;
    bool reduced;
    // True only for a live dot without reduced motion; the other two cases each take one of these
    // conditions away.
    bool moves;
  };
  const Case cases[] = {{"live", true, false, true}, {"steady", false, false, false}, {"reduced", true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the dot is made, so the dot meets the setting from its start.
    Motion::setReducedMotion(c.reduced);
    Host host(Scheme::Dark, Theme::color(Theme::Color::Surface, Scheme::Dark));
    auto* dot = new PulseDot(Theme::Color::Amber, c.live, &host);
    // The centre of a 7 × 7 dot at 40 is 43.5, and the host leaves 40 or more on every side for
    // the ring to spread into.
    dot->setGeometry(40, 40, 7, 7);
    host.resize(90, 90);
    show(host);
    EXPECT_EQ(dot->sizeHint(), QSize(7, 7));
    EXPECT_EQ(probe(Render::grab(host), {{{43.5, 43.5}, Theme::color(Theme::Color::Amber, Scheme::Dark), 0}}), "");
    const QImage before = Render::grab(host);
    QElapsedTimer clock;
    clock.start();
    // Two grabs in quick succession could look alike even with a moving ring, so at least 500 ms
    // pass between them.
    ASSERT_TRUE(brumlet_test::waitFor([&] { return clock.elapsed() >= 500; }));
    const QImage after = Render::grab(host);
    // Whole images are compared: a live dot has to change somewhere, a still one nowhere, not even
    // by one pixel.
    EXPECT_EQ(before != after, c.moves);
    Motion::setReducedMotion(false);
  }
}

TEST_F(SurfacesTest, BackdropIsCanvasWithAnAccentGlowTopRight) {
  for (const Scheme scheme : {Scheme::Dark, Scheme::Light}) {
    SCOPED_TRACE(nameOf(scheme));
    SettingsBackdrop backdrop;
    backdrop.setPalette(AppAppearance::palette(scheme));
    backdrop.resize(600, 400);
    const QImage image = Render::grab(backdrop);
    brumlet_test::saveArtifact(image, std::string("backdrop-") + nameOf(scheme));
    const QColor canvas = Theme::color(Theme::Color::Canvas, scheme);
    const QColor accent = Theme::color(Theme::Color::Accent, scheme);
    // The first point is about 484 from the top-right corner and the second about 720, both beyond
    // the 420 at which the fade reckoned below reaches zero.
    EXPECT_EQ(probe(image, {{{300, 380}, canvas, 0}, {{0.5, 399.5}, canvas, 0}}), "");
    // Near the top-right corner, between dots: a tenth of the accent over the canvas.
    const QColor glow = Render::pixel(image, {594, 18});
    // The weight is 0.1 × (1 − 24.7 / 420), about 0.094. In dark, red goes from 13 towards 116,
    // which gives about 22.7; the tolerance of 3 takes up rounding.
    const auto mix = [&](int from, int to) { return from + (to - from) * 0.1 * (1 - 24.7 / 420); };
    EXPECT_NEAR(glow.red(), mix(canvas.red(), accent.red()), 3);
    EXPECT_NEAR(glow.green(), mix(canvas.green(), accent.green()), 3);
    EXPECT_NEAR(glow.blue(), mix(canvas.blue(), accent.blue()), 3);
  }
}

/// Every block on one page, as the settings window would show them.
std::unique_ptr<SettingsBackdrop> gallery(Scheme scheme) {
  auto page = std::make_unique<SettingsBackdrop>();
  page->setPalette(AppAppearance::palette(scheme));
  // The page owns what is added: widgets put in its layout become its children, so the caller's
  // unique_ptr frees the whole gallery.
  auto* column = new QVBoxLayout(page.get());
  column->setContentsMargins(32, 32, 32, 32);
  column->setSpacing(kPanelSpacing);

  auto* dotLine = new QHBoxLayout;
  dotLine->setSpacing(10);
  dotLine->addWidget(new PulseDot(Theme::Color::Accent, false));
  dotLine->addWidget(new PulseDot(Theme::Color::Amber, false));
  dotLine->addWidget(new PulseDot(Theme::Color::Coral, false));
  auto* title = new QLabel(u"Brumlet"_qs);
  title->setFont(Fonts::system(22, QFont::Normal, Fonts::Design::Serif));
  dotLine->addWidget(title);
  dotLine->addStretch(1);
  auto* heroContent = new QWidget;
  // The line was filled before it had a widget; setting it here makes heroContent the parent of
  // the dots and the title.
  heroContent->setLayout(dotLine);
  heroContent->setMinimumHeight(80);
  heroContent->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  heroContent->layout()->setContentsMargins(20, 20, 20, 20);
  column->addWidget(new HeroSurface(Theme::Color::Coral, heroContent));

  auto* panel = new Panel(u"Recording"_qs, Text::inlineMarkdown(u"Rows sit on a card; `bm` keeps the data."_qs));
  panel->addRow(row(u"First row, no line above"_qs, 0));
  // The gallery test samples this row at 36 and 40, on both sides of the inset, so the three have
  // to change together.
  panel->addRow(row(u"Second row, its line from 38"_qs, 38));
  panel->addRow(row(u"Third row"_qs, 0));
  column->addWidget(panel);

  auto* gridAndLine = new QWidget;
  auto* stack = new QVBoxLayout(gridAndLine);
  stack->setContentsMargins(0, 0, 0, 0);
  auto* grid = new DotGrid(14, 0.5);
  grid->setMinimumHeight(60);
  stack->addWidget(grid);
  stack->addWidget(new Hairline);
  auto* group = new SettingsGroup(u"Grid"_qs, Text::plain(u"A dot grid of spacing 14 and a hairline."_qs), gridAndLine);
  column->addWidget(group);
  // The stretch takes the spare height, which keeps the bottom of the page bare for the canvas
  // sample at (20, 630).
  column->addStretch(1);
  page->resize(560, 640);
  return page;
}

TEST_F(SurfacesTest, GalleryOfEveryBlockInBothSchemes) {
  // Keeps the pictures free of movement; the fixture turns animations on again.
  Motion::setAnimationsEnabled(false);
  for (const Scheme scheme : {Scheme::Dark, Scheme::Light}) {
    SCOPED_TRACE(nameOf(scheme));
    const auto page = gallery(scheme);
    show(*page);
    // At ratio 2 a hairline is half a logical pixel thick, which is why the separator samples
    // below use y 0.25.
    const QImage image = Render::grab(*page, 2);
    brumlet_test::saveArtifact(image, std::string("settings-surfaces-") + nameOf(scheme));

    // The gallery holds a single Panel, so the first one found is the right one.
    const auto* panel = page->findChild<Panel*>();
    ASSERT_NE(panel, nullptr);
    const QList<PanelRow*> rows = panel->rows();
    // Has to stop the test on failure, as rows[1] is used below.
    ASSERT_EQ(rows.size(), 3);
    const QPointF card = panel->card()->mapTo(page.get(), QPointF(0, 0));
    const QPointF second = rows[1]->mapTo(page.get(), QPointF(0, 0));
    // barRect() is in the label's coordinates; moving it by the label's place on the page makes
    // its centre a point in the image.
    const QRectF bar = panel->label()->barRect().translated(panel->label()->mapTo(page.get(), QPointF(0, 0)));
    EXPECT_EQ(probe(image, {
                               // canvas, below everything
                               {{20, 630}, Theme::color(Theme::Color::Canvas, scheme), 0},
                               // the card's fill, right of the row texts
                               {card + QPointF(panel->card()->width() - 30, 20), Theme::color(Theme::Color::Surface, scheme), 0},
                               // the separator above the second row, from 14 + 38
                               {second + QPointF(40, 0.25), Theme::color(Theme::Color::Line, scheme), 0},
                               {second + QPointF(36, 0.25), Theme::color(Theme::Color::Surface, scheme), 0},
                               // the section label's accent bar
                               {bar.center(), Theme::color(Theme::Color::Accent, scheme), 0},
                           }),
              "");
  }
}

}  // namespace
}  // namespace BrumletBar::settings
