// The command rules: which lines are bm, noise, skipped or full-screen; which
// command copy-latest takes; headlines, notices, ages, durations and failures.
#include "BrumletKit/Presentation.hpp"

#include <gtest/gtest.h>

#include <QDateTime>
#include <clocale>
#include <locale>
#include <stdexcept>

#include "tests/app/BrumletKit/EnglishPlurals.hpp"
#include "tests/app/BrumletKit/QtPrinting.hpp"

namespace {

using namespace BrumletKit;
using namespace BrumletKit::Presentation;
using Status = CommandInfo::Status;

// All rows share session "s1" unless a test changes it, which matters to the rules that compare
// sessions.
CommandInfo row(std::int64_t id, QString cmd, Status status = Status::completed, std::optional<int> exit = 0) {
  CommandInfo c;
  c.id = id;
  c.session = "s1";
  c.cmd = std::move(cmd);
  c.status = status;
  // Only a completed row keeps an exit code. Passing nullopt for one makes a row that finished
  // with its code unknown.
  c.exitCode = status == Status::completed ? exit : std::nullopt;
  return c;
}

TEST(Presentation, CommandLineClassification) {
  struct Case {
    const char* cmd;
    bool bm, noise, screen;
  };
  // Leading assignments and the folder of a program are ignored, so "/usr/local/bin/bm" is bm, and
  // each bm line is noise as well. An exit is noise with no argument or a single numeric one.
  // Prefixes such as sudo, nohup, command and exec are stepped over, but an option after them ends
  // the search: "sudo -u root less" is not seen as less. For git the very next word decides, so
  // "git -C x log" does not count, and "-x=1" is no assignment because a variable name can't start
  // with a dash.
  const Case cases[] = {
      {"FOO=1 bm copy", true, true, false},
      {"/usr/local/bin/bm", true, true, false},
      {"bmx", false, false, false},
      {"echo bm", false, false, false},
      {"exit", false, true, false},
      {"logout", false, true, false},
      {"A=1 exit 3", false, true, false},
      {"exit ١٣٠", false, true, false},  // Arabic-Indic digits are numeric
      {"exit now", false, false, false},
      {"exit 1 2", false, false, false},
      {"exit\t1", false, false, false},  // a tab is part of the word
      {"sudo nohup /usr/bin/less x", false, false, true},
      {"PAGER=less git show", false, false, true},
      {"git log", false, false, true},
      {"git", false, false, false},
      {"sudo -u root less", false, false, false},
      {"git -C x log", false, false, false},
      {"-x=1 less", false, false, false},
      {"command exec vim file", false, false, true},
      {"  ", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmd);
    EXPECT_EQ(isBmInvocation(c.cmd), c.bm);
    EXPECT_EQ(isNoise(c.cmd), c.noise);
    EXPECT_EQ(isScreenProgram(c.cmd), c.screen);
  }
}

TEST(Presentation, SkippedRows) {
  struct Case {
    CommandInfo row;
    bool skipped;
  };
  // A folder change is skipped only when it is the whole command and is known to have succeeded. A
  // failed, running or unknown one stays, since its outcome may matter, and so does a line that
  // goes on with && or a second line. "tput clear" must match in full, so neither "tput cols" nor
  // an extra word counts.
  const Case cases[] = {
      {row(1, "cd src"), true},
      {row(1, "cd src", Status::completed, 1), false},
      {row(1, "cd src", Status::running), false},
      {row(1, "cd src", Status::completed, std::nullopt), false},
      {row(1, "cd src && make"), false},
      {row(1, "cd src\npwd"), false},
      {row(1, "A=1 pushd x"), true},
      {row(1, "A=1"), false},
      {row(1, "tput clear"), true},
      {row(1, "tput clear extra"), false},
      {row(1, "tput cols"), false},
      {row(1, "exit 3", Status::completed, 3), true},  // noise whatever the exit code
      {row(1, "ls"), false},
  };
  for (const Case& c : cases) {
    // A missing exit code is traced as -1, so it can be told from 0 when a case fails.
    SCOPED_TRACE(c.row.cmd.toStdString() + " exit " + std::to_string(c.row.exitCode.value_or(-1)));
    EXPECT_EQ(isSkipped(c.row), c.skipped);
  }
}

TEST(Presentation, RunningSnapshotPrefersBmsVerdicts) {
  // With no verdict from bm the name decides, and vim is a full-screen program. An explicit false
  // in screen overrules the name.
  CommandInfo vim = row(1, "vim", Status::running);
  EXPECT_FALSE(useRunningSnapshot(vim));
  vim.screen = false;
  EXPECT_TRUE(useRunningSnapshot(vim));
  CommandInfo make = row(2, "make", Status::running);
  EXPECT_TRUE(useRunningSnapshot(make));
  make.screen = false;
  // An active alternate screen rules the snapshot out on its own, even when screen says false.
  make.altScreen = true;
  EXPECT_FALSE(useRunningSnapshot(make));
}

TEST(Presentation, ListsOfRows) {
  CommandInfo cd = row(5, "cd x");
  CommandInfo cdKept = row(4, "cd y");
  cdKept.skip = false;  // bm's verdict wins over the application's rule
  CommandInfo lsSkipped = row(3, "ls");
  lsSkipped.skip = true;
  CommandInfo build = row(2, "make", Status::running);
  build.session = "s2";
  CommandInfo bm = row(6, "bm wait", Status::running);
  CommandInfo done = row(1, "make test", Status::unterminated);
  // The list runs from the newest row to the oldest, and the rules below keep that order.
  const QList<CommandInfo> rows{bm, cd, cdKept, lsSkipped, build, done};

  auto ids = [](const QList<CommandInfo>& list) {
    QList<std::int64_t> out;
    for (const auto& r : list) out << r.id;
    return out;
  };
  // Rows 6 and 2 are running, 5 is a successful cd and 3 is marked as skipped by bm. Row 1 stays
  // because an unterminated command counts as copyable.
  EXPECT_EQ(ids(copyable(rows)), (QList<std::int64_t>{4, 1}));
  // Row 6 is running too but is bm itself, so it is left out.
  EXPECT_EQ(ids(running(rows)), (QList<std::int64_t>{2}));
  // No set of sessions means that the open ones are unknown, so nothing is dropped. With only "s1"
  // open, row 2 goes because it runs in "s2".
  EXPECT_EQ(ids(dropStaleRunning(rows, std::nullopt)), ids(rows));
  EXPECT_EQ(ids(dropStaleRunning(rows, QSet<QString>{"s1"})), (QList<std::int64_t>{6, 5, 4, 3, 1}));
  // The fallback must come from the same session. "s2" has no copyable row, while row 9 belongs to
  // "s1" and gets 4, the first copyable one there.
  EXPECT_EQ(fallbackId(build, rows), std::nullopt);
  EXPECT_EQ(fallbackId(row(9, "x", Status::running), rows), 4);
}

TEST(Presentation, LatestTarget) {
  // Noise is passed over before the first remaining row decides. Here the running bm is ignored
  // and ls has finished; two lines down, exit is ignored and the running top is taken.
  EXPECT_EQ(latestTarget({row(7, "bm copy", Status::running), row(6, "ls")}), LatestTarget::latestFinished());
  EXPECT_EQ(latestTarget({row(7, "make", Status::running), row(6, "ls")}), LatestTarget::running(7));
  EXPECT_EQ(latestTarget({row(7, "exit"), row(6, "top", Status::running)}), LatestTarget::running(6));
  EXPECT_EQ(latestTarget({}), LatestTarget::latestFinished());
  EXPECT_NE(LatestTarget::running(1), LatestTarget::running(2));
}

TEST(Presentation, RunningOrLatest) {
  using Result = Produced<QString>;
  const CommandInfo latest = row(1, "ls");
  // This producer answers at once, inside the call. The result is captured by value, so it does
  // not depend on the argument's lifetime.
  const auto give = [](Result r) -> Producer<QString> { return [r](auto done) { done(r); }; };
  auto outcome = [](Producer<QString> running, Producer<QString> latestProducer) {
    std::optional<Result> got;
    int calls = 0;
    runningOrLatest<QString>(running, latestProducer, [&](Result r) {
      got = r;
      ++calls;
    });
    // The callback must come exactly once on each path; a missing delivery turns into an error
    // value instead of reading an empty optional.
    EXPECT_EQ(calls, 1);
    return got.value_or(std::unexpected(u"never delivered"_qs));
  };

  CommandInfo make = row(2, "make", Status::running);
  EXPECT_EQ(outcome(give(make), give(latest)), Result(make));
  EXPECT_EQ(outcome(give(std::unexpected(u"no command is running"_qs)), give(latest)), Result(latest));
  // The running producer succeeds here, but less is a full-screen program, so its snapshot is
  // refused and the latest command is used.
  EXPECT_EQ(outcome(give(row(3, "less x", Status::running)), give(latest)), Result(latest));
  // The running failure is swallowed; the latest one passes on.
  EXPECT_EQ(outcome(give(std::unexpected(u"a"_qs)), give(std::unexpected(u"b"_qs))), Result(std::unexpected(u"b"_qs)));

  // Producers that deliver later: nothing is decided before they do.
  std::function<void(Result)> pendingRunning, pendingLatest;
  std::optional<Result> got;
  runningOrLatest<QString>([&](auto done) { pendingRunning = done; }, [&](auto done) { pendingLatest = done; },
                           [&](Result r) { got = r; });
  // Calling an empty std::function throws, so the test stops here if the producer was never
  // started. The latest producer must not start until the running one has failed.
  ASSERT_TRUE(pendingRunning);
  EXPECT_FALSE(pendingLatest);
  // The failure starts the second producer but delivers nothing yet, so got stays empty until that
  // one answers.
  pendingRunning(std::unexpected(u"gone"_qs));
  ASSERT_TRUE(pendingLatest);
  EXPECT_FALSE(got);
  pendingLatest(latest);
  EXPECT_EQ(got, Result(latest));
}

TEST(Presentation, IconsHeadlinesAndTruncation) {
  EXPECT_EQ(icon(row(1, "x", Status::running)), "…");
  EXPECT_EQ(icon(row(1, "x")), "✓");
  EXPECT_EQ(icon(row(1, "x", Status::completed, 2)), "✗");
  // By shell convention 130 is 128 plus signal 2, an interrupt from Ctrl-C. It gets the neutral
  // dash, as do an unknown exit code and an unterminated command.
  EXPECT_EQ(icon(row(1, "x", Status::completed, 130)), "–");
  EXPECT_EQ(icon(row(1, "x", Status::completed, std::nullopt)), "–");
  EXPECT_EQ(icon(row(1, "x", Status::unterminated)), "–");

  // The headline is the first line that isn't blank, trimmed, and the count covers only further
  // lines with text. "a\n\nb\nc" therefore gives +2, and the carriage return after make is gone.
  const std::pair<QString, QString> headlines[] = {
      {" \n\t\n", "(blank command)"}, {"", "(blank command)"},  {"  ls -l  ", "ls -l"},
      {"a\n\nb", "a +1 line"},        {"a\n\nb\nc", "a +2 lines"}, {"\n  make\r\n", "make"},
  };
  for (const auto& [cmd, expected] : headlines) EXPECT_EQ(headline(cmd), expected) << cmd.toStdString();

  // In UTF-16 this takes eight units, six for the three emoji and two for the joiners, so a cut by
  // QString length could split it.
  const QString family = u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_qs;  // one character, five code points
  const QString accented = u"e\u0301"_qs;
  // The limit counts characters as a reader sees them and includes the ellipsis: "abcdef" at 4
  // keeps three letters. A text that fits exactly is left whole, so two families at 2 get no
  // ellipsis.
  const std::tuple<QString, int, QString> cuts[] = {
      {"abcdef", 4, "abc…"},
      {"abcd", 4, "abcd"},
      {"abc", 1, "…"},
      {"abc", 0, "…"},  // the limit is at least 1
      {family + family + family, 2, family + u"…"_qs},
      {family + family, 2, family + family},
      {accented + accented + u"x"_qs, 2, accented + u"…"_qs},
      {accented + accented, 2, accented + accented},
  };
  for (const auto& [text, limit, expected] : cuts) EXPECT_EQ(truncate(text, limit), expected) << limit;
}

TEST(Presentation, CopyNotices) {
  // The parts are icon with headline, status text, output and redactions, in that order. The arrow
  // appears because 190 kept lines differ from 12408 original ones.
  CommandInfo make = row(1, "make", Status::completed, 2);
  make.statusText = "exit 2";
  make.originalLines = 12408;
  make.keptLines = 190;
  make.redactions = 3;
  EXPECT_EQ(hud(make), "✗ make · exit 2 · 12,408 → 190 lines · 3 redacted");

  // The output part: the first rule that applies.
  struct Case {
    const char* name;
    std::function<void(CommandInfo&)> set;
    const char* part;
  };
  // Binary output wins even when a line count is known. With no count, bytes above 0 mean a
  // damaged file if hasOutput is set and unrecorded output if not. An arrow needs a kept count
  // that differs from the original, and a kept count of 0 still shows.
  const Case cases[] = {
      {"binary wins", [](CommandInfo& c) { c.binary = true, c.originalLines = 5; }, "binary output, not copied"},
      {"damaged file", [](CommandInfo& c) { c.hasOutput = true, c.bytes = 10; }, "output file damaged"},
      {"not recorded", [](CommandInfo& c) { c.bytes = 10; }, "output not recorded"},
      {"nothing at all", [](CommandInfo&) {}, "no output"},
      {"zero lines", [](CommandInfo& c) { c.originalLines = 0; }, "no output"},
      {"one line", [](CommandInfo& c) { c.originalLines = 1; }, "1 line"},
      {"all kept", [](CommandInfo& c) { c.originalLines = 1200, c.keptLines = 1200; }, "1,200 lines"},
      {"no cut known", [](CommandInfo& c) { c.originalLines = 2; }, "2 lines"},
      {"cut", [](CommandInfo& c) { c.originalLines = 5, c.keptLines = 0; }, "5 → 0 lines"},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh row, so a field set by one can't influence the next.
    CommandInfo ls = row(2, "ls");
    ls.statusText = "ok";
    c.set(ls);
    EXPECT_EQ(hud(ls), u"✓ ls · ok · "_qs + QString::fromUtf8(c.part)) << c.name;
  }

  CommandInfo zero = row(3, "x");
  zero.statusText = "ok";
  zero.redactions = 0;
  EXPECT_EQ(hud(zero), "✓ x · ok · no output");
  // The command is cut to 48 characters, 47 letters and the ellipsis. The status text was not set,
  // and its place stays empty between the separators.
  CommandInfo longOne = row(4, QString(60, u'a'));
  EXPECT_EQ(hud(longOne), u"✓ "_qs + QString(47, u'a') + u"… ·  · no output"_qs);

  CommandInfo a = row(1, "a"), b = row(2, "b", Status::completed, 1), c = row(3, "c");
  // Row c has no kept count and adds nothing, so the sum is 10 + 0 = 10 lines. One failed row is
  // enough for the cross.
  a.keptLines = 10, b.keptLines = 0;
  EXPECT_EQ(hudForMany({a, b, c}), "✗ 3 commands · 1 failed · 10 lines");
  // Exit code 130 is not a failure, so b now loses the failed part and the cross. Redactions add
  // up over the rows: 2 for a and b, 3 once c joins.
  a.redactions = 2, c.redactions = 1, b.exitCode = 130, a.keptLines = 1000;
  EXPECT_EQ(hudForMany({a, b}), "✓ 2 commands · 1,000 lines · 2 redacted");
  EXPECT_EQ(hudForMany({a, b, c}), "✓ 3 commands · 1,000 lines · 3 redacted");
  EXPECT_EQ(hudForMany({a}), hud(a));
  EXPECT_EQ(hudForMany({}), "");

  a.markdown = "A", c.markdown = "C";
  // A row without markdown is left out entirely and leaves no empty line between A and C.
  EXPECT_EQ(merged({a, b, c}), "A\nC");
  EXPECT_EQ(merged({b}), "");
}

TEST(Presentation, Numbers) {
  // INT64_MIN has no positive counterpart in 64 bits, so dropping the sign by negating the number
  // would overflow.
  const std::pair<std::int64_t, const char*> grouped[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {12408, "12,408"}, {-1234567, "-1,234,567"},
      {INT64_MAX, "9,223,372,036,854,775,807"}, {INT64_MIN, "-9,223,372,036,854,775,808"}};
  for (const auto& [n, text] : grouped) EXPECT_EQ(thousands(n), text) << n;

  // The unit is chosen from the exact value before rounding, which is why 59999 ms reads 60.0s and
  // not 1m 00s. From an hour on the seconds are dropped: 7620000 ms is 2 hours and 7 minutes.
  // Hours are the largest unit, so they can pass 99.
  const std::pair<std::uint64_t, const char*> durations[] = {
      {0, "0ms"},         {999, "999ms"},       {1000, "1.0s"},        {1500, "1.5s"},
      {59999, "60.0s"},   {60000, "1m 00s"},    {185000, "3m 05s"},    {3599999, "59m 59s"},
      {3600000, "1h 00m"}, {7620000, "2h 07m"}, {360000000, "100h 00m"},
  };
  for (const auto& [ms, text] : durations) EXPECT_EQ(duration(ms), text) << ms;
}

TEST(Presentation, Ages) {
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'800'000'000'500);
  const std::int64_t nowMs = now.toMSecsSinceEpoch();
  // A time in the future counts as 0 seconds. Each unit changes exactly at its boundary and the
  // rest is cut, not rounded: 3599 seconds are still 59m. Days are the largest unit.
  const std::tuple<std::int64_t, const char*, const char*> ages[] = {
      {-5000, "0s ago", "0s"}, {0, "0s ago", "0s"},         {59'000, "59s ago", "59s"},
      {60'000, "1m ago", "1m"}, {3'599'000, "59m ago", "59m"}, {3'600'000, "1h ago", "1h"},
      {86'399'000, "23h ago", "23h"}, {86'400'000, "1d ago", "1d"}, {10 * 86'400'000LL, "10d ago", "10d"},
  };
  for (const auto& [ago, relative, compact] : ages) {
    EXPECT_EQ(relativeAge(nowMs - ago, now), relative) << ago;
    EXPECT_EQ(elapsed(nowMs - ago, now), compact) << ago;
  }
  // Fractions are dropped on both sides: 0.6 s ago across a second boundary is 1 s.
  EXPECT_EQ(relativeAge(1'799'999'999'900, now), "1s ago");
}

TEST(Presentation, NumbersIgnoreACommaDecimalLocale) {
  // What Qt does at start-up with LANG=de_DE.UTF-8.
  std::locale german;
  // std::locale throws for a name the system doesn't know. Trying it first lets the test skip
  // before any global setting has changed.
  try {
    german = std::locale("de_DE.UTF-8");
  } catch (const std::runtime_error&) {
    GTEST_SKIP() << "de_DE.UTF-8 is not installed (package locales-all)";
  }
  // The C++, C and Qt locales are separate settings, and number formatting may draw on any of
  // them, so all three are switched. German swaps the point and the comma: a formatter that
  // followed it would write 1,5 and 12.408.
  const std::locale before = std::locale::global(german);
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

  EXPECT_EQ(duration(1500), "1.5s");
  EXPECT_EQ(thousands(12408), "12,408");
  CommandInfo make = row(1, "make");
  make.originalLines = 12408;
  make.keptLines = 190;
  EXPECT_EQ(hud(make), "✓ make ·  · 12,408 → 190 lines");

  // Locales belong to the whole process and would leak into later tests. The checks above use
  // EXPECT, not ASSERT, so a failed one still reaches these lines.
  QLocale::setDefault(QLocale::c());
  std::setlocale(LC_ALL, "C");
  std::locale::global(before);
}

TEST(Presentation, CopyFailures) {
  // Only the message with the setup hint opens the setup window; the same words without it become
  // plain advice. Other messages are passed on after "Brumlet: ", and so is one that has the
  // phrase only after other words.
  EXPECT_EQ(copyFailure("nothing recorded yet (run bm setup)"), CopyFailure::needsSetup());
  EXPECT_EQ(copyFailure("nothing recorded yet"),
            CopyFailure::message("Nothing recorded yet: open a new terminal tab and run a command."));
  EXPECT_EQ(copyFailure("bm did not respond in time."), CopyFailure::message("Brumlet: bm did not respond in time."));
  EXPECT_EQ(copyFailure("oh, nothing recorded yet (run bm setup)"),
            CopyFailure::message("Brumlet: oh, nothing recorded yet (run bm setup)"));
}

TEST(Presentation, DamagedOutputsAreNamedInBmsWords) {
  // This row leaves outputDamaged unset and the next sets it to false; neither counts as damaged.
  CommandInfo read = row(7, "make");
  CommandInfo unmarked = row(8, "ls");
  unmarked.outputDamaged = false;
  CommandInfo damaged = row(9, "seq 1 50");
  damaged.outputDamaged = true;
  CommandInfo alsoDamaged = row(12, "cat log");
  alsoDamaged.outputDamaged = true;
  EXPECT_EQ(damagedOutput({}), std::nullopt);
  EXPECT_EQ(damagedOutput({read, unmarked}), std::nullopt);
  EXPECT_EQ(damagedOutput({read, damaged}), "Brumlet: the output file of command 9 is damaged");
  // There is one line for each damaged row, in list order and not by id, so 12 comes before 9.
  EXPECT_EQ(damagedOutput({alsoDamaged, read, damaged}),
            "Brumlet: the output file of command 12 is damaged\nBrumlet: the output file of command 9 is damaged");
}

}  // namespace
