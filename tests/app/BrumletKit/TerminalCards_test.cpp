// The terminal cards: how bm's sessions and recent commands become ordered
// cards, the keyboard walk, the application tables, which card copy-latest
// means for the terminal in front, and the texts when nothing is copied.
#include "BrumletKit/TerminalCards.hpp"

#include <gtest/gtest.h>

#include "tests/app/BrumletKit/QtPrinting.hpp"

namespace {

using namespace BrumletKit;
using Status = CommandInfo::Status;
namespace TC = TerminalCards;

// A finished command that started 10 ms before its end. Its directory shows as "~/src" when the
// home is /Users/a, and the default "make" is a command that earns a card.
CommandInfo done(std::int64_t id, QString session, std::int64_t endedAtMs, QString cmd = "make") {
  CommandInfo c;
  c.id = id;
  c.session = std::move(session);
  c.cmd = std::move(cmd);
  c.cwd = "/Users/a/src";
  c.status = Status::completed;
  c.exitCode = 0;
  c.startedAtMs = endedAtMs - 10;
  c.endedAtMs = endedAtMs;
  return c;
}

// A command still running: the status, exit code and end time stay at their defaults. Its
// directory is the home itself, unlike that of done(), so a test can tell which row a card took
// its directory from.
CommandInfo runningRow(std::int64_t id, QString session, std::int64_t startedAtMs, QString cmd = "make") {
  CommandInfo c;
  c.id = id;
  c.session = std::move(session);
  c.cmd = std::move(cmd);
  c.cwd = "/Users/a";
  c.startedAtMs = startedAtMs;
  return c;
}

// Leaving out the tty does not give a session without one: it gets /dev/pts/ plus its id, so
// sessions with different ids never share a terminal device by accident.
SessionInfo session(QString id, std::optional<QString> terminal = "ghostty", bool open = true,
                    std::optional<QString> tty = std::nullopt) {
  SessionInfo s;
  s.id = std::move(id);
  s.terminal = std::move(terminal);
  // Reads s.id because the parameter id has been moved from by now.
  s.tty = tty ? tty : "/dev/pts/" + s.id;
  // Having an end time is what makes a session closed; its value does not matter to the tests
  // here.
  if (!open) s.endedAtMs = 1;
  return s;
}

QStringList cardIds(const QList<TerminalCard>& cards) {
  QStringList out;
  for (const auto& c : cards) out << c.id;
  return out;
}

class TerminalCardsTest : public testing::Test {
 protected:
  // Both tables are shared by the whole process, so an entry left in them would change
  // terminalId() and displayName() for the tests that run later.
  void TearDown() override {
    TC::setCustomTerminals({});
    TC::setAppNames({});
  }
};

TEST_F(TerminalCardsTest, BuildKeepsOnlySessionsWithSomethingToShow) {
  // Only skipped rows and nothing running: no card; with "make" in its
  // running list, a card with that command and no commands.
  const QList<CommandInfo> recent = {done(2, "s", 200, "cd /tmp"), done(1, "s", 100, "bm --json recent")};
  // A "cd" and bm's own call are both skipped, so the session has rows but nothing worth a card.
  EXPECT_TRUE(TC::build({session("s")}, recent, "/Users/a").isEmpty());

  SessionInfo busy = session("s");
  busy.running = {runningRow(3, "s", 300, "make")};
  const QList<TerminalCard> cards = TC::build({busy}, recent, "/Users/a");
  ASSERT_EQ(cards.size(), 1);
  EXPECT_EQ(cards[0].running, busy.running[0]);
  EXPECT_TRUE(cards[0].commands.isEmpty());
  // Comes from the running row's /Users/a. The skipped rows were in /Users/a/src and would have
  // given "~/src".
  EXPECT_EQ(cards[0].directory, "~");
  // The running command counts as the latest, but with no finished command on the card there is
  // nothing to fall back to.
  EXPECT_EQ(cards[0].latestId(), 3);
  EXPECT_EQ(cards[0].fallbackId(), std::nullopt);
}

TEST_F(TerminalCardsTest, AnUnlistedSessionIsClosedWithoutTtyAndNamedTerminal) {
  // The command names a session that the list does not hold. A card is still built from the
  // command alone, with its directory, but what only the session could tell is missing.
  const QList<TerminalCard> cards = TC::build({}, {done(1, "gone", 100)}, "/Users/a");
  ASSERT_EQ(cards.size(), 1);
  EXPECT_FALSE(cards[0].isOpen);
  EXPECT_EQ(cards[0].tty, std::nullopt);
  EXPECT_EQ(cards[0].terminal, "Terminal");
  EXPECT_EQ(cards[0].directory, "~/src");
}

TEST_F(TerminalCardsTest, ACardKeepsTwelveCommandsNewestFirst) {
  QList<CommandInfo> recent;
  // Rows go in newest first, with ids 20 to 1 ending at 2000 down to 100.
  for (int i = 20; i >= 1; --i) recent << done(i, "s", i * 100);
  const QList<TerminalCard> cards = TC::build({session("s")}, recent, "/Users/a");
  ASSERT_EQ(cards.size(), 1);
  ASSERT_EQ(cards[0].commands.size(), 12);
  EXPECT_EQ(cards[0].commands.front().id, 20);
  // The card holds ids 20 to 9, and the 8 older rows are counted rather than dropped silently.
  EXPECT_EQ(cards[0].hiddenCount(), 8);
  // The argument caps the number of ids, taken from the newest end.
  EXPECT_EQ(cards[0].ids(2), (QList<std::int64_t>{20, 19}));
  EXPECT_EQ(cards[0].lastActivityMs, 2000);
}

TEST_F(TerminalCardsTest, RunningRowOfRecentWinsAndNoiseIsPassedOver) {
  SessionInfo s = session("s");
  // This row is in the session's own running list only. It loses to id 7, which is running in the
  // recent rows.
  s.running = {runningRow(9, "s", 50, "vim")};
  const QList<CommandInfo> recent = {runningRow(8, "s", 700, "bm pick"), runningRow(7, "s", 500, "make"),
                                     done(6, "s", 900)};
  const QList<TerminalCard> cards = TC::build({s}, recent, "/Users/a");
  ASSERT_EQ(cards.size(), 1);
  // Id 8 started later, at 700, but is bm's own command, so the choice passes on to id 7.
  EXPECT_EQ(cards[0].running->id, 7);
  EXPECT_EQ(cards[0].lastActivityMs, 900) << "the newest end beats the running start";
  // The running command leads the list although the finished one has the later time.
  EXPECT_EQ(cards[0].ids(), (QList<std::int64_t>{7, 6}));

  // A session without recent rows shows its first running command that is not noise.
  SessionInfo quiet = session("q");
  quiet.running = {runningRow(3, "q", 40, "bm --json sessions"), runningRow(2, "q", 30, "top")};
  const QList<TerminalCard> second = TC::build({quiet}, {}, "/Users/a");
  ASSERT_EQ(second.size(), 1);
  EXPECT_EQ(second[0].running->id, 2);
  // The start of "top", not the 40 of the bm row that was passed over: noise does not count as
  // activity either.
  EXPECT_EQ(second[0].lastActivityMs, 30);
  quiet.running.removeLast();
  // With "top" removed only the bm row is left, and that alone earns no card.
  EXPECT_TRUE(TC::build({quiet}, {}, "/Users/a").isEmpty());
}

TEST_F(TerminalCardsTest, OrderOpenFirstThenActivityThenLatestId) {
  const QList<SessionInfo> sessions = {session("low"), session("high"), session("closed", "ghostty", false),
                                       session("old")};
  const QList<CommandInfo> recent = {done(50, "closed", 5000), done(11, "low", 900), done(12, "high", 900),
                                     done(1, "old", 100)};
  // "closed" has the newest activity, 5000, yet comes last because open cards go first. "high" and
  // "low" tie at 900, so the latest id decides, 12 before 11. "old" follows with 100.
  EXPECT_EQ(cardIds(TC::build(sessions, recent, "/")), (QStringList{"high", "low", "old", "closed"}));
}

TEST_F(TerminalCardsTest, DuplicateSessionIdsKeepTheFirst) {
  SessionInfo first = session("s", "kitty");
  SessionInfo second = session("s", "ghostty");
  first.running = {runningRow(1, "s", 10)};
  // Newer than the first session's command, so a merge or a choice by activity would show up as id
  // 2.
  second.running = {runningRow(2, "s", 20)};
  const QList<TerminalCard> cards = TC::build({first, second}, {}, "/");
  ASSERT_EQ(cards.size(), 1);
  EXPECT_EQ(cards[0].terminal, "kitty");
  EXPECT_EQ(cards[0].running->id, 1);
}

TEST_F(TerminalCardsTest, Abbreviate) {
  // The home has to match whole path parts, so /Users/ab is not inside /Users/a. A home of "/" or
  // an empty one shortens nothing; otherwise every absolute path could count as lying inside it.
  struct Case {
    const char* path;
    const char* home;
    const char* expected;
  } cases[] = {{"/Users/a", "/Users/a", "~"},      {"/Users/a/src", "/Users/a", "~/src"},
               {"/Users/ab", "/Users/a", "/Users/ab"}, {"/Users/a", "/", "/Users/a"},
               {"/etc", "", "/etc"}};
  for (const Case& c : cases) EXPECT_EQ(TC::abbreviate(c.path, c.home), c.expected) << c.path << " " << c.home;
}

TEST_F(TerminalCardsTest, TerminalIdsAndNames) {
  struct Case {
    const char* app;
    std::optional<QString> id;
  } cases[] = {{"com.todesktop.230313mzl4w4u92", "vscode"},
               {"com.mitchellh.ghostty", "ghostty"},
               {"gnome-terminal-server", "vte"},
               {"tilix", "vte"},
               {"xfce4-terminal", "vte"},
               {"terminator", "vte"},
               {"kgx", "vte"},
               {"mate-terminal", "vte"},
               {"lxterminal", "vte"},
               {"sakura", "vte"},
               {"tilda", "vte"},
               {"guake", "vte"},
               {"roxterm", "vte"},
               {"konsole", "konsole"},
               {"kitty", "kitty"},
               {"alacritty", "alacritty"},
               {"foot", "foot"},
               {"wezterm-gui", "wezterm"},
               {"code", "vscode"},
               {"firefox", std::nullopt},
               {"org.example.Term", std::nullopt}};
  for (const Case& c : cases) {
    EXPECT_EQ(TC::terminalId(QString(c.app)), c.id) << c.app;
    // The two lookups have to agree: an application is listed as known exactly when it has an id.
    // This runs before any custom terminal is set, so only the built-in entries answer.
    EXPECT_EQ(TC::knownApplications().contains(c.app), c.id.has_value()) << c.app;
  }
  EXPECT_EQ(TC::terminalId(std::nullopt), std::nullopt);

  EXPECT_EQ(TC::displayName(QString("")), "Terminal");
  EXPECT_EQ(TC::displayName(std::nullopt), "Terminal");
  // An id without a name of its own is shown as it is.
  EXPECT_EQ(TC::displayName(QString("foot")), "foot");

  // The front application's executable name, the id its shells are recorded
  // under and the name its cards carry: the VTE family shares one id, so its
  // members are not named after one of them; no card reads "unknown".
  struct Named {
    const char* app;
    std::optional<QString> id;
    const char* name;
  } named[] = {{"ghostty", "ghostty", "Ghostty"},
               {"tilix", "vte", "Terminal"},
               {"xfce4-terminal", "vte", "Terminal"},
               {"terminator", "vte", "Terminal"},
               {"gnome-terminal-server", "vte", "Terminal"},
               {"unknown", std::nullopt, "Terminal"}};
  for (const Named& n : named) {
    EXPECT_EQ(TC::terminalId(QString(n.app)), n.id) << n.app;
    // An application without an id is looked up by its own name, which is how "unknown" reaches
    // displayName() and still reads "Terminal".
    EXPECT_EQ(TC::displayName(TC::terminalId(QString(n.app)).value_or(n.app)), n.name) << n.app;
  }
  SessionInfo unknown;
  unknown.id = "u", unknown.terminal = "unknown";
  CommandInfo command;
  command.id = 1, command.session = "u", command.cmd = "ls", command.startedAtMs = 1, command.endedAtMs = 2;
  command.status = CommandInfo::Status::completed, command.exitCode = 0;
  // value(0) returns a default card if the list is empty, so a missing card fails the comparison
  // instead of reading out of range.
  EXPECT_EQ(TC::build({unknown}, {command}, "/home/u").value(0).terminal, "Terminal");

  TC::setCustomTerminals({"org.example.Term", "org.example.Other"});
  TC::setAppNames({{"org.example.Term", "Example"}});
  // The same application had no id in the first table above. Once registered, it serves as its own
  // id.
  EXPECT_EQ(TC::terminalId(QString("org.example.Term")), "org.example.Term");
  EXPECT_EQ(TC::displayName(QString("org.example.Term")), "Example");
  // Registered without a name, so the id itself is shown.
  EXPECT_EQ(TC::displayName(QString("org.example.Other")), "org.example.Other");
}

TEST_F(TerminalCardsTest, UnsupportedTerminals) {
  // The near misses mark the limits. The JetBrains prefix covers its IDEs but not the toolbox, an
  // Emacs id may go on only after a dot, and plain program names have to match whole: "idea" does,
  // "ideas" does not.
  struct Case {
    const char* app;
    std::optional<QString> name;
  } cases[] = {{"dev.warp.Warp-Stable", "Warp"},    {"com.jetbrains.intellij", "JetBrains"},
               {"com.jetbrains.toolbox", std::nullopt}, {"org.gnu.Emacs", "Emacs"},
               {"org.gnu.Emacs.nightly", "Emacs"},   {"org.gnu.EmacsX", std::nullopt},
               {"emacs", "Emacs"},                   {"konsole", std::nullopt},
               {"warp", "Warp"},                     {"warp-terminal", "Warp"},
               {"idea", "JetBrains"},                {"pycharm", "JetBrains"},
               {"rustrover", "JetBrains"},           {"ideas", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(TC::unsupportedTerminal(QString(c.app)), c.name) << c.app;
  EXPECT_EQ(TC::unsupportedTerminal(std::nullopt), std::nullopt);
}

TEST_F(TerminalCardsTest, MultiplexerCommandLines) {
  // The program is looked for behind assignments, sudo and exec, and a path before its name is
  // ignored. The name has to match whole, so tmuxinator is not tmux. "FOO=1" runs no program, and
  // "-x=1" is not an assignment, so the tmux after it does not count.
  struct Case {
    const char* cmd;
    bool multiplexer;
  } cases[] = {{"tmux attach", true},       {"TERM=xterm sudo /usr/bin/tmux", true}, {"screen -r", true},
               {"exec tmux new -A", true},  {"tmuxinator start", false},             {"FOO=1", false},
               {"-x=1 tmux", false},        {"vim", false}};
  for (const Case& c : cases) EXPECT_EQ(TC::isMultiplexer(c.cmd), c.multiplexer) << c.cmd;
}

TEST_F(TerminalCardsTest, PreferredByTtyThenByName) {
  SessionInfo tmuxClient = session("client", "ghostty", true, "/dev/ttys003");
  // Started at 1000, which puts the client's card ahead of the pane at 300 and the plain session
  // at 200. A choice by name alone would therefore land on the client.
  tmuxClient.running = {runningRow(10, "client", 1000, "tmux attach")};
  SessionInfo plain = session("plain", "ghostty", true, "/dev/ttys004");
  SessionInfo pane = session("pane", "tmux", true, "/dev/pts/9");
  const QList<CommandInfo> recent = {done(3, "pane", 300), done(2, "plain", 200)};

  QList<TerminalCard> cards = TC::build({tmuxClient, plain, pane}, recent, "/");
  const std::optional<QString> ghostty = "ghostty";
  // The tty picks the plain session although the client's card, with the same terminal name, comes
  // first.
  EXPECT_EQ(TC::preferred(cards, ghostty, QString("/dev/ttys004"))->id, "plain");
  EXPECT_EQ(TC::preferred(cards, ghostty, QString("/dev/ttys003"))->id, "pane") << "the multiplexer's pane";
  // A matching tty is not enough without the terminal's name.
  EXPECT_EQ(TC::preferred(cards, std::nullopt, QString("/dev/ttys004")), std::nullopt);

  // Without a pane the tty's multiplexer gives none, never the name's card.
  cards = TC::build({tmuxClient, plain}, recent, "/");
  EXPECT_EQ(TC::preferred(cards, ghostty, QString("/dev/ttys003")), std::nullopt);
  // An unknown tty falls back to the name: the first open card of it.
  EXPECT_EQ(TC::preferred(cards, ghostty, QString("/dev/ttys999")), std::nullopt)
      << "the first Ghostty card runs tmux and there is no pane";
  // With no multiplexer in the way, the unknown tty falls back to the first open card of that
  // name.
  EXPECT_EQ(TC::preferred(TC::build({plain}, recent, "/"), ghostty, QString("/dev/ttys999"))->id, "plain");
  EXPECT_EQ(TC::preferred(cards, QString("kitty"), std::nullopt), std::nullopt);
}

TEST_F(TerminalCardsTest, FrontStatus) {
  SessionInfo code = session("code", "vscode");
  SessionInfo ghostty = session("gh", "ghostty");
  const QList<SessionInfo> sessions = {code, ghostty};
  const std::optional<QString> vscode = "vscode";

  // The editor's card only when it holds the newest command anywhere.
  QList<CommandInfo> recent = {done(5, "code", 500), done(4, "other", 400)};
  QList<TerminalCard> cards = TC::build(sessions, recent, "/");
  // Command 5 in the editor ended after command 4 elsewhere, so the editor's card is the one
  // meant.
  EXPECT_EQ(TC::frontStatus(cards, sessions, recent, vscode), FrontStatus::ofCard(cards[0]));
  recent = {done(6, "other", 600), done(5, "code", 500)};
  cards = TC::build(sessions, recent, "/");
  // Now the other session has the newest command, so the editor's card is not chosen although it
  // is open and sorted first.
  EXPECT_EQ(TC::frontStatus(cards, sessions, recent, vscode), FrontStatus::newestAnywhere());
  recent = {runningRow(7, "other", 700), done(5, "code", 500)};
  // A command still running elsewhere also counts: its start at 700 is later than the editor's end
  // at 500.
  EXPECT_EQ(TC::frontStatus(TC::build(sessions, recent, "/"), sessions, recent, vscode),
            FrontStatus::newestAnywhere());
  // For the editor even an empty list gives this answer, not "not recorded", although its session
  // is open.
  EXPECT_EQ(TC::frontStatus({}, sessions, {}, vscode), FrontStatus::newestAnywhere());

  // An open Ghostty session with nothing copyable: no command yet; none at all: not recorded.
  recent = {done(8, "gh", 800, "clear")};
  cards = TC::build(sessions, recent, "/");
  // "clear" is skipped, so there are no cards here and the answer rests on the session list.
  EXPECT_EQ(TC::frontStatus(cards, sessions, recent, QString("ghostty")), FrontStatus::noCommandsYet());
  // The same call with the Ghostty session taken out of the list: that alone turns "no commands
  // yet" into "not recorded".
  EXPECT_EQ(TC::frontStatus(cards, {code}, recent, QString("ghostty")), FrontStatus::notRecorded());
  // A tmux pane stands in when the terminal has no session of its own.
  SessionInfo pane = session("pane", "tmux");
  recent = {done(9, "pane", 900)};
  cards = TC::build({pane}, recent, "/");
  EXPECT_EQ(TC::frontStatus(cards, {pane}, recent, QString("ghostty")), FrontStatus::ofCard(cards[0]));
  // An unsupported terminal gets the pane's card too, as tmux may be running inside it. Its own
  // name is reported only when there is no such card.
  EXPECT_EQ(TC::unsupportedStatus(cards, "Warp"), FrontStatus::ofCard(cards[0]));
  EXPECT_EQ(TC::unsupportedStatus({}, "Warp"), FrontStatus::unsupported("Warp"));
}

TEST_F(TerminalCardsTest, Messages) {
  // The name comes from the status itself, so no terminal id is needed.
  EXPECT_EQ(TC::message(FrontStatus::unsupported("Emacs"), std::nullopt),
            "Emacs isn't recorded: Brumlet doesn't record Warp, JetBrains IDE terminals or Emacs terminals. Use "
            "Ghostty, GNOME Terminal, Konsole, kitty, WezTerm, Alacritty, or the terminal of VS Code, Cursor or Zed.");
  EXPECT_EQ(TC::message(FrontStatus::noCommandsYet(), QString("vte")),
            "Terminal: no command has finished in its recorded windows yet.");
  // The optional last argument replaces the name shown, for applications that share the "vte" id
  // and would otherwise all read "Terminal".
  EXPECT_EQ(TC::message(FrontStatus::noCommandsYet(), QString("vte"), "Tilix"),
            "Tilix: no command has finished in its recorded windows yet.");
  EXPECT_EQ(TC::message(FrontStatus::notRecorded(), QString("konsole")),
            "Konsole: none of its open windows is recorded. A tab opened before Brumlet was set up isn't: open a new "
            "tab, or run `exec $SHELL` in it.");
  // These two outcomes have something to copy, so there is no text to show.
  EXPECT_EQ(TC::message(FrontStatus::newestAnywhere(), QString("vte")), std::nullopt);
  EXPECT_EQ(TC::message(FrontStatus::ofCard({}), QString("vte")), std::nullopt);
}

TEST_F(TerminalCardsTest, KeyboardWalk) {
  QList<CommandInfo> recent;
  // The end times fall from 999 to 994, so id 101 is the newest command of card "a" and 106 the
  // oldest.
  for (int i = 1; i <= 6; ++i) recent << done(100 + i, "a", 1000 - i);
  recent << done(201, "b", 500) << done(202, "b", 400);
  SessionInfo c = session("c");
  c.running = {runningRow(301, "c", 10)};
  const QList<TerminalCard> cards = TC::build({session("a"), session("b"), c}, recent, "/");
  ASSERT_EQ(cardIds(cards), (QStringList{"a", "b", "c"}));

  // A card that is not expanded offers at most four commands: 4 of the 6 in "a", 2 in "b" and the
  // running one in "c".
  EXPECT_EQ(TC::ids(cards, {}), (QList<std::int64_t>{101, 102, 103, 104, 201, 202, 301}));
  // Expanding "a" brings in its other two, so 6 + 2 + 1 = 9.
  EXPECT_EQ(TC::ids(cards, {"a"}).size(), 9);

  // With nothing selected the walk starts from the first card, so one step lands on the first
  // command of "b".
  EXPECT_EQ(TC::cardMoved(std::nullopt, 1, cards, {}), 201);
  EXPECT_EQ(TC::cardMoved(106, 1, cards, {}), 201) << "a hidden command still names its card";
  // Steps past either end stop at the last or first card; the walk does not wrap round.
  EXPECT_EQ(TC::cardMoved(201, 5, cards, {}), 301);
  EXPECT_EQ(TC::cardMoved(201, -5, cards, {}), 101);
  // An id found on no card is treated like no selection, and a step of 0 then gives the first
  // card's first command.
  EXPECT_EQ(TC::cardMoved(999, 0, cards, {}), 101);
  EXPECT_EQ(TC::cardMoved(std::nullopt, 1, {}, {}), std::nullopt);
}

}  // namespace
