// Notifier against a fake notification server on the test's private session
// bus.
#include "BrumletBar/notifications/Notifier.hpp"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/FakeNotificationServer.hpp"
#include "tests/BrumletBar/rig/Spin.hpp"
#include "tests/app/BrumletKit/QtPrinting.hpp"

namespace {

using brumlet_test::settle;
using brumlet_test::spinUntil;
using BrumletBar::Notifier;
using BrumletKit::CommandInfo;
using BrumletKit::OutputMode;

using brumlet_test::FakeNotificationServer;
using brumlet_test::kNotificationsService;

// One call of the notifier's copy callback. The defaulted comparison lets a test compare the whole
// `copies` vector at once, so a missing, extra or reordered copy fails as well as a wrong one.
struct Copy {
  std::int64_t id;
  OutputMode mode;
  friend bool operator==(const Copy&, const Copy&) = default;
  // GoogleTest finds this by argument-dependent lookup and prints a failed comparison as "7
  // full"-style text rather than raw bytes.
  friend void PrintTo(const Copy& c, std::ostream* os) { *os << c.id << ' ' << c.mode.rawValue().toStdString(); }
};

class NotifierTest : public ::testing::Test {
 protected:
  static QString nextName() {
    // Static, so the count runs on across fixtures: a second server in one test, or the first one
    // of the next test in the same process, gets a name not used before.
    static int count = 0;
    return QStringLiteral("fake-notifications-%1").arg(++count);
  }

  // The reference stays valid when another server is started, because the vector holds pointers
  // and only those move; it ends with TearDown. The start is checked with EXPECT, as ASSERT cannot
  // be used in a function that returns a value.
  FakeNotificationServer& startServer(QStringList capabilities) {
    servers_.push_back(std::make_unique<FakeNotificationServer>(nextName(), std::move(capabilities)));
    EXPECT_TRUE(servers_.back()->start());
    return *servers_.back();
  }

  // Puts a new notifier in the place of any earlier one. The new one is built before the
  // assignment destroys the old, so a test that must not have two alive at once resets `notifier_`
  // first.
  Notifier& makeNotifier() {
    notifier_ = std::make_unique<Notifier>([this](std::int64_t id, OutputMode mode) { copies.push_back({id, mode}); });
    return *notifier_;
  }

  /// Posts `command` and waits until the server's id for it is known.
  uint postAndWait(Notifier& notifier, const CommandInfo& command) {
    // The wait is for an id to be known, not for this particular post to be answered. It therefore
    // suits only the first post of a command: for one that already has an id it would return at
    // once with the old value. On a timeout the test is marked failed and 0 comes back.
    notifier.post(command);
    EXPECT_TRUE(spinUntil([&] { return notifier.notificationId(command.id).has_value(); }));
    return notifier.notificationId(command.id).value_or(0);
  }

  // The defaults describe a success without a measured duration. The status is `completed`
  // whatever the exit code, so the tests vary the outcome through `exitCode` and `statusText`
  // alone.
  static CommandInfo finished(std::int64_t id, QString cmd, std::optional<int> exitCode = 0,
                              QString statusText = QStringLiteral("exit 0"),
                              std::optional<std::uint64_t> durationMs = std::nullopt) {
    CommandInfo c;
    c.id = id;
    c.cmd = std::move(cmd);
    c.status = CommandInfo::Status::completed;
    c.exitCode = exitCode;
    c.statusText = std::move(statusText);
    c.durationMs = durationMs;
    return c;
  }

  // The notifier goes first, while the servers it talks to still exist.
  void TearDown() override {
    notifier_.reset();
    servers_.clear();
  }

