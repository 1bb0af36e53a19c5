// A terminal's card: how many rows it lists, the "more" button and the
// expansion it asks for, the closed look, the number cap, that a running
// row's breathing dot repaints only the dot, that a stand-in asks its list
// for exactly the sizes of the card it becomes, and that it is measured again
// only when the clock changes its texts.
#include "BrumletBar/picker/TerminalCardView.hpp"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QBackingStore>
#include <QWindow>
#include <QScrollArea>

#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include <gtest/gtest.h>

#include "BrumletBar/picker/KeyCap.hpp"
#include "BrumletBar/picker/PickerLists.hpp"
#include "BrumletBar/widgets/Motion.hpp"
#include "BrumletBar/picker/StatusDot.hpp"
#include "BrumletBar/appearance/AppAppearance.hpp"
#include "BrumletBar/widgets/GroundColor.hpp"
#include "BrumletBar/widgets/NamedColors.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Interaction.hpp"
#include "tests/BrumletBar/rig/LogCapture.hpp"
#include "tests/BrumletBar/rig/Spin.hpp"
#include "tests/BrumletBar/widgets/WidgetTest.hpp"

namespace {

using BrumletBar::CommandRow;
using BrumletBar::KeyCap;
using BrumletBar::Render;
using BrumletBar::StatusDot;
using BrumletBar::TerminalCardView;
using BrumletKit::CommandInfo;
using BrumletKit::TerminalCard;

const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, Qt::UTC);
const CommandRow::Context kContext{kNow, QStringLiteral("/home/a")};

CommandInfo finished(std::int64_t id) {
  CommandInfo c;
  c.id = id;
  c.session = QStringLiteral("s1");
  c.cmd = QStringLiteral("step %1").arg(id);
  c.cwd = QStringLiteral("/home/a/src");
  c.status = CommandInfo::Status::completed;
  c.exitCode = 0;
  c.startedAtMs = kNow.toMSecsSinceEpoch() - id * 60'000;
  c.endedAtMs = c.startedAtMs + 1000;
  c.durationMs = 1000;
  return c;
}

TerminalCard card(int commands, bool open = true, bool running = false) {
  TerminalCard c;
  c.id = QStringLiteral("s1");
  c.terminal = QStringLiteral("Konsole");
  c.directory = QStringLiteral("~/src/brumlet");
  c.branch = QStringLiteral("main");
  c.isOpen = open;
  for (int i = 0; i < commands; ++i) c.commands << finished(100 - i);
  if (running) {
    CommandInfo r = finished(200);
    r.status = CommandInfo::Status::running;
    r.exitCode.reset();
    r.endedAtMs.reset();
    r.durationMs.reset();
    c.running = r;
  }
  return c;
}

QList<std::int64_t> rowIds(const TerminalCardView& view) {
  QList<std::int64_t> ids;
  for (const CommandRow* row : view.rows()) {
    if (row->isVisible()) ids << row->fields().row.id;
  }
  return ids;
}

/// A surface in a fixed colour under the card, so the card's own opacity
/// shows; it declares its colour as the overlays' grounds do.
class Backdrop : public QWidget {
 public:
  explicit Backdrop(QColor color) : color_(color) { BrumletBar::GroundColor::declare(this, color_); }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_); }

 private:
  QColor color_;
};

TEST(TerminalCardView, MoreButtonAsksToExpandAndExpandedShowsAll) {
  TerminalCardView view({card(6, true, true), 1, false, {}, {}}, kContext);
  view.resize(460, view.sizeHint().height());
  view.show();
  EXPECT_EQ(rowIds(view), (QList<std::int64_t>{200, 100, 99, 98, 97}));
  EXPECT_TRUE(view.rows().front()->fields().running);
  QAbstractButton* more = view.moreButton();
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(more->text(), QStringLiteral("2 more…"));
  brumlet_test::saveArtifact(Render::grab(view), "card-collapsed");

  QList<QString> asked;
  QObject::connect(&view, &TerminalCardView::expand, [&](const QString& id) {
    asked << id;
    auto fields = view.fields();
    fields.expanded = true;
    view.set(fields, kContext);
  });
  const CommandRow* runningRow = view.rows().front();
  brumlet_test::click(*more, QPoint(more->width() / 2, more->height() / 2));
  EXPECT_EQ(asked, QList<QString>{QStringLiteral("s1")});
  view.resize(460, view.sizeHint().height());
  EXPECT_EQ(rowIds(view), (QList<std::int64_t>{200, 100, 99, 98, 97, 96, 95}));
  EXPECT_EQ(view.rows().front(), runningRow);  // the same row widget, its dot still breathing
  EXPECT_EQ(view.moreButton(), nullptr);
  brumlet_test::saveArtifact(Render::grab(view), "card-expanded");
}

