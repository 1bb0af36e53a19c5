// The side dock's controller over fake screens and a fake clock: hovering
// through the zones to the peek, toasts, toggling, dragging and the drop's
// saved spot and screen, the thin setting, the reset, the body's size on
// short screens, the hit rectangle and the grip, and what it makes of bad
// settings and of no screen at all.
#include "BrumletBar/dock/EdgeDockController.hpp"

#include <cmath>
#include <limits>

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "BrumletBar/dock/EdgeDockView.hpp"
#include "BrumletBar/overlay/IslandBody.hpp"
#include "BrumletBar/overlay/KeyPanel.hpp"
#include "BrumletBar/widgets/FakeScreens.hpp"
#include "BrumletBar/widgets/Motion.hpp"
#include "BrumletBar/widgets/ScreenSpace.hpp"
#include "BrumletKit/AppNotifications.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/FakeMainQueue.hpp"
#include "BrumletKit/IslandSetting.hpp"
#include "tests/BrumletBar/picker/PickerFixture.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Interaction.hpp"

namespace {

using BrumletBar::EdgeDockController;
using BrumletBar::ScreenInfo;
using BrumletBar::ScreenSpace;
using BrumletKit::EdgePhase;
using BrumletKit::EdgeSide;
using Zone = EdgeDockController::Zone;
namespace Setting = BrumletKit::IslandSetting;

// 1440 × 900 with a 27 px top panel; its usable range for the tab's centre
// runs from Qt y 900 − 76 up to 27 + 76.
const ScreenInfo kMain{QStringLiteral("main"), QRect(0, 0, 1440, 900), QRect(0, 27, 1440, 873), 1, true};
const ScreenInfo kSecond{QStringLiteral("HDMI-1"), QRect(1440, 0, 1920, 1080), QRect(1440, 0, 1920, 1080), 1, false};

QString key(const char* k) { return QString::fromLatin1(k); }
template <class S>
QString key(const S& setting) {
  return setting.name();
}

struct Rig {
  brumlet_test::PickerFixture picker;
  BrumletKit::FakeMainQueue queue;
  BrumletBar::FakeScreens screens{{kMain}};
  std::unique_ptr<BrumletKit::Defaults> defaults = BrumletKit::Defaults::inMemory();
  BrumletKit::AppNotifications notifications;
  std::unique_ptr<EdgeDockController> c;
  QPointF pointer;  ///< Qt coordinates

  Rig() {
    BrumletBar::Motion::setAnimationsEnabled(false);
    defaults->registerDefaults(Setting::defaults());
    c = std::make_unique<EdgeDockController>(picker.model, BrumletBar::IslandActions{},
                                             EdgeDockController::Sources{*defaults, queue, notifications, &screens});
    c->cursor = [this] { return pointer; };
  }
  ~Rig() { BrumletBar::Motion::setAnimationsEnabled(true); }

