// The island's controller over fake screens and a fake clock: every phase
// change by hover, toggle, resign, collapse and toast; the hit test; the
// notch placement below a top panel; the floating pill's settling, opening
// direction, size, save and restore, and what it makes of bad settings.
#include "BrumletBar/island/IslandController.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "BrumletBar/island/IslandView.hpp"
#include "BrumletBar/overlay/IslandBody.hpp"
#include "BrumletBar/overlay/KeyPanel.hpp"
#include "BrumletBar/widgets/FakeScreens.hpp"
#include "BrumletKit/AppNotifications.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/FakeMainQueue.hpp"
#include "BrumletKit/IslandSetting.hpp"
#include "tests/BrumletBar/island/IslandFixture.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Interaction.hpp"
#include "tests/BrumletBar/rig/Spin.hpp"

namespace {

using BrumletBar::IslandController;
using BrumletBar::ScreenInfo;
using BrumletKit::FloatingPlacement;
using BrumletKit::IslandPhase;
using BrumletKit::Rect;
namespace Setting = BrumletKit::IslandSetting;
using brumlet_test::spinUntil;

// 1440 × 900 with a 27 px top panel (the work area's top).
const ScreenInfo kMain{QStringLiteral("main"), QRect(0, 0, 1440, 900), QRect(0, 27, 1440, 873), 1, true};
const ScreenInfo kSecond{QStringLiteral("second"), QRect(1440, 0, 1920, 1080), QRect(1440, 0, 1920, 1080), 1, false};

struct Rig {
  brumlet_test::IslandFixture island;
  BrumletKit::FakeMainQueue queue;
  BrumletBar::FakeScreens screens{{kMain}};
  std::unique_ptr<BrumletKit::Defaults> defaults = BrumletKit::Defaults::inMemory();
  BrumletKit::AppNotifications notifications;
  std::unique_ptr<IslandController> c;
  QPointF pointer;

