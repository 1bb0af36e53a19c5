// The island as drawn in each phase: outline, strip, widths and corner
// radius at the notch and without one; the wings' content by style and
// state; the toast line's wrapping and colour; the pill that opens upward;
// taps and drags; the body's fades, a closed card drawn through them; and
// renders of the four snapshot variants, probed.
#include "BrumletBar/island/IslandView.hpp"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <algorithm>

#include <gtest/gtest.h>

#include "BrumletBar/overlay/IslandBody.hpp"
#include "BrumletBar/picker/StatusDot.hpp"
#include "BrumletBar/picker/TerminalCardView.hpp"
#include "BrumletBar/widgets/ElidedLabel.hpp"
#include "BrumletBar/widgets/Motion.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "BrumletBar/widgets/SymbolView.hpp"
#include "tests/BrumletBar/island/IslandFixture.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Interaction.hpp"
#include "tests/BrumletBar/rig/LogCapture.hpp"
#include "tests/BrumletBar/rig/Spin.hpp"
#include "tests/BrumletBar/widgets/WidgetTest.hpp"

namespace {

using BrumletBar::ElidedLabel;
using BrumletBar::IslandView;
using BrumletBar::Render;
using BrumletBar::StatusDot;
using BrumletBar::SymbolView;
using BrumletBar::NamedColors;
using BrumletKit::IslandPhase;
using BrumletKit::IslandStyle;
using BrumletKit::MenuState;
using brumlet_test::IslandFixture;
using brumlet_test::kNoNotch;
using brumlet_test::kNotch;

// Passed with the error flag set in the toast render, where the line must come out red from end to
// end, the cross and the separators included.
const QString kFailedToast = QStringLiteral("✗ cargo build --release · exit 101 · 3,200 → 240 lines · Ghostty");

// With animations off a phase change lands in its end state at once, so these tests read sizes and
// colours straight after a setter. The switch outlives a single test, hence TearDown turns it on
// again; the motion tests further down use plain TEST and need it on.
class IslandViewTest : public testing::Test {
 protected:
  void SetUp() override { BrumletBar::Motion::setAnimationsEnabled(false); }
  void TearDown() override { BrumletBar::Motion::setAnimationsEnabled(true); }
};

/// The view in a window as wide as the expanded island and as high as the
/// island measures now, shown.
struct Shown {
  // Must stay above the view: the view is built from this fixture's model and has to be destroyed
  // before it.
  IslandFixture f;
  IslandView view{f.model};

  // The window is 80 wider than the 600 of the expanded island, which leaves 40 on each side for
  // probes outside the outline and puts the island's centre at x = 340.
  Shown() {
    view.resize(680, 700);
    view.show();
  }
  // Posted layout requests are delivered first, so that the panel size is measured on a settled
  // layout, and once more after the resize, so that child geometry matches the new height. The
  // extra 12 keeps some bare window past the island's edge.
  void fit() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    view.resize(680, static_cast<int>(f.model.panelSize().height()) + 12);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  }
  /// The dot now shown in the right wing.
  StatusDot* dot() const {
    // Visibility is judged with the window shown, so a dot of the wing that is hidden for the
    // current style or state is passed over. The first visible one is taken.
    for (StatusDot* d : view.rightWing()->findChildren<StatusDot*>()) {
      if (d->isVisible()) return d;
    }
    return nullptr;
  }
  // Null means that the right wing shows no text, which is what the tests expect of the clean
  // style.
  ElidedLabel* rightText() const {
    for (ElidedLabel* l : view.rightWing()->findChildren<ElidedLabel*>()) {
      if (l->isVisible()) return l;
    }
    return nullptr;
  }
  QStringList leftSymbols() const {
    QStringList names;
    for (SymbolView* s : view.leftWing()->findChildren<SymbolView*>()) {
      if (s->isVisible()) names << s->name();
    }
    return names;
  }
};

