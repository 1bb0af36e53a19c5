// The real program with "urxvt" among the extra terminals, on a real X server
// and a private session bus over the real bm: it asks bm for the list at its
// start, and copy-latest with a window of the urxvt terminal in front copies
// that terminal's newest command, not the newest anywhere. The test plays
// the window manager, presses the shortcut with xdotool and reads the
// clipboard with xclip.
#include <QFile>
#include <QProcess>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "BrumletKit/CommandInfo.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Background.hpp"
#include "tests/BrumletBar/rig/RealApp.hpp"
#include "tests/BrumletBar/rig/X11Desk.hpp"
#include "tests/app/BrumletKit/RealBm.hpp"
#include "tests/shell/outer_terminal.hpp"

namespace {

using BrumletKit::CommandInfo;
using brumlet_test::spinUntil;

class ExtraTerminalsEndToEnd : public brumlet_test::RealBm {};

QString appLog() { return brumlet_test::RealApp::log(); }

TEST_F(ExtraTerminalsEndToEnd, CopyLatestFollowsTheAddedTerminalInFront) {
  ASSERT_EQ(bm({"config", "--add-terminal", "urxvt"}).status, 0);

  std::filesystem::create_directories(home_ / "terminal");
  brumlet_test::TwoWindowTerminal urxvt(home_ / "terminal", "urxvt", kBin + "/brumlet-shell", env());
  ASSERT_TRUE(urxvt.valid()) << urxvt.output();
  urxvt.type(0, "echo from-\"urxvt\"");
  ASSERT_EQ(finished(1).size(), 1) << urxvt.output();
  brumlet_test::OuterTerminal other({kBin + "/brumlet-shell"}, env());
  other.send("echo else\"where\"\r");
  ASSERT_TRUE(other.expect("elsewhere\r\n")) << other.output();
  const QList<CommandInfo> rows = finished(2);
  ASSERT_EQ(rows.size(), 2);
  ASSERT_EQ(rows[1].cmd, "echo from-\"urxvt\"") << "the other terminal's command is the newest";
  const auto record = decoded<CommandInfo>({"--json", "--id", std::to_string(rows[1].id), "--mode", "smart"});
  ASSERT_TRUE(record.markdown);

  brumlet_test::RealApp app(kBin);
  brumlet_test::Background running({app.program()}, env());
  ASSERT_GT(running.pid(), 0);
  ASSERT_TRUE(spinUntil([&] { return brumlet_test::RealApp::isTheInstance(running.pid()); }));
  EXPECT_TRUE(spinUntil([&] { return app.runs().find("--json config --terminals\n") != std::string::npos; }))
      << app.runs();
  ASSERT_TRUE(spinUntil([&] { return appLog().contains(u"extra terminals: 1 listed"_qs); })) << appLog().toStdString();

  brumlet_test::activateWindow(urxvt.window(0));
  ASSERT_EQ(QProcess::execute("xdotool", {"key", "ctrl+alt+super+c"}), 0);
  EXPECT_TRUE(spinUntil([&] { return brumlet_test::pastedClipboard() == *record.markdown; }))
      << brumlet_test::pastedClipboard().toStdString() << "\n" << app.runs();
  brumlet_test::activateWindow(0);
}

}  // namespace
