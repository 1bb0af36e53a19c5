/*
 * Checks how a panel left behind on another desktop is brought back and when that counts as a
 * success. A desktop change makes SpaceRepair rewrite the panel's behaviour at once, then look
 * again after a delay and report only if the panel is in view. The tests play the window manager
 * by setting the fake panel's flags, and move time by hand through the queue. The flags must be
 * set before the signal is emitted or the queue advanced, since that is when they are read.
 */
#include "BrumletKit/SpaceRepair.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "BrumletKit/FakeMainQueue.hpp"

namespace {

using namespace BrumletKit;

// The window system layer's desktop-change signal.
class Desktops : public QObject {
  Q_OBJECT
 signals:
  // Only declared here: moc generates the body, which the .moc include at the end of the file
  // brings in.
  void currentChanged();
};

// A panel whose behaviour writes are recorded; the window manager is played by
// the test, which says when the panel is in view.
class FakePanel : public QObject {
 public:
  using Behavior = unsigned;  // bit set; 0 is the empty set
  static constexpr Behavior allDesktops = 1, stationary = 2;

  Behavior collectionBehavior() const { return behavior; }
  // Records each write, even one that repeats the current value, so tests can check the order as
  // well as the final state.
  void setCollectionBehavior(Behavior b) {
    behavior = b;
    writes.push_back(b);
  }
  bool isVisible() const { return visible; }
  bool isOnActiveSpace() const { return onActive; }

  Behavior behavior = allDesktops | stationary;
  bool visible = true;
  bool onActive = true;
  std::vector<Behavior> writes;
};
// Fails the build here, with a clear cause, if the fake drifts from what the templates require.
static_assert(OverlayWindow<FakePanel>);

TEST(OverlayWindow, OnlyAShownPanelLeftOnAnotherDesktopIsRejoined) {
  struct Case {
    bool visible, onActive, acts;
  } const cases[] = {{false, false, false}, {false, true, false}, {true, true, false}, {true, false, true}};
  for (const auto& c : cases) {
    FakePanel panel;
    panel.visible = c.visible;
    panel.onActive = c.onActive;
    EXPECT_EQ(repairSpaces(panel), c.acts) << c.visible << c.onActive;
    // The repair clears the set and then restores it, so 0 must come first and the original bits
    // last.
    const std::vector<FakePanel::Behavior> expected =
        c.acts ? std::vector<FakePanel::Behavior>{0, FakePanel::allDesktops | FakePanel::stationary}
               : std::vector<FakePanel::Behavior>{};
    EXPECT_EQ(panel.writes, expected) << c.visible << c.onActive;
    EXPECT_EQ(panel.behavior, FakePanel::allDesktops | FakePanel::stationary);
  }
}

class SpaceRepairTest : public testing::Test {
 protected:
  std::unique_ptr<SpaceRepair<FakePanel>> makeRepair() {
    // The panel is fetched through a callback, which yields null once a test has reset it.
    return std::make_unique<SpaceRepair<FakePanel>>(
        &desktops, &Desktops::currentChanged, 0.3, [this] { return panel.get(); }, [this] { ++repairs; }, queue);
  }

  /// The window manager left the panel behind on the desktop switched from.
  void switchLeavingPanelBehind() {
    panel->onActive = false;
    emit desktops.currentChanged();
  }

  // Each test keeps its repair in a local, so it is destroyed before these members that it refers
  // to.
  FakeMainQueue queue;
  Desktops desktops;
  std::unique_ptr<FakePanel> panel = std::make_unique<FakePanel>();
  int repairs = 0;
};

TEST_F(SpaceRepairTest, APanelInViewIsLeftAlone) {
  auto repair = makeRepair();
  emit desktops.currentChanged();
  panel->visible = false;
  panel->onActive = false;
  emit desktops.currentChanged();
  EXPECT_TRUE(panel->writes.empty());
  // Neither the panel in view nor the hidden one gets a write, and no later check is queued.
  EXPECT_EQ(queue.pendingCount(), 0);
  queue.advance(1);
  EXPECT_EQ(repairs, 0);
}

TEST_F(SpaceRepairTest, ARepairIsReportedOnceConfirmedAfterTheDelay) {
  auto repair = makeRepair();
  switchLeavingPanelBehind();
  EXPECT_EQ(panel->writes.size(), 2u);
  panel->onActive = true;  // the window manager placed it anew
  // Just short of the 0.3 delay; the next 0.01 reaches it.
  queue.advance(0.29);
  EXPECT_EQ(repairs, 0);
  queue.advance(0.01);
  EXPECT_EQ(repairs, 1);
  queue.advance(5);
  EXPECT_EQ(repairs, 1);
}

TEST_F(SpaceRepairTest, AnUnconfirmedRepairIsNotReportedAndTheNextChangeRetries) {
  auto repair = makeRepair();
  switchLeavingPanelBehind();
  queue.advance(0.3);
  EXPECT_EQ(repairs, 0);

  switchLeavingPanelBehind();
  // Two writes per attempt, so the failed first attempt did not block the second.
  EXPECT_EQ(panel->writes.size(), 4u);
  panel->onActive = true;
  queue.advance(0.3);
  EXPECT_EQ(repairs, 1);
}

TEST_F(SpaceRepairTest, NothingHappensOnceTheRepairOrThePanelIsGone) {
  auto repair = makeRepair();
  switchLeavingPanelBehind();
  // In view again, so the check would report a repair if it still ran.
  panel->onActive = true;
  repair.reset();
  queue.advance(1);
  EXPECT_EQ(repairs, 0);
  emit desktops.currentChanged();  // no longer observed
  EXPECT_EQ(panel->writes.size(), 2u);

  repair = makeRepair();
  switchLeavingPanelBehind();
  panel.reset();  // the check holds the panel weakly
  queue.advance(1);
  EXPECT_EQ(repairs, 0);
  emit desktops.currentChanged();  // the owner has no panel now
  EXPECT_EQ(queue.pendingCount(), 0);
}

}  // namespace

#include "SpaceRepair_test.moc"
