// The state every always-visible surface renders, built from bm's sessions.
#include "BrumletKit/MenuState.hpp"

#include <gtest/gtest.h>

#include "tests/app/BrumletKit/QtPrinting.hpp"

namespace {

using namespace BrumletKit;
using Status = CommandInfo::Status;

// A running command is given neither an exit code nor an end time by most callers, hence the
// optionals.
CommandInfo command(Status status, std::optional<int> exit, std::optional<std::int64_t> endedAtMs) {
  CommandInfo c;
  c.status = status;
  c.exitCode = exit;
  c.endedAtMs = endedAtMs;
  return c;
}

// Fills the running list with placeholder commands, since their number is what counts. `last` is
// set apart from that list and may itself be a running command.
SessionInfo session(int running, std::optional<CommandInfo> last, QString id = {}) {
  SessionInfo s;
  s.id = std::move(id);
  for (int i = 0; i < running; ++i) s.running << command(Status::running, std::nullopt, std::nullopt);
  s.last = std::move(last);
  return s;
}

TEST(MenuState, FromSessions) {
  EXPECT_EQ(MenuState::from({}), (MenuState{0, false, std::nullopt}));
  // The running commands of the sessions add up: 2 + 1.
  EXPECT_EQ(MenuState::from({session(2, std::nullopt), session(1, std::nullopt)}).running, 3);

  struct Case {
    const char* name;
    QList<SessionInfo> sessions;
    bool lastFailed;
    QList<CommandInfo> recent = {};
  };
  const auto done = [](std::optional<int> exit, std::optional<std::int64_t> end) {
    return command(Status::completed, exit, end);
  };
  // Puts the command into a session; the id ties an entry of `recent` to the SessionInfo with the
  // same id.
  const auto in = [](QString sessionId, CommandInfo c) {
    c.session = std::move(sessionId);
    return c;
  };
  // Terminal A's last command failed at 100; terminal B's `true` ended at
  // 200 and B now runs `sleep`: B's finished command is the newest.
  const CommandInfo aFailed = in("A", done(1, 100));
  const CommandInfo bTrue = in("B", done(0, 200));
  const CommandInfo bSleep = in("B", command(Status::running, std::nullopt, std::nullopt));
  // The newest end among the sessions' finished commands decides. 130 is 128 + 2, a shell's code
  // for an interrupt, and does not count as a failure. On equal ends the first session stays, so a
  // later one must be strictly newer. Where a session's last command still runs, its newest
  // finished one is looked up in the recent list by session id.
  const Case cases[] = {
      {"newest failed", {session(0, done(1, 200)), session(0, done(0, 100))}, true},
      {"newest succeeded", {session(0, done(0, 200)), session(0, done(1, 100))}, false},
      {"interrupted", {session(0, done(130, 200)), session(0, done(0, 100))}, false},
      {"unterminated", {session(0, command(Status::unterminated, 2, 300)), session(0, done(0, 100))}, false},
      {"running last ignored", {session(1, command(Status::running, 1, 500)), session(0, done(1, 100))}, true},
      {"equal ends: first session", {session(0, done(1, 100)), session(0, done(0, 100))}, true},
      {"absent end counts as 0", {session(0, done(1, std::nullopt)), session(0, done(0, 0))}, true},
      {"no last", {session(0, std::nullopt)}, false},
      {"running last: its newest finished command counts",
       {session(0, aFailed, "A"), session(1, bSleep, "B")}, false, {bSleep, bTrue, aFailed}},
      {"running last: an older failure of its own",
       {session(0, in("A", done(0, 100)), "A"), session(1, bSleep, "B")}, true,
       {bSleep, in("B", done(2, 150)), in("B", done(0, 50))}},
      {"running last: another session's commands do not count",
       {session(0, aFailed, "A"), session(1, bSleep, "B")}, true, {in("C", done(0, 300)), aFailed}},
      {"running last, nothing finished in it", {session(0, aFailed, "A"), session(1, bSleep, "B")}, true, {aFailed}},
  };
  // With B running `sleep`, bTrue at 200 beats aFailed at 100, so there is no failure. In the last
  // row bTrue is absent from the list, B contributes nothing, and A's failure counts.
  for (const Case& c : cases) EXPECT_EQ(MenuState::from(c.sessions, c.recent).lastFailed, c.lastFailed) << c.name;
  EXPECT_EQ(MenuState::from({session(0, aFailed, "A"), session(1, bSleep, "B")}, {bSleep, bTrue, aFailed}),
            (MenuState{1, false, std::nullopt}));
}

TEST(MenuState, TextsByPriority) {
  struct Case {
    MenuState state;
    std::optional<QString> problemLine;
    QString toolTip;
  };
  // A problem outranks the running count, which outranks a failed last command: the second row
  // holds all three and shows the problem.
  const Case cases[] = {
      {MenuState::unavailable("x"), "Not up to date: x", "Brumlet — Not up to date: x"},
      {MenuState{2, true, "bm exited"}, "Not up to date: bm exited", "Brumlet — Not up to date: bm exited"},
      {MenuState{2, true, std::nullopt}, std::nullopt, "Brumlet — 2 commands running"},
      {MenuState{1, false, std::nullopt}, std::nullopt, "Brumlet — 1 command running"},
      {MenuState{0, true, std::nullopt}, std::nullopt, "Brumlet — the last command failed"},
      {MenuState{}, std::nullopt, "Brumlet"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.state.problemLine(), c.problemLine) << c.toolTip.toStdString();
    EXPECT_EQ(c.state.toolTip(), c.toolTip);
  }
  // An unavailable state carries no running count and no failure beside its problem.
  EXPECT_EQ(MenuState::unavailable("x"), (MenuState{0, false, "x"}));
}

}  // namespace
