// The decoder against the real thing: brumlet-shell records a real bash on a
// terminal into a data directory of its own, and the real bm answers the
// application's command lines from that store.
#include <gtest/gtest.h>

#include <algorithm>

#include "BrumletKit/BmJSON.hpp"
#include "BrumletKit/SetupStatus.hpp"
#include "tests/app/BrumletKit/QtPrinting.hpp"
#include "tests/app/BrumletKit/RealBm.hpp"
#include "tests/shell/outer_terminal.hpp"

namespace {

using namespace BrumletKit;
using brumlet_test::RealBm;

TEST_F(RealBm, EveryAnswerOfTheApplicationsCommandLinesDecodes) {
  brumlet_test::OuterTerminal term({kBin + "/brumlet-shell"}, env());
  term.send("echo \"RE\"\"ADY\"\r");
  ASSERT_TRUE(term.expect("READY\r\n")) << term.output();
  term.send("echo one\r");
  // A line typed while the one before still runs is echoed by the terminal
  // into that command's output, as it would be on screen.
  ASSERT_EQ(finished(2).size(), 2) << term.output();
  term.send("sh -c 'echo oops; exit 3'\r");

  const QList<CommandInfo> list = finished(3);
  ASSERT_GE(list.size(), 3) << term.output();
  // Newest first.
  const CommandInfo& failing = list[0];
  const CommandInfo& echo = list[1];
  EXPECT_EQ(failing.cmd, "sh -c 'echo oops; exit 3'");
  EXPECT_EQ(failing.status, CommandInfo::Status::completed);
  EXPECT_EQ(failing.exitCode, 3);
  EXPECT_TRUE(failing.failed());
  EXPECT_EQ(echo.cmd, "echo one");
  EXPECT_EQ(echo.exitCode, 0);
  EXPECT_FALSE(echo.failed());
  EXPECT_EQ(echo.cwd, QString::fromStdString(std::filesystem::current_path().string()));
  EXPECT_GE(echo.endedAtMs.value_or(0), echo.startedAtMs);
  EXPECT_EQ(echo.session, failing.session);

  const auto one = decoded<CommandInfo>({"--json", "--id", std::to_string(echo.id), "--mode", "smart"});
  EXPECT_EQ(one.id, echo.id);
  EXPECT_EQ(one.text, "one");
  EXPECT_TRUE(one.markdown && one.markdown->contains("$ echo one"));

  const auto sessions = decoded<QList<SessionInfo>>({"--json", "sessions", "--all"});
  ASSERT_EQ(sessions.size(), 1);
  EXPECT_EQ(sessions[0].id, echo.session);
  EXPECT_TRUE(sessions[0].isOpen());
  EXPECT_FALSE(sessions[0].shortId.isEmpty());
  ASSERT_TRUE(sessions[0].last);
  EXPECT_EQ(sessions[0].last->id, failing.id);

  // Exit status 1 only says some check is not ok: the list decodes either way.
  const auto checks = decoded<QList<DoctorCheck>>({"--json", "doctor"}, {0, 1});
  EXPECT_TRUE(std::ranges::any_of(checks, [](const DoctorCheck& c) { return c.id == "rc"; }));
  EXPECT_TRUE(SetupStatus::from(checks).needsSetup);  // this home has no setup block

  const auto config = decoded<BmJSON::ConfigFile>({"--json", "config", "--init"});
  EXPECT_EQ(config.path, QString::fromStdString((home_ / "config.toml").string()));
}

}  // namespace
