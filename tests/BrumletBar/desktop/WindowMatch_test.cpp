#include "BrumletBar/desktop/WindowMatch.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "BrumletKit/AppSettings.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/MainQueue.hpp"
#include "platform/pty.hpp"

namespace BrumletBar {
namespace {

using namespace std::chrono_literals;
using brumlet_platform::proc::Process;

constexpr int pts(int n) { return (136 << 8) | n; }  // a /proc tty_nr of /dev/pts/<n>

struct Answer {
  bool arrived = false;
  std::optional<QString> value;
  qint64 afterMs = -1;
};

// Runs the event loop until `answer` arrived (20 s at most: a hang fails).
void await(const Answer& answer) {
  QElapsedTimer clock;
  clock.start();
  while (!answer.arrived && clock.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_TRUE(answer.arrived) << "no answer within 20 s";
}

TEST(WindowMatchRule, OneTtyPerWindowBelowTheWindowsProcess) {
  const uid_t me = 1000, other = 0;
  struct Case {
    const char* name;
    std::vector<Process> processes;
    std::map<pid_t, std::string> windowIds;
    std::optional<QString> expected;
  };
  // 100 owns the window (id 7); each case hangs a small tree below it.
  const Case cases[] = {
      {"wrapper on the terminal's tty, the shell on its own: the wrapper's tty",
       {{100, 1, me, 0}, {200, 100, me, pts(3)}, {300, 200, me, pts(4)}},
       {},
       QStringLiteral("/dev/pts/3")},
      {"two windows' shells: no answer",
       {{100, 1, me, 0}, {200, 100, me, pts(3)}, {201, 100, me, pts(5)}},
       {},
       std::nullopt},
      {"the active window's id picks its branch",
       {{100, 1, me, 0}, {200, 100, me, pts(3)}, {201, 100, me, pts(5)}},
       {{200, "7"}, {201, "8"}},
       QStringLiteral("/dev/pts/3")},
      {"another user's process is ignored",
       {{100, 1, me, 0}, {200, 100, me, pts(3)}, {201, 100, other, pts(5)}},
       {},
       QStringLiteral("/dev/pts/3")},
      {"ttys found through processes without one",
       {{100, 1, me, 0}, {150, 100, me, 0}, {200, 150, me, pts(9)}},
       {},
       QStringLiteral("/dev/pts/9")},
      {"two processes on one tty are one answer",
       {{100, 1, me, 0}, {200, 100, me, pts(3)}, {201, 100, me, pts(3)}},
       {},
       QStringLiteral("/dev/pts/3")},
      {"no tty below the window's process", {{100, 1, me, 0}, {200, 100, me, 0}}, {}, std::nullopt},
      {"the window's process has exited", {{200, 1, me, pts(3)}}, {}, std::nullopt},
      {"its own tty is not a window's", {{100, 1, me, pts(1)}}, {}, std::nullopt},
      {"a console tty that is no pty", {{100, 1, me, 0}, {200, 100, me, (4 << 8) | 2}}, {},
       QStringLiteral("/dev/tty2")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto windowIdOf = [&](pid_t pid) -> std::optional<std::string> {
      auto it = c.windowIds.find(pid);
      if (it == c.windowIds.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(WindowMatch::match(c.processes, windowIdOf, 100, 7, me), c.expected);
  }
}

TEST(WindowMatchRule, ReadsTheLiveProcessTree) {
  // This test program plays the terminal: a child on a pty of its own per
  // window. One child: its tty. Two: no answer, unless one carries the
  // active window's id.
  std::vector<pid_t> started;
  std::vector<std::string> names;
  auto spawn = [&](std::vector<std::string> env) {
    auto pair = brumlet_platform::pty::open({});
    ASSERT_TRUE(pair);
    brumlet_platform::pty::Command command{"/bin/sleep", {"sleep", "60"}, std::move(env), std::nullopt};
    auto child = brumlet_platform::pty::spawn(pair->slave, command);
    ASSERT_TRUE(child);
    started.push_back(*child->pid());
    names.push_back(pair->slave_name);
    // The master stays open with the child: keep the pair alive by leaking
    // the descriptors until the end of the test (closed with the process).
    (void)pair->master.release();
  };
  auto finish = [&] {
    for (pid_t pid : started) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  };
  spawn({"PATH=/usr/bin:/bin"});
  // The child has its tty once it runs; poll for it.
  auto until = [](auto condition) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!condition() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    return condition();
  };
  const QString first = QString::fromStdString(names[0]);
  EXPECT_TRUE(until([&] { return WindowMatch::probe(::getpid(), 0) == first; }));
  spawn({"PATH=/usr/bin:/bin", "WINDOWID=4242"});
  EXPECT_TRUE(until([&] { return WindowMatch::probe(::getpid(), 4242) == QString::fromStdString(names[1]); }));
  EXPECT_EQ(WindowMatch::probe(::getpid(), 1), std::nullopt);
  EXPECT_EQ(WindowMatch::probe(::getpid(), 0), std::nullopt);
  finish();
  EXPECT_EQ(WindowMatch::probe(999999999, 0), std::nullopt);
}

// A question that takes longer than its limit: none at the limit; a second
// question while the work still runs gets none at once and starts nothing;
// once the work ended a new question runs it again. The work is held until
// the test lets it go, so no timing decides the outcome.
TEST(TimedQueryTest, LimitBusyAndAgain) {
  TimedQuery query(BrumletKit::MainQueue::main());
  QObject context;
  std::atomic<int> started{0};
  std::atomic<bool> release{false};
  auto heldWork = [&]() -> std::optional<QString> {
    ++started;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!release && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    return QStringLiteral("/dev/pts/1");
  };
  QElapsedTimer clock;
  clock.start();
  Answer one;
  query.run<QString>(150ms, heldWork, &context, [&](std::optional<QString> v) {
    one = {true, v, clock.elapsed()};
  });
  EXPECT_FALSE(one.arrived) << "never answered inside run";
  await(one);
  EXPECT_EQ(one.value, std::nullopt);
  EXPECT_GE(one.afterMs, 100);
  EXPECT_TRUE(query.busy());

  // Its own limit is far away and the work is held: only "busy" answers it.
  Answer two;
  query.run<QString>(60s, heldWork, &context, [&](std::optional<QString> v) { two = {true, v, 0}; });
  await(two);
  EXPECT_EQ(two.value, std::nullopt);
  EXPECT_EQ(started.load(), 1);

  release = true;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (query.busy() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  ASSERT_FALSE(query.busy());
  Answer three;
  query.run<QString>(60s, [&]() -> std::optional<QString> { ++started; return QStringLiteral("/dev/pts/2"); },
                     &context, [&](std::optional<QString> v) { three = {true, v, 0}; });
  await(three);
  EXPECT_EQ(three.value, QStringLiteral("/dev/pts/2"));
  EXPECT_EQ(started.load(), 2);
}

TEST(TimedQueryTest, AnswerForAGoneCallerIsDropped) {
  TimedQuery query(BrumletKit::MainQueue::main());
  bool called = false;
  {
    QObject context;
    query.run<QString>(10s, []() -> std::optional<QString> { return QStringLiteral("/dev/pts/1"); }, &context,
                       [&](std::optional<QString>) { called = true; });
  }
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (query.busy() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_FALSE(called);
}

TEST(WindowMatchSetting, OnUnlessTurnedOff) {
  auto defaults = BrumletKit::Defaults::inMemory();
  TimedQuery query(BrumletKit::MainQueue::main());
  QObject context;
  int probed = 0;
  auto probe = [&](pid_t, std::uint32_t) -> std::optional<QString> {
    ++probed;
    return QStringLiteral("/dev/pts/3");
  };
  const auto ask = [&] {
    Answer answer;
    WindowMatch::frontTTY(QStringLiteral("kitty"), 100, 7, *defaults, &context,
                          [&](std::optional<QString> v) { answer = {true, v, 0}; }, probe, &query);
    await(answer);
    return answer.value;
  };
  // A fresh settings file: on, with or without the registered default.
  EXPECT_EQ(ask(), QStringLiteral("/dev/pts/3"));
  EXPECT_EQ(probed, 1);
  defaults->registerDefaults(BrumletKit::AppSettings::registered());
  EXPECT_EQ(ask(), QStringLiteral("/dev/pts/3"));
  EXPECT_EQ(probed, 2);

  defaults->set(BrumletKit::preciseWindows, false);
  EXPECT_EQ(ask(), std::nullopt);
  EXPECT_EQ(probed, 2) << "turned off: never probed";

  defaults->set(BrumletKit::preciseWindows, true);
  EXPECT_EQ(ask(), QStringLiteral("/dev/pts/3"));
  EXPECT_EQ(probed, 3);
}

}  // namespace
}  // namespace BrumletBar
