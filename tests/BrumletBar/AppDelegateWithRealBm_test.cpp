// The delegate offscreen against the real bm over what the real brumlet-shell
// records from a real bash as the test types: the status item follows a
// running command through the real change observer, a long command finished
// while another application is in front is announced once, and a confirmed
// forget removes the command from bm's list.
#include "BrumletBar/AppDelegate.hpp"

#include <QMessageBox>
#include <QSystemTrayIcon>
#include <algorithm>

#include <gtest/gtest.h>

#include "BrumletKit/BmJSON.hpp"
#include "BrumletKit/DataDirectory.hpp"
#include "BrumletKit/Defaults.hpp"
#include "tests/BrumletBar/rig/DelegateDoubles.hpp"
#include "tests/app/BrumletKit/BashHome.hpp"
#include "tests/app/BrumletKit/FakeBm.hpp"
#include "tests/shell/outer_terminal.hpp"
#include "tests/support/process.hpp"

namespace {

using BrumletBar::AppDelegate;
using BrumletKit::CommandInfo;
using brumlet_test::spinUntil;
using namespace brumlet_test::delegate;

const std::string kBin = BRUMLET_BIN_DIR;

TEST(AppDelegateWithRealBm, RunningCountNotificationAndForgetFollowTheRecordedShell) {
  brumlet_test::TempDir homeDir;
  if (!brumlet_test::prepareBashHome(homeDir)) GTEST_SKIP() << "no bash";
  const QString home = QString::fromStdString(homeDir.path().string());
  // The store where the delegate's change observer looks for it.
  const QString data = BrumletKit::DataDirectory::path();
  const BrumletKit::BmClient::Environment env = brumlet_test::bashEnvironment(home, data);
  const std::vector<std::string> shellEnv = brumlet_test::environmentLines(env);
  const BrumletKit::BmClient bm(QString::fromStdString(kBin) + "/bm", env, QString::fromStdString(kBin));
  const auto listed = [&] {
    const brumlet_test::RunResult r = brumlet_test::run({kBin + "/bm", "--json", "--list", "10", "--global"}, shellEnv);
    auto rows = BrumletKit::BmJSON::decode<QList<CommandInfo>>(
        QByteArrayView(r.out.data(), static_cast<qsizetype>(r.out.size())));
    return rows ? *rows : QList<CommandInfo>{};
  };

  brumlet_test::OuterTerminal term({kBin + "/brumlet-shell"}, shellEnv);
  ASSERT_TRUE(term.expect("\\$ ")) << term.output();

  Screen screen;
  FakeFront front;
  front.executable = u"firefox"_qs;
  std::unique_ptr<BrumletKit::Defaults> defaults = BrumletKit::Defaults::inMemory();
  defaults->set(u"notifyAfterSeconds"_qs, 1);
  AppDelegate::Parts parts;
  parts.defaults = defaults.get();
  parts.locate = [&] { return std::optional(bm); };
  parts.hud = std::make_unique<FakeHud>(screen);
  parts.front = &front;
  parts.makeIsland = [&](AppDelegate&) { return std::make_unique<FakeIsland>(screen); };
  parts.makeOnboarding = [&](const BrumletKit::BmClient&) { return std::make_unique<FakeOnboarding>(screen); };
  parts.makePicker = [&](AppDelegate&) { return std::make_unique<FakePicker>(screen); };
  parts.hotKeys = std::make_unique<BrumletBar::HotKeys>(std::make_unique<FreeKeys>());
  parts.makeNotifier = [&](BrumletBar::Notifier::CopyAction copy) {
    return std::make_unique<RecordingNotifier>(screen, std::move(copy));
  };
  parts.confirmForget = [](QMessageBox&) { return true; };
  auto item = std::make_unique<BrumletBar::StatusItemController>();
  BrumletBar::StatusItemController& status = *item;
  parts.status = std::move(item);
  AppDelegate delegate(std::move(parts));
  delegate.applicationDidFinishLaunching();
  ASSERT_TRUE(spinUntil([&] { return screen.updates >= 1; }));
  const auto toolTip = [&] { return status.item().toolTip().toStdString(); };

  term.send("sleep 3\r");
  ASSERT_TRUE(spinUntil([&] { return toolTip() == "Brumlet — 1 command running"; })) << toolTip() << term.output();
  ASSERT_TRUE(spinUntil([&] { return toolTip() == "Brumlet" && !screen.posted.empty(); })) << toolTip();
  ASSERT_EQ(screen.posted.size(), 1u);
  ASSERT_FALSE(status.recent().isEmpty());
  const CommandInfo last = status.recent().first();
  EXPECT_EQ(last.cmd, u"sleep 3"_qs);
  EXPECT_EQ(screen.posted.front(), last.id);

  delegate.forget(last);
  EXPECT_TRUE(spinUntil([&] {
    const QList<CommandInfo> rows = listed();
    return std::none_of(rows.begin(), rows.end(), [&](const CommandInfo& row) { return row.id == last.id; });
  })) << "the forgotten command is still listed";
}

}  // namespace