  // Filled by the callback through the fixture's `this`. It is declared before `notifier_` and so
  // outlives it.
  std::vector<Copy> copies;
  std::vector<std::unique_ptr<FakeNotificationServer>> servers_;
  std::unique_ptr<Notifier> notifier_;
};

TEST_F(NotifierTest, FinishedCommandsAreAnnouncedWithTheirOutcome) {
  auto& server = startServer({QStringLiteral("actions")});
  auto& notifier = makeNotifier();
  // Separates a missing bus connection from a wrong notification: without the connection the wait
  // below could only time out.
  ASSERT_TRUE(notifier.center());

  // One character over what fits: 81 are cut to 79 plus the ellipsis, 80 in all.
  const QString long81 = QString(81, u'x');
  // The cases fix how the texts are built. Exit 2 makes a failure summary, but 130 counts as
  // finished although it is not zero, and so does a command without an exit code. 65'000 ms reads
  // "1m 05s", 9'000 ms "9.0s" and 250 ms "250ms"; without a duration the separator goes too. Of
  // "cd x\nmake\n" the first line is shown and one more is counted, as the final line break starts
  // no further line.
  struct Case {
    CommandInfo command;
    QString summary;
    QString body;
  } cases[] = {
      {finished(1, "make", 2, "exit 2", 65'000), "✗ exit 2", "make\nexit 2 · 1m 05s"},
      {finished(2, "sleep 9", 130, "exit 130", 9'000), "✓ Finished", "sleep 9\nexit 130 · 9.0s"},
      {finished(3, "ls", std::nullopt, "done"), "✓ Finished", "ls\ndone"},
      {finished(4, "true", 0, "exit 0"), "✓ Finished", "true\nexit 0"},
      {finished(5, long81, 0, "exit 0", 250), "✓ Finished", QString(79, u'x') + QStringLiteral("…\nexit 0 · 250ms")},
      {finished(6, "cd x\nmake\n", 1, "exit 1"), "✗ exit 1", "cd x +1 line\nexit 1"},
  };
  // Posted in one go without waiting. The loop below pairs notification i with case i, so it also
  // relies on the posts arriving in the order they were made.
  for (const auto& c : cases) notifier.post(c.command);
  ASSERT_TRUE(spinUntil([&] { return server.notifications.size() == std::size(cases); }));

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const auto& n = server.notifications[i];
    EXPECT_EQ(n.summary, cases[i].summary);
    EXPECT_EQ(n.body, cases[i].body);
    EXPECT_EQ(n.appName, "Brumlet");
    // Each case has its own command id, so none may replace another; 0 means a new notification.
    EXPECT_EQ(n.replacesId, 0u);
    EXPECT_EQ(n.timeout, -1);
    EXPECT_EQ(n.hints.value("desktop-entry").toString(), "dev.brumlet.app");
    EXPECT_EQ(n.icon, BrumletBar::Notifier::kIcon);
    // The list is flat, each key followed by its label: six strings for three actions. "default"
    // is the click on the notification itself and does the same as "COPY".
    EXPECT_EQ(n.actions, QStringList({"default", "Copy", "COPY", "Copy", "COPY_FULL", "Copy Full"}));
  }
}

TEST_F(NotifierTest, TheSameCommandPostedAgainReplacesItsOwnNotification) {
  auto& server = startServer({QStringLiteral("actions")});
  auto& notifier = makeNotifier();
  const uint first = postAndWait(notifier, finished(10, "make"));
  const uint second = postAndWait(notifier, finished(11, "make test"));
  EXPECT_NE(first, second);

  // Plain `post` here, because command 10 already has an id and `postAndWait` would not wait. The
  // server's count shows that the third call has arrived.
  notifier.post(finished(10, "make"));
  ASSERT_TRUE(spinUntil([&] { return server.notifications.size() == 3; }));
  EXPECT_EQ(server.notifications[0].replacesId, 0u);
  EXPECT_EQ(server.notifications[1].replacesId, 0u);
  EXPECT_EQ(server.notifications[2].replacesId, first);
}

// Two capabilities act independently: "actions" decides whether buttons are sent, "body-markup"
// whether the body is escaped. A server that reports neither still gets the notification, with the
// text as it is.
TEST_F(NotifierTest, ActionsAndMarkupFollowTheServersCapabilities) {
  const CommandInfo command = finished(20, "make && echo <b>", 1, "exit <1>");
  struct Case {
    QStringList capabilities;
    bool actions;
    QString body;
  } cases[] = {
      {{}, false, "make && echo <b>\nexit <1>"},
      {{"actions"}, true, "make && echo <b>\nexit <1>"},
      {{"body", "body-markup"}, false, "make &amp;&amp; echo &lt;b&gt;\nexit &lt;1&gt;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.capabilities.join(",").toStdString());
    auto& server = startServer(c.capabilities);
    auto& notifier = makeNotifier();
    notifier.post(command);
    ASSERT_TRUE(spinUntil([&] { return server.notifications.size() == 1; }));
    EXPECT_EQ(server.notifications[0].actions.isEmpty(), !c.actions);
    EXPECT_EQ(server.notifications[0].body, c.body);
    EXPECT_EQ(server.notifications[0].summary, "✗ exit <1>") << "the summary is never markup";
    // `servers_` keeps every server until TearDown, so this round's must be stopped by hand or it
    // would still run beside the next one. The notifier goes before it and does not see it leave.
    notifier_.reset();
    server.stop();
  }
}

TEST_F(NotifierTest, ClicksCopyOnlyOpenNotificationsOfTheCurrentServer) {
  auto& server = startServer({QStringLiteral("actions")});
  auto& notifier = makeNotifier();
  const uint seven = postAndWait(notifier, finished(7, "make"));
  const uint eight = postAndWait(notifier, finished(8, "make test"));

  // "COPY_FULL" asks for the full output, "COPY" and "default" for the smart one. The clicks
  // alternate between two commands, so the expected list also proves that each id leads back to
  // its own command.
  server.emitSignal("ActionInvoked", {seven, QStringLiteral("COPY_FULL")});
  server.emitSignal("ActionInvoked", {eight, QStringLiteral("COPY")});
  server.emitSignal("ActionInvoked", {seven, QStringLiteral("default")});
  ASSERT_TRUE(spinUntil([&] { return copies.size() == 3; }));
  EXPECT_EQ(copies, (std::vector<Copy>{{7, OutputMode::full}, {8, OutputMode::smart}, {7, OutputMode::smart}}));
  copies.clear();

  // Another client on the bus sends the very same signal: not our server.
  auto intruder = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "intruder");
  FakeNotificationServer::emitFrom(intruder, "ActionInvoked", {seven, QStringLiteral("COPY")});
  // The blocking call leaves on the same connection after the signal, and D-Bus keeps one
  // connection's messages in order, so the reply cannot overtake it.
  intruder.interface()->isServiceRegistered(kNotificationsService);  // the daemon has routed the signal

  // Three clicks that must copy nothing: an unknown id, an unknown action, and a click on 8 after
  // its closing was reported. The valid click at the end marks the point where the earlier ones
  // have been handled. It alone asks for the full output, so it cannot be mistaken for one of the
  // others or for the intruder's.
  server.emitSignal("ActionInvoked", {999u, QStringLiteral("COPY")});
  server.emitSignal("ActionInvoked", {seven, QStringLiteral("SOMETHING_ELSE")});
  server.emitSignal("NotificationClosed", {eight, 2u});
  server.emitSignal("ActionInvoked", {eight, QStringLiteral("COPY")});
  server.emitSignal("ActionInvoked", {seven, QStringLiteral("COPY_FULL")});  // the last word
  ASSERT_TRUE(spinUntil([&] { return !copies.empty(); }));
  settle(QDBusConnection::sessionBus());
  EXPECT_EQ(copies, (std::vector<Copy>{{7, OutputMode::full}}));
  // Qt keeps a named connection open until this call; letting the local copy go out of scope would
  // not close it.
  QDBusConnection::disconnectFromBus("intruder");
}

TEST_F(NotifierTest, AServerThatNeverReportsClosingCannotGrowTheTable) {
  auto& server = startServer({QStringLiteral("actions")});
  auto& notifier = makeNotifier();
  // One more than the table holds, so exactly the first command has to make room.
  const std::size_t count = Notifier::kMaxOpen + 1;
  for (std::size_t i = 1; i <= count; ++i) notifier.post(finished(std::int64_t(i), "true"));
  ASSERT_TRUE(spinUntil([&] { return notifier.notificationId(std::int64_t(count)).has_value(); }));

  EXPECT_FALSE(notifier.notificationId(1)) << "the oldest is forgotten";
  ASSERT_TRUE(notifier.notificationId(2));
  // The fake server numbers its notifications from 1, so this is a click on the forgotten first
  // one. The click on the second follows it and shows when both have been handled; the single copy
  // at the end must be command 2's.
  server.emitSignal("ActionInvoked", {1u, QStringLiteral("COPY")});
  server.emitSignal("ActionInvoked", {*notifier.notificationId(2), QStringLiteral("COPY")});
  ASSERT_TRUE(spinUntil([&] { return !copies.empty(); }));
  settle(QDBusConnection::sessionBus());
  EXPECT_EQ(copies, (std::vector<Copy>{{2, OutputMode::smart}}));
}

TEST_F(NotifierTest, ANewServerIsAskedAgainAndKnowsNoneOfTheOldIds) {
  auto& first = startServer({});
  auto& notifier = makeNotifier();
  const uint old = postAndWait(notifier, finished(30, "make"));
  EXPECT_TRUE(first.notifications.at(0).actions.isEmpty());

  // The old server leaves before the new one starts, and the settling lets the notifier notice the
  // change before its ids are checked.
  first.stop();
  auto& second = startServer({QStringLiteral("actions")});
  settle(QDBusConnection::sessionBus());
  EXPECT_FALSE(notifier.notificationId(30)) << "the old server's ids are gone with it";

  // The new server gives out the old id again: a click on it that was meant
  // for the old notification copies nothing, one on the new one copies.
  second.emitSignal("ActionInvoked", {old, QStringLiteral("COPY")});
  // Both servers count from 1, which is what makes the old id come back. The click sent just
  // before finds no entry for it, as command 31 has not been posted yet.
  EXPECT_EQ(postAndWait(notifier, finished(31, "make test")), old);
  ASSERT_EQ(second.notifications.size(), 1u);
  EXPECT_FALSE(second.notifications[0].actions.isEmpty()) << "capabilities read again";
  EXPECT_EQ(second.capabilityQuestions, 1);
  second.emitSignal("ActionInvoked", {old, QStringLiteral("COPY")});
  ASSERT_TRUE(spinUntil([&] { return !copies.empty(); }));
  settle(QDBusConnection::sessionBus());
  EXPECT_EQ(copies, (std::vector<Copy>{{31, OutputMode::smart}}));
}

TEST_F(NotifierTest, TheUpdateNotificationReplacesItselfAndIsWithdrawn) {
  auto& server = startServer({QStringLiteral("actions")});
  auto& notifier = makeNotifier();
  int opened = 0;
  // Clicks on the update notification end here and not in the copy callback, which is why `copies`
  // has to stay empty further down.
  notifier.onOpenUpdate = [&] { ++opened; };

  notifier.postUpdateAvailable("2.1.0");
  ASSERT_TRUE(spinUntil([&] { return notifier.updateNotificationId().has_value(); }));
  const uint id = *notifier.updateNotificationId();
  ASSERT_EQ(server.notifications.size(), 1u);
  EXPECT_EQ(server.notifications[0].summary, "Brumlet 2.1.0 is available");
  EXPECT_EQ(server.notifications[0].body,
            "Click to review and install it, or choose Update Available… in the Brumlet menu.");
  EXPECT_EQ(server.notifications[0].replacesId, 0u);
  EXPECT_EQ(server.notifications[0].actions.value(0), "default");
  EXPECT_EQ(server.notifications[0].hints.value("desktop-entry").toString(), "dev.brumlet.app");

  notifier.postUpdateAvailable("2.2.0");
  // The first update's id is already known, so waiting for `updateNotificationId` would prove
  // nothing; the server's count does.
  ASSERT_TRUE(spinUntil([&] { return server.notifications.size() == 2; }));
  EXPECT_EQ(server.notifications[1].replacesId, id);
  EXPECT_EQ(server.notifications[1].summary, "Brumlet 2.2.0 is available");
  // Lets the answer to the second post come in before the click. The replacement keeps the first
  // one's id, so `id` serves for the click and for the closing too.
  settle(QDBusConnection::sessionBus());

  server.emitSignal("ActionInvoked", {id, QStringLiteral("default")});
  ASSERT_TRUE(spinUntil([&] { return opened == 1; }));
  EXPECT_TRUE(copies.empty());

  notifier.withdrawUpdate();
  ASSERT_TRUE(spinUntil([&] { return !server.closed.empty(); }));
  EXPECT_EQ(server.closed, std::vector<uint>{id});
  EXPECT_FALSE(notifier.updateNotificationId());
}

TEST_F(NotifierTest, AnUpdateWithdrawnOnItsWayIsClosedWhenTheServerAnswers) {
  auto& server = startServer({QStringLiteral("actions")});
  auto& notifier = makeNotifier();
  // The question about capabilities must be answered before the server starts holding. Otherwise
  // the one held call could be that question instead of the update.
  settle(QDBusConnection::sessionBus());
  server.hold = true;
  notifier.postUpdateAvailable("2.1.0");
  ASSERT_TRUE(spinUntil([&] { return server.heldCount() == 1; }));
  // No id has been received yet, so there is nothing to close at this moment. The notifier has to
  // remember the withdrawal and act on it when the id arrives.
  notifier.withdrawUpdate();
  // Holding ends before the release, so the closing call that follows the answer is not held in
  // its turn.
  server.hold = false;
  server.release();
  ASSERT_TRUE(spinUntil([&] { return !server.closed.empty(); }));
  EXPECT_EQ(server.closed, std::vector<uint>{1});
  EXPECT_FALSE(notifier.updateNotificationId());
}

TEST_F(NotifierTest, NoUpdateNotificationWithoutAServerToShowIt) {
  auto& notifier = makeNotifier();
  // True although no server runs: `center()` speaks of the bus connection, not of someone there to
  // show notifications.
  ASSERT_TRUE(notifier.center());
  notifier.postUpdateAvailable("2.1.0");
  // The attempt has to be over before a server appears; the test is about an update that is
  // dropped, not one that waits for a server.
  settle(QDBusConnection::sessionBus());

  auto& server = startServer({QStringLiteral("actions")});
  postAndWait(notifier, finished(40, "make"));
  // Gives an update that was kept after all the time to arrive before the notifications are
  // counted.
  settle(QDBusConnection::sessionBus());
  ASSERT_EQ(server.notifications.size(), 1u) << "only the command";
  EXPECT_EQ(server.notifications[0].summary, "✓ Finished");
  EXPECT_FALSE(notifier.updateNotificationId());
}

TEST_F(NotifierTest, PostingNeverWaitsForTheServer) {
  auto& server = startServer({QStringLiteral("actions")});
  // Set before the notifier exists, so that the question it asks on its own, before any post, is
  // already held.
  server.hold = true;
  auto& notifier = makeNotifier();
  ASSERT_TRUE(spinUntil([&] { return server.heldCount() == 1; })) << "asked for its capabilities";

  // The server sits on this very thread: a call that waited for its answer
  // would never come back.
  notifier.post(finished(50, "make"));
  EXPECT_TRUE(server.notifications.empty());

  // Answers the question about capabilities, and only then does the waiting post go out. Holding
  // is still on, so that call is held in its turn: the server has recorded the notification but
  // the notifier has no id for it.
  server.release();
  ASSERT_TRUE(spinUntil([&] { return server.heldCount() == 1; }));
  ASSERT_EQ(server.notifications.size(), 1u);
  EXPECT_FALSE(notifier.notificationId(50)) << "no answer yet";

  server.release();
  ASSERT_TRUE(spinUntil([&] { return notifier.notificationId(50).has_value(); }));
  EXPECT_EQ(*notifier.notificationId(50), 1u);
}

TEST_F(NotifierTest, WithoutASessionBusNothingIsPosted) {
  // A working server on the real session bus, so that a notifier that fell back to that bus would
  // be seen.
  auto& server = startServer({QStringLiteral("actions")});
  // Built here and not by `makeNotifier`, which leaves the connection at its default. Qt returns
  // an unconnected object for a name it does not know.
  Notifier notifier([this](std::int64_t id, OutputMode mode) { copies.push_back({id, mode}); },
                    QDBusConnection(QStringLiteral("no-such-connection")));
  EXPECT_FALSE(notifier.center());
  notifier.post(finished(60, "make"));
  notifier.postUpdateAvailable("2.1.0");
  notifier.withdrawUpdate();
  settle(QDBusConnection::sessionBus());
  EXPECT_TRUE(server.notifications.empty());
  EXPECT_EQ(server.capabilityQuestions, 0);
}

}  // namespace