TEST_F(IslandViewTest, OutlineStripAndWidthsAtTheNotchAndWithoutOne) {
  struct Case {
    const char* name;
    BrumletKit::NotchGeometry geometry;
    IslandStyle style;
    std::optional<QString> running;
    IslandPhase phase;
    bool topCorners;
    qreal radius;
    qreal width;
    int strip;
    int gap;
  };
  // The collapsed widths are the wings plus the gap: 80 + 0 without a notch and 80 + 200 = 280
  // with one. The detailed style widens the wings to 152 together (352), and to 266 with a command
  // running (466). Toast and expanded widths are the same with and without a notch, the strip
  // taking its height from the notch: 32 instead of 30.
  const Case cases[] = {
      {"no notch, collapsed", kNoNotch, IslandStyle::clean, {}, IslandPhase::collapsed, true, 14, 80, 30, 0},
      {"no notch, toast", kNoNotch, IslandStyle::clean, {}, IslandPhase::toast, true, 20, 540, 30, 0},
      {"no notch, expanded", kNoNotch, IslandStyle::clean, {}, IslandPhase::expanded, true, 20, 600, 30, 0},
      {"notch, collapsed", kNotch, IslandStyle::clean, {}, IslandPhase::collapsed, false, 14, 280, 32, 200},
      {"notch, toast", kNotch, IslandStyle::clean, {}, IslandPhase::toast, false, 20, 540, 32, 200},
      {"notch, expanded", kNotch, IslandStyle::clean, {}, IslandPhase::expanded, false, 20, 600, 32, 200},
      {"notch, detailed", kNotch, IslandStyle::detailed, {}, IslandPhase::collapsed, false, 14, 352, 32, 200},
      {"notch, detailed running", kNotch, IslandStyle::detailed, "make", IslandPhase::collapsed, false, 14, 466, 32,
       200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh view for each case, so that no style, command or phase carries over from the one
    // before.
    Shown s;
    s.f.model.setGeometry(c.geometry);
    s.f.model.setStyle(c.style);
    s.f.model.setRunningCommand(c.running);
    s.f.model.setPhase(c.phase);
    EXPECT_EQ(s.view.outline().topCorners, c.topCorners);
    EXPECT_EQ(s.view.outline().radius, c.radius);
    EXPECT_EQ(s.view.islandRect().width(), c.width);
    // The model's measure and the drawn outline agree here because nothing is animated; during a
    // transition they differ, as the motion tests show.
    EXPECT_EQ(s.f.model.panelSize().width(), c.width);
    EXPECT_EQ(s.view.strip()->height(), c.strip);
    EXPECT_EQ(s.view.notchGap()->width(), c.gap);
    // Centred at the top of its window.
    EXPECT_EQ(s.view.islandRect().top(), 0);
    // Half of the 680 wide window.
    EXPECT_EQ(s.view.islandRect().center().x(), 340);
    // Collapsed, the island is nothing but its strip; the other phases add a toast line or a body
    // to the height.
    if (c.phase == IslandPhase::collapsed) {
      EXPECT_EQ(s.f.model.panelSize().height(), c.strip);
    }
  }
}

TEST_F(IslandViewTest, TheWingsShowTheRunningCountAndTheResult) {
  Shown s;
  MenuState state;
  EXPECT_EQ(s.leftSymbols(), QStringList{"terminal"});
  state.running = 3;
  s.f.model.setState(state);
  EXPECT_EQ(s.leftSymbols(), QStringList{"arrow.triangle.2.circlepath"});
  const QList<ElidedLabel*> labels = s.view.leftWing()->findChildren<ElidedLabel*>();
  // Hidden labels are counted too, so this also guards the index used on the next line.
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels[0]->text(), "3");
  // Clean: a cyan pulsing dot while running; else the result's dot, no text.
  ASSERT_TRUE(s.dot());
  EXPECT_EQ(s.dot()->look()->color, NamedColors::Color::Cyan);
  EXPECT_EQ(s.rightText(), nullptr);

  // One menu state with the dot's colour and the detailed style's text it must lead to.
  struct Result {
    MenuState state;
    NamedColors::Color color;
    const char* text;
  };
  // The third field outranks the second: with a message set, the result is gray and "not up to
  // date" whether the flag before it is true or false. Without a message the flag alone picks red
  // or green.
  const Result results[] = {
      {MenuState{0, true, std::nullopt}, NamedColors::Color::Red, "failed"},
      {MenuState{0, true, QStringLiteral("bm exited")}, NamedColors::Color::Gray, "not up to date"},
      {MenuState{0, false, QStringLiteral("bm exited")}, NamedColors::Color::Gray, "not up to date"},
      {MenuState{0, false, std::nullopt}, NamedColors::Color::Green, "ok"},
  };
  for (const Result& r : results) {
    SCOPED_TRACE(r.text);
    // The previous round ended in the detailed style, so clean has to be set again before the
    // missing text can be checked.
    s.f.model.setStyle(IslandStyle::clean);
    s.f.model.setState(r.state);
    ASSERT_TRUE(s.dot());
    EXPECT_EQ(s.dot()->look()->color, r.color);
    EXPECT_EQ(s.dot()->look()->size, QSizeF(7, 7));
    EXPECT_FALSE(s.dot()->look()->animating);
    EXPECT_EQ(s.rightText(), nullptr);
    s.f.model.setStyle(IslandStyle::detailed);
    EXPECT_EQ(s.dot()->look()->color, r.color);
    ASSERT_TRUE(s.rightText());
    EXPECT_EQ(s.rightText()->text(), r.text);
  }
}

