// The island's model and its host: the wings by style and running command,
// one change signal per real change, and the tracking host's mouse reports
// (none while the window is faded out, the leave always), the press position
// and one rebuild line per resize.
#include "BrumletBar/overlay/IslandModel.hpp"

#include <QCursor>
#include <QEnterEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "BrumletBar/overlay/TrackingHostingView.hpp"
#include "tests/BrumletBar/island/IslandFixture.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Interaction.hpp"
#include "tests/BrumletBar/rig/LogCapture.hpp"

namespace {

using BrumletBar::IslandModel;
using BrumletBar::TrackingHostingView;
using BrumletKit::IslandStyle;
using BrumletKit::Wings;
using brumlet_test::IslandFixture;

TEST(IslandModel, StartsCollapsedAtTheTopWithNothingMeasured) {
  IslandFixture f;
  const IslandModel& m = f.model;
  EXPECT_EQ(m.phase(), BrumletKit::IslandPhase::collapsed);
  EXPECT_EQ(m.state(), BrumletKit::MenuState{});
  EXPECT_EQ(m.toast(), BrumletBar::IslandToast{});
  EXPECT_EQ(m.focusTick(), 0);
  EXPECT_FALSE(m.runningCommand());
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(m.size(), (BrumletKit::IslandLayout::Size{600, 640}));
  EXPECT_EQ(m.style(), IslandStyle::clean);
  EXPECT_TRUE(m.panelSize().isEmpty());
  EXPECT_EQ(m.alignment(), Qt::AlignHCenter | Qt::AlignTop);
  EXPECT_FALSE(m.draggable());
  // Comparing addresses shows that the model hands out the fixture's own picker model, not a copy
  // of it.
  EXPECT_EQ(&m.picker(), &f.picker.model);
}

// The wings are worked out from style and command together. With "make" running, detailed gives 76
// and 190, while clean ignores the command that is still set. Clearing it under clean leaves the
// wings alone but still counts as a change of the command, hence the second signal.
TEST(IslandModel, DetailedWingsWidenForARunningCommandCleanOnesNever) {
  IslandFixture f;
  IslandModel& m = f.model;
  QSignalSpy running(&m, &IslandModel::runningCommandChanged);
  m.setStyle(IslandStyle::detailed);
  EXPECT_EQ(m.wings(), (Wings{76, 76}));
  m.setRunningCommand(QStringLiteral("make"));
  EXPECT_EQ(m.wings(), (Wings{76, 190}));
  m.setRunningCommand(QStringLiteral("make"));
  EXPECT_EQ(running.count(), 1) << "an equal value announces nothing";
  m.setStyle(IslandStyle::clean);
  EXPECT_EQ(m.wings(), Wings::clean);
  m.setRunningCommand(std::nullopt);
  EXPECT_EQ(m.wings(), Wings::clean);
  EXPECT_EQ(running.count(), 2);
}

// Setting a value equal to the current one is silent, so the repeated 280 by 30 size counts once.
// The two toasts share their text and differ only in the flag, yet both count: equality has to
// cover the flag too.
TEST(IslandModel, EachFieldAnnouncesItsOwnChange) {
  IslandFixture f;
  IslandModel& m = f.model;
  QSignalSpy phase(&m, &IslandModel::phaseChanged), toast(&m, &IslandModel::toastChanged),
      tick(&m, &IslandModel::focusTickChanged), size(&m, &IslandModel::panelSizeChanged);
  m.setPhase(BrumletKit::IslandPhase::toast);
  m.setToast({QStringLiteral("✓ ls"), false});
  m.setToast({QStringLiteral("✓ ls"), true});
  m.setFocusTick(m.focusTick() + 1);
  m.setPanelSize(QSizeF(280, 30));
  m.setPanelSize(QSizeF(280, 30));
  EXPECT_EQ(phase.count(), 1);
  EXPECT_EQ(toast.count(), 2);
  EXPECT_EQ(tick.count(), 1);
  EXPECT_EQ(size.count(), 1);
}

// A shown host that records what its mouse callback delivers, with an empty optional standing for
// a leave. The content is declared before the host because members are initialised in that order
// and the host is built from it.
struct Host {
  QLabel* content = new QLabel(QStringLiteral("island"));
  TrackingHostingView host{content};
  QList<std::optional<QPointF>> reports;

