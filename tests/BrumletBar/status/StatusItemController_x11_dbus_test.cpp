// The tray item as a StatusNotifierItem host sees it: this test plays the
// watcher on its private session bus before the item is made, then reads the
// item's properties and its D-Bus menu the way a panel does.
#include "BrumletBar/status/StatusItemController.hpp"

#include <QStringList>

#include <gtest/gtest.h>

#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Spin.hpp"
#include "tests/BrumletBar/rig/StatusNotifierHost.hpp"

namespace {

using BrumletBar::StatusItemController;
using BrumletKit::CommandInfo;
using BrumletKit::MenuState;
using brumlet_test::spinUntil;
using Host = brumlet_test::StatusNotifierHost;

class StatusNotifierItem : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(host.start()); }

  Host host;
};

TEST_F(StatusNotifierItem, AHostReadsTheItemAndItsMenu) {
  StatusItemController controller;
  EXPECT_TRUE(controller.available());
  int latest = 0;
  controller.onCopyLatest = [&] { ++latest; };
  CommandInfo make, script;
  make.id = 2, make.session = "s1", make.cmd = "make && make install", make.cwd = "/src";
  make.status = CommandInfo::Status::completed, make.exitCode = 2, make.statusText = "exit 2";
  script = make;
  script.id = 1, script.cmd = "./my_script.sh", script.exitCode = 0, script.statusText = "exit 0";
  controller.setRecent({make, script});
  controller.update({3, true, {}});
  controller.setVisible(true);

  ASSERT_TRUE(spinUntil([&] { return !host.items().isEmpty(); })) << "the item never registered";
  const QString service = host.items().first();

  EXPECT_EQ(Host::toolTipTitle(service), "Brumlet — 3 commands running");
  const QString menuPath = Host::menuPath(service);
  ASSERT_FALSE(menuPath.isEmpty());

  // Recorded text arrives in the form the host shows literally, even to a
  // host that reads the menu without announcing it.
  QList<brumlet_test::MenuNode> menu = Host::openMenu(service, menuPath, false);
  QStringList shown;
  for (const QString& label : Host::labels(menu)) shown << Host::shownByHost(label);
  EXPECT_TRUE(shown.contains("✗  make && make install")) << shown.join(" | ").toStdString();
  EXPECT_TRUE(shown.contains("✓  ./my_script.sh")) << shown.join(" | ").toStdString();
  EXPECT_TRUE(Host::labels(menu).contains("Copy Latest Output"));

  // A change the controller is not told about shows once the host asks to open.
  controller.onCheckForUpdates = [] {};
  controller.pendingUpdateVersion = [] { return std::optional<QString>("2.1.0"); };
  menu = Host::openMenu(service, menuPath);
  EXPECT_TRUE(Host::labels(menu).contains("Update Available…")) << Host::labels(menu).join(" | ").toStdString();

  // A click on the host's item runs the hook.
  const int copyId = Host::idOf(menu, "Copy Latest Output");
  ASSERT_NE(copyId, 0);
  Host::click(service, menuPath, copyId);
  EXPECT_TRUE(spinUntil([&] { return latest == 1; })) << "onCopyLatest never ran";
}

}  // namespace