TEST_F(IslandViewTest, ADetailedRunningCommandPulsesCyanAndIsCutAtItsEnd) {
  Shown s;
  s.f.model.setGeometry(kNotch);
  s.f.model.setStyle(IslandStyle::detailed);
  // The ampersands and the tags would be altered or swallowed if the label took its text for a
  // mnemonic or for rich text. The command is also too long for the wing, which forces the cut.
  const QString command = QStringLiteral("make && make <b>install</b> PREFIX=/usr/local/very/long/path");
  s.f.model.setRunningCommand(command);
  // The label's width is used below, so the pending layout has to be applied first.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  ASSERT_TRUE(s.dot());
  EXPECT_EQ(s.dot()->look()->color, NamedColors::Color::Cyan);
  ASSERT_TRUE(s.rightText());
  EXPECT_EQ(s.rightText()->text(), command) << "plain text, as typed";
  const ElidedLabel& text = *s.rightText();
  // The label's text() gives the full command even when it is cut on screen. Laying it out again
  // with the label's own font, mode and width shows what is really drawn.
  const ElidedLabel::Lines shown = ElidedLabel::layout(text.text(), text.font(), text.mode(), text.width(), &text);
  ASSERT_EQ(shown.lines.size(), 1);
  EXPECT_TRUE(shown.lines[0].startsWith("make && make <b>"));
  EXPECT_TRUE(shown.lines[0].endsWith(u'…'));
  // QRect::right() is the last column inside the rectangle, so in a wing 100 wide it may be at
  // most 90.
  EXPECT_LE(text.geometry().right(), s.view.rightWing()->width() - 10);
}

