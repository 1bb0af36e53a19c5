// A command row: the status colour at its dot, its meta line, the mark and
// selection, the clicks it reports, and recorded text shown as typed.
#include "BrumletBar/picker/CommandRow.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "BrumletBar/picker/StatusDot.hpp"
#include "BrumletBar/widgets/ElidedLabel.hpp"
#include "BrumletBar/widgets/Motion.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "BrumletBar/widgets/SymbolView.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Interaction.hpp"
#include "tests/BrumletBar/widgets/WidgetTest.hpp"

namespace {

using BrumletBar::CommandRow;
using BrumletBar::ElidedLabel;
using BrumletBar::Motion;
using BrumletBar::Render;
using BrumletBar::StatusDot;
using BrumletBar::SymbolView;
using BrumletBar::NamedColors;
using BrumletKit::CommandInfo;
using Status = CommandInfo::Status;

// The tests feed CommandRow a made-up command and a fixed moment as "now", so ages and durations
// read the same on every run. A row is then checked in one of three ways: through its child
// widgets and accessors, by probing the pixels of a grabbed image, or by counting the signals it
// sends for simulated clicks. Where pixels or click positions matter, the row first gets a fixed
// width and its hinted height. The animation switch is shared between tests, so the fixture puts
// it back after each one.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, Qt::UTC);
const std::int64_t kNowMs = kNow.toMSecsSinceEpoch();
const CommandRow::Context kContext{kNow, QStringLiteral("/home/a")};

// Expected colours come from the light scheme, so the probes hold only for rows painted in light.
QColor light(NamedColors::Color name, qreal opacity = 1.0) { return NamedColors::color(name, NamedColors::Scheme::Light, opacity); }

// A finished command ends exactly five minutes before kNow and starts 1500 ms before that, which
// reads as "1.5s" and "5m ago". A running one has the same start, 301.5 s before kNow, but neither
// an end nor a duration.
CommandInfo command(Status status, std::optional<int> exitCode, const QString& statusText = {}) {
  CommandInfo c;
  c.id = 7;
  c.cmd = QStringLiteral("make test");
  c.cwd = QStringLiteral("/home/a/src");
  c.status = status;
  c.exitCode = exitCode;
  c.statusText = statusText;
  c.startedAtMs = kNowMs - 5 * 60'000 - 1500;
  if (status != Status::running) {
    c.endedAtMs = kNowMs - 5 * 60'000;
    c.durationMs = 1500;
  }
  return c;
}

// The child's geometry is in its parent's coordinates, so the point fits an image of the row only
// for a direct child. QRectF keeps the true middle: for a child 8 wide at x 0 it gives 4, where
// the integer QRect::center() gives 3.
QPointF centreOf(const QWidget& child) { return QRectF(child.geometry()).center(); }

class CommandRowTest : public testing::Test {
 protected:
  // This runs even after a failed ASSERT has ended the test early, so switched-off animations
  // cannot carry over into SelectionMovesWithASpring, which needs them on.
  void TearDown() override { Motion::setAnimationsEnabled(true); }
};

TEST_F(CommandRowTest, StatusDotFollowsTheStatusRule) {
  // Steady dots, so a running row's colour is probed at full opacity.
  Motion::setAnimationsEnabled(false);
  struct Case {
    const char* name;
    CommandInfo row;
    bool running;
    NamedColors::Color expected;
  };
  // Blue depends on the row's running flag and not on the command's status: the last case has
  // Status::running with the flag off and must be gray. A non-zero exit is red, except 130, which
  // counts as interrupted and is gray.
  const Case cases[] = {
      {"running row", command(Status::running, std::nullopt), true, NamedColors::Color::Blue},
      {"exit 0", command(Status::completed, 0), false, NamedColors::Color::Green},
      {"exit 2", command(Status::completed, 2, QStringLiteral("exit 2")), false, NamedColors::Color::Red},
      {"exit 130", command(Status::completed, 130, QStringLiteral("interrupted")), false, NamedColors::Color::Gray},
      {"unterminated", command(Status::unterminated, std::nullopt), false, NamedColors::Color::Gray},
      {"running among finished rows", command(Status::running, std::nullopt), false, NamedColors::Color::Gray},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The flags after the command are, in order: running, selected, marked and directory shown.
    CommandRow row({c.row, c.running, false, false, false}, kContext);
    row.resize(420, row.sizeHint().height());
    row.show();
    auto* dot = row.findChild<StatusDot*>();
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->look()->animating, c.running);
    const QImage image = Render::grab(row);
    brumlet_test::saveArtifact(image, std::string("row-") + c.name);
    EXPECT_EQ(probe(image, {{centreOf(*dot), light(c.expected), 0}}), "");
  }
}