  EdgePhase phase() { return c->model().phase(); }
  /// Reports the mouse in a zone: the shape's middle near its top, on the
  /// tab's grip, or well away.
  void at(Zone zone) {
    const QRectF shape = c->shapeRect();
    switch (zone) {
      case Zone::body: c->mouse(QPointF(shape.center().x(), shape.top() + 10)); break;
      case Zone::grip: c->mouse(QPointF(shape.center().x(), shape.top() + 110)); break;
      case Zone::outside: c->mouse(QPointF(5, 5)); break;
    }
  }
  QString spot() { return defaults->string(key("edgeDockSpot")).value_or(""); }
  QString screen() { return defaults->string(key("edgeDockScreen")).value_or(""); }
  ScreenSpace space() { return ScreenSpace::of(screens); }
  /// The tab's centre as the controller knows it, on the screen (Qt).
  QPointF tabCentre() {
    const auto kit = c->tabCenter(ScreenSpace::rect(space().toKit(QRectF(c->windowFrame()))));
    return space().toQt(QPointF(kit.x, kit.y));
  }
  /// The dock as the view draws it, on the screen (Qt).
  QRectF drawn() { return c->view()->dockRect().translated(c->windowFrame().topLeft()); }
  /// Where the window is in the dock's whole frame (the view's coordinates).
  QPoint inFrame() { return c->panel()->pos() - c->windowFrame().topLeft(); }
  /// The window's input region in the view's coordinates.
  QRegion input() { return c->panel()->inputRegion().translated(inFrame()); }
  /// Carries the dock from the tab's centre to `to` and drops it there; the
  /// drop is handled once the pointer has moved on when `late`.
  void dragTo(QPointF to, bool late = false) {
    pointer = tabCentre();
    c->drag(false, pointer);
    pointer = to;
    c->drag(false, to);
    if (late) pointer = QPointF(700, 120);
    c->drag(true, to);
  }
};

/// The Qt y of the tab's centre at a fraction of the main screen's range.
double rangeY(double fraction) { return 900 - 76 - fraction * (873 - 2 * 76); }

TEST(EdgeDockController, HoveringTheTabPeeksAfterTheDelayAndLeavingEarlierKeepsItAtRest) {
  Rig r;
  r.c->show(false);
  ASSERT_EQ(r.phase(), EdgePhase::tab);
  r.at(Zone::body);
  EXPECT_TRUE(r.c->model().hovering());
  r.queue.advance(0.14);
  EXPECT_EQ(r.phase(), EdgePhase::tab);
  r.queue.advance(0.02);
  EXPECT_EQ(r.phase(), EdgePhase::peek);

  // The same zone again schedules nothing.
  r.at(Zone::body);
  EXPECT_EQ(r.queue.pendingCount(), 0);

  // Leaving the peek: back at rest after the collapse delay.
  r.at(Zone::outside);
  EXPECT_FALSE(r.c->model().hovering());
  r.queue.advance(0.05);
  EXPECT_EQ(r.phase(), EdgePhase::tab);

  // Leaving before the peek came: none comes, the dock stays the tab.
  r.at(Zone::body);
  r.queue.advance(0.1);
  r.at(Zone::outside);
  r.queue.advance(1);
  EXPECT_EQ(r.phase(), EdgePhase::tab);
  EXPECT_EQ(r.queue.pendingCount(), 0);
}

TEST(EdgeDockController, TheSliverPeeksDirectlyOrWithoutHoverExpansionTurnsIntoTheTab) {
  Rig r;
  r.defaults->set(key("edgeDockThin"), true);
  r.c->show(false);
  ASSERT_EQ(r.phase(), EdgePhase::sliver);
  r.at(Zone::body);
  r.queue.advance(0.14);
  EXPECT_EQ(r.phase(), EdgePhase::sliver);
  r.queue.advance(0.02);
  EXPECT_EQ(r.phase(), EdgePhase::peek);
  r.at(Zone::outside);
  r.queue.advance(0.05);
  EXPECT_EQ(r.phase(), EdgePhase::sliver);

  r.defaults->set(key(Setting::hoverExpands), false);
  r.at(Zone::body);
  EXPECT_EQ(r.phase(), EdgePhase::tab);
  EXPECT_EQ(r.queue.pendingCount(), 0);
  r.queue.advance(1);
  EXPECT_EQ(r.phase(), EdgePhase::tab);
  r.at(Zone::outside);
  r.queue.advance(0.05);
  EXPECT_EQ(r.phase(), EdgePhase::sliver);
}

TEST(EdgeDockController, TheGripCancelsAPendingPeekAndTheBodyStartsItAgain) {
  Rig r;
  r.c->show(false);
  r.at(Zone::body);
  r.queue.advance(0.1);
  r.at(Zone::grip);
  EXPECT_EQ(r.c->zone(), Zone::grip);
  EXPECT_TRUE(r.c->model().onGrip());
  r.queue.advance(1);
  EXPECT_EQ(r.phase(), EdgePhase::tab);

  r.at(Zone::body);
  EXPECT_FALSE(r.c->model().onGrip());
  r.queue.advance(0.1);
  EXPECT_EQ(r.phase(), EdgePhase::tab);  // a new delay, not the rest of the old one
  r.queue.advance(0.05);
  EXPECT_EQ(r.phase(), EdgePhase::peek);
}

TEST(EdgeDockController, ToastsEndAtRestAndAreDroppedWhileExpanded) {
  Rig r;
  r.c->show(false);
  // Over a peek: the toast replaces it and ends at rest, not at the peek.
  r.at(Zone::body);
  r.queue.advance(0.15);
  ASSERT_EQ(r.phase(), EdgePhase::peek);
  r.c->toast("Copied", false, 1.8);
  EXPECT_EQ(r.phase(), EdgePhase::toast);
  r.queue.advance(1.8);
  EXPECT_EQ(r.phase(), EdgePhase::tab);

  // Two in a row: the second lasts its own time from its own call.
  r.c->toast("first", false, 1.8);
  r.queue.advance(1.0);
  r.c->toast("second", true, 1.8);
  EXPECT_EQ(r.c->model().toast(), (BrumletBar::IslandToast{"second", true}));
  r.queue.advance(1.0);
  EXPECT_EQ(r.phase(), EdgePhase::toast);
  r.queue.advance(0.8);
  EXPECT_EQ(r.phase(), EdgePhase::tab);

  // Expanded: dropped, not queued; a collapse leaves a toast to its timer.
  r.c->toggle();
  r.c->toast("dropped", false, 1.8);
  EXPECT_EQ(r.phase(), EdgePhase::expanded);
  EXPECT_EQ(r.c->model().toast().text, "second");
  r.c->collapse();
  r.c->toast("third", false, 2);
  r.c->collapse();
  EXPECT_EQ(r.phase(), EdgePhase::toast);
  r.queue.advance(2);
  EXPECT_EQ(r.phase(), EdgePhase::tab);
}

TEST(EdgeDockController, ToggleResignAndCollapseFollowTheTable) {
  Rig r;
  r.c->show(false);
  BrumletBar::KeyPanel& panel = *r.c->panel();
  EXPECT_EQ(panel.windowTitle(), "Brumlet side dock");
  EXPECT_EQ(static_cast<unsigned>(panel.collectionBehavior()), 337u);
  EXPECT_FALSE(panel.opensOnClick());

  r.c->toggle();
  EXPECT_EQ(r.phase(), EdgePhase::expanded);
  EXPECT_TRUE(r.c->pinned());
  EXPECT_TRUE(panel.opened());
  EXPECT_TRUE(panel.opensOnClick());
  EXPECT_EQ(r.c->body().focusTick(), 1);
  // Pinned: leaving keeps it open.
  r.at(Zone::body);
  r.at(Zone::outside);
  r.queue.advance(1);
  EXPECT_EQ(r.phase(), EdgePhase::expanded);
  r.c->toggle();
  EXPECT_EQ(r.phase(), EdgePhase::tab);
  EXPECT_FALSE(r.c->pinned());
  EXPECT_FALSE(panel.opened());

  // Resigning closes a pinned dock; the body's menu runs its leave first.
  r.c->toggle();
  panel.onResignKey();
  EXPECT_EQ(r.phase(), EdgePhase::tab);
  r.c->toggle();
  r.c->body().onLeave();
  EXPECT_EQ(r.phase(), EdgePhase::tab);
  EXPECT_FALSE(r.c->pinned());

  // A tap on the model is the toggle.
  r.c->model().onTap();
  EXPECT_EQ(r.phase(), EdgePhase::expanded);
  // show() starts collapsed.
  r.c->show(false);
  EXPECT_EQ(r.phase(), EdgePhase::tab);
}

TEST(EdgeDockController, ALaterOpeningShowsTheKeptBodyAsFreshAsTheFirst) {
  Rig r;
  r.picker.load(brumlet_test::terminals(12, 4));
  r.c->show(false);
  r.c->toggle();
  auto* body = r.c->view()->face()->findChild<BrumletBar::IslandBody*>();
  ASSERT_NE(body, nullptr);
  QApplication::setActiveWindow(r.c->panel());
  ASSERT_TRUE(brumlet_test::waitFor([&] { return body->searchField()->hasFocus(); }));
  const auto first = r.picker.model.selected();
  ASSERT_TRUE(first.has_value());

  // Typed into, the selection moved down and the cards scrolled, then closed.
  QTest::keyClicks(body->searchField(), "step");
  ASSERT_EQ(body->list(), BrumletBar::IslandBody::List::rows);
  QTest::keyClick(body->searchField(), Qt::Key_Down);
  r.picker.model.setQuery({});
  QTest::keyClick(body->searchField(), Qt::Key_Down);
  QScrollBar* scroll = body->cardList()->verticalScrollBar();
  scroll->setValue(scroll->maximum());
  ASSERT_NE(r.picker.model.selected(), first);
  QTest::keyClicks(body->searchField(), "make");
  r.c->collapse();
  ASSERT_EQ(r.phase(), EdgePhase::tab);
  EXPECT_TRUE(body->isHidden() || !body->isVisibleTo(r.c->view())) << "kept out of sight while closed";

  // Something else holds the focus when it opens again.
  QLineEdit elsewhere(r.c->panel());
  elsewhere.show();
  elsewhere.setFocus();
  r.c->toggle();
  EXPECT_EQ(r.c->view()->face()->findChild<BrumletBar::IslandBody*>(), body) << "the same body, not a new one";
  EXPECT_TRUE(body->isVisibleTo(r.c->view()));
  EXPECT_EQ(body->searchField()->text(), "");
  EXPECT_EQ(r.picker.model.query(), "");
  EXPECT_EQ(body->list(), BrumletBar::IslandBody::List::cards);
  EXPECT_EQ(r.picker.model.selected(), first);
  EXPECT_EQ(scroll->value(), 0) << "the cards from the top";
  EXPECT_TRUE(brumlet_test::waitFor([&] { return body->searchField()->hasFocus(); }));
}

TEST(EdgeDockController, TheBodyBuiltWhileIdleIsKeptOutOfSightAndShownFreshByEveryOpening) {
  Rig r;
  r.picker.load(brumlet_test::terminals(12, 4));
  r.c->show(false);
  r.c->prebuild();
  QWidget* kept = r.c->view()->body();
  ASSERT_NE(kept, nullptr);
  auto* body = kept->findChild<BrumletBar::IslandBody*>();
  ASSERT_NE(body, nullptr);
  EXPECT_FALSE(kept->isVisibleTo(r.c->view())) << "nothing shown while the dock rests";
  EXPECT_EQ(r.phase(), EdgePhase::tab);
  EXPECT_EQ(r.c->panel()->geometry(), QRect(r.c->view()->mapToGlobal(r.c->view()->dockRect().toAlignedRect().topLeft()) -
                                                QPoint(4, 4),
                                            QSize(34 + 4, 132 + 8)))
      << "building it leaves the window the tab's part";
  r.c->prebuild();
  EXPECT_EQ(r.c->view()->body(), kept) << "built once";

  QLineEdit elsewhere(r.c->panel());
  elsewhere.show();
  for (int opening = 1; opening <= 3; ++opening) {
    elsewhere.setFocus();
    r.c->toggle();
    // What the window system does for the key panel's activation.
    QApplication::setActiveWindow(r.c->panel());
    EXPECT_EQ(r.c->view()->face(), kept) << opening;
    EXPECT_TRUE(kept->isVisibleTo(r.c->view())) << opening;
    EXPECT_EQ(body->searchField()->text(), "") << opening;
    EXPECT_EQ(r.picker.model.query(), "") << opening;
    EXPECT_EQ(body->list(), BrumletBar::IslandBody::List::cards) << opening;
    EXPECT_TRUE(brumlet_test::waitFor([&] { return body->searchField()->hasFocus(); })) << opening;
    QTest::keyClicks(body->searchField(), "step");
    ASSERT_EQ(body->list(), BrumletBar::IslandBody::List::rows) << opening;
    r.c->collapse();
    ASSERT_EQ(r.phase(), EdgePhase::tab);
  }
}

TEST(EdgeDockController, TheHitRectangleIsTheInputRegionAndTheGripIsTheTabsLowerStrip) {
  Rig r;
  r.c->show(false);
  const QRectF tab = r.c->shapeRect();
  EXPECT_EQ(tab.size(), QSizeF(34, 132));
  EXPECT_EQ(tab.right(), r.c->windowFrame().width());
  EXPECT_EQ(r.c->hitRect(), tab.adjusted(-4, -4, 4, 4));
  EXPECT_EQ(r.input(), QRegion(r.c->hitRect().toAlignedRect()));

  // Below the tab's top: the grip from 90 down to the hit rectangle's end
  // (136); `onGrip`'s 154 lies outside it.
  const struct {
    double fromTop;
    Zone zone;
  } cases[] = {{-4.5, Zone::outside}, {-3.5, Zone::body}, {89.5, Zone::body}, {90, Zone::grip},
               {135.5, Zone::grip},   {136.5, Zone::outside}, {154, Zone::outside}};
  for (const auto& c : cases) {
    r.at(Zone::outside);
    r.c->mouse(QPointF(tab.center().x(), tab.top() + c.fromTop));
    EXPECT_EQ(r.c->zone(), c.zone) << c.fromTop;
  }
  r.c->mouse(QPointF(tab.left() - 4.5, tab.center().y()));
  EXPECT_EQ(r.c->zone(), Zone::outside);
  r.c->mouse(QPointF(tab.left() - 3.5, tab.center().y()));
  EXPECT_EQ(r.c->zone(), Zone::body);
  r.at(Zone::outside);
  r.queue.advance(1);

  // The sliver: 12 beside and 14 above and below; the region follows.
  r.defaults->set(key("edgeDockThin"), true);
  r.c->layout();
  const QRectF sliver = r.c->shapeRect();
  EXPECT_EQ(sliver.size(), QSizeF(6, 78));
  EXPECT_EQ(r.c->hitRect(), sliver.adjusted(-12, -14, 12, 14));
  EXPECT_EQ(r.input(), QRegion(r.c->hitRect().toAlignedRect()));
  r.c->mouse(QPointF(sliver.left() - 11.5, sliver.top() - 13.5));
  EXPECT_EQ(r.c->zone(), Zone::body);
  r.c->mouse(QPointF(sliver.left() - 12.5, sliver.center().y()));
  EXPECT_EQ(r.c->zone(), Zone::outside);
  r.c->mouse(QPointF(sliver.center().x(), sliver.bottom() + 14.5));
  EXPECT_EQ(r.c->zone(), Zone::outside);

  // Expanded: the measured body, 4 around it.
  r.c->toggle();
  const QRectF body = r.c->shapeRect();
  EXPECT_EQ(body.size(), r.c->model().shapeSize());
  EXPECT_GT(body.width(), 400);
  EXPECT_EQ(r.input(), QRegion(r.c->hitRect().toAlignedRect()));
}

TEST(EdgeDockController, TheFirstSpotIsTheRightEdgeAt62PercentOfTheRange) {
  Rig r;
  r.c->show(false);
  const QRect window = r.c->windowFrame();
  EXPECT_EQ(window.right() + 1, 1440);
  EXPECT_EQ(window.width(), 600);
  EXPECT_EQ(window.height(), 640 + 44);
  EXPECT_NEAR(r.tabCentre().y(), rangeY(0.62), 0.5);
  EXPECT_EQ(r.tabCentre().x(), 1440 - 17);
  // The view draws the tab where the controller places it.
  EXPECT_EQ(r.drawn().center(), r.tabCentre());
  EXPECT_EQ(r.c->model().side(), EdgeSide::right);
}

TEST(EdgeDockController, AtRestTheWindowIsTheTabsPartOfTheFrameAndTheWholeFrameWhileTheDockIsOut) {
  Rig r;
  // What bm would answer; the opening asks for it.
  r.picker.world = brumlet_test::terminals(3, 2);
  r.c->show(false);
  const QRect frame = r.c->windowFrame();
  const auto resting = [&] {
    const QRect part = (r.c->hitRect().toAlignedRect() | r.c->view()->dockRect().toAlignedRect()) &
                       QRect(QPoint(), r.c->windowFrame().size());
    return part.translated(r.c->windowFrame().topLeft());
  };
  const auto checkResting = [&](const char* when) {
    EXPECT_EQ(r.c->panel()->geometry(), resting()) << when;
    EXPECT_LE(r.c->panel()->width(), 34 + 4) << when;
    // The view is the whole frame's, placed so the tab is drawn where the frame has it.
    EXPECT_EQ(r.c->view()->size(), r.c->windowFrame().size()) << when;
    const QRectF dock = r.c->view()->dockRect();
    EXPECT_EQ(QRectF(r.c->view()->mapToGlobal(dock.topLeft()), dock.size()), r.drawn()) << when;
  };
  checkResting("shown");
  // Out of rest the window is the whole frame, but only once the first frame
  // of the move has been drawn in the resting window: peeking, opened, a toast.
  QRect part;
  const auto leaving = [&](const char* when) {
    EXPECT_EQ(r.c->panel()->geometry(), part) << when << ": the first frame in the resting window";
    EXPECT_EQ(r.input(), QRegion(r.c->hitRect().toAlignedRect())) << when;
    EXPECT_TRUE(brumlet_test::waitFor([&] { return r.c->panel()->geometry() == frame; })) << when << ": grown";
    EXPECT_EQ(r.c->panel()->pos(), r.c->view()->mapToGlobal(QPoint())) << when << ": the view fills the window";
    EXPECT_EQ(r.input(), QRegion(r.c->hitRect().toAlignedRect())) << when;
  };

  part = r.c->panel()->geometry();
  r.at(Zone::body);
  r.queue.advance(0.15);
  ASSERT_EQ(r.phase(), EdgePhase::peek);
  leaving("peeking");
  r.at(Zone::outside);
  r.queue.advance(1);
  ASSERT_EQ(r.phase(), EdgePhase::tab);
  checkResting("after the peek");

  // The opening's picker load waits for the same frame.
  part = r.c->panel()->geometry();
  r.c->toggle();
  EXPECT_TRUE(r.picker.model.cards().isEmpty()) << "bm asked before the first frame";
  leaving("opened");
  EXPECT_EQ(r.picker.model.cards().size(), 3);
  r.c->collapse();
  checkResting("closed");

  part = r.c->panel()->geometry();
  r.c->toast("copied", false, 1);
  leaving("a toast");
  r.queue.advance(1);
  checkResting("after the toast");

  // Closed again before its first frame was drawn, the window stays the tab's part.
  part = r.c->panel()->geometry();
  r.c->toggle();
  r.c->collapse();
  checkResting("opened and closed at once");
  QCoreApplication::processEvents();
  checkResting("after the frame");

  // Dragged, the whole frame moves with the mouse; dropped, the tab's part again.
  r.pointer = r.tabCentre();
  r.c->drag(false);
  EXPECT_EQ(r.c->panel()->geometry(), frame) << "the drag's start";
  r.pointer += QPointF(-300, -100);
  r.c->drag(false);
  EXPECT_EQ(r.c->panel()->geometry(), r.c->windowFrame()) << "dragged";
  EXPECT_EQ(r.tabCentre(), r.pointer);
  r.c->drag(true);
  checkResting("dropped");

  // Thin: the sliver's part, its wider hit rectangle inside.
  r.defaults->set(key("edgeDockThin"), true);
  r.c->layout();
  ASSERT_EQ(r.phase(), EdgePhase::sliver);
  EXPECT_EQ(r.c->panel()->geometry(), resting());
  EXPECT_EQ(r.input(), QRegion(r.c->hitRect().toAlignedRect()));
}

TEST(EdgeDockController, ADropAQuarterUpOnTheLeftIsSavedAndDrawnThere) {
  Rig r;
  r.c->show(false);
  r.at(Zone::body);
  r.queue.advance(0.15);
  ASSERT_EQ(r.phase(), EdgePhase::peek);

  // A drag from the peek: the tab, detached, its centre under the mouse.
  r.pointer = QPointF(1400, 300);
  r.c->drag(false);
  EXPECT_TRUE(r.c->dragging());
  EXPECT_EQ(r.phase(), EdgePhase::tab);
  EXPECT_TRUE(r.c->model().detached());
  EXPECT_EQ(r.tabCentre(), r.pointer);
  r.pointer = QPointF(700, 500);
  r.c->drag(false);
  EXPECT_EQ(r.tabCentre(), r.pointer);
  EXPECT_EQ(r.spot(), "");  // nothing saved while moving
  // Zones are ignored while dragging.
  r.c->hover(Zone::outside);
  r.c->hover(Zone::body);
  EXPECT_EQ(r.queue.pendingCount(), 0);

  // Let go where no move was reported: the drop is where the mouse is.
  r.pointer = QPointF(200, std::round(rangeY(0.25)));
  r.c->drag(true);
  EXPECT_FALSE(r.c->dragging());
  EXPECT_EQ(r.spot(), "left,0.250");
  EXPECT_EQ(r.screen(), "main");
  EXPECT_EQ(r.c->model().side(), EdgeSide::left);
  EXPECT_FALSE(r.c->model().detached());
  EXPECT_EQ(r.c->panel()->x(), 0);
  EXPECT_EQ(r.tabCentre(), QPointF(17, std::round(rangeY(0.25))));
  EXPECT_EQ(r.drawn().center(), r.tabCentre());
  // Without a compositor the window is cut to the dock as now drawn.
  ASSERT_TRUE(r.c->panel()->outlinePath());
  EXPECT_EQ(r.c->panel()->outlinePath()->boundingRect().translated(r.inFrame()), r.c->view()->dockRect());
  // The mouse was left off the tab: nothing lit.
  EXPECT_FALSE(r.c->justMoved());
  EXPECT_EQ(r.c->zone(), Zone::outside);

  // An end without a drag does nothing.
  const QRect settled = r.c->panel()->geometry();
  r.c->drag(true);
  EXPECT_EQ(r.c->panel()->geometry(), settled);

  // Read back by the next showing (the saved spot's three decimals may
  // move the hit rectangle, and the window round it, by a fraction).
  const QRect frame = r.c->windowFrame();
  const QRectF dock = r.drawn();
  r.c->show(false);
  EXPECT_EQ(r.c->windowFrame(), frame);
  EXPECT_EQ(r.drawn(), dock);
}

TEST(EdgeDockController, AfterADropOnTheTabTheGripIsLitAndNoPeekComesUntilTheMouseLeft) {
  Rig r;
  r.c->show(false);
  r.dragTo(QPointF(1440 - 17, 400));
  EXPECT_TRUE(r.c->justMoved());
  EXPECT_EQ(r.c->zone(), Zone::grip);
  EXPECT_TRUE(r.c->model().hovering());
  EXPECT_TRUE(r.c->model().onGrip());

  r.at(Zone::body);
  r.queue.advance(1);
  EXPECT_EQ(r.phase(), EdgePhase::tab);
  r.at(Zone::outside);
  EXPECT_FALSE(r.c->justMoved());
  r.at(Zone::body);
  r.queue.advance(0.15);
  EXPECT_EQ(r.phase(), EdgePhase::peek);
}

TEST(EdgeDockController, AtTheTopOfTheRangeTheTabStaysUnderTheMouse) {
  Rig r;
  r.defaults->set(key("edgeDockSpot"), "right,1");
  r.c->show(false);
  // The drawn tab's centre is the one drags start from.
  const QPointF drawn = r.drawn().center();
  EXPECT_EQ(r.tabCentre(), drawn);
  const QRect before = r.c->windowFrame();
  r.pointer = drawn;
  r.c->drag(false);
  EXPECT_EQ(r.c->windowFrame(), before) << "the dock jumped at the drag's start";
  // Dropped a little lower: the tab stays where the mouse let it go.
  r.pointer = drawn + QPointF(0, 40);
  r.c->drag(false);
  r.c->drag(true);
  EXPECT_EQ(r.drawn().center(), r.pointer);
  EXPECT_EQ(r.tabCentre(), r.pointer);
  EXPECT_TRUE(r.c->justMoved());
}

TEST(EdgeDockController, ADropOnTheSecondScreenIsRememberedUntilThatScreenIsGone) {
  Rig r;
  r.screens.set({kMain, kSecond});
  r.c->show(false);
  // Let go there, handled with the pointer already back on the main screen.
  r.dragTo(QPointF(3000, 540), true);
  EXPECT_EQ(r.screen(), "HDMI-1");
  EXPECT_EQ(r.spot(), "right,0.500");
  EXPECT_EQ(r.c->panel()->geometry().right() + 1, 1440 + 1920);

  // The next start: there again.
  Rig again;
  again.screens.set({kMain, kSecond});
  again.defaults->set(key("edgeDockSpot"), r.spot());
  again.defaults->set(key("edgeDockScreen"), r.screen());
  again.c->show(false);
  EXPECT_EQ(again.c->panel()->geometry(), r.c->panel()->geometry());
  // The screen is unplugged: laid out on the primary at once.
  again.screens.set({kMain});
  EXPECT_EQ(again.c->panel()->geometry().right() + 1, 1440);
  EXPECT_NEAR(again.tabCentre().y(), rangeY(0.5), 0.5);
}

TEST(EdgeDockController, ThinDocksAreDroppedAsTheTabAndTheSettingAppliesAtTheNextLayout) {
  Rig r;
  r.defaults->set(key("edgeDockThin"), true);
  r.c->show(false);
  ASSERT_EQ(r.phase(), EdgePhase::sliver);
  r.dragTo(QPointF(300, 400));
  EXPECT_EQ(r.phase(), EdgePhase::tab);
  r.at(Zone::body);
  EXPECT_EQ(r.phase(), EdgePhase::tab);
  r.at(Zone::outside);
  r.queue.advance(0.05);
  EXPECT_EQ(r.phase(), EdgePhase::sliver);

  r.defaults->set(key("edgeDockThin"), false);
  EXPECT_EQ(r.phase(), EdgePhase::sliver);
  r.c->applySize();
  EXPECT_EQ(r.phase(), EdgePhase::tab);
  // Not over a peek.
  r.at(Zone::body);
  r.queue.advance(0.15);
  r.defaults->set(key("edgeDockThin"), true);
  r.c->layout();
  EXPECT_EQ(r.phase(), EdgePhase::peek);
}

TEST(EdgeDockController, ResetPositionForgetsTheSpotAndPlacesItOnlyWhenShown) {
  Rig r;
  r.screens.set({kMain, kSecond});
  r.defaults->set(key("edgeDockSpot"), "left,0.100");
  r.defaults->set(key("edgeDockScreen"), "HDMI-1");
  r.c->resetPosition();
  EXPECT_FALSE(r.defaults->contains(key("edgeDockSpot")));
  EXPECT_FALSE(r.defaults->contains(key("edgeDockScreen")));
  EXPECT_EQ(r.c->panel(), nullptr);

  r.c->show(false);
  r.dragTo(QPointF(2000, 300));
  ASSERT_EQ(r.screen(), "HDMI-1");
  r.c->resetPosition();
  EXPECT_EQ(r.c->panel()->geometry().right() + 1, 1440);
  EXPECT_NEAR(r.tabCentre().y(), rangeY(0.62), 0.5);

  // Hidden: only the keys go; the next showing finds the first spot.
  r.dragTo(QPointF(2000, 300));
  r.c->orderOut();
  const QRect hidden = r.c->panel()->geometry();
  r.c->resetPosition();
  EXPECT_EQ(r.c->panel()->geometry(), hidden);
  EXPECT_FALSE(r.defaults->contains(key("edgeDockScreen")));
}

TEST(EdgeDockController, TheBodyTakesTheScreensHeightButNeverLessThan360) {
  const struct {
    int usable;
    double body, window;
  } cases[] = {{700, 656, 700}, {380, 360, 380}, {873, 829, 873}};
  for (const auto& c : cases) {
    Rig r;
    r.defaults->set(key(Setting::maxHeight), 900);
    r.screens.set({ScreenInfo{QStringLiteral("low"), QRect(0, 0, 1440, c.usable), QRect(0, 0, 1440, c.usable), 1,
                              true}});
    r.c->show(false);
    EXPECT_EQ(r.c->body().size().maxHeight, c.body) << c.usable;
    EXPECT_EQ(r.c->windowFrame().height(), c.window) << c.usable;
  }
  // Widths: clamped, and never narrower than the toast card.
  Rig r;
  r.defaults->set(key(Setting::maxWidth), 300);
  r.c->show(false);
  EXPECT_EQ(r.c->body().size().maxWidth, 480);
  EXPECT_EQ(r.c->windowFrame().width(), 480);
  for (const QVariant& bad : {QVariant(std::numeric_limits<double>::quiet_NaN()), QVariant(QStringLiteral("inf"))}) {
    r.defaults->set(key(Setting::maxWidth), bad);
    r.defaults->set(key(Setting::maxHeight), bad);
    r.c->applySize();
    EXPECT_EQ(r.c->body().size().maxWidth, 600) << bad.toString().toStdString();
    EXPECT_EQ(r.c->body().size().maxHeight, 640) << bad.toString().toStdString();
  }
}

TEST(EdgeDockController, BadStoredSpotsAndScreensGiveTheFirstSpotOnThePrimary) {
  const struct {
    const char* text;
    EdgeSide side;
    double fraction;
  } spots[] = {{"up,0.5", EdgeSide::right, 0.62},
               {"left,abc", EdgeSide::right, 0.62},
               {"", EdgeSide::right, 0.62},
               {"left,2", EdgeSide::left, 1}};
  for (const auto& s : spots) {
    Rig r;
    r.defaults->set(key("edgeDockSpot"), QString::fromLatin1(s.text));
    r.c->show(false);
    EXPECT_EQ(r.c->model().side(), s.side) << s.text;
    const double expected = s.fraction == 1 ? 27 + 88 : rangeY(s.fraction);  // the top: clear of the shoulders
    EXPECT_NEAR(r.tabCentre().y(), expected, 0.5) << s.text;
  }
  for (const QVariant& stored : {QVariant(QStringLiteral("HDMI-9")), QVariant(7), QVariant(QString())}) {
    Rig r;
    r.screens.set({kSecond, kMain});  // the primary moves first
    r.defaults->set(key("edgeDockScreen"), stored);
    r.c->show(false);
    EXPECT_EQ(r.c->panel()->geometry().right() + 1, 1440) << stored.toString().toStdString();
  }
}

TEST(EdgeDockController, WithoutAScreenNothingIsShown) {
  Rig r;
  r.screens.set({});
  r.c->show(false);
  EXPECT_FALSE(r.c->panel()->isVisible());
  r.c->layout();
  r.c->applySize();
  EXPECT_FALSE(r.c->panel()->isVisible());
  r.screens.set({kMain});
  r.c->show(false);
  EXPECT_TRUE(r.c->panel()->isVisible());
}

}  // namespace