TEST(TerminalCardView, RowsFollowSelectionMarksAndClicks) {
  TerminalCardView view({card(3), 1, false, 99, {98}, }, kContext);
  view.resize(460, view.sizeHint().height());
  view.show();
  ASSERT_EQ(view.rows().size(), 3);
  EXPECT_FALSE(view.rows()[0]->fields().selected);
  EXPECT_TRUE(view.rows()[1]->fields().selected);
  EXPECT_TRUE(view.rows()[2]->fields().marked);
  EXPECT_FALSE(view.rows()[0]->fields().showDirectory);
  EXPECT_EQ(view.moreButton(), nullptr);

  QList<std::int64_t> clicked, marked, doubled;
  QObject::connect(&view, &TerminalCardView::rowClicked, [&](std::int64_t id) { clicked << id; });
  QObject::connect(&view, &TerminalCardView::rowCommandClicked, [&](std::int64_t id) { marked << id; });
  QObject::connect(&view, &TerminalCardView::rowDoubleClicked, [&](std::int64_t id) { doubled << id; });
  CommandRow* third = view.rows()[2];
  const QPoint middle(third->width() / 2, third->height() / 2);
  brumlet_test::click(*third, middle);
  brumlet_test::click(*third, middle, Qt::ControlModifier);
  brumlet_test::click(*view.rows()[0], middle, Qt::NoModifier, true);
  EXPECT_EQ(clicked, (QList<std::int64_t>{98, 100}));
  EXPECT_EQ(marked, QList<std::int64_t>{98});
  EXPECT_EQ(doubled, QList<std::int64_t>{100});
}

TEST(TerminalCardView, ClosedCardIsBadgedAndFaded) {
  Backdrop backdrop(Qt::black);
  backdrop.resize(980, 200);
  TerminalCardView open({card(2, true), 1, false, {}, {}}, kContext, &backdrop);
  TerminalCardView closed({card(2, false), 2, false, {}, {}}, kContext, &backdrop);
  open.setGeometry(0, 0, 460, open.sizeHint().height());
  closed.setGeometry(500, 0, 460, closed.sizeHint().height());
  backdrop.show();
  EXPECT_FALSE(open.closedBadgeShown());
  EXPECT_TRUE(closed.closedBadgeShown());

  const QImage image = Render::grab(backdrop);
  brumlet_test::saveArtifact(image, "cards-open-and-closed");
  // A point of plain card background, left of the title's number cap.
  const QPointF inOpen(6, open.height() / 2.0);
  const QPointF inClosed = inOpen + QPointF(500, 0);
  const QColor openColor = Render::pixel(image, inOpen);
  const QColor closedColor = Render::pixel(image, inClosed);
  // Control background (white) at 0.72 over black; the closed card at 0.8 of that.
  EXPECT_NEAR(openColor.red(), 0.72 * 255, 3);
  EXPECT_NEAR(closedColor.red(), 0.8 * 0.72 * 255, 3);
}

