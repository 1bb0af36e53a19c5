// The settings' rows as a user meets them: where their lines start, how
// their texts lay out and wrap, that controls change their binding once per
// act, that outside text stays literal, the slider's badge in a
// comma-decimal locale, the stat tile's shrinking, and a panel with one row
// of each kind rendered in dark and light.
#include "BrumletBar/settings/Rows.hpp"

#include <QAccessible>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include <clocale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BrumletBar/appearance/AppAppearance.hpp"
#include "BrumletBar/widgets/Motion.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Interaction.hpp"
#include "tests/BrumletBar/widgets/WidgetTest.hpp"

namespace BrumletBar::settings {
namespace {

using Named = BrumletBar::NamedColors::Color;
using Scheme = BrumletBar::NamedColors::Scheme;

// Used in failure traces and in the names of saved pictures, so the two schemes do not overwrite
// each other's file.
const char* nameOf(Scheme scheme) { return scheme == Scheme::Dark ? "dark" : "light"; }

// A control of a known size that paints nothing of its own. The fixed policy keeps layouts from
// stretching it, so the geometry around it can be predicted.
class Block : public QWidget {
 public:
  explicit Block(QSize size) : size_(size) { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }
  QSize sizeHint() const override { return size_; }

 private:
  QSize size_;
};

// Showing posts layout and paint events; running them here means that geometry read afterwards is
// final.
void show(QWidget& widget) {
  widget.show();
  QCoreApplication::processEvents();
}

/// Whether some pixel of `area` (device-independent) is within `tolerance` of `colour`.
bool seen(const QImage& image, const QRectF& area, const QColor& colour, int tolerance) {
  // The area is in logical units and the image in device pixels. At a ratio of 2, an area from 10
  // to 20 covers the pixels 20 to 39.
  const qreal ratio = image.devicePixelRatio();
  for (int y = int(area.top() * ratio); y < int(area.bottom() * ratio); ++y)
    for (int x = int(area.left() * ratio); x < int(area.right() * ratio); ++x)
      if (image.valid(x, y) && Render::near(image.pixelColor(x, y), colour, tolerance)) return true;
  return false;
}

class RowsTest : public testing::Test {
 protected:
  // The switch is shared by the whole process. Restoring it here and not at the end of a test also
  // covers tests that an ASSERT ends early.
  void TearDown() override { Motion::setAnimationsEnabled(true); }
};

TEST_F(RowsTest, SettingRowHairlineStartsUnderTheTextOrAtTheEdge) {
  for (const bool icon : {true, false}) {
    SCOPED_TRACE(icon ? "icon" : "no icon");
    SettingRow row(icon ? std::optional(u"terminal"_qs) : std::nullopt, Named::Indigo, u"Title"_qs, std::nullopt,
                   new Block(QSize(40, 20)));
    row.setPalette(AppAppearance::palette(Scheme::Dark));
    row.resize(300, row.sizeHint().height());
    show(row);
    // The inset is what a panel of mixed rows lines its texts up by: 38 with an icon, nothing
    // without.
    EXPECT_EQ(row.inset(), icon ? 38 : 0);
    const QColor line = Theme::color(Theme::Color::Line, Scheme::Dark);
    const QColor window = AppAppearance::palette(Scheme::Dark).color(QPalette::Window);
    const QImage image = Render::grab(row);
    if (icon) {
      // Two neighbouring pixels with no tolerance pin the exact start: 37.5 is still background
      // and 38.5 is already line. The title beginning at 38 too is what makes the line start under
      // the text.
      EXPECT_EQ(probe(image, {{{38.5, 0.5}, line, 0}, {{37.5, 0.5}, window, 0}}), "");
      EXPECT_EQ(row.title()->geometry().left(), 38);
    } else {
      EXPECT_EQ(probe(image, {{{0.5, 0.5}, line, 0}}), "");
      EXPECT_EQ(row.title()->geometry().left(), 0);
    }
  }
}

TEST_F(RowsTest, TitleAloneIsCentredAndALongSubtitleWrapsTheRowTaller) {
  SettingRow alone(std::nullopt, Named::Gray, u"Title"_qs, std::nullopt, new Block(QSize(60, 44)));
  alone.resize(400, alone.sizeHint().height());
  show(alone);
  // The 44-high block makes the row taller than its title, so a title stuck to the top would show.
  // One pixel is allowed because centres are rounded to whole numbers.
  EXPECT_NEAR(alone.title()->geometry().center().y(), alone.trailing()->geometry().center().y(), 1);

  const QString longText = QString(u"A subtitle that goes on. "_qs).repeated(12);
  // 25 characters taken 12 times; the check keeps an edit of the sentence from quietly making the
  // text too short to wrap.
  ASSERT_EQ(longText.size(), 300);
  SettingRow shortRow(u"terminal"_qs, Named::Blue, u"Title"_qs, u"Short."_qs, new Block(QSize(40, 20)));
  SettingRow longRow(u"terminal"_qs, Named::Blue, u"Title"_qs, longText, new Block(QSize(40, 20)));
  // Without this flag a layout never asks for heightForWidth, and a wrapped subtitle would be cut
  // off.
  ASSERT_TRUE(longRow.hasHeightForWidth());
  const int height = longRow.heightForWidth(400);
  // Both rows differ in the subtitle alone, so the extra height is that of its wrapped lines,
  // which must be more than two.
  EXPECT_GT(height, shortRow.heightForWidth(400) + 2 * QFontMetrics(longRow.subtitle()->font()).height());
  longRow.resize(400, height);
  show(longRow);
  // A taller row is not enough: the label itself must have received the height its text needs at
  // its width.
  EXPECT_GE(longRow.subtitle()->height(), longRow.subtitle()->heightForWidth(longRow.subtitle()->width()));
  EXPECT_TRUE(longRow.subtitle()->wordWrap());
}

TEST_F(RowsTest, OutsideTextIsShownLiterallyAndTheAppsOwnTextAsMarkdown) {
  // A bare QString is taken as outside text and gets the plain format, so the tags and the
  // ampersand are shown as typed.
  SettingRow outside(std::nullopt, Named::Gray, u"<i>t</i>"_qs, u"<b>x</b> & y"_qs, nullptr);
  EXPECT_EQ(outside.subtitle()->textFormat(), Qt::PlainText);
  EXPECT_EQ(outside.subtitle()->text(), u"<b>x</b> & y"_qs);
  EXPECT_EQ(outside.title()->textFormat(), Qt::PlainText);
  // Markdown has to be asked for by wrapping the text. The title is wrapped and becomes rich text,
  // while the subtitle next to it stays literal.
  SettingRow own(std::nullopt, Named::Gray, Text::inlineMarkdown(u"Run `bm setup`"_qs),
                 Text::plain(u"<b>x</b> & y"_qs), nullptr);
  EXPECT_EQ(own.title()->textFormat(), Qt::RichText);
  // The space inside the code span turns into a non-breaking one, so a command is not split over
  // two lines.
  EXPECT_TRUE(own.title()->text().contains(u"<code>bm\u00A0setup</code>"_qs)) << own.title()->text().toStdString();
  EXPECT_FALSE(own.title()->text().contains(u'`'));
  EXPECT_EQ(own.subtitle()->text(), u"<b>x</b> & y"_qs);
}

TEST_F(RowsTest, LinkRowOpensOnceOnAClickAnywhereInIt) {
  QWidget host;
  auto* column = new QVBoxLayout(&host);
  auto* row = new SettingLinkRow(u"info"_qs, Named::Blue, Text::plain(u"Usage guide"_qs),
                                 QUrl(u"https://example.org/usage.md"_qs));
  std::vector<QUrl> opened;
  // Takes the place of the real opener, so the test records addresses and starts no browser.
  row->setOpener([&](const QUrl& url) { opened.push_back(url); });
  column->addWidget(row);
  host.resize(400, 80);
  show(host);
  EXPECT_EQ(row->toolTip(), u"https://example.org/usage.md"_qs);
  const int textEnd = row->title()->geometry().left() +
                      QFontMetrics(row->title()->font()).horizontalAdvance(row->title()->text());
  // Halfway between the end of the title's text and the trailing widget, where neither is hit and
  // the row itself has to take the click.
  const QPoint between((textEnd + row->trailing()->geometry().left()) / 2, row->height() / 2);
  ASSERT_GT(between.x(), textEnd + 20);
  brumlet_test::click(*row, between);
  // Fatal, because the next line reads the first element.
  ASSERT_EQ(opened.size(), 1U);
  EXPECT_EQ(opened[0], QUrl(u"https://example.org/usage.md"_qs));
  // On the title too: the whole row is the button.
  brumlet_test::click(*row, row->title()->geometry().center());
  EXPECT_EQ(opened.size(), 2U);
}

TEST_F(RowsTest, ToggleRowFlipsItsBindingOncePerClickOrSpace) {
  bool stored = false;
  int writes = 0;
  QWidget host;
  // The row keeps no value of its own: it reads through the first function and writes through the
  // second. Counting the writes catches a control that sets the same value twice for one act.
  auto* row = new ToggleRow(u"clock"_qs, Named::Orange, Text::plain(u"Notify when done"_qs), std::nullopt,
                            {[&] { return stored; }, [&](bool on) {
                               stored = on;
                               ++writes;
                             }});
  (new QVBoxLayout(&host))->addWidget(row);
  host.resize(400, 80);
  show(host);
  EXPECT_FALSE(row->toggle()->isChecked());
  brumlet_test::click(*row->toggle(), QPoint(8, 9));
  EXPECT_TRUE(stored);
  EXPECT_EQ(writes, 1);
  // Key events go to the widget with the focus in real use, so the toggle is given it before Space
  // is sent.
  row->toggle()->setFocus();
  QTest::keyClick(row->toggle(), Qt::Key_Space);
  EXPECT_FALSE(stored);
  EXPECT_EQ(writes, 2);

  // An outside change is shown after a refresh, without a write.
  stored = true;
  // The row does not watch the value, so a change made elsewhere shows after refresh(). The switch
  // then moves without calling the setter, which would otherwise write back what was just read.
  row->refresh();
  EXPECT_TRUE(row->toggle()->isChecked());
  EXPECT_EQ(writes, 2);

  // The switch carries no text itself, so a screen reader needs the row's title as its name.
  QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(row->toggle());
  ASSERT_NE(a11y, nullptr);
  EXPECT_EQ(a11y->text(QAccessible::Name), u"Notify when done"_qs);
  EXPECT_TRUE(a11y->state().checkable);
  EXPECT_TRUE(a11y->state().checked);
}

TEST_F(RowsTest, SliderBadgeReadsTheFormatInTheCLocaleAtEveryStep) {
  // Copied into a string at once, since the buffer that setlocale returns may be overwritten by
  // the next call.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  // German uses a decimal comma, so a plain printf would give "0,05 s". Both the C locale and Qt's
  // default are switched, as either could reach the badge.
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "locales-all is missing";
  const QLocale previousDefault;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

  double stored = 0.05;
  std::vector<double> written;
  SliderRow row(Text::plain(u"Hover delay"_qs), std::nullopt,
                {[&] { return stored; }, [&](double v) {
                   stored = v;
                   written.push_back(v);
                 }},
                0.05, 1.5, 0.05, [](double v) { return SliderRow::cFormat("%.2f s", v); });
  EXPECT_EQ(row.badge()->text(), u"0.05 s"_qs);
  // Positions count steps from the minimum: (1.5 - 0.05) / 0.05 = 29, and position 0 stands for
  // 0.05.
  EXPECT_EQ(row.slider()->maximum(), 29);
  row.setValue(0.15);
  EXPECT_EQ(row.badge()->text(), u"0.15 s"_qs);

  // A drag: the badge follows every step it passes.
  QStringList badges;
  // Marks the slider as held, so the positions set below arrive as those of a drag.
  row.slider()->setSliderDown(true);
  // The value 0.15 above is position 2, so the drag goes on from 3. Position 3 is 0.05 + 3 * 0.05
  // = 0.20, and position 6 is 0.35.
  for (int step = 3; step <= 6; ++step) {
    row.slider()->setSliderPosition(step);
    badges << row.badge()->text();
  }
  row.slider()->setSliderDown(false);
  EXPECT_EQ(badges, (QStringList{u"0.20 s"_qs, u"0.25 s"_qs, u"0.30 s"_qs, u"0.35 s"_qs}));
  // Only step values are written.
  for (const double v : written) {
    // Turns a value back into its step count, which must be whole. The small tolerance is for
    // binary fractions, as 0.05 has no exact double.
    const double steps = (v - 0.05) / 0.05;
    EXPECT_NEAR(steps, std::round(steps), 1e-9) << v;
  }
  EXPECT_NEAR(stored, 0.35, 1e-9);
  // A value between steps goes to the nearest one.
  row.setValue(0.33);
  EXPECT_EQ(row.badge()->text(), u"0.35 s"_qs);

  // Both locales belong to the process, so the tests that follow need the old ones back.
  QLocale::setDefault(previousDefault);
  std::setlocale(LC_ALL, previous.c_str());
}

TEST_F(RowsTest, ADisabledSlidersBadgeIsGreyedWithIt) {
  double stored = 600;
  SliderRow row(Text::plain(u"Width"_qs), std::nullopt, {[&] { return stored; }, [&](double v) { stored = v; }}, 480,
                900, 20, [](double v) { return SliderRow::cFormat("%.0f px", v); });
  for (const Scheme scheme : {Scheme::Dark, Scheme::Light}) {
    SCOPED_TRACE(scheme == Scheme::Dark ? "dark" : "light");
    row.setPalette(AppAppearance::palette(scheme));
    row.resize(400, row.sizeHint().height());
    const QColor accent = Theme::color(Theme::Color::Accent, scheme);
    // Counts the badge's pixels that are close to the accent. It is drawn at double size so that
    // thin strokes leave enough solid pixels, and each true comparison adds 1.
    const auto accentInk = [&] {
      const QImage badge = Render::grab(*row.badge(), 2.0);
      int n = 0;
      for (int y = 0; y < badge.height(); ++y)
        for (int x = 0; x < badge.width(); ++x) n += Render::near(badge.pixelColor(x, y), accent, 40);
      return n;
    };
    // The same row serves both schemes and ends each pass disabled, so it must be enabled again.
    // The count taken here also shows that the zero below is not just a badge that never had the
    // accent.
    row.setEnabled(true);
    EXPECT_GT(accentInk(), 10) << "the badge in the accent";
    row.setEnabled(false);
    EXPECT_EQ(accentInk(), 0) << "a disabled slider's badge keeps the accent";
  }
}

TEST_F(RowsTest, StatTileShrinksBeforeItCutsOnOneLine) {
  // Without this, a new value would count up and shownValue() could return a number on the way.
  Motion::setAnimationsEnabled(false);
  StatTile tile(u"12345"_qs, u"Today"_qs, u"clock"_qs, Named::Green);
  tile.resize(120, tile.sizeHint().height());
  EXPECT_EQ(tile.shownValue(), u"12345"_qs);
  EXPECT_LE(tile.shownSize(), StatTile::kValueSize);

  tile.setValue(u"1234567890"_qs);
  // The text shrinks first, down to the minimum scale and no further. Ten digits still do not fit
  // in 120 at that size, so the rest is cut and marked with an ellipsis.
  EXPECT_GE(tile.shownSize(), StatTile::kValueSize * StatTile::kMinimumScale);
  EXPECT_LT(tile.shownSize(), StatTile::kValueSize);
  EXPECT_TRUE(tile.shownValue().endsWith(u'…')) << tile.shownValue().toStdString();
  const int height = tile.height();
  tile.setValue(u"123456789012345678901234567890"_qs);
  // Thirty digits ask for the same height as ten, so a row of tiles keeps its height whatever the
  // figures are.
  EXPECT_EQ(tile.sizeHint().height(), height);  // one line, never wrapped

  // Wide enough: the full size.
  tile.resize(400, height);
  // A size reduced for an earlier value must not stick: with room again, the tile returns to its
  // full size.
  tile.setValue(u"42"_qs);
  EXPECT_EQ(tile.shownSize(), StatTile::kValueSize);
  EXPECT_EQ(tile.shownValue(), u"42"_qs);
}

TEST_F(RowsTest, StatTilePlaceholderShowsBarsInsteadOfFigures) {
  StatTile tile(u"8"_qs, u"Running"_qs, u"terminal"_qs, Named::Green);
  tile.setPalette(AppAppearance::palette(Scheme::Dark));
  tile.resize(200, tile.sizeHint().height());
  const QColor window = AppAppearance::palette(Scheme::Dark).color(QPalette::Window);
  const QColor muted = Theme::color(Theme::Color::Muted, Scheme::Dark);
  // The bar's expected colour lies a quarter of the way from the background to the muted tone,
  // worked out for each channel in whole numbers. A channel going from 20 to 120 gives 20 + 100 /
  // 4 = 45.
  const QColor bar(window.red() + (muted.red() - window.red()) / 4, window.green() + (muted.green() - window.green()) / 4,
                   window.blue() + (muted.blue() - window.blue()) / 4);
  const QColor figure = AppAppearance::palette(Scheme::Dark).color(QPalette::WindowText);
  const QRectF lower(0, tile.height() / 2.0, tile.width(), tile.height() / 2.0);
  tile.setPlaceholder(true);
  const QImage loading = Render::grab(tile);
  brumlet_test::saveArtifact(loading, "stat-tile-placeholder");
  EXPECT_TRUE(seen(loading, lower, bar, 3));
  // The wide tolerance here also catches the softened edges of digits, so no trace of a figure may
  // be left; the bars above are matched within 3.
  EXPECT_FALSE(seen(loading, lower, figure, 40));
  tile.setPlaceholder(false);
  const QImage loaded = Render::grab(tile);
  // Finds the figure in the very area where it was missing, which shows that the check above
  // looked in the right place.
  EXPECT_TRUE(seen(loaded, lower, figure, 40));
}

TEST_F(RowsTest, StatTileCountsUpButNotDown) {
  StatTile tile(u"10"_qs, u"Commands"_qs, u"terminal"_qs, Named::Blue);
  tile.resize(300, tile.sizeHint().height());
  show(tile);
  tile.setValue(u"500"_qs);
  // Read before any event has run, so the animation cannot have finished.
  EXPECT_NE(tile.shownValue(), u"500"_qs);  // on its way up
  ASSERT_TRUE(brumlet_test::waitFor([&] { return tile.shownValue() == u"500"_qs; }));
  tile.setValue(u"3"_qs);
  // 500 to 3 goes down, so the new figure is there at once, without a wait.
  EXPECT_EQ(tile.shownValue(), u"3"_qs);
  Motion::setAnimationsEnabled(false);
  tile.setValue(u"900"_qs);
  // This step goes up again, but with animations off it is immediate too.
  EXPECT_EQ(tile.shownValue(), u"900"_qs);
}

/// A panel holding one row of each kind.
struct Gallery {
  explicit Gallery(Scheme scheme) {
    page.setPalette(AppAppearance::palette(scheme));
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(28, 28, 28, 28);
    // The panel was already created by its member initialiser, which runs before this body. Adding
    // it to the page's layout makes the page its parent, and so its owner.
    column->addWidget(panel);
    column->addStretch(1);
    well = new SettingRow(u"plus.rectangle.on.rectangle"_qs, Named::Indigo, Text::plain(u"A setting row"_qs),
                          Text::plain(u"Its subtitle wraps when it must."_qs), new Block(QSize(10, 10)));
    panel->addRow(well);
    // The bindings return constants and ignore writes, so the picture is the same whatever the
    // controls do.
    toggle = new ToggleRow(u"checkmark"_qs, Named::Green, Text::plain(u"A toggle row"_qs), std::nullopt,
                           {[] { return true; }, [](bool) {}});
    panel->addRow(toggle);
    slider = new SliderRow(Text::plain(u"A slider row"_qs), Text::plain(u"Under the slider."_qs),
                           {[] { return 0.15; }, [](double) {}}, 0.05, 1.5, 0.05,
                           [](double v) { return SliderRow::cFormat("%.2f s", v); });
    panel->addRow(slider);
    link = new SettingLinkRow(u"info"_qs, Named::Blue, Text::plain(u"A link row"_qs), QUrl(u"https://example.org"_qs));
    panel->addRow(link);
    tile = new StatTile(u"1234"_qs, u"Today"_qs, u"clock"_qs, Named::Orange);
    panel->addRow(tile);
    page.resize(520, 460);
  }
  // Held by value, unlike the rest: when the gallery ends, the page takes its child widgets with
  // it, and the pointers below must not be used after that.
  SettingsBackdrop page;
  Panel* panel = new Panel(u"Rows"_qs);
  SettingRow* well;
  ToggleRow* toggle;
  SliderRow* slider;
  SettingLinkRow* link;
  StatTile* tile;
};

TEST_F(RowsTest, PanelWithEveryRowInBothSchemes) {
  // Rows are drawn in their final state, so the picture does not depend on when it is taken.
  Motion::setAnimationsEnabled(false);
  for (const Scheme scheme : {Scheme::Dark, Scheme::Light}) {
    SCOPED_TRACE(nameOf(scheme));
    Gallery g(scheme);
    show(g.page);
    const QImage image = Render::grab(g.page, 2);
    brumlet_test::saveArtifact(image, std::string("settings-rows-") + nameOf(scheme));
    // A row's own geometry is relative to its parent; the image covers the page, so corners are
    // mapped into the page's coordinates first.
    const auto area = [&](QWidget* w) { return QRectF(w->mapTo(&g.page, QPoint(0, 0)), QSizeF(w->size())); };
    const QColor periwinkle = Theme::color(Theme::Color::Periwinkle, scheme);
    const QColor accent = Theme::color(Theme::Color::Accent, scheme);
    // Dark alone is pinned to a literal colour. Light is compared with what the theme returns, so
    // changing it there needs no edit here.
    if (scheme == Scheme::Dark) { EXPECT_EQ(periwinkle, QColor(0x9E, 0xAB, 0xFF)); }
    EXPECT_TRUE(seen(image, area(g.well->well()), periwinkle, 10)) << "no periwinkle in the glyph well";
    // The switch is on: its track's left end is the accent.
    const QRectF track = area(g.toggle->toggle());
    // The point is 4 from the left end at half height, clear of the rounded end and of the knob,
    // which stands on the right when the switch is on. That is why no tolerance is needed.
    EXPECT_EQ(probe(image, {{track.topLeft() + QPointF(4, track.height() / 2), accent, 0}}), "");
    EXPECT_TRUE(seen(image, area(g.slider->badge()), accent, 24)) << "no accent in the badge";
    EXPECT_EQ(g.slider->badge()->text(), u"0.15 s"_qs);
  }
}

}  // namespace
}  // namespace BrumletBar::settings
