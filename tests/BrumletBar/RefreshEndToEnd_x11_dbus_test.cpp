// The real program end to end on a real X server and a private session bus:
// a real bash recorded by the real brumlet-shell as the test types, the real
// BrumletBar reading the store through the real bm. The test plays the
// desktop around it: the tray's host (the item's tool tip and menu over
// D-Bus), the notification server, the window manager's active window, a
// user answering the confirmation with the keyboard, and another
// application pasting the clipboard.
#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BrumletKit/BmJSON.hpp"
#include "BrumletKit/CommandInfo.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Background.hpp"
#include "tests/BrumletBar/rig/FakeNotificationServer.hpp"
#include "tests/BrumletBar/rig/RealApp.hpp"
#include "tests/BrumletBar/rig/Spin.hpp"
#include "tests/BrumletBar/rig/StatusNotifierHost.hpp"
#include "tests/BrumletBar/rig/X11Desk.hpp"
#include "tests/app/BrumletKit/QtPrinting.hpp"
#include "tests/app/BrumletKit/RealBm.hpp"
#include "tests/shell/outer_terminal.hpp"
#include "tests/support/process.hpp"

namespace {

namespace fs = std::filesystem;
using BrumletKit::CommandInfo;
using brumlet_test::FakeNotificationServer;
using brumlet_test::spinUntil;
using Host = brumlet_test::StatusNotifierHost;

/// The visible windows of process `pid` that the window manager manages:
/// the overlays (the message panel) bypass it and are left out.
std::vector<std::string> managedWindowsOf(pid_t pid) {
  std::istringstream lines(
      brumlet_test::run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}).out);
  std::vector<std::string> out;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    const std::string facts = brumlet_test::run({"xwininfo", "-id", line}).out;
    if (facts.find("Override Redirect State: no") != std::string::npos) out.push_back(line);
  }
  return out;
}

class RefreshEndToEnd : public brumlet_test::RealBm {
 protected:
  void SetUp() override {
    RealBm::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    ASSERT_TRUE(host_.start());
    settings("");
  }

  /// A recorded bash at its first prompt.
  std::unique_ptr<brumlet_test::OuterTerminal> terminal() {
    auto term = std::make_unique<brumlet_test::OuterTerminal>(std::vector<std::string>{kBin + "/brumlet-shell"}, env());
    EXPECT_TRUE(term->expect("\\$ ")) << term->output();
    return term;
  }

  /// Settings as the program reads them at its start, in menu-bar mode
  /// (these tests watch the tray item, which an overlay would replace).
  void settings(const std::string& lines) {
    fs::create_directories(home_ / ".config/brumlet");
    brumlet_test::write_file(home_ / ".config/brumlet/BrumletBar.ini",
                             "[General]\npresentationMode=menuBar\n" + lines);
  }

  /// Starts the program and waits until it is the instance and its tray
  /// item has come to the host; the item's bus name.
  QString start() {
    app_ = std::make_unique<brumlet_test::RealApp>(kBin);
    running_ = std::make_unique<brumlet_test::Background>(std::vector<std::string>{app_->program()}, env());
    EXPECT_GT(running_->pid(), 0);
    EXPECT_TRUE(spinUntil([&] { return brumlet_test::RealApp::isTheInstance(running_->pid()); }));
    EXPECT_TRUE(spinUntil([&] { return !host_.items().isEmpty(); })) << "the tray item never registered";
    return host_.items().value(0);
  }

  /// The item's menu as the host shows it, opened afresh.
  static QStringList menu(const QString& item) {
    QStringList shown;
    for (const QString& label : Host::labels(Host::openMenu(item, Host::menuPath(item))))
      shown << Host::shownByHost(label);
    return shown;
  }
  /// Waits until the item's menu lists `cmd` as a finished command that
  /// exited 0 (or no longer lists it): a refresh that saw it has been shown.
  static bool menuLists(const QString& item, const QString& cmd, bool listed = true) {
    return spinUntil([&] { return menu(item).contains(u"✓  "_qs + cmd) == listed; });
  }