// The overlays fade their whole body in and out through an opacity effect.
// A closed card inside it is still drawn, dimmed as at rest: wherever the
// card shows something, it stands at 0.8 of the open card's distance from
// the ground, on the island's black, the side dock's glass and the light
// picker panel's background. An effect at full opacity (where a fade-out
// starts) is drawn straight onto the window, where Qt cannot draw another
// effect inside it: QPainter complains and the card is not drawn.
TEST(TerminalCardView, AClosedCardIsDimmedInsideAFadingBody) {
  using BrumletBar::NamedColors;
  struct Case {
    const char* name;
    NamedColors::Scheme scheme;
    QColor ground;
    std::optional<qreal> fade;  ///< the body's opacity effect, if any
  };
  const QColor light = NamedColors::color(NamedColors::Color::ControlBackground, NamedColors::Scheme::Light);
  const QList<Case> table{
      {"island-fade-out-starts", NamedColors::Scheme::Dark, Qt::black, 1.0},
      {"island-half-faded", NamedColors::Scheme::Dark, Qt::black, 0.5},
      {"dock-fading", NamedColors::Scheme::Dark, QColor::fromRgbF(0.067F, 0.075F, 0.09F), 0.3},
      {"panel-light-fade-out-starts", NamedColors::Scheme::Light, light, 1.0},
      {"panel-light-at-rest", NamedColors::Scheme::Light, light, std::nullopt},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    Backdrop ground(c.ground);
    ground.setPalette(BrumletBar::AppAppearance::palette(c.scheme));
    ground.resize(980, 200);
    auto* body = new QWidget(&ground);
    body->setGeometry(ground.rect());
    if (c.fade) {
      auto* fade = new QGraphicsOpacityEffect(body);
      fade->setOpacity(*c.fade);
      body->setGraphicsEffect(fade);
    }
    // The same card open and closed (the same number too), side by side.
    TerminalCardView open({card(2, true), 1, false, 99, {}}, kContext, body);
    TerminalCardView closed({card(2, false), 1, false, 99, {}}, kContext, body);
    open.setGeometry(0, 0, 460, open.sizeHint().height());
    closed.setGeometry(500, 0, 460, closed.sizeHint().height());

    const brumlet_test::LogCapture log;
    ground.show();
    ASSERT_TRUE(brumlet_test::spinUntil([&] { return ground.windowHandle()->isExposed(); }));
    ground.repaint();
    // What the window drew into its backing store, as it goes on screen.
    const auto* drawn = dynamic_cast<const QImage*>(ground.backingStore()->paintDevice());
    ASSERT_NE(drawn, nullptr);
    const QImage image = drawn->copy();
    brumlet_test::saveArtifact(image, std::string("card-closed-in-fade-") + c.name);
    EXPECT_FALSE(log.containsStartingWith(QStringLiteral("QPainter")));

    // The rows (the selected one with its highlight) and a point of plain
    // card background; the title line differs by the badge.
    QList<QRect> areas;
    for (const CommandRow* row : open.rows()) areas << QRect(row->mapTo(&ground, QPoint()), row->size());
    areas << QRect(QPoint(3, open.height() / 2), QSize(4, 4));
    const auto channels = [](QColor color) { return std::array<int, 3>{color.red(), color.green(), color.blue()}; };
    const std::array<int, 3> g = channels(image.pixelColor(480, 100));
    ASSERT_EQ(g, channels(c.ground)) << "the ground between the cards";
    int farthest = 0;  // how far the open card strays from the ground
    int worst = 0;     // how far the closed card strays from 0.8 of that
    for (const QRect& area : areas) {
      for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
          const std::array<int, 3> o = channels(image.pixelColor(x, y));
          const std::array<int, 3> d = channels(image.pixelColor(x + 500, y));
          for (int i = 0; i < 3; ++i) {
            farthest = std::max(farthest, std::abs(o[i] - g[i]));
            const double expected = g[i] + TerminalCardView::kClosedOpacity * (o[i] - g[i]);
            worst = std::max(worst, static_cast<int>(std::lround(std::abs(d[i] - expected))));
          }
        }
      }
    }
    EXPECT_GE(farthest, 40) << "the open card shows";
    EXPECT_LE(worst, 3) << "the closed card is the open one at 0.8 over the ground";
  }
}

TEST(TerminalCardView, OnlyTheFirstNineCardsHaveANumberCap) {
  for (const int number : {1, 9, 10}) {
    SCOPED_TRACE(number);
    TerminalCardView view({card(1), number, false, {}, {}}, kContext);
    view.resize(460, view.sizeHint().height());
    view.show();
    KeyCap* cap = view.numberCap();
    EXPECT_EQ(cap != nullptr, number <= 9);
    if (!cap) continue;
    EXPECT_EQ(cap->text(), QString::number(number));
    EXPECT_GE(cap->width(), 18);
    EXPECT_GE(cap->height(), 18);
  }
}

