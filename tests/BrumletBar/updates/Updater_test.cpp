// Updater against a framework double that reports from a thread of its own,
// as a real update framework may; the hooks must run on the main thread.
#include "BrumletBar/updates/Updater.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "BrumletKit/MainQueue.hpp"

namespace {

using BrumletBar::NullUpdateBackend;
using BrumletBar::UpdateBackend;
using BrumletBar::UpdateController;
using BrumletBar::UpdateDelegate;
using BrumletBar::UpdateItem;
using BrumletBar::Updater;
using BrumletBar::UpdateState;

// Stands in as a controller that is not null; no check is started through it in these tests.
class FakeController : public UpdateController {
 public:
  void checkForUpdates() override {}
};

// Keeps the delegate it is given, so a test can play the framework by calling that delegate from a
// thread it chooses.
class FakeBackend : public UpdateBackend {
 public:
  std::unique_ptr<UpdateController> makeController(UpdateDelegate& d) override {
    // Only borrowed: this is the Updater itself, so the pointer must not be used once the Updater
    // is gone.
    delegate = &d;
    return std::make_unique<FakeController>();
  }
  UpdateDelegate* delegate = nullptr;
};

// Runs `report` on a thread of its own, then waits until everything it handed
// to the main thread has run (posts run in order, so a later one is the mark).
void reportFromWorker(const std::function<void()>& report) {
  // The join comes before the mark is posted, so what the report posted is already in the queue
  // ahead of it. Without the join the mark could overtake the report.
  std::thread(report).join();
  bool marked = false;
  BrumletKit::MainQueue::main().post([&] { marked = true; });
  // Twenty seconds at most, so a lost post fails the test instead of hanging it.
  QDeadlineTimer deadline(20'000);
  while (!marked && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // This leaves only the helper; the calling test goes on to its own checks.
  ASSERT_TRUE(marked);
}

TEST(Updater, WithoutAnUpdateFrameworkThereIsNoController) {
  NullUpdateBackend none;
  Updater updater(none);
  EXPECT_EQ(updater.controller(), nullptr);
  EXPECT_FALSE(updater.pendingVersion());

  FakeBackend framework;
  Updater withFramework(framework);
  EXPECT_NE(withFramework.controller(), nullptr);
  // The constructor has already handed the updater over as delegate, so the framework can report
  // from the start.
  EXPECT_EQ(framework.delegate, &withFramework);
}

TEST(Updater, AnswersTheFrameworksQuestionsOnItsThread) {
  FakeBackend framework;
  Updater updater(framework);
  // The main thread is blocked in join() meanwhile, so the answers must come straight from the
  // calling thread. An answer that waited for the main thread would hang here.
  std::thread([&] {
    EXPECT_TRUE(updater.supportsGentleScheduledUpdateReminders());
    // The last argument decides: with true the framework shows the update itself, with false it is
    // left to the reminder.
    EXPECT_TRUE(updater.shouldHandleShowingScheduledUpdate({"2.1.0"}, true));
    EXPECT_FALSE(updater.shouldHandleShowingScheduledUpdate({"2.1.0"}, false));
  }).join();
}

TEST(Updater, KeepsTheReminderOfScheduledUpdatesTheFrameworkDoesNotShow) {
  FakeBackend framework;
  Updater updater(framework);
  std::vector<QString> waiting;
  int seen = 0;
  // Gathers over all steps whether a hook ever ran off the main thread, and is checked once at the
  // end.
  bool offMain = false;
  auto* mainThread = QCoreApplication::instance()->thread();
  updater.onUpdateWaiting = [&](const QString& v) {
    offMain |= QThread::currentThread() != mainThread;
    waiting.push_back(v);
  };
  updater.onUpdateSeen = [&] {
    offMain |= QThread::currentThread() != mainThread;
    ++seen;
  };

  auto& d = *framework.delegate;
  // Builds a report to be run later on the worker. The version is copied in, while the delegate is
  // held by reference and outlives the steps.
  auto found = [&d](QString version, bool frameworkShowsIt, bool userStarted) {
    return [&d, version, frameworkShowsIt, userStarted] {
      d.willHandleShowingUpdate(frameworkShowsIt, UpdateItem{version}, UpdateState{userStarted});
    };
  };
  // The expected values add up over the steps: `waiting` lists the versions announced so far and
  // `seen` counts calls so far. Announcing 2.1.1 replaces 2.1.0 without a call to onUpdateSeen,
  // which runs only when a pending reminder is cleared.
  struct Step {
    const char* what;
    std::function<void()> report;
    std::optional<QString> pending;
    std::vector<QString> waiting;
    int seen;
  } steps[] = {
      {"a check the user started", found("2.0.0", true, true), std::nullopt, {}, 0},
      {"scheduled, immediate focus", found("2.0.0", true, false), std::nullopt, {}, 0},
      {"scheduled, no immediate focus", found("2.1.0", false, false), "2.1.0", {"2.1.0"}, 0},
      {"a later report", found("2.1.1", false, false), "2.1.1", {"2.1.0", "2.1.1"}, 0},
      {"the user looks at it", [&d] { d.didReceiveUserAttention({"2.1.1"}); }, std::nullopt, {"2.1.0", "2.1.1"}, 1},
      {"the end with nothing pending", [&d] { d.willFinishUpdateSession(); }, std::nullopt, {"2.1.0", "2.1.1"}, 1},
      {"attention with nothing pending", [&d] { d.didReceiveUserAttention({"2.1.1"}); }, std::nullopt, {"2.1.0", "2.1.1"}, 1},
      {"another one", found("2.2.0", false, false), "2.2.0", {"2.1.0", "2.1.1", "2.2.0"}, 1},
      {"the framework ends it", [&d] { d.willFinishUpdateSession(); }, std::nullopt, {"2.1.0", "2.1.1", "2.2.0"}, 2},
  };
  // All steps share one updater and build on each other, so their order matters.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    reportFromWorker(step.report);
    EXPECT_EQ(updater.pendingVersion(), step.pending);
    EXPECT_EQ(waiting, step.waiting);
    EXPECT_EQ(seen, step.seen);
  }
  EXPECT_FALSE(offMain) << "hooks run on the main thread";
}

TEST(Updater, AReportThatArrivesAfterTheUpdaterIsGoneIsDropped) {
  FakeBackend framework;
  int waiting = 0;
  {
    Updater updater(framework);
    updater.onUpdateWaiting = [&](const QString&) { ++waiting; };
    // The report is made while the updater lives, but no events are processed before the scope
    // ends. What it posted is therefore still queued when the updater is destroyed.
    std::thread([&] { framework.delegate->willHandleShowingUpdate(false, {"2.1.0"}, {false}); }).join();
  }
  // An empty report just drains the queue: once its mark has run, the earlier post has had its
  // turn, and a count of zero means it was dropped.
  reportFromWorker([] {});
  EXPECT_EQ(waiting, 0);
}

}  // namespace
