// The whole pick road end to end on a real X server: a real bash recorded by
// the real brumlet-shell, the real program reading the store through the real
// bm (behind a wrapper that logs its runs, so the test knows when the panel's
// load is in), a later start's brumlet://pick, and "1" putting the first
// card's latest command on the clipboard as another application would paste
// it.
#include <QDBusConnection>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BrumletKit/BmJSON.hpp"
#include "BrumletKit/CommandInfo.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Background.hpp"
#include "tests/BrumletBar/rig/RealApp.hpp"
#include "tests/BrumletBar/rig/StatusNotifierHost.hpp"
#include "tests/app/BrumletKit/RealBm.hpp"
#include "tests/shell/outer_terminal.hpp"
#include "tests/support/process.hpp"

namespace {

using BrumletKit::CommandInfo;
using brumlet_test::waitFor;

bool panelShown() {
  return !brumlet_test::run({"xdotool", "search", "--onlyvisible", "--name", "^Brumlet picker$"}).out.empty();
}

/// The program in menu-bar mode with a tray host to show its item: the pick
/// shortcut then opens the picker panel (not an overlay).
class PickerPanelWithRealBm : public brumlet_test::RealBm {
 protected:
  void SetUp() override {
    RealBm::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(host_.start());
    std::filesystem::create_directories(home_ / ".config/brumlet");
    // The setup window, which a fresh home would bring up at a moment of
    // its own, would take the keys meant for the panel.
    brumlet_test::write_file(home_ / ".config/brumlet/BrumletBar.ini",
                             "[General]\npresentationMode=menuBar\nonboardingDismissed=true\n");
  }

  brumlet_test::StatusNotifierHost host_;
};

TEST_F(PickerPanelWithRealBm, OneCopiesTheFirstCardsLatestCommand) {
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
  brumlet_test::OuterTerminal term({kBin + "/brumlet-shell"}, env());
  ASSERT_TRUE(term.expect("\\$ ")) << term.output();
  term.send("echo first\r");
  term.send("echo picked\r");
  const QList<CommandInfo> listed = finished(2);
  ASSERT_EQ(listed.size(), 2) << term.output();
  const CommandInfo& latest = listed.front();
  ASSERT_EQ(latest.cmd, "echo picked");
  const auto record = decoded<CommandInfo>({"--json", "--id", std::to_string(latest.id), "--mode", "smart"});
  ASSERT_TRUE(record.markdown.has_value());

  const brumlet_test::RealApp app(kBin);
  brumlet_test::Background running({app.program()}, env());
  ASSERT_GT(running.pid(), 0);
  ASSERT_TRUE(waitFor([&] { return brumlet_test::RealApp::isTheInstance(running.pid()); }));
  ASSERT_EQ(brumlet_test::run({app.program(), "brumlet://pick"}, env()).status, 0);
  ASSERT_TRUE(waitFor(panelShown));
  // The load is in once the newest command's preview is asked for.
  const std::string preview = "--json --id " + std::to_string(latest.id) + " --mode smart";
  ASSERT_TRUE(waitFor([&] { return app.runs().find(preview) != std::string::npos; })) << app.runs();

  brumlet_test::run({"xdotool", "key", "1"});
  EXPECT_TRUE(waitFor([] { return !panelShown(); }));
  const auto pasted = [] { return brumlet_test::run({"xclip", "-o", "-selection", "clipboard"}).out; };
  EXPECT_TRUE(waitFor([&] { return pasted() == record.markdown->toStdString(); })) << pasted();
}

}  // namespace