TEST_F(IslandViewTest, TheToastLineWrapsOrStaysOnOneLineAndIsRedForAnError) {
  Shown s;
  s.f.model.setPhase(IslandPhase::toast);
  ElidedLabel& line = *s.view.toastLine();
  // A summary line with 200 characters in one unbroken run: it must be shortened in the middle on
  // a single line, not wrapped.
  s.f.model.setToast({QStringLiteral("✓ make · exit 0 · 12 lines · ") + QString(200, u'x'), false});
  EXPECT_TRUE(line.isVisible());
  EXPECT_EQ(line.mode().maxLines, 0);
  EXPECT_EQ(line.mode().elide, ElidedLabel::Elide::Middle);
  EXPECT_EQ(line.color(), NamedColors::color(NamedColors::Color::White, NamedColors::Scheme::Dark));
  // The strip's 30 and 40 for a toast of one line, 70 in all.
  EXPECT_EQ(s.f.model.panelSize().height(), 30 + 40);

  // Plain text wraps to at most 6 centred lines, the whole text kept.
  QString words;
  // 10,000 characters, far more than six lines can hold at the toast's width, so the limit and the
  // ellipsis both come into play.
  for (int i = 0; i < 2000; ++i) words += QStringLiteral("word ");
  s.f.model.setToast({words, true});
  EXPECT_EQ(line.text(), words);
  EXPECT_EQ(line.mode().maxLines, 6);
  EXPECT_EQ(line.color(), NamedColors::color(NamedColors::Color::Red, NamedColors::Scheme::Dark));
  const ElidedLabel::Lines shown = ElidedLabel::layout(line.text(), line.font(), line.mode(), line.width(), &line);
  EXPECT_EQ(shown.lines.size(), 6);
  EXPECT_TRUE(shown.lines.back().endsWith(u'…'));
  // Six lines of 14 and the strip make 114; the panel has to be higher than that, so it has grown
  // with the wrapped text.
  EXPECT_GT(s.f.model.panelSize().height(), 30 + 6 * 14);

  s.f.model.setToast({QStringLiteral("make && make <b>install</b>"), false});
  EXPECT_EQ(line.text(), "make && make <b>install</b>");
  s.f.model.setPhase(IslandPhase::collapsed);
  EXPECT_FALSE(line.isVisible());
}

TEST_F(IslandViewTest, APillThatOpensUpwardHangsItsExtrasAboveTheStrip) {
  Shown s;
  s.f.model.setDraggable(true);
  // The bottom alignment makes the pill grow upward, and the right one ties it to the window's
  // right side.
  s.f.model.setAlignment(Qt::AlignRight | Qt::AlignBottom);
  s.f.model.setToast({QStringLiteral("Copied"), false});
  s.f.model.setPhase(IslandPhase::toast);
  const QRectF island = s.view.islandRect();
  // The island's rectangle is a QRectF, whose bottom and right are true edges, so they equal the
  // window's size without a correction by one.
  EXPECT_EQ(island.bottom(), s.view.height());
  EXPECT_EQ(island.right(), s.view.width());
  QWidget* toast = s.view.toastLine()->parentWidget();
  // QRect::bottom() is the last row inside, so the toast's must be strictly less than the strip's
  // top for the two not to overlap.
  EXPECT_LT(toast->geometry().bottom(), s.view.strip()->geometry().top());
  // The added 1 turns the last row into an edge: a strip on rows 40 to 69 ends at 70, the height
  // of such an island.
  EXPECT_EQ(s.view.strip()->geometry().bottom() + 1, island.height());
  s.f.model.setPhase(IslandPhase::expanded);
  ASSERT_TRUE(s.view.body());
  EXPECT_LE(s.view.body()->geometry().bottom(), s.view.strip()->geometry().top());
  // A draggable pill keeps its wings at the side it grows from.
  EXPECT_EQ(s.view.rightWing()->geometry().right() + 1, s.view.strip()->width());
}

