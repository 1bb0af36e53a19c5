// The blocking run under the bm client: deadlines and how an overdue child
// is ended, both pipes read while the child runs, the descriptors the child
// gets, and exits by signal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include "BrumletKit/BmClient.hpp"
#include "BrumletKit/BmProcess.hpp"
#include "tests/app/BrumletKit/FakeBm.hpp"

namespace {

using namespace BrumletKit;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using brumlet_test::FakeBm;

BmProcess::Request shell(const FakeBm& bm, double timeout = 10.0) {
  BmProcess::Request r;
  r.executable = bm.tool().toStdString();
  r.environment = {"PATH=/usr/bin:/bin"};
  r.timeout = std::chrono::duration<double>(timeout);
  return r;
}

TEST(BmProcess, AnOverdueChildIsEndedAndTimedOut) {
  struct Case {
    const char* name;
    std::string body;
  };
  const std::vector<Case> cases{
      {"sleeper", "exec sleep 30\n"},
      {"exits 0 on TERM", "trap 'exit 0' TERM\nwhile :; do sleep 0.05; done\n"},
      {"ignores TERM", "trap '' TERM\nwhile :; do sleep 0.05; done\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeBm bm;
    bm.script("printf partial\n" + c.body);
    const auto started = Clock::now();
    auto got = BmProcess::run(shell(bm, 0.3));
    const auto took = Clock::now() - started;
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->timedOut);
    EXPECT_GE(took, 300ms);
    // Time-out, the grace before SIGKILL and the readers' 2 s, with room for a loaded machine.
    EXPECT_LT(took, 15s);

    // The client's verdict, whatever the status the child ended with.
    auto result = BmClient::runBlocking(bm.tool(), {}, BmClient::Environment{{"PATH", "/usr/bin:/bin"}}, 0.3,
                                        {0, 1, 15, 143}, bm.folder());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), BmClient::Failure::timedOut());
  }
}

TEST(BmProcess, AChildThatEndsBeforeTheDeadlineReturnsNormally) {
  FakeBm bm;
  bm.script("sleep 0.5; printf done\n");
  auto got = BmProcess::run(shell(bm, 2.0));
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->timedOut);
  EXPECT_FALSE(got->signalled);
  EXPECT_EQ(got->status, 0);
  EXPECT_EQ(got->out, "done");
}

TEST(BmProcess, BothPipesAreReadWhileTheChildRuns) {
  // Far more than a pipe holds on either stream at once: a child writing to a
  // pipe nobody reads would never finish.
  FakeBm bm;
  bm.script(
      "head -c 1048576 /dev/zero | tr '\\0' e >&2 &\n"
      "head -c 1048576 /dev/zero | tr '\\0' o\n"
      "wait\n"
      "exit 3\n");
  auto got = BmProcess::run(shell(bm));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->status, 3);
  EXPECT_EQ(got->out, QByteArray(1048576, 'o'));
  EXPECT_EQ(got->err, QByteArray(1048576, 'e'));
}

TEST(BmProcess, TheChildGetsNullInputTwoPipesAndNothingElse) {
  // A descriptor of ours without close-on-exec, as a careless library leaves one.
  const int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 3);
  FakeBm bm;
  // ls's own listing handle shows as one more entry under /proc.
  bm.script("exec /bin/ls -l /proc/self/fd/\n");
  auto got = BmProcess::run(shell(bm));
  ::close(leaked);
  ASSERT_TRUE(got);
  ASSERT_EQ(got->status, 0) << got->err.toStdString();
  QStringList fds;
  for (const QString& line : QString::fromUtf8(got->out).split('\n', Qt::SkipEmptyParts)) {
    const QStringList words = line.split(' ', Qt::SkipEmptyParts);
    const qsizetype arrow = words.indexOf("->");
    if (arrow < 1) continue;
    const QString fd = words[arrow - 1], target = words.value(arrow + 1);
    if (fd.toInt() >= 3 && target.startsWith("/proc/")) continue;
    fds << fd + " " + target.left(target.startsWith("pipe:") ? 5 : target.size());
  }
  EXPECT_EQ(fds, (QStringList{"0 /dev/null", "1 pipe:", "2 pipe:"})) << got->out.toStdString();
}