TEST_F(CommandRowTest, MetaLine) {
  struct Case {
    const char* name;
    CommandRow::Fields fields;
    const char* expected;
  };
  // The start is moved to 42,000 ms before kNow, which gives "running for 42s"; a running row
  // shows neither a duration nor an age.
  CommandInfo running = command(Status::running, std::nullopt);
  running.startedAtMs = kNowMs - 42'000;
  // Without an end the age is counted from the start: 301.5 s is a little over five minutes and
  // still reads "5m ago". Without a duration that part is left out, separator included.
  CommandInfo noEnd = command(Status::completed, 0);
  noEnd.endedAtMs.reset();
  noEnd.durationMs.reset();
  const Case cases[] = {
      {"failed, directory shown", {command(Status::completed, 2, QStringLiteral("exit 2")), false, false, false, true},
       "~/src · exit 2 · 1.5s · 5m ago"},
      {"interrupted", {command(Status::completed, 130, QStringLiteral("exit 130")), false, false, false, false},
       "1.5s · 5m ago"},
      {"running", {running, true, false, false, false}, "running for 42s"},
      {"running, directory shown", {running, true, false, false, true}, "~/src · running for 42s"},
      {"no end time: aged from the start", {noEnd, false, false, false, false}, "5m ago"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The static function and the built row are held to the same text, so a change to one that
    // misses the other fails here.
    EXPECT_EQ(CommandRow::meta(c.fields, kContext).toStdString(), c.expected);
    EXPECT_EQ(CommandRow(c.fields, kContext).metaText().toStdString(), c.expected);
  }
}

TEST_F(CommandRowTest, MarkAndSelectionAreDrawn) {
  const CommandInfo done = command(Status::completed, 0);
  CommandRow plain({done, false, false, false, false}, kContext);
  // Animations are on here and the row is grabbed without waiting, so a row built as selected must
  // have its full tint from the start. Only a later set() may move there gradually.
  CommandRow marked({done, false, true, true, false}, kContext);
  for (CommandRow* row : {&plain, &marked}) {
    row->resize(420, row->sizeHint().height());
    row->show();
  }
  auto* dot = marked.findChild<StatusDot*>();
  auto* check = marked.findChild<SymbolView*>();
  ASSERT_NE(check, nullptr);
  EXPECT_TRUE(dot->isHidden());
  EXPECT_TRUE(check->isVisible());
  EXPECT_EQ(check->name(), "checkmark.circle.fill");
  EXPECT_TRUE(plain.findChild<StatusDot*>()->isVisible());
  // Both children exist in either row and the mark decides which one is hidden, so finding the
  // symbol is no sign of a mark.
  EXPECT_TRUE(plain.findChild<SymbolView*>()->isHidden());

  const QImage selected = Render::grab(marked);
  const QImage unselected = Render::grab(plain);
  brumlet_test::saveArtifact(selected, "row-marked-selected");
  brumlet_test::saveArtifact(unselected, "row-plain");
  // The check mark is drawn in the accent colour where the dot would be.
  bool checkDrawn = false;
  const QRect symbol = check->geometry();
  for (int y = symbol.top(); y <= symbol.bottom(); ++y) {
    for (int x = symbol.left(); x <= symbol.right(); ++x) {
      // One pixel within 24 of the accent is enough, because the edges of the glyph are blended
      // with the background. The loops use widget coordinates as image coordinates, which needs a
      // grab of one pixel per unit.
      checkDrawn = checkDrawn || Render::near(selected.pixelColor(x, y), light(NamedColors::Color::Accent), 24);
    }
  }
  EXPECT_TRUE(checkDrawn);
  // The background between the edge and the check mark: the window's colour,
  // tinted with the accent at 0.2 only when selected.
  const QPointF gap(4, selected.height() / 2.0);
  const QColor window = plain.palette().color(QPalette::Window);
  const QColor accent = light(NamedColors::Color::Accent);
  // This is the accent laid over the window at 0.2, channel by channel: 255 under 0 gives 255 *
  // 0.8 + 0 * 0.2 = 204.
  const auto tinted = [](int under, int over) { return static_cast<int>(std::lround(under * 0.8 + over * 0.2)); };
  const QColor expected(tinted(window.red(), accent.red()), tinted(window.green(), accent.green()),
                        tinted(window.blue(), accent.blue()));
  EXPECT_EQ(probe(unselected, {{gap, window, 0}}), "");
  // The blended colour gets a tolerance of 3 for rounding, while the untinted row above must match
  // exactly.
  EXPECT_EQ(probe(selected, {{gap, expected, 3}}), "");
}

TEST_F(CommandRowTest, SelectionMovesWithASpring) {
  const CommandInfo done = command(Status::completed, 0);
  CommandRow row({done, false, false, false, false}, kContext);
  row.show();
  EXPECT_EQ(row.selection(), 0.0);
  row.set({done, false, true, false, false}, kContext);
  // Read straight after set(), the value must not have arrived yet; a row that jumped to 1 would
  // fail here.
  EXPECT_LT(row.selection(), 1.0);
  // The comparison is exact on purpose: the spring has to end on 1.0 itself, not merely come close
  // to it.
  ASSERT_TRUE(brumlet_test::waitFor([&] { return row.selection() == 1.0; }));
  // With animations off, the same set() call must reach its target before it returns, so there is
  // no wait this time.
  Motion::setAnimationsEnabled(false);
  row.set({done, false, false, false, false}, kContext);
  EXPECT_EQ(row.selection(), 0.0);
}

TEST_F(CommandRowTest, ReportsClicks) {
  struct Case {
    const char* name;
    Qt::KeyboardModifiers modifiers;
    bool twice;
    int clicked, commandClicked, doubleClicked;
  };
  // Ctrl replaces the plain click, while Shift changes nothing. A double click also reports one
  // plain click, so a receiver of both signals must expect clicked for the same row as well.
  const Case cases[] = {
      {"click", Qt::NoModifier, false, 1, 0, 0},
      {"ctrl-click", Qt::ControlModifier, false, 0, 1, 0},
      {"shift-click", Qt::ShiftModifier, false, 1, 0, 0},
      {"double click", Qt::NoModifier, true, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandRow row({command(Status::completed, 0), false, false, false, false}, kContext);
    row.resize(420, row.sizeHint().height());
    row.show();
    std::vector<std::int64_t> clicked, commandClicked, doubleClicked;
    QObject::connect(&row, &CommandRow::clicked, [&](std::int64_t id) { clicked.push_back(id); });
    QObject::connect(&row, &CommandRow::commandClicked, [&](std::int64_t id) { commandClicked.push_back(id); });
    QObject::connect(&row, &CommandRow::doubleClicked, [&](std::int64_t id) { doubleClicked.push_back(id); });
    // On the headline, on the dot and in the gap before the meta line alike.
    for (const QPoint at : {QPoint(100, row.height() / 2), QPoint(12, row.height() / 2), QPoint(300, 3)}) {
      clicked.clear();
      commandClicked.clear();
      doubleClicked.clear();
      brumlet_test::click(row, at, c.modifiers, c.twice);
      // The vector holds as many copies of 7, the id command() gives, as signals are expected. One
      // comparison thus checks both count and id, and a count of 0 means an empty list.
      EXPECT_EQ(clicked, std::vector<std::int64_t>(c.clicked, 7)) << at.x();
      EXPECT_EQ(commandClicked, std::vector<std::int64_t>(c.commandClicked, 7)) << at.x();
      EXPECT_EQ(doubleClicked, std::vector<std::int64_t>(c.doubleClicked, 7)) << at.x();
    }
  }
}

TEST_F(CommandRowTest, HeadlineRendersAsTyped) {
  const QString typed = QStringLiteral(R"(make && make install; echo "<b>x</b>")");
  CommandInfo c = command(Status::completed, 0);
  c.cmd = typed;
  CommandRow row({c, false, false, false, false}, kContext);
  // The width leaves ample room for the 37 characters; an elided line would end early and look
  // like swallowed text.
  row.resize(800, row.sizeHint().height());
  row.show();
  EXPECT_EQ(row.headlineText(), typed);
  // The headline is taken to be the first ElidedLabel among the children; the text check below
  // stops the test if that order changes.
  auto* headline = row.findChildren<ElidedLabel*>().value(0);
  ASSERT_NE(headline, nullptr);
  ASSERT_EQ(headline->text(), typed);
  const QImage image = Render::grab(row);
  brumlet_test::saveArtifact(image, "row-headline-as-typed");
  // Each character of the monospaced line is one advance wide: a swallowed
  // "&" or markup read as bold would end the ink characters early.
  const QRect area = headline->geometry();
  // Columns are scanned from left to right, so the last one with ink wins. It stays -1 if nothing
  // is drawn, which fails the comparison below. The scan needs a background whose alpha is at most
  // 64, or every column would count as ink.
  int inkEnd = -1;
  for (int x = area.left(); x <= area.right(); ++x) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
      if (image.pixelColor(x, y).alpha() > 64) inkEnd = x;
    }
  }
  const qreal advance = QFontMetricsF(headline->font()).horizontalAdvance(typed);
  const qreal charWidth = QFontMetricsF(headline->font()).horizontalAdvance(QStringLiteral("m"));
  // Half a character of slack covers the blank space beside the last glyph, yet one lost character
  // shifts the end by a whole width and fails.
  EXPECT_NEAR(inkEnd - area.left(), advance, charWidth / 2);
  EXPECT_FALSE(headline->font().bold());
}

}  // namespace