TEST(TerminalCardView, AStandInAsksForTheSizesOfTheCardItBecomes) {
  TerminalCard longName = card(3);
  longName.terminal = QString(120, QChar('W'));  // wider than the list: the card's minimum width grows
  TerminalCard bare = card(0);
  bare.branch.reset();
  TerminalCard oddTexts = card(2);
  oddTexts.commands[0].cmd = QString();
  oddTexts.commands[1].cmd = QStringLiteral("first line\nsecond line");
  oddTexts.commands[1].exitCode = 130;
  oddTexts.commands[1].statusText = QStringLiteral("interrupted by the user (SIGINT)");
  const QList<TerminalCardView::Fields> table{
      {card(6), 1, false, {}, {}},
      {bare, 2, false, {}, {}},
      {card(9, true, true), 3, true, 200, {99, 98}},
      {card(2, false), 12, false, 100, {}},
      {longName, 4, false, {}, {98}},
      {card(12, true, true), 10, true, {}, {200}},
      {oddTexts, 5, false, {}, {}},
      {card(1), 9, false, {}, {100}},
  };
  // A breathing dot would differ between the two renders.
  BrumletBar::Motion::setAnimationsEnabled(false);
  // One list measures every stand-in, one card after another, large and small.
  QScrollArea list;
  list.setWidget(new QWidget());
  BrumletBar::PickerLists::StandIns standIns(&list, [] { return kContext; });
  for (qsizetype i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(i);
    const TerminalCardView::Fields& fields = table[i];
    TerminalCardView built(fields, kContext);
    built.resize(460, built.sizeHint().height());
    built.show();
    const TerminalCardView::Hints hints = standIns.hints(fields, kContext);
    EXPECT_EQ(hints, built.hints()) << hints.size.width() << "x" << hints.size.height() << " against "
                                    << built.hints().size.width() << "x" << built.hints().size.height();

    TerminalCardView standIn(fields, hints);
    EXPECT_FALSE(standIn.built());
    EXPECT_TRUE(standIn.rows().isEmpty());
    EXPECT_EQ(standIn.hints(), hints);
    standIn.resize(460, hints.size.height());
    standIn.show();
    standIn.build(kContext);
    EXPECT_TRUE(standIn.built());
    EXPECT_EQ(standIn.hints(), built.hints());
    EXPECT_EQ(standIn.rows().size(), built.rows().size());
    // Built within the stand-in's place and drawn as the card made at once.
    EXPECT_EQ(Render::grab(standIn), Render::grab(built));
  }
  BrumletBar::Motion::setAnimationsEnabled(true);
}

/// A card whose newest command ended, or whose running command started,
/// `seconds` before kNow, over older commands an hour and more back. That
/// command's row is the card's widest, so its age's width is the card's.
TerminalCard cardAged(int seconds, bool running) {
  TerminalCard c = card(4, true, running);
  CommandInfo& newest = running ? *c.running : c.commands[0];
  newest.cmd = QStringLiteral("cmake --build build --parallel 3 --target all");
  newest.startedAtMs = kNow.toMSecsSinceEpoch() - seconds * 1000LL;
  if (!running) {
    newest.endedAtMs = newest.startedAtMs;
    newest.startedAtMs -= 1000;
  }
  return c;
}

// The texts that tell whether a stand-in must be measured again cover every
// text that depends on the context: a card built under two contexts that give
// the same texts is drawn and sized the same, and one whose texts differ is not.
TEST(TerminalCardView, ContextTextsAreWhatTheContextChangesOnACard) {
  struct Case {
    const char* name;
    TerminalCardView::Fields fields;
    CommandRow::Context later;
    bool sameTexts;
  };
  const QDateTime second = kNow.addSecs(1);
  const QList<Case> table{
      {"a second within every age", {cardAged(90, false), 1, false, {}, {}}, {second, kContext.home}, true},
      {"another home", {card(6, true, true), 2, true, 200, {99}}, {kNow, QStringLiteral("/home/b")}, true},
      {"an age past a minute", {cardAged(59, false), 3, false, {}, {}}, {second, kContext.home}, false},
      {"running past a minute", {cardAged(59, true), 4, false, {}, {}}, {second, kContext.home}, false},
      {"an hour on", {card(12), 12, true, {}, {}}, {kNow.addSecs(3600), kContext.home}, false},
  };
  BrumletBar::Motion::setAnimationsEnabled(false);
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    const auto drawn = [&c](const CommandRow::Context& context) {
      TerminalCardView view(c.fields, context);
      view.resize(460, view.sizeHint().height());
      view.show();
      return std::pair{view.hints(), Render::grab(view)};
    };
    const bool sameTexts = TerminalCardView::contextTexts(c.fields, kContext) ==
                           TerminalCardView::contextTexts(c.fields, c.later);
    EXPECT_EQ(sameTexts, c.sameTexts);
    EXPECT_EQ(drawn(kContext) == drawn(c.later), sameTexts);
  }
  BrumletBar::Motion::setAnimationsEnabled(true);
}

