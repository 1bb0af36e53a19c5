// Named notifications: a post reaches only the observers of its name, never
// one whose context is gone, and posts from other threads arrive on the
// main thread.
#include "BrumletKit/AppNotifications.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using BrumletKit::AppNotifications;
using namespace std::chrono_literals;

// An observer is tied to a context object, and destroying that object is enough to end delivery.
// On the posting thread the callbacks have run by the time post returns, so the counters can be
// checked right after it.
TEST(AppNotifications, ANameReachesOnlyItsLiveObservers) {
  AppNotifications hub;
  QObject quiet, presentation;
  auto gone = std::make_unique<QObject>();
  int quietCalls = 0, presentationCalls = 0, goneCalls = 0;
  hub.observe(AppNotifications::brumletQuietChanged, &quiet, [&] { ++quietCalls; });
  hub.observe(AppNotifications::brumletPresentationChanged, &presentation, [&] { ++presentationCalls; });
  hub.observe(AppNotifications::brumletQuietChanged, gone.get(), [&] { ++goneCalls; });

  hub.post(AppNotifications::brumletQuietChanged);
  EXPECT_EQ(quietCalls, 1);
  EXPECT_EQ(presentationCalls, 0);
  EXPECT_EQ(goneCalls, 1);

  // Destroys the context between two posts; its counter must stay at 1 while the other observer of
  // the same name goes on to 2.
  gone.reset();
  hub.post(AppNotifications::brumletQuietChanged);
  hub.post("dev.brumlet.quietchanged");  // names are exact
  EXPECT_EQ(quietCalls, 2);
  EXPECT_EQ(goneCalls, 1);
  EXPECT_EQ(presentationCalls, 0);
}

// Names are matched letter by letter, so their spelling is pinned here. The two hot key names
// carry no "dev.brumlet." prefix.
TEST(AppNotifications, TheSevenNames) {
  EXPECT_EQ(AppNotifications::brumletSetupChanged, QLatin1String("dev.brumlet.setupChanged"));
  EXPECT_EQ(AppNotifications::brumletHotKeysChanged, QLatin1String("BrumletHotKeysChanged"));
  EXPECT_EQ(AppNotifications::brumletHotKeysSuspend, QLatin1String("BrumletHotKeysSuspend"));
  EXPECT_EQ(AppNotifications::brumletFloatingReset, QLatin1String("dev.brumlet.floatingReset"));
  EXPECT_EQ(AppNotifications::brumletEdgeReset, QLatin1String("dev.brumlet.edgeReset"));
  EXPECT_EQ(AppNotifications::brumletQuietChanged, QLatin1String("dev.brumlet.quietChanged"));
  EXPECT_EQ(AppNotifications::brumletPresentationChanged, QLatin1String("dev.brumlet.presentationChanged"));
}

TEST(AppNotifications, PostsFromAnotherThreadArriveOnTheMainThread) {
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  // Qt keeps references to argc and argv, so both are declared before the application and outlive
  // it.
  QCoreApplication app(argc, argv);
  AppNotifications& hub = AppNotifications::hub();
  QObject observer;
  int calls = 0;
  bool onMain = false;
  hub.observe(AppNotifications::brumletSetupChanged, &observer, [&] {
    ++calls;
    onMain = QThread::currentThread() == app.thread();
  });
  // Joining first means the post is complete before the count is checked. The counter needs no
  // lock, as the callback runs on this thread.
  std::thread([&] { hub.post(AppNotifications::brumletSetupChanged); }).join();
  EXPECT_EQ(calls, 0);  // queued, not run on the posting thread
  // The queued call runs only when events are processed. The deadline turns a lost post into a
  // failed check instead of a hang.
  for (auto deadline = std::chrono::steady_clock::now() + 10s; calls == 0 && std::chrono::steady_clock::now() < deadline;)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(onMain);
}

}  // namespace
