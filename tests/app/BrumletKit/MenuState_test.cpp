// The state every always-visible surface renders, built from bm's sessions.
#include "BrumletKit/MenuState.hpp"

#include <gtest/gtest.h>

#include "tests/app/BrumletKit/QtPrinting.hpp"

namespace {

using namespace BrumletKit;
using Status = CommandInfo::Status;

CommandInfo command(Status status, std::optional<int> exit, std::optional<std::int64_t> endedAtMs) {
  CommandInfo c;
  c.status = status;
  c.exitCode = exit;
  c.endedAtMs = endedAtMs;
  return c;
}

SessionInfo session(int running, std::optional<CommandInfo> last) {
  SessionInfo s;
  for (int i = 0; i < running; ++i) s.running << command(Status::running, std::nullopt, std::nullopt);
  s.last = std::move(last);
  return s;
}

TEST(MenuState, FromSessions) {
  EXPECT_EQ(MenuState::from({}), (MenuState{0, false, std::nullopt}));
  EXPECT_EQ(MenuState::from({session(2, std::nullopt), session(1, std::nullopt)}).running, 3);

  struct Case {
    const char* name;
    QList<SessionInfo> sessions;
    bool lastFailed;
  };
  const auto done = [](std::optional<int> exit, std::optional<std::int64_t> end) {
    return command(Status::completed, exit, end);
  };
  const Case cases[] = {
      {"newest failed", {session(0, done(1, 200)), session(0, done(0, 100))}, true},
      {"newest succeeded", {session(0, done(0, 200)), session(0, done(1, 100))}, false},
      {"interrupted", {session(0, done(130, 200)), session(0, done(0, 100))}, false},
      {"unterminated", {session(0, command(Status::unterminated, 2, 300)), session(0, done(0, 100))}, false},
      {"running last ignored", {session(1, command(Status::running, 1, 500)), session(0, done(1, 100))}, true},
      {"equal ends: first session", {session(0, done(1, 100)), session(0, done(0, 100))}, true},
      {"absent end counts as 0", {session(0, done(1, std::nullopt)), session(0, done(0, 0))}, true},
      {"no last", {session(0, std::nullopt)}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(MenuState::from(c.sessions).lastFailed, c.lastFailed) << c.name;
}

TEST(MenuState, TextsByPriority) {
  struct Case {
    MenuState state;
    std::optional<QString> problemLine;
    QString toolTip;
  };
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
  EXPECT_EQ(MenuState::unavailable("x"), (MenuState{0, false, "x"}));
}

}  // namespace
