/*
 * Checks delayed, repeating and posted work on two queues that offer the same calls. FakeMainQueue
 * has a clock that moves with advance(), so its scenarios need no waiting and compare exact times;
 * work posted to it waits for runPosted(). The queue from MainQueue::main() needs an application
 * object and a turning event loop, so its tests call app() first and then spinUntil(). On both, a
 * handle cancels its work, and work tied to a QObject does not run once that object is destroyed.
 */
#include "BrumletKit/FakeMainQueue.hpp"
#include "BrumletKit/MainQueue.hpp"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using BrumletKit::FakeMainQueue;
using BrumletKit::MainQueue;

// Each scenario schedules on a fake queue, moves time, and writes what ran
// (with the clock) into a log the table compares.
struct Scenario {
  const char* name;
  // Schedules the work and moves the clock itself; the queue and the log are new for each
  // scenario.
  std::function<void(FakeMainQueue&, std::string&)> run;
  const char* expected;
};

std::function<void()> note(FakeMainQueue& q, std::string& log, std::string what) {
  // The clock is read when the work runs and then shows the item's own due time: in the first
  // scenario "a" logs 100 although advance(1) ends at 1000. The queue and the log are held by
  // reference and must outlive the work.
  return [&q, &log, what] { log += what + "@" + std::to_string(static_cast<int>(q.now() * 1000)) + " "; };
}

TEST(FakeMainQueue, RunsScheduledWorkAsTimeMoves) {
  const Scenario scenarios[] = {
      {"due order, whatever the scheduling order",
       [](FakeMainQueue& q, std::string& log) {
         q.after(0.3, nullptr, note(q, log, "c"));
         q.after(0.1, nullptr, note(q, log, "a"));
         q.after(0.2, nullptr, note(q, log, "b"));
         q.advance(1);
       },
       "a@100 b@200 c@300 "},
      {"ties run in scheduling order",
       [](FakeMainQueue& q, std::string& log) {
         q.after(0.5, nullptr, note(q, log, "first"));
         q.after(0.5, nullptr, note(q, log, "second"));
         q.after(0.5, nullptr, note(q, log, "third"));
         q.advance(0.5);
       },
       "first@500 second@500 third@500 "},
      {"nothing before it is due; once only",
       [](FakeMainQueue& q, std::string& log) {
         q.after(1, nullptr, note(q, log, "x"));
         q.advance(0.999);
         log += "| ";
         q.advance(0.001);
         q.advance(5);
       },
       "| x@1000 "},
      {"cancelled before it is due",
       [](FakeMainQueue& q, std::string& log) {
         auto h = q.after(1, nullptr, note(q, log, "never"));
         q.after(2, nullptr, note(q, log, "kept"));
         q.advance(0.5);
         h.cancel();
         q.advance(5);
       },
       "kept@2000 "},
      {"cancelled by an earlier item in the same advance",
       [](FakeMainQueue& q, std::string& log) {
         // The killer is scheduled first and so runs first in the tie, but the handle it cancels
         // comes from the call after it. Both share one handle object, which is filled in
         // afterwards.
         auto victim = std::make_shared<MainQueue::Handle>();
         q.after(1, nullptr, [&, victim] { log += "killer "; victim->cancel(); });
         *victim = q.after(1, nullptr, note(q, log, "victim"));
         q.advance(3);
       },
       "killer "},
      {"context destroyed before it is due",
       [](FakeMainQueue& q, std::string& log) {
         auto owner = std::make_unique<QObject>();
         q.after(1, owner.get(), note(q, log, "gone"));
         q.after(1, nullptr, note(q, log, "free"));
         owner.reset();
         q.advance(2);
       },
       "free@1000 "},
      {"an item schedules another that falls due in the same span",
       [](FakeMainQueue& q, std::string& log) {
         // "inner" is due at 1 + 0.5 = 1.5, counted from the time "outer" runs and not from the
         // end of the advance at 2, so it still runs in this call, after "between" at 1.2. "later"
         // is due at 6 and waits for the next advance.
         q.after(1, nullptr, [&] {
           log += "outer ";
           q.after(0.5, nullptr, note(q, log, "inner"));
           q.after(5, nullptr, note(q, log, "later"));
         });
         q.after(1.2, nullptr, note(q, log, "between"));
         q.advance(2);
         log += "| ";
         q.advance(10);
       },
       "outer between@1200 inner@1500 | later@6000 "},
      {"repeating until cancelled from inside",
       [](FakeMainQueue& q, std::string& log) {
         auto h = std::make_shared<MainQueue::Handle>();
         int runs = 0;
         *h = q.repeating(0.25, 0, nullptr, [&, h] {
           log += "tick@" + std::to_string(static_cast<int>(q.now() * 1000)) + " ";
           // Cancelling from within the third run must stop the tick that would follow at 1000.
           if (++runs == 3) h->cancel();
         });
         q.advance(10);
       },
       "tick@250 tick@500 tick@750 "},
      {"repeating cancelled from outside, interleaved with one-shot work",
       [](FakeMainQueue& q, std::string& log) {
         // "r" was scheduled before "once" and wins the tie at 1000. The clock stops at 2500, so
         // the cancel comes before the tick at 3000.
         auto h = q.repeating(1, 0.1, nullptr, note(q, log, "r"));
         q.after(1, nullptr, note(q, log, "once"));
         q.advance(2.5);
         h.cancel();
         q.advance(10);
       },
       "r@1000 once@1000 r@2000 "},
  };
  for (const auto& s : scenarios) {
    FakeMainQueue q;
    std::string log;
    s.run(q, log);
    EXPECT_EQ(log, s.expected) << s.name;
    // Cancelled and orphaned items must be gone from the count as well, not merely skipped.
    EXPECT_EQ(q.pendingCount(), 0) << s.name << ": leftover work";
  }
}