// A retime measures a stand-in again (a full layout of the measuring card)
// only when the new clock changes one of its texts; then it asks for the
// sizes of the card built at that moment.
TEST(TerminalCardView, AStandInIsMeasuredAgainOnlyWhenItsTextsChange) {
  struct Case {
    const char* name;
    TerminalCardView::Fields fields;
    qint64 seconds;  ///< the clock's move
    bool measured;
  };
  const QList<Case> table{
      {"a second within every age", {cardAged(90, false), 1, false, {}, {}}, 1, false},
      {"running, ten seconds within a minute", {cardAged(90, true), 2, true, {}, {}}, 10, false},
      {"a minute within the hours", {card(6), 3, false, {}, {}}, 60, false},
      {"9s to 10s", {cardAged(9, false), 4, false, {}, {}}, 1, true},
      {"59s to 1m", {cardAged(59, false), 5, false, {}, {}}, 1, true},
      {"running 59s to 1m", {cardAged(59, true), 6, true, 200, {}}, 1, true},
      {"1h to 23h", {card(12, true, true), 7, true, {}, {98}}, 22 * 3600, true},
  };
  QScrollArea list;
  list.setWidget(new QWidget());
  BrumletBar::PickerLists::StandIns standIns(&list, [] { return kContext; });
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    // Never laid out, so never near the view: a refresh only measures it.
    TerminalCardView standIn(c.fields, TerminalCardView::Hints{}, list.widget());
    standIns.measure(&standIn, kContext);
    const int measured = standIns.measurements();
    const CommandRow::Context later{kNow.addSecs(c.seconds), kContext.home};
    standIns.refresh({&standIn}, later);
    ASSERT_FALSE(standIn.built());
    EXPECT_EQ(standIns.measurements() - measured, c.measured ? 1 : 0);
    TerminalCardView built(c.fields, later);
    built.resize(460, built.sizeHint().height());
    built.show();
    EXPECT_EQ(standIn.hints(), built.hints());
    // Its new fields are measured whatever the clock.
    TerminalCardView::Fields more = c.fields;
    more.expanded = !more.expanded;
    standIn.set(more, later);
    standIns.refresh({&standIn}, later);
    EXPECT_EQ(standIns.measurements() - measured, c.measured ? 2 : 1);
  }
}

TEST(TerminalCardView, BreathingDotRepaintsOnlyItself) {
  Backdrop backdrop(Qt::white);
  backdrop.resize(480, 240);
  TerminalCardView view({card(2, true, true), 1, false, {}, {}}, kContext, &backdrop);
  view.setGeometry(10, 10, 460, view.sizeHint().height());
  backdrop.show();
  CommandRow* running = view.rows().front();
  auto* dot = running->findChild<StatusDot*>();
  ASSERT_NE(dot, nullptr);
  ASSERT_NE(dot->animation(), nullptr);

  brumlet_test::PaintRecorder cardPaints(view);
  brumlet_test::PaintRecorder rowPaints(*running);
  brumlet_test::PaintRecorder dotPaints(*dot);
  ASSERT_TRUE(brumlet_test::waitFor([&] { return dotPaints.count() >= 3; }));
  // The first frames may still repaint the window as it appears.
  cardPaints.clear();
  rowPaints.clear();
  dotPaints.clear();
  ASSERT_TRUE(brumlet_test::waitFor([&] { return dotPaints.count() >= 5; }));
  const QRect dotInRow = dot->paintedArea();
  const QRect dotInCard = dotInRow.translated(running->pos());
  EXPECT_EQ(dotInRow.size(), QSize(7, 7));
  EXPECT_TRUE(rowPaints.painted().subtracted(dotInRow).isEmpty());
  EXPECT_TRUE(cardPaints.painted().subtracted(dotInCard).isEmpty());
  EXPECT_GT(rowPaints.count(), 0);  // under the translucent dot, the row's own background
}

}  // namespace
