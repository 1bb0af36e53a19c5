// Which finished commands are announced, and how the caller's mark moves.
#include "BrumletKit/NotificationPolicy.hpp"

#include <gtest/gtest.h>

#include "tests/app/BrumletKit/QtPrinting.hpp"

namespace {

using namespace BrumletKit;
using Mark = NotificationPolicy::Mark;
using Status = CommandInfo::Status;

// The default duration of 20'000 ms lies above kPolicy's minimum of 10'000 ms, so a row made
// without one passes the run-time rule and a case then depends on its end, id or command alone.
CommandInfo finished(std::int64_t id, std::int64_t endedAtMs, std::optional<std::uint64_t> durationMs = 20'000,
                     QString cmd = "make") {
  CommandInfo c;
  c.id = id;
  c.cmd = std::move(cmd);
  c.status = Status::completed;
  c.exitCode = 0;
  c.endedAtMs = endedAtMs;
  c.durationMs = durationMs;
  return c;
}

// Sets neither status nor end, so the tests lean on CommandInfo's own defaults meaning a command
// that has not finished.
CommandInfo runningRow(std::int64_t id) {
  CommandInfo c;
  c.id = id;
  c.cmd = "sleep 100";
  return c;
}

// Keeps the order of the rows, so comparing the result checks the order of the announcements as
// well as which rows were picked.
QList<std::int64_t> ids(const QList<CommandInfo>& rows) {
  QList<std::int64_t> out;
  for (const auto& r : rows) out << r.id;
  return out;
}

// The first value is the shortest run time in milliseconds that is announced, the second the set
// of front applications that silence the announcements.
const NotificationPolicy kPolicy{10'000, NotificationPolicy::defaultTerminals()};

TEST(NotificationPolicy, MarksOrderByEndThenId) {
  EXPECT_LT((Mark{100, 9}), (Mark{200, 1}));
  EXPECT_LT((Mark{100, 1}), (Mark{100, 2}));
  EXPECT_EQ(Mark::none(), (Mark{0, 0}));

  // Still has the status completed, but no end to order it by, so it cannot supply a mark.
  CommandInfo noEnd = finished(7, 0);
  noEnd.endedAtMs.reset();
  CommandInfo runningWithEnd = runningRow(8);
  runningWithEnd.endedAtMs = 900;  // a running row's end is never trusted
  EXPECT_EQ(Mark::latest({runningRow(1), runningRow(2)}), Mark::none());
  EXPECT_EQ(Mark::latest({}), Mark::none());
  // Rows 2 and 4 both end at 300, and the larger id breaks the tie. Row 8 would win with its 900
  // if running rows counted.
  EXPECT_EQ(Mark::latest({finished(3, 100), finished(2, 300), finished(4, 300), noEnd, runningWithEnd}),
            (Mark{300, 4}));
}

TEST(NotificationPolicy, OnlyNewFinishedRowsOldestFirst) {
  struct Case {
    const char* name;
    QList<CommandInfo> rows;
    Mark seen;
    QList<std::int64_t> notify;
    Mark lastSeen;
  };
  CommandInfo unterminated = finished(6, 600);
  unterminated.status = Status::unterminated;
  CommandInfo noEnd = finished(9, 0);
  noEnd.endedAtMs.reset();
  const Case cases[] = {
      {"empty", {}, Mark{100, 1}, {}, Mark{100, 1}},
      {"running and end-less rows never count", {runningRow(5), noEnd}, Mark{100, 1}, {}, Mark{100, 1}},
      {"equal mark is old", {finished(1, 100)}, Mark{100, 1}, {}, Mark{100, 1}},
      {"same end, bigger id is new", {finished(2, 100)}, Mark{100, 1}, {2}, Mark{100, 2}},
      {"an older row turning up late", {finished(3, 50)}, Mark{100, 1}, {}, Mark{100, 1}},
      {"oldest first", {finished(5, 300), finished(4, 200), finished(1, 100)}, Mark{100, 1}, {4, 5}, Mark{300, 5}},
      {"newest first in, still oldest out", {finished(4, 200), finished(5, 300)}, Mark::none(), {4, 5}, Mark{300, 5}},
      {"unterminated counts", {unterminated}, Mark::none(), {6}, Mark{600, 6}},
  };
  for (const Case& c : cases) {
    // With no front application given, only the mark and the state of each row decide here.
    const auto decision = kPolicy.evaluate(c.rows, c.seen, std::nullopt);
    EXPECT_EQ(ids(decision.notify), c.notify) << c.name;
    EXPECT_EQ(decision.lastSeen, c.lastSeen) << c.name;
  }
}

TEST(NotificationPolicy, TerminalInFrontSilencesButMovesTheMark) {
  // Given newest first: the mark still has to become the latest row, {200, 2}, although nothing is
  // announced.
  const QList<CommandInfo> rows{finished(2, 200), finished(1, 100)};
  auto inTerminal = kPolicy.evaluate(rows, Mark::none(), u"gnome-terminal-server"_qs);
  EXPECT_TRUE(inTerminal.notify.isEmpty());
  EXPECT_EQ(inTerminal.lastSeen, (Mark{200, 2}));
  // Another application comes to the front: the same rows stay silent.
  EXPECT_TRUE(kPolicy.evaluate(rows, inTerminal.lastSeen, u"firefox"_qs).notify.isEmpty());

  // Starting again from no mark shows that the silence above came from the terminal in front and
  // not from the rows.
  EXPECT_EQ(ids(kPolicy.evaluate(rows, Mark::none(), std::nullopt).notify), (QList<std::int64_t>{1, 2}));
  EXPECT_EQ(ids(kPolicy.evaluate(rows, Mark::none(), u"com.apple.terminal"_qs).notify),  // case-sensitive
            (QList<std::int64_t>{1, 2}));
  EXPECT_TRUE(kPolicy.evaluate(rows, Mark::none(), u"com.apple.Terminal"_qs).notify.isEmpty());
}

TEST(NotificationPolicy, RunTimeAndBmItself) {
  // One row for each side of the rules: 1 is a millisecond short, 2 is exactly at the minimum, 3
  // has no known duration, and 4 is long enough but runs bm.
  const QList<CommandInfo> rows{finished(1, 100, 9'999), finished(2, 200, 10'000), finished(3, 300, std::nullopt),
                                finished(4, 400, 60'000, "bm wait --id 2")};
  const auto strict = kPolicy.evaluate(rows, Mark::none(), std::nullopt);
  EXPECT_EQ(ids(strict.notify), (QList<std::int64_t>{2}));
  // The mark is taken from the finished rows, announced or not. If it stopped at row 2, rows 3 and
  // 4 would be weighed again at the next call.
  EXPECT_EQ(strict.lastSeen, (Mark{400, 4}));  // past the long bm too

  // With a minimum of 0 even the unknown duration of row 3 passes, while the bm row stays out:
  // that rule does not depend on run time.
  const NotificationPolicy any{0, {}};
  EXPECT_EQ(ids(any.evaluate(rows, Mark::none(), std::nullopt).notify), (QList<std::int64_t>{1, 2, 3}));
}

TEST(NotificationPolicy, DefaultTerminals) {
  const QSet<QString>& terminals = NotificationPolicy::defaultTerminals();
  for (const char* id : {"com.mitchellh.ghostty", "dev.zed.Zed-Preview", "com.todesktop.230313mzl4w4u92", "konsole",
                         "gnome-terminal-server", "code", "ghostty"})
    EXPECT_TRUE(terminals.contains(id)) << id;
  // The loop above samples only seven ids, so the total is what notices an entry added or dropped
  // elsewhere in the set.
  EXPECT_EQ(terminals.size(), 13 + 12);
}

}  // namespace
