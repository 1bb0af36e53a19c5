// The terminal cards and the overview model against the real bm over what
// the real brumlet-shell records from a real bash that believes it runs in a
// VTE terminal: the cards copy-latest would choose from, the model's counts,
// pause and resume, and a new command arriving through the change signal.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>

#include "BrumletKit/OverviewModel.hpp"
#include "BrumletKit/TerminalCards.hpp"
#include "tests/app/BrumletKit/BashHome.hpp"
#include "tests/app/BrumletKit/FakeBm.hpp"
#include "tests/shell/outer_terminal.hpp"

namespace {

using namespace BrumletKit;
using brumlet_test::answer;
using brumlet_test::spinUntil;

const std::string kBin = BRUMLET_BIN_DIR;

TEST(OverviewModelWithRealBm, CardsCountsPauseAndChanges) {
  brumlet_test::TempDir homeDir;
  if (!brumlet_test::prepareBashHome(homeDir)) GTEST_SKIP() << "no bash";
  const QString home = QString::fromStdString(homeDir.path().string());
  const QString data = home + "/data";
  const BmClient::Environment env = brumlet_test::bashEnvironment(home, data);
  const std::vector<std::string> shellEnv = brumlet_test::environmentLines(env);
  const BmClient bm(QString::fromStdString(kBin) + "/bm", env, QString::fromStdString(kBin));
  QObject x;

  brumlet_test::OuterTerminal term({kBin + "/brumlet-shell"}, shellEnv);
  // The first prompt: the hook is loaded (no command of the test's own, so "today" counts only these).
  ASSERT_TRUE(term.expect("\\$ ")) << term.output();
  term.send("echo a\r");
  term.send("bm --version\r");
  // Long enough to outlast a loaded machine; interrupted below.
  term.send("sleep 600\r");

  QList<SessionInfo> sessions;
  QList<CommandInfo> recent;
  ASSERT_TRUE(spinUntil(
      [&] {
        auto s = answer<QList<SessionInfo>>([&](auto done) { bm.sessions(false, &x, done); });
        auto r = answer<QList<CommandInfo>>([&](auto done) { bm.recent(500, &x, done); });
        if (!s || !*s || !r || !*r) return false;
        sessions = **s;
        recent = **r;
        return !recent.isEmpty() && recent.front().cmd == "sleep 600" && !recent.front().isFinished();
      },
      30))
      << term.output();

  const QList<TerminalCard> cards = TerminalCards::build(sessions, recent, home);
  ASSERT_EQ(cards.size(), 1);
  EXPECT_TRUE(cards[0].isOpen);
  EXPECT_EQ(cards[0].terminal, "Terminal");
  ASSERT_TRUE(cards[0].running);
  EXPECT_EQ(cards[0].running->cmd, "sleep 600");
  EXPECT_EQ(TerminalCards::preferred(cards, TerminalCards::terminalId(QString("gnome-terminal-server")), std::nullopt),
            cards[0]);

  OverviewModel model(bm, data);
  model.activate();
  EXPECT_TRUE(spinUntil([&] { return model.loaded() && model.checked() && !model.isRefreshing(); }));
  EXPECT_EQ(model.openTerminals(), 1);
  EXPECT_EQ(model.running(), 1);
  EXPECT_EQ(model.today(), 2) << "echo a and the sleep; bm itself is noise";
  EXPECT_GT(model.bytes(), 0);
  EXPECT_NE(model.sizeText(), "…");

  model.pause("15m");
  EXPECT_TRUE(spinUntil([&] { return model.status().kind == OverviewStatus::Kind::paused; }));
  EXPECT_EQ(model.error(), std::nullopt);
  model.resume();
  EXPECT_TRUE(spinUntil([&] { return !model.paused() && !model.isRefreshing(); }));
  EXPECT_NE(model.status().kind, OverviewStatus::Kind::paused);

  // Only the change signal tells the model about the next command.
  int announced = 0;
  QObject::connect(&model, &OverviewModel::todayChanged, [&] { ++announced; });
  term.send("\x03");
  term.send("echo b\r");
  EXPECT_TRUE(spinUntil([&] { return model.today() == 3; }, 30)) << model.today() << term.output();
  EXPECT_GE(announced, 1);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
