// One application per user on a private session bus: the first
// SingleInstance owns the name, a later one hands over its URLs in order or
// an activation; without a bus a lock file lets one run. The later one runs on a
// thread of its own with its own connection, as a second process would, so
// the owner can answer on this thread meanwhile.
#include "BrumletBar/SingleInstance.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "tests/BrumletBar/rig/AppTestRig.hpp"

namespace {

using BrumletBar::SingleInstance;
using Outcome = SingleInstance::Outcome;

template <class Pred>
bool spinUntil(Pred done, int seconds = 20) {
  QDeadlineTimer deadline(seconds * 1000);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

/// Starts a SingleInstance with `urls` on a connection of its own, on
/// another thread, while this thread keeps answering; gives its outcome.
/// With `meanwhile`, that runs on this thread 300 ms into the start unless
/// the start has ended by then (`endedEarly` says so).
std::optional<Outcome> laterStart(const QList<QUrl>& urls, std::chrono::milliseconds waitForName = {},
                                  const std::function<void()>& meanwhile = {}, bool* endedEarly = nullptr) {
  std::atomic<bool> done = false;
  std::optional<Outcome> outcome;
  std::thread later([&] {
    const QString name = QStringLiteral("later start");
    {
      QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
      SingleInstance instance(bus);
      instance.waitForName = waitForName;
      outcome = instance.start(urls);
    }
    QDBusConnection::disconnectFromBus(name);
    done = true;
  });
  if (meanwhile) {
    const QDeadlineTimer settle(300);
    spinUntil([&] { return done.load() || settle.hasExpired(); });
    if (endedEarly) *endedEarly = done.load();
    meanwhile();
  }
  const bool ended = spinUntil([&] { return done.load(); });
  later.join();
  if (!ended) return std::nullopt;
  return outcome;
}

TEST(SingleInstance, ALaterStartHandsItsUrlsInOrderOrAnActivationToTheFirst) {
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
  SingleInstance first;
  QList<QList<QUrl>> opened;
  int activated = 0;
  first.onOpen = [&](const QList<QUrl>& urls) { opened << urls; };
  first.onActivate = [&] { ++activated; };
  ASSERT_EQ(first.start({}), Outcome::primary);
  EXPECT_TRUE(QDBusConnection::sessionBus().interface()->isServiceRegistered(u"dev.brumlet.app"_qs));

  const QList<QUrl> urls = {QUrl(u"brumlet://pick"_qs), QUrl(u"brumlet://copy?id=42&mode=errors"_qs),
                            QUrl(u"brumlet://settings"_qs)};
  EXPECT_EQ(laterStart(urls), Outcome::forwarded);
  ASSERT_TRUE(spinUntil([&] { return !opened.isEmpty(); }));
  EXPECT_EQ(opened, QList<QList<QUrl>>{urls});
  EXPECT_EQ(activated, 0);

  EXPECT_EQ(laterStart({}), Outcome::forwarded);
  ASSERT_TRUE(spinUntil([&] { return activated == 1; }));
  EXPECT_EQ(opened.size(), 1);
  EXPECT_EQ(QDBusConnection::sessionBus().interface()->serviceOwner(u"dev.brumlet.app"_qs).value(),
            QDBusConnection::sessionBus().baseService())
      << "the owner is unchanged";
}

TEST(SingleInstance, WithoutASessionBusTheLockFileKeepsOne) {
  const QDBusConnection none(QStringLiteral("no such connection"));
  auto first = std::make_unique<SingleInstance>(none);
  ASSERT_TRUE(first->lockFile.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR") + u'/')) << first->lockFile.toStdString();
  EXPECT_EQ(first->start({QUrl(u"brumlet://pick"_qs)}), Outcome::alone);
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(first->lockFile).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  SingleInstance second(none);
  EXPECT_EQ(second.start({QUrl(u"brumlet://copy"_qs)}), Outcome::refused);
  // The name is free on the bus, but the one running cannot be called there.
  {
    SingleInstance onBus;
    EXPECT_EQ(onBus.start({}), Outcome::refused);
  }
  EXPECT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(u"dev.brumlet.app"_qs))
      << "the name is let go again";

  // A child caught between its fork and its exec when the first one ends
  // still holds the lock file open; the lock must go with the instance.
  int gate[2];
  ASSERT_EQ(::pipe2(gate, O_CLOEXEC), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(gate[1]);
    char byte;
    [[maybe_unused]] const ssize_t got = ::read(gate[0], &byte, 1);
    ::_exit(0);
  }
  ::close(gate[0]);
  first.reset();
  SingleInstance third(none);
  EXPECT_EQ(third.start({}), Outcome::alone);
  ::close(gate[1]);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
}

TEST(SingleInstance, ARelaunchWaitsForTheQuittingOneInsteadOfHandingOver) {
  auto quitting = std::make_unique<SingleInstance>();
  int activated = 0;
  quitting->onActivate = [&] { ++activated; };
  ASSERT_EQ(quitting->start({}), Outcome::primary);

  bool endedEarly = false;
  EXPECT_EQ(laterStart({}, SingleInstance::kRelaunchWait, [&] { quitting.reset(); }, &endedEarly), Outcome::primary)
      << "it owns the name (and the lock) once the quitting one let go";
  EXPECT_FALSE(endedEarly) << "it waited";
  EXPECT_EQ(activated, 0) << "nothing was handed over";
}

TEST(SingleInstance, ARelaunchHandsOverOnceItsWaitIsOver) {
  SingleInstance running;
  int activated = 0;
  running.onActivate = [&] { ++activated; };
  ASSERT_EQ(running.start({}), Outcome::primary);
  EXPECT_EQ(laterStart({}, std::chrono::milliseconds(400)), Outcome::forwarded);
  EXPECT_TRUE(spinUntil([&] { return activated == 1; }));
}

}  // namespace
