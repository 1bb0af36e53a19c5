// Extra terminals on a real X server over the real bm: stand-in applications
// under the names of an unknown terminal, two known ones, a tray helper and
// two names bm would refuse have windows; only the unknown one is offered, choosing it writes the
// configuration file through bm, and a shell started in a terminal of that
// name is then recorded as that terminal. The test plays the window manager.
#include <QAction>
#include <QMenu>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "BrumletBar/desktop/Desktop.hpp"
#include "BrumletBar/desktop/DesktopApps.hpp"
#include "BrumletBar/settings/ExtraTerminals.hpp"
#include "BrumletBar/settings/ExtraTerminalsView.hpp"
#include "BrumletKit/SessionInfo.hpp"
#include "BrumletKit/TerminalCards.hpp"
#include "tests/BrumletBar/rig/X11Desk.hpp"
#include "tests/app/BrumletKit/RealBm.hpp"

namespace {

using BrumletBar::settings::ExtraTerminals;
using BrumletBar::settings::ExtraTerminalsView;
using brumlet_test::spinUntil;

class ExtraTerminalsX11 : public brumlet_test::RealBm {
 protected:
  void TearDown() override {
    brumlet_test::setClientList({});
    BrumletKit::TerminalCards::setCustomTerminals({});
    BrumletKit::TerminalCards::setAppNames({});
  }
  BrumletKit::BmClient client() const {
    return BrumletKit::BmClient(QString::fromStdString(kBin + "/bm"), brumlet_test::bmEnvironment(env()));
  }
};

TEST_F(ExtraTerminalsX11, OnlyTheUnknownTerminalIsOfferedAndChoosingItRecordsItsShells) {
  brumlet_test::AppWindow urxvt(home_.path(), "urxvt"), kitty(home_.path(), "kitty"),
      sakura(home_.path(), "sakura"), helper(home_.path(), "tray-helper"), dash(home_.path(), "-rf"),
      newline(home_.path(), "new\nline");
  ASSERT_TRUE(urxvt.valid() && kitty.valid() && sakura.valid() && helper.valid() && dash.valid() && newline.valid());
  brumlet_test::setWindowProperty(helper.window(), "_NET_WM_STATE", XCB_ATOM_ATOM, {},
                                  {"_NET_WM_STATE_SKIP_TASKBAR"});
  brumlet_test::setClientList(
      {kitty.window(), helper.window(), dash.window(), urxvt.window(), newline.window(), sakura.window()});

  BrumletBar::DesktopApps apps;
  auto desktop = BrumletBar::Desktop::create(apps);
  ASSERT_TRUE(desktop->live());
  QStringList seen;
  for (const BrumletBar::RunningApp& app : desktop->running()) seen << app.bundleId;
  ASSERT_EQ(seen.size(), 6) << seen.join(u',').toStdString();
  EXPECT_TRUE(seen.contains(u"-rf"_qs) && seen.contains(u"new\nline"_qs)) << seen.join(u',').toStdString();
  ExtraTerminals model(client(), desktop.get(), &apps);
  ExtraTerminalsView view(model);
  view.show();
  ASSERT_EQ(view.candidates().size(), 1u);
  EXPECT_EQ(view.candidates().front().bundleId, "urxvt");
  ASSERT_EQ(view.menu()->actions().size(), 1);
  EXPECT_EQ(view.menu()->actions().front()->text(), "urxvt");

  view.menu()->actions().front()->trigger();
  ASSERT_TRUE(spinUntil([&] { return model.ids() == QStringList{"urxvt"}; })) << model.error().toStdString();
  EXPECT_EQ(model.error(), "");
  std::ifstream file(home_ / "config.toml");
  const std::string config{std::istreambuf_iterator<char>(file), {}};
  const auto record = config.find("\n[record]\n");
  const auto terminals = config.find("\nterminals = [\"urxvt\"]\n");
  ASSERT_NE(record, std::string::npos) << config;
  EXPECT_GT(terminals, record) << config;
  EXPECT_TRUE(view.menu()->actions().front()->text() == "No other running app with windows");

  // A shell started in a terminal of that name is recorded as it.
  // (A folder of its own: the window stand-in's copy is still running.)
  std::filesystem::create_directories(home_ / "terminal");
  brumlet_test::TwoWindowTerminal terminal(home_ / "terminal", "urxvt", kBin + "/brumlet-shell", env());
  ASSERT_TRUE(terminal.valid()) << terminal.output();
  terminal.type(0, "echo from-\"urxvt\"");
  ASSERT_EQ(finished(1).size(), 1u) << terminal.output();
  const auto sessions = decoded<QList<BrumletKit::SessionInfo>>({"--json", "sessions"});
  ASSERT_FALSE(sessions.isEmpty());
  for (const BrumletKit::SessionInfo& session : sessions) EXPECT_EQ(session.terminal, "urxvt");
}

}  // namespace
