// The copy shortcut end to end on a real X server: brumlet-shell records two
// real bash sessions (one inside kitty, one in another terminal), the
// delegate runs its own start-up with the real shortcuts, desktop layer,
// message panel and clipboard over the real bm, xdotool presses
// Ctrl+Alt+Super+C, and xclip reads what landed on the clipboard.
#include <gtest/gtest.h>

#include <QProcess>

#include <filesystem>
#include <memory>

#include "BrumletBar/AppDelegate.hpp"
#include "BrumletBar/overlay/OverlayPanel.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/Presentation.hpp"
#include "tests/BrumletBar/rig/X11Desk.hpp"
#include "tests/app/BrumletKit/FakeBm.hpp"
#include "tests/app/BrumletKit/RealBm.hpp"
#include "tests/shell/outer_terminal.hpp"

namespace {

using BrumletBar::AppDelegate;
using BrumletKit::CommandInfo;
using brumlet_test::spinUntil;
using brumlet_test::WatchedHud;

using Window = brumlet_test::AppWindow;

class CopyLatestX11 : public brumlet_test::RealBm {};

TEST_F(CopyLatestX11, ShortcutCopiesTheFrontTerminalsCommandElseTheNewestAnywhere) {
  std::vector<std::string> kittyEnv = env();
  kittyEnv.push_back("KITTY_WINDOW_ID=1");
  brumlet_test::OuterTerminal kitty({kBin + "/brumlet-shell"}, kittyEnv);
  kitty.send("echo from-\"kitty\"\r");
  ASSERT_TRUE(kitty.expect("from-kitty\r\n")) << kitty.output();
  ASSERT_EQ(finished(1).size(), 1);
  brumlet_test::OuterTerminal other({kBin + "/brumlet-shell"}, env());
  other.send("echo else\"where\"\r");
  ASSERT_TRUE(other.expect("elsewhere\r\n")) << other.output();
  const QList<CommandInfo> rows = finished(2);
  ASSERT_EQ(rows.size(), 2);
  ASSERT_EQ(rows[1].cmd, "echo from-\"kitty\"");

  auto defaults = BrumletKit::Defaults::inMemory();
  auto hud = std::make_unique<WatchedHud>();
  WatchedHud* watched = hud.get();
  BrumletBar::AppDelegate delegate(brumlet_test::realBmParts(kBin + "/bm", env(), *defaults, std::move(hud)));
  delegate.applicationDidFinishLaunching();
  ASSERT_TRUE(delegate.bm());

  struct Case {
    std::string name;
    std::string application;
    std::int64_t copied;
    QString note;
  };
  const std::vector<Case> cases = {
      {"kitty_in_front", "kitty", rows[1].id, u" · kitty"_qs},
      {"browser_in_front", "firefox", rows[0].id, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto record = decoded<CommandInfo>({"--json", "--id", std::to_string(c.copied), "--mode", "smart"});
    ASSERT_TRUE(record.markdown);
    Window window(home_.path(), c.application);
    ASSERT_TRUE(window.valid());
    window.activate();
    watched->shown.clear();
    ASSERT_EQ(QProcess::execute("xdotool", {"key", "ctrl+alt+super+c"}), 0);
    ASSERT_TRUE(spinUntil([&] { return !watched->shown.isEmpty(); })) << "no notice";
    EXPECT_EQ(brumlet_test::pastedClipboard(), *record.markdown);
    EXPECT_EQ(watched->shown, QStringList{BrumletKit::Presentation::hud(record) + c.note});
    ASSERT_TRUE(watched->hud.panel());
    EXPECT_TRUE(watched->hud.panel()->isVisible());
  }
}

}  // namespace