TEST_F(IslandViewTest, TapsAndDrags) {
  Shown s;
  QWidget& strip = *s.view.strip();
  brumlet_test::click(strip, QPoint(10, 10));
  EXPECT_EQ(s.f.events, QStringList{"tap"});

  // A notch island is not draggable: a drag does nothing, not even a tap.
  s.f.events.clear();
  // The moves go well past the distance that starts a drag on a draggable pill, so the gesture no
  // longer counts as a tap, and without dragging it reports nothing.
  brumlet_test::drag(strip, QPoint(10, 10), {QPoint(20, 10), QPoint(30, 12)});
  EXPECT_TRUE(s.f.events.isEmpty()) << s.f.events.join(", ").toStdString();

  s.f.model.setDraggable(true);
  // 2 px start nothing: the press is still a tap.
  brumlet_test::drag(strip, QPoint(10, 10), {QPoint(12, 10)});
  EXPECT_EQ(s.f.events, QStringList{"tap"});
  s.f.events.clear();
  // Offsets are counted from the press at (10, 10), not from the previous move. The first move is
  // 2 px away and stays silent, the second gives 3 0, and the third 30 -5. The release happens
  // where the last move ended, so the drop repeats 30 -5, and no tap follows.
  brumlet_test::drag(strip, QPoint(10, 10), {QPoint(12, 10), QPoint(13, 10), QPoint(40, 5)});
  EXPECT_EQ(s.f.events, (QStringList{"drag 3 0", "drag 30 -5", "drop 30 -5"}));

  // The toast line taps too; the expanded island does not.
  s.f.events.clear();
  s.f.model.setPhase(IslandPhase::toast);
  brumlet_test::click(*s.view.toastLine(), QPoint(5, 5));
  EXPECT_EQ(s.f.events, QStringList{"tap"});
  s.f.events.clear();
  s.f.model.setPhase(IslandPhase::expanded);
  brumlet_test::click(strip, QPoint(10, 10));
  // A point near the lower left corner of the body, to check the body's own surface as well as the
  // strip.
  brumlet_test::click(*s.view.body(), QPoint(2, s.view.body()->height() - 2));
  EXPECT_TRUE(s.f.events.isEmpty()) << s.f.events.join(", ").toStdString();
}

TEST_F(IslandViewTest, TheBodyExistsOnlyWhileExpanded) {
  Shown s;
  EXPECT_EQ(s.view.body(), nullptr);
  s.f.model.setPhase(IslandPhase::expanded);
  // A guarded pointer, because the view lets go of the body at once on collapse while the object
  // itself is deleted a little later. The wait further down watches for that deletion.
  QPointer<BrumletBar::IslandBody> body = s.view.body();
  ASSERT_TRUE(body);
  EXPECT_EQ(body->width(), 600);
  EXPECT_EQ(s.f.model.panelSize().height(), 30 + body->sizeHint().height());
  s.f.model.setPhase(IslandPhase::collapsed);
  EXPECT_EQ(s.view.body(), nullptr);
  EXPECT_TRUE(brumlet_test::waitFor([&] { return body.isNull(); }));
  s.f.model.setPhase(IslandPhase::expanded);
  EXPECT_NE(s.view.body(), nullptr);
}

TEST_F(IslandViewTest, TheBodyMadeAheadWaitsHiddenOutsideTheMeasure) {
  Shown s;
  const qreal collapsed = s.f.model.panelSize().height();
  s.view.prebuildBody();
  const QPointer<BrumletBar::IslandBody> ahead = s.view.prebuiltBody();
  ASSERT_TRUE(ahead);
  EXPECT_EQ(ahead->width(), 600) << "laid out at the expanded width";
  EXPECT_EQ(s.view.body(), nullptr);
  EXPECT_EQ(s.f.model.panelSize().height(), collapsed);
  // The window shown again (as after stepping aside) leaves it hidden.
  s.view.hide();
  // Showing a window also shows its children, except those hidden explicitly. The prebuilt body
  // has to be one of these, or it would appear over a collapsed island.
  s.view.show();
  EXPECT_TRUE(ahead->isHidden());
  s.f.model.setPhase(IslandPhase::toast);
  EXPECT_TRUE(ahead->isHidden());
  s.f.model.setPhase(IslandPhase::expanded);
  // The body made ahead is taken over as it is; a second one built here would waste the work done
  // in advance.
  EXPECT_EQ(s.view.body(), ahead.data());
  EXPECT_EQ(s.f.model.panelSize().height(), 30 + ahead->sizeHint().height());
}