  Host() {
    host.onMouse = [this](std::optional<QPointF> at) { reports << at; };
    host.resize(300, 200);
    host.show();
  }
  // The point is in the coordinates of the widget the event is sent to, which may be the content
  // instead of the host. Sending is synchronous, so the report can be checked right after the
  // call.
  void move(QWidget* over, QPoint at) {
    QMouseEvent event(QEvent::MouseMove, at, at, over->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(over, &event);
  }
  void enter(QPoint at) {
    QEnterEvent event(at, at, host.mapToGlobal(at));
    QCoreApplication::sendEvent(&host, &event);
  }
  void leave() {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(&host, &event);
  }
};

TEST(TrackingHostingView, ReportsPointsInItsOwnCoordinatesAndTheLeave) {
  Host h;
  h.content->move(0, 0);
  h.enter(QPoint(5, 6));
  // A move over the content reports the point in the host's coordinates.
  h.content->setGeometry(20, 10, 200, 100);
  // The content's origin is at (20, 10) in the host, so (3, 4) over it becomes (23, 14).
  h.move(h.content, QPoint(3, 4));
  h.leave();
  // A fatal check, because the indexing below would run past the end of a shorter list.
  ASSERT_EQ(h.reports.size(), 3);
  EXPECT_EQ(h.reports[0], QPointF(5, 6));
  EXPECT_EQ(h.reports[1], QPointF(23, 14));
  EXPECT_EQ(h.reports[2], std::nullopt);
}

TEST(TrackingHostingView, AWindowFadedOutReportsNoPointButTheLeave) {
  Host h;
  h.host.setWindowOpacity(0);
  h.enter(QPoint(5, 6));
  h.move(&h.host, QPoint(7, 8));
  EXPECT_TRUE(h.reports.isEmpty());
  h.leave();
  ASSERT_EQ(h.reports.size(), 1);
  EXPECT_EQ(h.reports[0], std::nullopt);
  // Opacity counts at the moment of each event: once it is back, a move reports again without a
  // new enter.
  h.host.setWindowOpacity(1);
  h.move(&h.host, QPoint(7, 8));
  EXPECT_EQ(h.reports.size(), 2);
}

TEST(TrackingHostingView, APressAnywhereKeepsWhereItHappened) {
  Host h;
  EXPECT_FALSE(h.host.mouseDownAt);
  // The pointer has moved on by the time the press is handled (a fast drag).
  QCursor::setPos(QPoint(40, 50));
  // The press goes to the content, and the host must still record it, in global coordinates.
  const QPoint at(10, 10);
  QMouseEvent press(QEvent::MouseButtonPress, at, at, h.content->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(h.content, &press);
  EXPECT_EQ(h.host.mouseDownAt, h.content->mapToGlobal(at));
  EXPECT_NE(h.host.mouseDownAt, QPoint(40, 50));
}

TEST(TrackingHostingView, EachResizeRebuildsTheTrackingAreaOnce) {
  Host h;
  brumlet_test::LogCapture log;
  // The rebuild line is a debug message, so its category has to be enabled before the resize that
  // should log it.
  QLoggingCategory::setFilterRules(QStringLiteral("dev.brumlet.app.island.debug=true"));
  h.host.resize(320, 240);
  EXPECT_EQ(brumlet_test::LogCapture::count(QStringLiteral("tracking area rebuilt 320x240")), 1);
  // The size is unchanged, so Qt sends no resize event and the total stays at one.
  h.host.resize(320, 240);
  EXPECT_EQ(brumlet_test::LogCapture::count(QStringLiteral("tracking area rebuilt 320x240")), 1);
}

}  // namespace
