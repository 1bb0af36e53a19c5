// The side dock's dots, peek rows and toast parts against the real tool:
// brumlet-shell records two real bash terminals, bm reports their sessions
// and commands, and the dock's rules must read them as the user sees them.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "BrumletKit/EdgeDock.hpp"
#include "BrumletKit/SessionInfo.hpp"
#include "tests/app/BrumletKit/QtPrinting.hpp"
#include "tests/app/BrumletKit/RealBm.hpp"
#include "tests/shell/outer_terminal.hpp"

namespace {

using namespace BrumletKit;

// A terminal as the dock sees it, built from bm's session and its finished
// commands, newest first.
struct Card {
  QString id;
  bool isOpen = true;
  std::optional<CommandInfo> running;
  QList<CommandInfo> commands;
};

class EdgeDockWithRealBm : public brumlet_test::RealBm {
 protected:
  void SetUp() override {
    RealBm::SetUp();
    extraEnv_ = {"BRUMLET_CLIPBOARD=dd of=" + (home_ / "clipboard.txt").string() + " status=none"};
  }

  QList<Card> cards() {
    const auto sessions = decoded<QList<SessionInfo>>({"--json", "sessions"});
    const auto recent = decoded<QList<CommandInfo>>({"--json", "--list", "20", "--global"});
    QList<Card> out;
    for (const SessionInfo& s : sessions) {
      Card card{s.id, s.isOpen(), s.running.isEmpty() ? std::nullopt : std::optional(s.running.first()), {}};
      for (const CommandInfo& c : recent)
        if (c.session == s.id && c.isFinished()) card.commands.push_back(c);
      out.push_back(card);
    }
    return out;
  }

  /// The cards once one of them runs a command (empty after 20 s).
  QList<Card> cardsWithARunningCommand() {
    using namespace std::chrono_literals;
    for (auto deadline = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < deadline;) {
      auto all = cards();
      if (std::ranges::any_of(all, [](const Card& c) { return c.running.has_value(); })) return all;
      std::this_thread::sleep_for(100ms);
    }
    return {};
  }
};

TEST_F(EdgeDockWithRealBm, DotsPeekAndToastFollowTheRecordedTerminals) {
  brumlet_test::OuterTerminal a({kBin + "/brumlet-shell"}, env());
  a.send("echo \"A\"\"READY\"\r");
  ASSERT_TRUE(a.expect("AREADY\r\n")) << a.output();
  a.send("sh -c 'exit 130'\r");
  ASSERT_EQ(finished(2).size(), 2) << a.output();

  brumlet_test::OuterTerminal b({kBin + "/brumlet-shell"}, env());
  b.send("echo \"B\"\"READY\"\r");
  ASSERT_TRUE(b.expect("BREADY\r\n")) << b.output();
  b.send("seq 1 300\r");
  b.send("sh -c 'exit 3'\r");
  const QList<CommandInfo> list = finished(5);
  ASSERT_EQ(list.size(), 5) << b.output();
  ASSERT_EQ(list[0].cmd, "sh -c 'exit 3'");
  ASSERT_EQ(list[1].cmd, "seq 1 300");

  a.send("sleep 30\r");
  const QList<Card> all = cardsWithARunningCommand();
  ASSERT_EQ(all.size(), 2);
  const auto dots = EdgeDock::dots(all);
  ASSERT_EQ(dots.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const bool isA = all[i].running.has_value();
    // A: running (its exit 130 alone would be ok); B: its newest command failed.
    EXPECT_EQ(dots[i], isA ? EdgeDock::Dot::running : EdgeDock::Dot::failed) << i;
    if (isA) { EXPECT_EQ(all[i].commands.first().exitCode, 130); }
  }
  const auto rows = EdgeDock::peekRows(all);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].cmd, "sleep 30");
  EXPECT_EQ(rows[1].id, list[0].id);
  EXPECT_EQ(rows[2].id, list[1].id);

  // bm's line after a copy splits at its first " · " into title and detail.
  struct Copy {
    const CommandInfo& command;
    EdgeDock::ToastKind kind;
  } const copies[] = {{list[1], EdgeDock::ToastKind::success}, {list[0], EdgeDock::ToastKind::failure}};
  for (const Copy& c : copies) {
    const auto copy = bm({"--id", std::to_string(c.command.id)});
    ASSERT_EQ(copy.status, 0) << copy.err;
    const QString line = QString::fromStdString(copy.err).trimmed();
    const auto parts = EdgeDock::toastParts(line, false);
    EXPECT_EQ(parts.kind, c.kind) << copy.err;
    EXPECT_EQ(parts.title, c.command.cmd) << copy.err;
    const qsizetype first = line.indexOf(u" · ");
    ASSERT_GT(first, 0) << copy.err;
    EXPECT_EQ(parts.detail, line.mid(first + 3)) << copy.err;
    EXPECT_TRUE(parts.detail->startsWith(u"exit ")) << copy.err;
  }

  a.send("\x03");  // end the sleep before the terminals go
  EXPECT_TRUE(a.expect("\\$ $")) << a.output();
}

}  // namespace