TEST(IslandViewMotion, TheRadiusAndTheWidthMoveWithThePhase) {
  BrumletBar::Motion::setAnimationsEnabled(true);
  Shown s;
  s.f.model.setPhase(IslandPhase::toast);
  // Nothing jumps: the island starts from the collapsed look and ends on the toast's.
  EXPECT_EQ(s.view.outline().radius, 14);
  EXPECT_EQ(s.view.islandRect().width(), 80);
  // The measure jumps to the target while the outline is still at 80, so the panel can have its
  // final room before the island grows into it.
  EXPECT_EQ(s.f.model.panelSize().width(), 540) << "the measure is the end's at once";
  EXPECT_TRUE(brumlet_test::waitFor([&] { return s.view.outline().radius == 20; }));
  // Radius and width finish together: once the radius has reached 20, the width must be at 540 as
  // well.
  EXPECT_EQ(s.view.islandRect().width(), 540);
  s.f.model.setPhase(IslandPhase::expanded);
  // The next move starts from the toast's width, not from the collapsed 80.
  EXPECT_EQ(s.view.islandRect().width(), 540);
  EXPECT_TRUE(brumlet_test::waitFor([&] { return s.view.islandRect().width() == 600; }));
}

// The body fades in and out through an opacity effect on it, drawn
// straight onto the window while it is opaque (the start of the fade-out).
// A closed terminal's card inside it is drawn through it all, and dimmed:
// Qt cannot draw one effect inside another there, QPainter complains at
// each such frame and the card is not drawn.
TEST(IslandViewMotion, AClosedCardIsDrawnWhileTheBodyFades) {
  BrumletBar::Motion::setAnimationsEnabled(true);
  Shown s;
  brumlet_test::World world = brumlet_test::terminals(2, 2);
  world.sessions.removeLast();  // t2's terminal is gone: its card is closed
  s.f.picker.sample(world);
  // A window that is not yet exposed does not paint, so the frames below would go undrawn and the
  // log would stay empty for the wrong reason.
  ASSERT_TRUE(brumlet_test::spinUntil([&] { return s.view.windowHandle()->isExposed(); }));
  // Started before the phase change, so that complaints from the very first frame of the fade are
  // caught too.
  const brumlet_test::LogCapture log;
  s.f.model.setPhase(IslandPhase::expanded);
  const QPointer<BrumletBar::IslandBody> body = s.view.body();
  ASSERT_TRUE(body);
  ASSERT_EQ(body->cardViews().size(), 2);
  ASSERT_TRUE(body->cardViews()[1]->closedBadgeShown());
  // Each frame drawn by the window, as on screen, until the fade-in ended.
  ASSERT_TRUE(brumlet_test::spinUntil([&] {
    // repaint() paints at once instead of queueing an update, so each turn of the wait really
    // draws a frame. The end of the fade-in is recognised by the effect being gone from the body.
    s.view.repaint();
    return !body->graphicsEffect();
  }));
  EXPECT_FALSE(log.containsStartingWith(QStringLiteral("QPainter"))) << "fading in";

  // The fade can end before the outline stands still, and the fit and the image need the final
  // geometry.
  ASSERT_TRUE(brumlet_test::spinUntil([&] { return !s.view.moving(); }));
  s.fit();
  const QImage image = Render::grab(s.view);
  brumlet_test::saveArtifact(image, "island-closed-card");
  // The same plain background point of each card, left of its title.
  const auto point = [&](const BrumletBar::TerminalCardView* card) {
    return QPointF(card->mapTo(&s.view, QPoint(4, card->height() / 2)));
  };
  const QColor open = Render::pixel(image, point(body->cardViews()[0]));
  const QColor closed = Render::pixel(image, point(body->cardViews()[1]));
  // Control background (#1E1E1E) at 0.72 over black, and at 0.8 of that.
  EXPECT_NEAR(open.red(), 0.72 * 0x1E, 2);
  // 0x1E is 30, so the open card is expected at 21.6 and the closed one at 17.28. With a tolerance
  // of 2 the accepted whole values are 20 to 23 and 16 to 19: the ranges do not meet, and a card
  // drawn without dimming fails.
  EXPECT_NEAR(closed.red(), 0.8 * 0.72 * 0x1E, 2);

  s.f.model.setPhase(IslandPhase::collapsed);
  ASSERT_TRUE(brumlet_test::spinUntil([&] {
    // The body is deleted in the course of this wait, so the pointer is checked before each
    // repaint.
    if (body) body->repaint();
    return body.isNull();
  }));
  EXPECT_FALSE(log.containsStartingWith(QStringLiteral("QPainter"))) << "fading out";
}