  static bool toolTipBecomes(const QString& item, const QString& title) {
    return spinUntil([&] { return Host::toolTipTitle(item) == title; });
  }

  Host host_;
  std::unique_ptr<brumlet_test::RealApp> app_;
  std::unique_ptr<brumlet_test::Background> running_;  // after app_: killed before its folder goes
};

TEST_F(RefreshEndToEnd, TheToolTipCountsTheRunningCommand) {
  auto term = terminal();
  const QString item = start();
  ASSERT_TRUE(toolTipBecomes(item, "Brumlet")) << Host::toolTipTitle(item).value_or("none").toStdString();

  term->send("sleep 3\r");
  EXPECT_TRUE(toolTipBecomes(item, "Brumlet — 1 command running"))
      << Host::toolTipTitle(item).value_or("none").toStdString();
  EXPECT_TRUE(toolTipBecomes(item, "Brumlet")) << Host::toolTipTitle(item).value_or("none").toStdString();
  EXPECT_EQ(finished(1).value(0).cmd, "sleep 3");
}

TEST_F(RefreshEndToEnd, ALongCommandThatFinishedBehindAnotherWindowIsAnnouncedOnce) {
  FakeNotificationServer server(u"fake-notifications"_qs, {u"actions"_qs});
  ASSERT_TRUE(server.start());
  settings("notifyAfterSeconds=1\n");
  brumlet_test::AppWindow editor(home_.path(), "gimp");
  ASSERT_TRUE(editor.valid());
  editor.activate();
  auto term = terminal();
  term->send("echo ready\r");
  ASSERT_EQ(finished(1).size(), 1) << term->output();

  const QString item = start();
  // The first refresh is in: what finished before it is history.
  ASSERT_TRUE(menuLists(item, "echo ready")) << menu(item).join(" | ").toStdString();
  term->send("sleep 2\r");
  ASSERT_TRUE(spinUntil([&] { return !server.notifications.empty(); })) << app_->runs();
  // A later refresh (a short command) raises nothing more.
  term->send("true\r");
  ASSERT_TRUE(menuLists(item, "true")) << menu(item).join(" | ").toStdString();
  brumlet_test::settle(QDBusConnection::sessionBus());

  ASSERT_EQ(server.notifications.size(), 1u);
  EXPECT_EQ(server.notifications[0].summary, "✓ Finished");
  EXPECT_TRUE(server.notifications[0].body.contains(u"sleep 2"_qs)) << server.notifications[0].body.toStdString();
  EXPECT_EQ(server.notifications[0].appName, "Brumlet");
}

// The host has the menu open while commands end: every item it shows stays
// (a host closes a menu whose items went away), and the new commands come in.
TEST_F(RefreshEndToEnd, AMenuOpenWhileCommandsEndStaysAndListsThem) {
  auto term = terminal();
  const QString item = start();
  const QString path = Host::menuPath(item);
  ASSERT_TRUE(toolTipBecomes(item, "Brumlet")) << Host::toolTipTitle(item).value_or("none").toStdString();
  QList<int> opened;
  QStringList openedLabels;
  for (const brumlet_test::MenuNode& node : Host::openMenu(item, path)) opened << node.id;
  for (const QString& label : Host::labels(Host::openMenu(item, path, false))) openedLabels << Host::shownByHost(label);
  ASSERT_FALSE(opened.isEmpty());

  for (int i = 1; i <= 5; ++i) term->send("echo step " + std::to_string(i) + "\r");
  const auto shown = [&] {
    QStringList labels;
    for (const QString& label : Host::labels(Host::openMenu(item, path, false))) labels << Host::shownByHost(label);
    return labels;
  };
  ASSERT_TRUE(spinUntil([&] {
    const QStringList now = shown();
    for (int i = 1; i <= 5; ++i)
      if (!now.contains(u"✓  echo step %1"_qs.arg(i))) return false;
    return true;
  })) << shown().join(" | ").toStdString() << "\n" << term->output();
  QList<int> now;
  for (const brumlet_test::MenuNode& node : Host::openMenu(item, path, false)) now << node.id;
  for (const int id : std::as_const(opened))
    EXPECT_TRUE(now.contains(id)) << "item " << id << " went away; opened with: " << openedLabels.join(" | ").toStdString() << "; now: " << shown().join(" | ").toStdString();
}