TEST(FakeMainQueue, HandleTellsWhetherWorkCanStillRun) {
  FakeMainQueue q;
  auto owner = std::make_unique<QObject>();
  auto once = q.after(1, nullptr, [] {});
  auto owned = q.after(1, owner.get(), [] {});
  MainQueue::Handle empty;
  EXPECT_TRUE(once.pending());
  EXPECT_TRUE(owned.pending());
  EXPECT_FALSE(empty.pending());
  empty.cancel();  // harmless
  owner.reset();
  EXPECT_FALSE(owned.pending());
  q.advance(1);
  EXPECT_FALSE(once.pending());
  once.cancel();  // after it ran: harmless
  EXPECT_EQ(q.now(), 1);
}

TEST(FakeMainQueue, PostedWorkRunsInOrderIncludingWorkPostedMeanwhile) {
  FakeMainQueue q;
  std::string log;
  // The thread is joined before the next post, which fixes the order of "a" and "b".
  std::thread other([&] { q.post([&] { log += "a"; }); });
  other.join();
  q.post([&] {
    log += "b";
    q.post([&] { log += "c"; });
  });
  EXPECT_EQ(log, "");
  // The count is three because "c", posted while "b" runs, still belongs to this call.
  EXPECT_EQ(q.runPosted(), 3);
  EXPECT_EQ(log, "abc");
  EXPECT_EQ(q.runPosted(), 0);
}

// The real queue needs an application object on this (the main) thread.
QCoreApplication& app() {
  // QCoreApplication keeps references to argc and argv, so they have to live as long as the
  // instance; being static ensures that.
  static int argc = 1;
  static char name[] = "MainQueue_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication instance(argc, argv);
  return instance;
}

/// Runs the event loop until `done` holds or `limit` passes.
bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  QElapsedTimer clock;
  clock.start();
  // The condition is tested before the clock, so one that already holds returns true without
  // handling events. A condition that stays false turns the call into a plain wait that keeps the
  // event loop going.
  while (!done()) {
    if (clock.elapsed() > limit.count()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

TEST(QtMainQueue, DelayedWorkRunsOnceAndNotEarly) {
  app();
  auto& q = MainQueue::main();
  QElapsedTimer clock;
  clock.start();
  int runs = 0;
  qint64 ranAt = -1;
  auto h = q.after(0.05, nullptr, [&] {
    ++runs;
    ranAt = clock.elapsed();
  });
  ASSERT_TRUE(spinUntil([&] { return runs > 0; }, std::chrono::seconds(20)));
  // The clock was started before the work was scheduled, so work that ran on time shows at least
  // 50.
  EXPECT_GE(ranAt, 50);
  EXPECT_FALSE(h.pending());
  // Give a stray second run every chance to happen.
  spinUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(runs, 1);
}

TEST(QtMainQueue, CancelledOrOrphanedWorkNeverRuns) {
  app();
  auto& q = MainQueue::main();
  bool cancelledRan = false, orphanRan = false, repeatRanAfterCancel = false, markerRan = false;
  int ticks = 0;
  auto owner = std::make_unique<QObject>();
  auto cancelled = q.after(0.01, nullptr, [&] { cancelledRan = true; });
  q.after(0.01, owner.get(), [&] { orphanRan = true; });
  MainQueue::Handle repeat;
  repeat = q.repeating(0.005, 0, nullptr, [&] {
    if (++ticks == 2) repeat.cancel();
    else if (ticks > 2) repeatRanAfterCancel = true;
  });
  cancelled.cancel();
  owner.reset();
  // Due well after the 10 ms items, so once the marker has run they have had their turn.
  q.after(0.1, nullptr, [&] { markerRan = true; });
  ASSERT_TRUE(spinUntil([&] { return markerRan && ticks >= 2; }, std::chrono::seconds(20)));
  spinUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_FALSE(cancelledRan);
  EXPECT_FALSE(orphanRan);
  EXPECT_FALSE(repeatRanAfterCancel);
  EXPECT_EQ(ticks, 2);
}

TEST(QtMainQueue, PostFromAnotherThreadRunsOnTheMainThread) {
  app();
  auto& q = MainQueue::main();
  std::atomic<bool> ran = false;
  QThread* ranOn = nullptr;
  std::thread worker([&] {
    q.post([&] {
      ranOn = QThread::currentThread();
      ran = true;
    });
  });
  // The worker has ended before the event loop turns, so the posted work has to outlast the thread
  // that posted it.
  worker.join();
  ASSERT_TRUE(spinUntil([&] { return ran.load(); }, std::chrono::seconds(20)));
  EXPECT_EQ(ranOn, app().thread());
}

}  // namespace
