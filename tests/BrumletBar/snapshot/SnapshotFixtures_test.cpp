// The snapshot run's fixed content as the picker, island, side dock and
// status menu receive it: decoded records with the values the pictures
// depend on, times that keep their distance to now, and rows that still
// decode when the home folder's name holds characters JSON must escape.
#include "BrumletBar/snapshot/SnapshotFixtures.hpp"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "tests/BrumletBar/rig/AppTestRig.hpp"

namespace {

namespace Fixtures = BrumletBar::SnapshotFixtures;
using BrumletKit::CommandInfo;

// Whole seconds times 1000, so the result can lag the real clock by up to 999 ms. The recent rows
// must be rounded down the same way: at 5900 ms this gives 5000, and a row reckoned from 5900
// would overshoot the upper bound below.
std::int64_t nowMs() { return QDateTime::currentSecsSinceEpoch() * 1000; }

TEST(SnapshotFixtures, StatusMenuCommands) {
  const QList<CommandInfo> rows = Fixtures::sampleCommands();
  // ASSERT leaves the test on a mismatch, so the loop below cannot index past the end.
  ASSERT_EQ(rows.size(), 4);
  struct Expected {
    std::int64_t id;
    const char* cmd;
    CommandInfo::Status status;
    // Empty means no exit code at all, which must stay distinct from make's 0.
    std::optional<std::int32_t> exitCode;
  };
  const Expected expected[] = {
      {4, "bm --running", CommandInfo::Status::running, std::nullopt},
      {3, "pnpm dev", CommandInfo::Status::running, std::nullopt},
      {2, "cargo build", CommandInfo::Status::completed, 101},
      {1, "make", CommandInfo::Status::completed, 0},
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const CommandInfo& row = rows[i];
    EXPECT_EQ(row.id, expected[i].id);
    EXPECT_EQ(row.cmd.toStdString(), expected[i].cmd);
    EXPECT_EQ(row.status, expected[i].status);
    EXPECT_EQ(row.exitCode, expected[i].exitCode);
    EXPECT_EQ(row.session, u"s"_qs);
    EXPECT_EQ(row.cwd, u"/w"_qs);
    EXPECT_EQ(row.startedAtMs, 1000);
    // Running rows have not ended; finished ones end at 2000.
    EXPECT_EQ(row.endedAtMs, row.isFinished() ? std::optional<std::int64_t>(2000) : std::nullopt);
    EXPECT_EQ(row.bytes, 10u);
    EXPECT_TRUE(row.hasOutput);
  }
  EXPECT_EQ(rows[0].statusText, u"running"_qs);
  // The text does not follow the exit code here: this row ended with 101 and still reads
  // "completed", while the failed row of the recent sample reads "exit 1".
  EXPECT_EQ(rows[2].statusText, u"completed"_qs);
}

TEST(SnapshotFixtures, TwoOpenTerminalsAndOneClosed) {
  const QList<BrumletKit::SessionInfo> sessions = Fixtures::sampleSessions();
  ASSERT_EQ(sessions.size(), 3);
  EXPECT_EQ(sessions[0].id, u"s1"_qs);
  EXPECT_EQ(sessions[0].terminal, u"ghostty"_qs);
  EXPECT_TRUE(sessions[0].isOpen());
  EXPECT_EQ(sessions[1].id, u"s2"_qs);
  EXPECT_TRUE(sessions[1].isOpen());
  EXPECT_EQ(sessions[2].id, u"s3"_qs);
  EXPECT_EQ(sessions[2].shortId, u"s3"_qs);
  EXPECT_EQ(sessions[2].endedAtMs, 1000);
  for (const auto& session : sessions) {
    EXPECT_EQ(session.pid, 1);
    EXPECT_FALSE(session.tty);
    EXPECT_TRUE(session.running.isEmpty());
    EXPECT_FALSE(session.last);
  }
}

TEST(SnapshotFixtures, RecentRowsKeepTheirDistanceToNow) {
  // Clock readings on both sides of the call let a second pass during it. With before 200000 and
  // after 201000, row 0 (95000 ago) must start within 105000 to 106000.
  const std::int64_t before = nowMs();
  const QList<CommandInfo> first = Fixtures::sampleRecent();
  const std::int64_t after = nowMs();
  ASSERT_EQ(first.size(), 8);

  const std::int64_t ago[] = {95000, 140000, 400000, 700000, 3900000, 5200000, 6000000, 8000000};
  const std::int64_t duration[] = {1200, 8300, 23000, 40, 6100, 15000, 900, 1100};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const CommandInfo& row = first[i];
    // Newest first: ids run from 12 down to 5 as the distances in `ago` grow.
    EXPECT_EQ(row.id, 12 - i);
    EXPECT_GE(row.startedAtMs, before - ago[i]);
    EXPECT_LE(row.startedAtMs, after - ago[i]);
    EXPECT_EQ(row.durationMs, std::uint64_t(duration[i]));
    if (row.isFinished()) { EXPECT_EQ(row.endedAtMs, row.startedAtMs + duration[i]); }
    // The slash rules out a sibling folder that merely shares the prefix, as /home/ab does with
    // /home/a.
    EXPECT_TRUE(row.cwd.startsWith(QDir::homePath() + u'/')) << row.cwd.toStdString();
  }
  // The running row: no end, no exit code, and still the duration bm last gave.
  EXPECT_EQ(first[0].status, CommandInfo::Status::running);
  EXPECT_FALSE(first[0].endedAtMs);
  EXPECT_FALSE(first[0].exitCode);
  EXPECT_EQ(first[1].statusText, u"exit 1"_qs);
  EXPECT_EQ(first[1].exitCode, 1);
  EXPECT_EQ(first[4].branch, std::nullopt);
  EXPECT_EQ(first[1].branch, u"fix/auth"_qs);