TEST(BmProcess, TheChildStartsWithNoSignalIgnoredOrBlocked) {
  // The application ignores SIGPIPE and threads may block signals: the tool must not inherit either.
  auto* before = ::signal(SIGPIPE, SIG_IGN);
  sigset_t term, old;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  ::pthread_sigmask(SIG_BLOCK, &term, &old);
  FakeBm bm;
  bm.script("exec /bin/grep -E '^Sig(Ign|Blk):' /proc/self/status\n");
  auto got = BmProcess::run(shell(bm));
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ::signal(SIGPIPE, before);
  ASSERT_TRUE(got);
  // Signals 1 to 31; glibc's posix_spawn leaves its own two internal ones (32, 33) ignored.
  for (const QByteArray& line : got->out.trimmed().split('\n')) {
    bool ok = false;
    const qulonglong mask = line.mid(line.indexOf('\t') + 1).toULongLong(&ok, 16);
    EXPECT_TRUE(ok) << line.toStdString();
    EXPECT_EQ(mask & 0x7fffffffULL, 0u) << line.toStdString();
  }
  EXPECT_EQ(got->out.count('\n'), 2) << got->out.toStdString();
}

TEST(BmProcess, ASignalDeathNeverPassesForAnAcceptedStatus) {
  FakeBm bm;
  bm.script("printf 'bm: hung up\\n' >&2; kill -HUP $$\n");
  auto got = BmProcess::run(shell(bm));
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->signalled);
  EXPECT_EQ(got->status, SIGHUP);

  auto result = BmClient::runBlocking(bm.tool(), {}, BmClient::Environment{{"PATH", "/usr/bin:/bin"}}, 10,
                                      {0, 1}, bm.folder());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), BmClient::Failure::exited(SIGHUP, "hung up"));
}

TEST(BmProcess, AChildStartedOnOneThreadIsFinishedOnAnother) {
  // The child runs from its start on: its deadline counts from there, and
  // what it wrote while nobody read waits in the pipes.
  FakeBm bm;
  bm.script("printf early; printf 'bm: note\\n' >&2; exit 4\n");
  auto child = BmProcess::start(shell(bm, 10.0));
  ASSERT_TRUE(child);
  std::optional<BmProcess::Outcome> got;
  std::thread([&] { got = BmProcess::finish(std::move(*child)); }).join();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->status, 4);
  EXPECT_EQ(got->out, "early");
  EXPECT_EQ(got->err, "bm: note\n");

  FakeBm slow;
  slow.script("exec sleep 30\n");
  auto overdue = BmProcess::start(shell(slow, 0.3));
  ASSERT_TRUE(overdue);
  std::this_thread::sleep_for(400ms);
  const auto finishing = Clock::now();
  const auto ended = BmProcess::finish(std::move(*overdue));
  EXPECT_TRUE(ended.timedOut);
  // Overdue already: ended at once, not 0.3 s after the finish began.
  EXPECT_LT(Clock::now() - finishing, 5s);
}

TEST(BmProcess, AChildDroppedUnfinishedIsKilledAndReaped) {
  FakeBm bm;
  const brumlet_test::TempDir dir;
  const auto pidFile = dir.path() / "pid";
  bm.script("echo $$ > '" + pidFile.string() + "'\nexec sleep 30\n");
  pid_t pid = 0;
  {
    auto child = BmProcess::start(shell(bm));
    ASSERT_TRUE(child);
    for (const auto deadline = Clock::now() + 20s; Clock::now() < deadline; std::this_thread::sleep_for(10ms)) {
      std::ifstream in(pidFile);
      if (in >> pid && pid > 0) break;
      pid = 0;
    }
    ASSERT_GT(pid, 0);
    EXPECT_EQ(::kill(pid, 0), 0);
  }
  // Gone, not a zombie: a zombie still answers signal 0.
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

TEST(BmProcess, AMissingProgramIsAFailedStart) {
  BmProcess::Request r;
  r.executable = "/nonexistent/bm";
  auto got = BmProcess::run(r);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), (BmProcess::StartError{BmProcess::StartError::Step::launch, ENOENT}));
}

}  // namespace