TEST_F(RefreshEndToEnd, AConfirmedForgetRemovesTheLastCommand) {
  auto term = terminal();
  term->send("echo kept\r");
  term->send("echo forgotten\r");
  const QList<CommandInfo> listed = finished(2);
  ASSERT_EQ(listed.size(), 2) << term->output();
  ASSERT_EQ(listed[0].cmd, "echo forgotten");
  const std::int64_t forgotten = listed[0].id, kept = listed[1].id;

  const QString item = start();
  ASSERT_TRUE(menuLists(item, "echo forgotten")) << menu(item).join(" | ").toStdString();
  const std::vector<std::string> before = managedWindowsOf(running_->pid());
  const QString path = Host::menuPath(item);
  const int forget = Host::idOf(Host::openMenu(item, path), u"Forget Latest Command…"_qs);
  ASSERT_NE(forget, 0) << menu(item).join(" | ").toStdString();
  Host::click(item, path, forget);

  // The confirmation is the program's one new managed window, beside the
  // setup window, which a fresh home brings up when its check comes back
  // (on a loaded machine only after the menu was opened).
  std::string alert;
  ASSERT_TRUE(spinUntil([&] {
    for (const std::string& window : managedWindowsOf(running_->pid()))
      if (std::ranges::find(before, window) == before.end() &&
          brumlet_test::run({"xdotool", "getwindowname", window}).out != "Set Up Brumlet\n")
        alert = window;
    return !alert.empty();
  })) << "no confirmation";
  // Its default button is Cancel: the user moves to Forget and presses it.
  ASSERT_EQ(brumlet_test::run({"xdotool", "windowfocus", "--sync", alert}).status, 0);
  ASSERT_EQ(brumlet_test::run({"xdotool", "key", "--clearmodifiers", "shift+Tab", "space"}).status, 0);

  const auto ids = [&] {
    std::vector<std::int64_t> out;
    for (const CommandInfo& c : decoded<QList<CommandInfo>>({"--json", "--list", "10", "--global"}))
      out.push_back(c.id);
    return out;
  };
  EXPECT_TRUE(spinUntil([&] { return std::ranges::count(ids(), forgotten) == 0; }));
  EXPECT_EQ(ids(), std::vector<std::int64_t>{kept});
  // The refresh after it: the menu no longer offers the command.
  EXPECT_TRUE(menuLists(item, "echo forgotten", false)) << menu(item).join(" | ").toStdString();
}

TEST_F(RefreshEndToEnd, ACopyUrlToALaterStartPutsTheNewestCommandOnTheClipboard) {
  auto term = terminal();
  term->send("echo older\r");
  term->send("seq 1 300\r");
  const QList<CommandInfo> listed = finished(2);
  ASSERT_EQ(listed.value(0).cmd, "seq 1 300") << term->output();
  const std::string id = std::to_string(listed[0].id);
  const auto full = decoded<CommandInfo>({"--json", "--id", id, "--mode", "full"});
  const auto smart = decoded<CommandInfo>({"--json", "--id", id, "--mode", "smart"});
  ASSERT_TRUE(full.markdown && smart.markdown);
  ASSERT_NE(*full.markdown, *smart.markdown) << "the output is long enough for the modes to differ";

  start();
  const brumlet_test::RunResult later = brumlet_test::run({app_->program(), "brumlet://copy?mode=full"}, env());
  EXPECT_EQ(later.status, 0) << later.err;
  EXPECT_TRUE(spinUntil([&] { return brumlet_test::pastedClipboard() == *full.markdown; }))
      << brumlet_test::pastedClipboard().toStdString();
}

}  // namespace
