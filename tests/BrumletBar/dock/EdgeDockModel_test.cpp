// The side dock's model: its start values, one change signal per real
// change, and `previousPhase`, recorded at every write of `phase`.
#include "BrumletBar/dock/EdgeDockModel.hpp"

#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "tests/BrumletBar/island/IslandFixture.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"

namespace {

using BrumletBar::EdgeDockModel;
using BrumletKit::EdgePhase;
using BrumletKit::EdgeSide;
using brumlet_test::IslandFixture;

// Every value is read before the first setter runs, so these are the constructor's own defaults.
// The tests that expect a change signal have to write something else.
TEST(EdgeDockModel, StartsAsTheTabOnTheRightWithNothingMeasured) {
  IslandFixture island;
  EdgeDockModel m(island.model);
  EXPECT_EQ(m.phase(), EdgePhase::tab);
  EXPECT_EQ(m.previousPhase(), EdgePhase::tab);
  EXPECT_EQ(m.side(), EdgeSide::right);
  EXPECT_EQ(m.anchor(), 300);
  EXPECT_FALSE(m.detached() || m.hovering() || m.onGrip() || m.thin());
  EXPECT_EQ(m.state(), BrumletKit::MenuState{});
  EXPECT_FALSE(m.runningCommand());
  EXPECT_EQ(m.toast(), BrumletBar::IslandToast{});
  EXPECT_EQ(m.shapeSize(), QSizeF(0, 0));
  // The addresses are compared: the dock model refers to the picker model it was given and holds
  // no copy. That is why the fixture is declared first and so destroyed last.
  EXPECT_EQ(&m.body(), &island.model);
  m.onTap();  // the start callbacks do nothing
  m.onDrag(true, {});
}

TEST(EdgeDockModel, EveryPhaseWriteRecordsThePreviousOneSignalsOnlyChanges) {
  IslandFixture island;
  EdgeDockModel m(island.model);
  QSignalSpy phase(&m, &EdgeDockModel::phaseChanged);
  m.setPhase(EdgePhase::peek);
  EXPECT_EQ(m.previousPhase(), EdgePhase::tab);
  m.setPhase(EdgePhase::expanded);
  EXPECT_EQ(m.previousPhase(), EdgePhase::peek);
  // The phase is already expanded here. The write still moves `previousPhase` from peek to
  // expanded, so afterwards both are equal, while the spy stays at two: tab to peek and peek to
  // expanded.
  m.setPhase(EdgePhase::expanded);
  EXPECT_EQ(m.previousPhase(), EdgePhase::expanded) << "an equal write is recorded too";
  EXPECT_EQ(phase.count(), 2) << "but announces nothing";
}

TEST(EdgeDockModel, EachFieldSignalsOnceForARealChange) {
  IslandFixture island;
  EdgeDockModel m(island.model);
  // Writes the same value twice under a fresh spy. A count of 1 needs the first write to differ
  // from the start value and the second to stay silent: 120 over the initial anchor of 300 signals
  // once, while writing 300 would give 0.
  const auto twice = [&](auto signal, auto write) {
    QSignalSpy spy(&m, signal);
    write();
    write();
    return spy.count();
  };
  EXPECT_EQ(twice(&EdgeDockModel::sideChanged, [&] { m.setSide(EdgeSide::left); }), 1);
  EXPECT_EQ(twice(&EdgeDockModel::anchorChanged, [&] { m.setAnchor(120); }), 1);
  EXPECT_EQ(twice(&EdgeDockModel::detachedChanged, [&] { m.setDetached(true); }), 1);
  EXPECT_EQ(twice(&EdgeDockModel::hoveringChanged, [&] { m.setHovering(true); }), 1);
  EXPECT_EQ(twice(&EdgeDockModel::onGripChanged, [&] { m.setOnGrip(true); }), 1);
  EXPECT_EQ(twice(&EdgeDockModel::thinChanged, [&] { m.setThin(true); }), 1);
  EXPECT_EQ(twice(&EdgeDockModel::stateChanged, [&] { m.setState({2, false, std::nullopt}); }), 1);
  EXPECT_EQ(twice(&EdgeDockModel::runningCommandChanged, [&] { m.setRunningCommand(QStringLiteral("make")); }), 1);
  EXPECT_EQ(twice(&EdgeDockModel::toastChanged, [&] { m.setToast({QStringLiteral("✓ ls"), false}); }), 1);
  EXPECT_EQ(twice(&EdgeDockModel::shapeSizeChanged, [&] { m.setShapeSize({34, 132}); }), 1);
  // Getters are sampled at the end, after the later setters have run, so a setter that overwrote
  // another field would show here.
  EXPECT_EQ(m.anchor(), 120);
  EXPECT_EQ(m.state().running, 2);
  EXPECT_EQ(m.shapeSize(), QSizeF(34, 132));
}

}  // namespace