// A body closed while it fades in fades out from where it stands: it never
// shows opaque on its way out.
TEST(IslandViewMotion, ABodyClosedWhileFadingInFadesOutFromWhereItStands) {
  BrumletBar::Motion::setAnimationsEnabled(true);
  // The two moments differ in kind: at 0 the fade-in has not begun to run, at 0.5 it is under way
  // and has to be turned round.
  for (const qreal closeAt : {0.0, 0.5}) {
    SCOPED_TRACE(closeAt);
    Shown s;
    s.f.picker.sample(brumlet_test::terminals(2, 2));
    s.f.model.setPhase(IslandPhase::expanded);
    const QPointer<BrumletBar::IslandBody> body = s.view.body();
    ASSERT_TRUE(body);
    // A body without an effect is drawn opaque.
    const auto opacity = [&] {
      // The effect is looked up anew on each call, since the view may remove or replace it between
      // two polls.
      const auto* fade = qobject_cast<QGraphicsOpacityEffect*>(body->graphicsEffect());
      return fade ? fade->opacity() : 1.0;
    };
    // Before its delayed start (0), or half-way.
    if (closeAt > 0) {
      ASSERT_TRUE(brumlet_test::spinUntil([&] { return opacity() >= closeAt; }));
    }
    const qreal stood = opacity();
    // If the body were already opaque, the final check could not fail, as no opacity exceeds 1. At
    // 0 this also shows that the body is transparent from the moment it is opened.
    ASSERT_LT(stood, 1);
    s.f.model.setPhase(IslandPhase::collapsed);
    // Read right after the close, before any event runs, so that a jump at the start of the
    // fade-out is not missed.
    qreal highest = opacity();
    ASSERT_TRUE(brumlet_test::spinUntil([&] {
      if (!body) return true;
      highest = std::max(highest, opacity());
      return false;
    }));
    // The 0.01 allows for one small step or rounding: closed at 0.52, the body may reach 0.53 but
    // not more.
    EXPECT_LE(highest, stood + 0.01);
  }
}

/// Renders of the four snapshot variants: no notch at ratio 1 and 2, the notch
/// fixture at ratio 1 and 2, each probed.
struct Variant {
  const char* name;
  // Runs after the geometry is set and before the view is fitted and grabbed, so it may change
  // anything that affects the size.
  std::function<void(IslandFixture&)> set;
};

const Variant kVariants[] = {
    {"island-collapsed", [](IslandFixture&) {}},
    {"island-collapsed-detailed",
     [](IslandFixture& f) {
       f.model.setStyle(IslandStyle::detailed);
       // One command running, which makes the cyan dot the expected one for this variant; the
       // others expect green.
       f.model.setState(MenuState{1, false, std::nullopt});
       f.model.setRunningCommand(QStringLiteral("cargo build --release"));
     }},
    {"island-toast",
     [](IslandFixture& f) {
       f.model.setToast({kFailedToast, true});
       f.model.setPhase(IslandPhase::toast);
     }},
    {"island-expanded",
     [](IslandFixture& f) {
       brumlet_test::World world = brumlet_test::terminals(3, 3);
       // The running command goes to the picker's sample alone. The model's own menu state stays
       // at its default, so the strip's dot is still expected to be green.
       world.sessions[0].running = {brumlet_test::running(40, "t1", "npm run dev")};
       f.picker.sample(world, "compiling…\nwarning: unused variable\n   --> src/main.rs:4:9\nFinished dev");
       f.model.setPhase(IslandPhase::expanded);
     }},
};

// Tells whether some pixel of the area comes close to the colour. The area is in the view's
// coordinates and is scaled to the image's pixels: 10 to 20 at ratio 2 becomes pixels 20 to 40,
// both ends included. Pixels outside the image are skipped, so an area wholly outside gives false.
bool anyNear(const QImage& image, const QRectF& area, const QColor& colour, int tolerance) {
  const qreal ratio = image.devicePixelRatio();
  const QRect pixels(QPoint(static_cast<int>(area.left() * ratio), static_cast<int>(area.top() * ratio)),
                     QPoint(static_cast<int>(area.right() * ratio), static_cast<int>(area.bottom() * ratio)));
  for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
    for (int x = pixels.left(); x <= pixels.right(); ++x) {
      if (image.valid(x, y) && Render::near(image.pixelColor(x, y), colour, tolerance)) return true;
    }
  }
  return false;
}