  // A later call moves every row along with the clock, by the same amount.
  QList<CommandInfo> second;
  const std::int64_t start = nowMs();
  // nowMs() steps once a second, so short sleeps repeat until the start time changes. The limit
  // also counts whole seconds and so ends the wait after two to three real ones.
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    second = Fixtures::sampleRecent();
  } while (second[0].startedAtMs == first[0].startedAtMs && nowMs() - start < 3000);
  ASSERT_NE(second[0].startedAtMs, first[0].startedAtMs) << "the clock did not move";
  const std::int64_t moved = second[0].startedAtMs - first[0].startedAtMs;
  for (int i = 0; i < 8; ++i) {
    // Equal shifts need one clock reading per call; rows that each read the clock could straddle a
    // second.
    EXPECT_EQ(second[i].startedAtMs - first[i].startedAtMs, moved) << i;
    // For the running row both ends fall back to 0, so the difference is 0; an end appearing in
    // the second call would break that.
    EXPECT_EQ(second[i].endedAtMs.value_or(0) - first[i].endedAtMs.value_or(0), first[i].endedAtMs ? moved : 0);
  }
}

TEST(SnapshotFixtures, AHomeNeedingEscapesStillGivesEveryRow) {
  const std::filesystem::path odd = brumlet_test::appDirs().home / "a \"quoted\" \\ home";
  std::filesystem::create_directories(odd);
  const QByteArray saved = qgetenv("HOME");
  // QDir::homePath() follows HOME, so the rows show this folder only if the home is looked up on
  // each call.
  qputenv("HOME", QByteArray(odd.c_str()));
  const QList<CommandInfo> rows = Fixtures::sampleRecent();
  // Restored before the first ASSERT, which could otherwise leave the test with HOME still changed
  // for those that follow.
  qputenv("HOME", saved);
  ASSERT_EQ(rows.size(), 8);
  EXPECT_EQ(rows[0].cwd.toStdString(), odd.string() + "/code/app");
  EXPECT_EQ(rows[4].cwd.toStdString(), odd.string() + "/infra");
}

TEST(SnapshotFixtures, PreviewIs473BytesOnSixteenLines) {
  const QString preview = Fixtures::samplePreview();
  // Counted in UTF-8, since QString's own size counts UTF-16 units and differs once a character is
  // not ASCII.
  EXPECT_EQ(preview.toUtf8().size(), 473);
  // Sixteen parts mean fifteen newlines; a closing newline would count as one more, empty part,
  // which the next check excludes.
  EXPECT_EQ(preview.split(u'\n').size(), 16);
  EXPECT_FALSE(preview.endsWith(u'\n'));
  EXPECT_TRUE(preview.contains(u"http://localhost:5173/"_qs));
}

}  // namespace