  Rig() {
    defaults->registerDefaults(Setting::defaults());
    c = std::make_unique<IslandController>(island.picker.model, BrumletBar::IslandActions{},
                                           IslandController::Sources{*defaults, queue, notifications, &screens});
    c->cursor = [this] { return pointer; };
  }
  IslandPhase phase() { return c->model().phase(); }
  /// The hover answer for a point just inside or outside the hit rectangle.
  void at(bool inside) {
    const QRectF hit = c->hitRect();
    c->mouse(inside ? hit.center() : hit.topLeft() - QPointF(1, 1));
  }
  QString saved() { return defaults->string(QString::fromLatin1(FloatingPlacement::defaultsKey)).value_or(""); }
  /// The floating pill in Qt coordinates (its anchored corner's rectangle).
  QRectF pillOnScreen() {
    const QRectF visible = c->visibleRect();
    return visible.translated(c->panel()->pos());
  }
};

TEST(IslandController, HoverExpandsAfterItsDelayAndCollapsesAfterLeaving) {
  Rig r;
  r.c->show(false);
  r.at(true);
  r.queue.advance(0.14);
  EXPECT_EQ(r.phase(), IslandPhase::collapsed);
  r.queue.advance(0.02);
  EXPECT_EQ(r.phase(), IslandPhase::expanded);
  EXPECT_FALSE(r.c->pinned());

  // The same answer twice schedules nothing.
  r.at(true);
  EXPECT_EQ(r.queue.pendingCount(), 0);

  // Out and back in within the collapse delay: still open.
  r.at(false);
  r.queue.advance(0.03);
  r.at(true);
  r.queue.advance(1);
  EXPECT_EQ(r.phase(), IslandPhase::expanded);

  r.at(false);
  r.queue.advance(0.05);
  EXPECT_EQ(r.phase(), IslandPhase::collapsed);
  EXPECT_EQ(r.c->model().panelSize(), QSizeF());

  // Without hover expansion the mouse opens nothing; a shortcut still does,
  // and an island opened by hover still closes when the mouse leaves.
  r.defaults->set(Setting::hoverExpands.name(), false);
  r.at(true);
  EXPECT_EQ(r.queue.pendingCount(), 0);
  r.queue.advance(1);
  EXPECT_EQ(r.phase(), IslandPhase::collapsed);
  r.c->toggle();
  EXPECT_EQ(r.phase(), IslandPhase::expanded);
  r.c->toggle();
  r.defaults->set(Setting::hoverExpands.name(), true);
  r.at(false);
  r.at(true);
  r.queue.advance(0.15);
  ASSERT_EQ(r.phase(), IslandPhase::expanded);
  r.defaults->set(Setting::hoverExpands.name(), false);
  r.at(false);
  r.queue.advance(0.05);
  EXPECT_EQ(r.phase(), IslandPhase::collapsed);
}

TEST(IslandController, ToggleResignAndCollapseFollowTheTable) {
  Rig r;
  r.c->show(false);
  BrumletBar::KeyPanel& panel = *r.c->panel();
  EXPECT_EQ(panel.windowTitle(), "Brumlet island");
  EXPECT_EQ(static_cast<unsigned>(panel.collectionBehavior()), 337u);

  // collapsed → expanded, pinned, opened, focus asked for.
  r.c->toggle();
  EXPECT_EQ(r.phase(), IslandPhase::expanded);
  EXPECT_TRUE(r.c->pinned());
  EXPECT_TRUE(panel.opened());
  EXPECT_EQ(r.c->model().focusTick(), 1);
  EXPECT_TRUE(panel.opensOnClick());

  // Pinned: leaving does not close it.
  r.at(true);
  r.at(false);
  r.queue.advance(1);
  EXPECT_EQ(r.phase(), IslandPhase::expanded);

  // Closed by the shortcut with the mouse resting on it: the hover answer is
  // kept, so it opens by hover again only after leaving and coming back.
  r.at(true);
  r.c->toggle();
  EXPECT_EQ(r.phase(), IslandPhase::collapsed);
  EXPECT_FALSE(r.c->pinned());
  EXPECT_FALSE(panel.opened());
  EXPECT_FALSE(panel.opensOnClick());
  EXPECT_TRUE(r.c->hoverInside());
  r.at(true);
  r.queue.advance(1);
  EXPECT_EQ(r.phase(), IslandPhase::collapsed);

  // Expanded by hover, then the shortcut: pinned and reloaded, still open.
  r.at(false);
  r.at(true);
  r.queue.advance(0.15);
  ASSERT_EQ(r.phase(), IslandPhase::expanded);
  ASSERT_FALSE(r.c->pinned());
  r.c->toggle();
  EXPECT_EQ(r.phase(), IslandPhase::expanded);
  EXPECT_TRUE(r.c->pinned());
  EXPECT_EQ(r.c->model().focusTick(), 2);

  // Pinned, the panel resigns key: collapsed.
  panel.onResignKey();
  EXPECT_EQ(r.phase(), IslandPhase::collapsed);
  EXPECT_FALSE(r.c->pinned());
  // Not pinned, a resign changes nothing.
  r.at(false);
  r.at(true);
  r.queue.advance(0.15);
  panel.onResignKey();
  EXPECT_EQ(r.phase(), IslandPhase::expanded);
  r.c->collapse();
  EXPECT_EQ(r.phase(), IslandPhase::collapsed);

  // show() always starts collapsed.
  r.c->toggle();
  r.c->show(true);
  EXPECT_EQ(r.phase(), IslandPhase::collapsed);
  EXPECT_FALSE(r.c->pinned());
}

TEST(IslandController, ToastsLastTheirOwnTimeAndAreDroppedWhileOpen) {
  Rig r;
  r.c->show(false);
  r.c->toast("first", false, 1.8);
  EXPECT_EQ(r.phase(), IslandPhase::toast);
  r.queue.advance(1.0);
  r.c->toast("second", true, 1.8);
  EXPECT_EQ(r.c->model().toast(), (BrumletBar::IslandToast{"second", true}));
  r.queue.advance(1.0);  // the first one's end has passed
  EXPECT_EQ(r.phase(), IslandPhase::toast);
  r.queue.advance(0.8);
  EXPECT_EQ(r.phase(), IslandPhase::collapsed);

  // Expanding cancels a toast's end; toasts while open are dropped.
  r.c->toast("third", false, 1.8);
  r.c->toggle();
  r.c->toast("dropped", false, 1.8);
  EXPECT_EQ(r.phase(), IslandPhase::expanded);
  EXPECT_EQ(r.c->model().toast().text, "third");
  r.queue.advance(5);
  EXPECT_EQ(r.phase(), IslandPhase::expanded);

  // A collapse leaves a toast to its own end.
  r.c->collapse();
  r.c->toast("fourth", false, 2);
  r.c->collapse();
  EXPECT_EQ(r.phase(), IslandPhase::toast);
  r.queue.advance(2);
  EXPECT_EQ(r.phase(), IslandPhase::collapsed);
}

TEST(IslandController, TheHitRectangleIsTheDrawnIslandGrownByFour) {
  Rig r;
  r.c->show(false);
  const QRectF visible = r.c->visibleRect();
  ASSERT_FALSE(visible.isEmpty());
  EXPECT_EQ(r.c->hitRect(), visible.adjusted(-4, -4, 4, 4));
  EXPECT_EQ(r.c->panel()->inputRegion(), QRegion(r.c->hitRect().toAlignedRect()));

  r.c->mouse(QPointF(visible.right() + 3.5, visible.center().y()));
  EXPECT_TRUE(r.c->hoverInside());
  r.c->mouse(QPointF(visible.right() + 4.5, visible.center().y()));
  EXPECT_FALSE(r.c->hoverInside());
  r.c->mouse(QPointF(visible.center().x(), visible.bottom() + 3.5));
  EXPECT_TRUE(r.c->hoverInside());
  r.c->mouse(std::nullopt);
  EXPECT_FALSE(r.c->hoverInside());
  r.queue.advance(1);

  // The hit area follows the phase: the expanded island's is larger and the
  // input region goes with it.
  r.c->toggle();
  EXPECT_GT(r.c->hitRect().height(), visible.height() + 8);
  EXPECT_EQ(r.c->panel()->inputRegion(), QRegion(r.c->hitRect().toAlignedRect()));
}

TEST(IslandController, TheStripHangsBelowTheTopPanelCentred) {
  Rig r;
  r.c->show(false);
  const QRectF strip = r.pillOnScreen();
  EXPECT_EQ(strip.top(), 33);
  EXPECT_EQ(strip.center().x(), 720);
  EXPECT_EQ(strip.width(), 80);  // clean wings, no notch

  // A screen with a notch 200 wide: the strip spans it and its wings.
  r.c->notchGeometry = [] { return brumlet_test::kNotch; };
  r.c->show(false);
  EXPECT_EQ(r.c->visibleRect().width(), 280);
}

TEST(IslandController, SizesAreClampedAndNoNumberReadsAsTheDefault) {
  struct Case {
    QVariant width;
    double expected;
  };
  const Case cases[] = {{300, 480},          {1200, 900}, {700, 700},        {QStringLiteral("nan"), 600},
                        {QStringLiteral("inf"), 600},     {QStringLiteral("wide"), 480},
                        {std::numeric_limits<double>::quiet_NaN(), 600}};
  for (const Case& c : cases) {
    Rig r;
    r.defaults->set(Setting::maxWidth.name(), c.width);
    r.c->show(false);
    EXPECT_EQ(r.c->model().size().maxWidth, c.expected) << c.width.toString().toStdString();
    r.c->show(true);
    EXPECT_EQ(r.c->model().size().maxWidth, c.expected) << c.width.toString().toStdString();
  }
}

TEST(IslandController, TheFloatingPillStartsTopRightAndSettlesWhereItIsDropped) {
  Rig r;
  r.c->show(true);
  // First place: the usable area's top right less 24.
  QRectF pill = r.pillOnScreen();
  EXPECT_EQ(pill.right(), 1440 - 24);
  EXPECT_EQ(pill.top(), 27 + 24);
  EXPECT_EQ(pill.height(), 30);
  EXPECT_EQ(r.c->model().alignment(), Qt::AlignRight | Qt::AlignTop);

  // Dropped partly off the left: pulled 12 inside; within 32 of the bottom
  // margin line: snapped to it. Lower left opens up and leading.
  r.c->layoutFloating(Rect{-40, 20, 0, 0}, false);
  pill = r.pillOnScreen();
  EXPECT_EQ(pill.left(), 12);
  EXPECT_EQ(pill.bottom(), 900 - 12);
  EXPECT_TRUE(r.c->floating().opensUp);
  EXPECT_EQ(r.c->floating().horizontal, FloatingPlacement::Horizontal::leading);
  EXPECT_EQ(r.c->model().alignment(), Qt::AlignLeft | Qt::AlignBottom);
  EXPECT_EQ(r.saved(), "12,12,leading,up");

  // Read back by the next show to the same place.
  r.c->show(true);
  EXPECT_EQ(r.pillOnScreen(), pill);

  // Animated only when the side and direction stay.
  r.c->layoutFloating(Rect{300, 200, 0, 0}, true);
  EXPECT_TRUE(r.c->lastMoveAnimated());
  r.c->layoutFloating(Rect{1000, 200, 0, 0}, true);
  EXPECT_FALSE(r.c->lastMoveAnimated());
  EXPECT_EQ(r.c->floating().horizontal, FloatingPlacement::Horizontal::trailing);
}

TEST(IslandController, TheBodyGetsTheRoomItHasButNeverLessThan360) {
  Rig r;
  r.c->show(true);
  r.defaults->set(Setting::maxHeight.name(), 900);
  // Opening down from the pill's top (kit y 480) to 12 above the usable
  // bottom, less the pill.
  r.c->layoutFloating(Rect{700, 450, 0, 0}, false);
  ASSERT_FALSE(r.c->floating().opensUp);
  EXPECT_EQ(r.c->model().size().maxHeight, 480 - 12 - 30);
  r.c->toggle();
  EXPECT_EQ(r.c->panel()->height(), 480 - 12 - 30 + 30);
  r.c->collapse();
  r.c->layoutFloating(Rect{700, 700, 0, 0}, false);
  EXPECT_EQ(r.c->model().size().maxHeight, 730 - 12 - 30);

  // A low screen: less room than 360, still 360.
  r.screens.set({ScreenInfo{QStringLiteral("low"), QRect(0, 0, 1440, 600), QRect(0, 0, 1440, 600), 1, true}});
  r.c->layoutFloating(Rect{700, 320, 0, 0}, false);
  ASSERT_FALSE(r.c->floating().opensUp);
  EXPECT_EQ(r.c->model().size().maxHeight, 360);
}

TEST(IslandController, TheWindowIsTheStripWhileItRestsAndTheWholeIslandWhileItOpens) {
  // Opening down from the top right (the window grows to the left and down
  // from the pill's corner), opening up from the lower left, and centred at
  // the top: each collapsed strip rests in a window of its widest width and
  // its height, plus the hit margin on the sides facing the island's room.
  // The detailed pill is widest while a command runs (76 + 190).
  struct Case {
    const char* name;
    bool floating;
    const char* style;
    std::optional<Rect> pill;
    QSize resting;
  };
  const Case cases[] = {{"top right", true, "clean", std::nullopt, QSize(80 + 4, 30 + 4)},
                        {"top right, detailed", true, "detailed", std::nullopt, QSize(76 + 190 + 4, 30 + 4)},
                        {"lower left", true, "clean", Rect{20, 20, 0, 0}, QSize(80 + 4, 30 + 4)},
                        {"centred", false, "clean", std::nullopt, QSize(80 + 8, 30 + 4)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    r.defaults->set(Setting::floatingStyle.name(), QString::fromLatin1(c.style));
    r.c->show(c.floating);
    if (c.pill) r.c->layoutFloating(*c.pill, false);
    const QRectF pill = r.pillOnScreen();
    EXPECT_EQ(r.c->panel()->size(), c.resting);
    EXPECT_TRUE(QRectF(r.c->panel()->geometry()).contains(pill));
    EXPECT_EQ(r.c->panel()->inputRegion(), QRegion(r.c->hitRect().toAlignedRect()));

    // Grown before it moves: the open island's room, from the strip's place.
    r.c->toggle();
    const QSize whole = r.c->panel()->size();
    EXPECT_GE(whole.width(), 600);
    EXPECT_GE(whole.height(), 360);
    EXPECT_TRUE(r.c->visibleRect().translated(r.c->panel()->pos()).contains(pill));

    // Closing: the whole window until the island stands collapsed, then the strip's again.
    r.c->collapse();
    EXPECT_EQ(r.c->panel()->size(), whole);
    ASSERT_TRUE(brumlet_test::spinUntil([&] { return r.c->panel()->size() == c.resting; }));
    EXPECT_EQ(r.pillOnScreen(), pill);

    // A toast has the whole window while it shows.
    r.c->toast("copied", false, 1.8);
    EXPECT_EQ(r.c->panel()->size(), whole);
    r.queue.advance(1.8);
    ASSERT_TRUE(brumlet_test::spinUntil([&] { return r.c->panel()->size() == c.resting; }));
    EXPECT_EQ(r.pillOnScreen(), pill);

    // A running command widens the detailed strip within the same window.
    const QRect resting = r.c->panel()->geometry();
    auto* view = r.c->panel()->findChild<BrumletBar::IslandView*>();
    ASSERT_NE(view, nullptr);
    int rests = 0;
    const QMetaObject::Connection counting =
        QObject::connect(view, &BrumletBar::IslandView::cameToRest, [&rests] { ++rests; });
    r.c->update(BrumletKit::MenuState{1, false, std::nullopt}, QStringLiteral("cargo build"));
    // The wider strip stands at its measure, and the window has been fitted to it.
    ASSERT_TRUE(spinUntil([&] { return rests > 0 && !view->moving(); }));
    QObject::disconnect(counting);
    EXPECT_EQ(r.c->panel()->geometry(), resting);
    EXPECT_TRUE(QRectF(QPointF(0, 0), resting.size()).contains(r.c->visibleRect()));
  }
}

TEST(IslandController, ADragThatOutlastsTheClosingKeepsThePillUnderThePointer) {
  Rig r;
  r.c->show(true);
  const QSize resting = r.c->panel()->size();
  const QRectF pill = r.pillOnScreen();
  r.c->toggle();
  r.pointer = QPointF(1380, 60);
  r.c->drag(false, QSizeF(0, 0));
  r.pointer = QPointF(1280, 160);
  r.c->drag(false, QSizeF(-100, 100));
  // The island stands collapsed mid-drag: the window shrinks where the pill is.
  ASSERT_TRUE(brumlet_test::spinUntil([&] { return r.c->panel()->size() == resting; }));
  EXPECT_EQ(r.pillOnScreen(), pill.translated(-100, 100));
  r.pointer = QPointF(1180, 260);
  r.c->drag(false, QSizeF(-200, 200));
  EXPECT_EQ(r.pillOnScreen(), pill.translated(-200, 200));
  r.c->drag(true, QSizeF(-200, 200));
  EXPECT_EQ(r.pillOnScreen(), pill.translated(-200, 200));
  EXPECT_EQ(r.c->panel()->size(), resting);
}

TEST(IslandController, BadStoredPlacesGiveAPillInsideTheMainScreen) {
  const char* bad[] = {"abc", "1,2,3", "1e999,5,leading,up", "5000,5000,trailing,down", "-3000,200,leading,down"};
  for (const char* text : bad) {
    Rig r;
    r.screens.set({kMain, kSecond});
    r.defaults->set(QString::fromLatin1(FloatingPlacement::defaultsKey), QString::fromLatin1(text));
    r.screens.set({kMain});  // the second screen is gone
    r.c->show(true);
    const QRectF pill = r.pillOnScreen();
    EXPECT_TRUE(QRectF(kMain.available).adjusted(12, 12, -12, -12).contains(pill)) << text;
  }
}

TEST(IslandController, DraggingMovesThePillIgnoresHoverAndSettlesOnDrop) {
  Rig r;
  r.c->show(true);
  r.at(true);
  r.queue.advance(0.15);
  ASSERT_EQ(r.phase(), IslandPhase::expanded);
  const QPoint start = r.c->panel()->pos();

  r.pointer = QPointF(1300, 70);
  r.c->drag(false, QSizeF(0, 0));
  EXPECT_EQ(r.phase(), IslandPhase::collapsed);  // the start of a drag collapses
  r.pointer = QPointF(1000, 100);
  r.c->drag(false, QSizeF(-300, 30));
  EXPECT_EQ(r.c->panel()->pos(), start + QPoint(-300, 30));
  r.c->hover(false);
  r.c->hover(true);
  EXPECT_EQ(r.queue.pendingCount(), 0);  // hover ignored while dragging
  EXPECT_TRUE(r.c->dragging());

  // Dropped in the lower left: opens up and leading, saved. The release is
  // where it was made, though the pointer moved on before it was handled.
  r.pointer = QPointF(700, 300);
  r.c->drag(true, QSizeF(-1200, 780));
  EXPECT_FALSE(r.c->dragging());
  EXPECT_TRUE(r.c->floating().opensUp);
  EXPECT_EQ(r.c->floating().horizontal, FloatingPlacement::Horizontal::leading);
  EXPECT_TRUE(r.saved().endsWith(",leading,up"));

  // An end without a drag does nothing; the notch placement never drags.
  const QPoint settled = r.c->panel()->pos();
  r.c->drag(true, QSizeF(5, 5));
  EXPECT_EQ(r.c->panel()->pos(), settled);
}

TEST(IslandController, WithoutAScreenThePanelStaysHidden) {
  Rig r;
  r.screens.set({});
  r.c->show(true);
  EXPECT_FALSE(r.c->panel()->isVisible());
  r.c->show(false);
  EXPECT_FALSE(r.c->panel()->isVisible());
  // A screen comes back: nothing is placed, so the delegate's next show does it.
  r.screens.set({kMain});
  r.c->show(false);
  EXPECT_TRUE(r.c->panel()->isVisible());
}

/// The island's bodies now in its window, shown or not.
QList<BrumletBar::IslandBody*> bodies(const IslandController& c) {
  return c.panel()->findChildren<BrumletBar::IslandBody*>();
}

TEST(IslandController, TheFirstOpeningShowsTheBodyMadeWhileIdleAndLaterOnesStartFresh) {
  for (const bool floating : {false, true}) {
    SCOPED_TRACE(floating ? "bubble" : "island");
    Rig r;
    r.island.picker.sample(brumlet_test::terminals(3, 2));
    r.c->show(floating);
    r.c->prebuild();
    auto* view = r.c->panel()->findChild<BrumletBar::IslandView*>();
    ASSERT_TRUE(view);
    const QPointer<BrumletBar::IslandBody> ahead = view->prebuiltBody();
    ASSERT_TRUE(ahead);
    EXPECT_TRUE(ahead->isHidden());
    EXPECT_EQ(ahead->cardViews().size(), 3) << "it follows the picker while it waits";
    EXPECT_GT(ahead->searchField()->width(), 0) << "laid out ahead";
    r.c->prebuild();
    EXPECT_EQ(bodies(*r.c).size(), 1) << "made once";

    r.c->toggle();
    EXPECT_EQ(view->body(), ahead.data());
    EXPECT_EQ(view->prebuiltBody(), nullptr);
    EXPECT_EQ(bodies(*r.c).size(), 1) << "no second body is built for the opening";
    EXPECT_TRUE(ahead->isVisible());
    QApplication::setActiveWindow(r.c->panel());
    EXPECT_TRUE(brumlet_test::waitFor([&] { return ahead->searchField()->hasFocus(); }));

    // What this opening leaves behind is not the next one's.
    ahead->searchField()->setText(QStringLiteral("step"));
    ASSERT_EQ(r.island.picker.model.query(), "step");
    r.c->toggle();
    ASSERT_EQ(r.phase(), IslandPhase::collapsed);
    r.c->prebuild();
    EXPECT_EQ(view->prebuiltBody(), nullptr) << "only the first opening is made ahead";
    r.c->toggle();
    BrumletBar::IslandBody* later = view->body();
    ASSERT_TRUE(later);
    EXPECT_NE(later, ahead.data());
    EXPECT_EQ(later->searchField()->text(), "");
    EXPECT_EQ(r.island.picker.model.query(), "");
    QApplication::setActiveWindow(r.c->panel());
    EXPECT_TRUE(brumlet_test::waitFor([&] { return later->searchField()->hasFocus(); }));
    EXPECT_TRUE(brumlet_test::waitFor([&] { return ahead.isNull(); })) << "the first body goes as any other";
  }
}

TEST(IslandController, AShortcutBeforeTheIdleWorkOpensAsWithoutIt) {
  Rig r;
  r.island.picker.sample(brumlet_test::terminals(2, 2));
  r.c->show(false);
  r.c->toggle();
  const QPointer<BrumletBar::IslandBody> opened = r.c->panel()->findChild<BrumletBar::IslandView*>()->body();
  ASSERT_TRUE(opened);
  // The idle work comes while it is open, and again once it closed: nothing
  // is made for an opening that already had its body.
  r.c->prebuild();
  EXPECT_EQ(bodies(*r.c).size(), 1);
  r.c->toggle();
  ASSERT_TRUE(brumlet_test::waitFor([&] { return opened.isNull(); }));
  r.c->prebuild();
  EXPECT_TRUE(bodies(*r.c).isEmpty());
  r.c->toggle();
  ASSERT_TRUE(r.c->panel()->findChild<BrumletBar::IslandView*>()->body());
  EXPECT_EQ(bodies(*r.c).size(), 1);
}

TEST(IslandController, AnOpeningLoadsThePickerAfterItsFirstFrameAndNotOnceClosed) {
  Rig r;
  r.island.picker.world = brumlet_test::terminals(2, 2);
  r.c->show(false);
  r.c->toggle();
  EXPECT_TRUE(r.island.picker.model.cards().isEmpty()) << "no bm run on the way to the first frame";
  EXPECT_TRUE(spinUntil([&] { return r.island.picker.model.cards().size() == 2; }));

  // Closed before its load came: none comes.
  r.c->toggle();
  r.island.picker.world = brumlet_test::terminals(3, 2);
  r.c->toggle();
  r.c->toggle();
  // The marker: a zero timer started after the closing, so after the opening's.
  bool marked = false;
  QTimer marker;
  marker.setSingleShot(true);
  QObject::connect(&marker, &QTimer::timeout, [&] { marked = true; });
  marker.start(0);
  ASSERT_TRUE(spinUntil([&] { return marked; }));
  EXPECT_EQ(r.island.picker.model.cards().size(), 2);
}

TEST(IslandController, UpdateShortensTheRunningCommand) {
  Rig r;
  r.c->update(BrumletKit::MenuState{}, QStringLiteral("cargo build --release --all-targets"));
  ASSERT_TRUE(r.c->model().runningCommand());
  EXPECT_LE(r.c->model().runningCommand()->size(), 22);
  r.c->update(BrumletKit::MenuState{}, std::nullopt);
  EXPECT_FALSE(r.c->model().runningCommand());
}

}  // namespace