TEST_F(IslandViewTest, RendersOfTheFourVariants) {
  const QColor clear(0, 0, 0, 0);
  const QColor black(0, 0, 0);
  const QColor edge(26, 26, 26);  // white at 0.1 over black
  for (const Variant& v : kVariants) {
    for (const bool notch : {false, true}) {
      for (const qreal ratio : {1.0, 2.0}) {
        // Gives names such as "island-toast-notch@2x", used for the saved image and for the trace
        // of a failure.
        const std::string name =
            std::string(v.name) + (notch ? "-notch" : "") + (ratio == 2.0 ? "@2x" : "@1x");
        SCOPED_TRACE(name);
        Shown s;
        s.f.model.setGeometry(notch ? kNotch : kNoNotch);
        v.set(s.f);
        s.fit();
        const QImage image = Render::grab(s.view, ratio);
        brumlet_test::saveArtifact(image, name);

        const QRectF r = s.view.islandRect();
        const qreal mid = r.center().y();
        // Half a pixel inside the outline lies the border, 5 px inside the black fill. A point 1
        // px in from both sides of a lower corner is already outside the curve: at radius 14 it is
        // 13 away from the arc's centre both ways, about 18.4 in a straight line. It must
        // therefore be clear, like the point beside the island.
        std::string failed = probe(image, {
                                              {QPointF(r.left() + 5, mid), black},
                                              {QPointF(r.left() + 0.5, mid), edge, 10},
                                              {QPointF(r.right() - 0.5, mid), edge, 10},
                                              {QPointF(r.center().x(), r.bottom() - 0.5), edge, 10},
                                              {QPointF(r.left() + 1, r.bottom() - 1), clear},
                                              {QPointF(r.left() - 1, mid), clear},
                                          });
        if (notch) {
          // At a notch the top corners are square, so the border runs right into them.
          failed += probe(image, {{QPointF(r.left() + 0.5, r.top() + 0.5), edge, 12},
                                  {QPointF(r.right() - 0.5, r.top() + 0.5), edge, 12}});
        } else {
          // Without a notch the top corners are rounded like the lower ones, and the same distance
          // of 1 px falls outside the curve.
          failed += probe(image, {{QPointF(r.left() + 1, r.top() + 1), clear},
                                  {QPointF(r.right() - 1, r.top() + 1), clear}});
        }
        EXPECT_EQ(failed, "");

        if (std::string(v.name) == "island-toast") {
          // The line's geometry is relative to its parent, so it is shifted by the parent's place
          // in the view before the image is searched.
          const QRectF line = QRectF(s.view.toastLine()->geometry()).translated(
              s.view.toastLine()->parentWidget()->mapTo(&s.view, QPoint(0, 0)));
          // Glyph edges are blended with the black behind them, hence the wide tolerance; one
          // pixel close to red is enough.
          EXPECT_TRUE(anyNear(image, line, NamedColors::color(NamedColors::Color::Red, NamedColors::Scheme::Dark), 40));
          EXPECT_FALSE(anyNear(image, line, QColor(255, 255, 255), 30)) << "the whole line is red";
        }
        if (StatusDot* dot = s.dot()) {
          // The middle of the 7 × 7 dot, as far as possible from its blended rim.
          const QPointF centre = dot->mapTo(&s.view, QPointF(3.5, 3.5));
          const NamedColors::Color expected = std::string(v.name) == "island-collapsed-detailed" ? NamedColors::Color::Cyan
                                                                                          : NamedColors::Color::Green;
          EXPECT_EQ(probe(image, {{centre, NamedColors::color(expected, NamedColors::Scheme::Dark), 12}}), "");
        }
      }
    }
  }
}

}  // namespace
