// The diagnostics report's text, the redaction of names, the archive name and
// the choice of crash reports.
#include "BrumletKit/Diagnostics.hpp"

#include <gtest/gtest.h>

#include "tests/app/BrumletKit/QtPrinting.hpp"

namespace {

using namespace BrumletKit;
using Level = DoctorCheck::Level;

// The quarter second shows that the report's time stamp drops fractions: both expected texts print
// 04:21:39Z.
const QDateTime kExport = QDateTime(QDate(2026, 12, 15), QTime(4, 21, 39, 250), QTimeZone::utc());

// With nothing known, each section still keeps its heading and gets a sentence in place of its
// list, so a reader can tell an empty section from one that was left out.
TEST(Diagnostics, ReportOfEmptyFacts) {
  // The facts are filled in by position: version, system, machine, languages, settings, screens,
  // bm's version line, setup checks, session counts, log lines, crash report names. A field added
  // in the middle of the struct shifts these values.
  const DiagnosticsFacts facts{"1.2.0", "Debian 12", "x86_64", {}, {}, {}, std::nullopt, {}, std::nullopt, {}, {}};
  EXPECT_EQ(Diagnostics::report(facts, kExport),
            "# Brumlet diagnostics\n"
            "\n"
            "Exported 2026-12-15T04:21:39Z. The report holds no command lines and no command output.\n"
            "\n"
            "## App\n"
            "\n"
            "- Brumlet 1.2.0\n"
            "- Debian 12 · x86_64\n"
            "- Languages: system default\n"
            "- bm: not found\n"
            "\n"
            "## Settings\n"
            "\n"
            "None changed.\n"
            "\n"
            "## Screens\n"
            "\n"
            "None reported.\n"
            "\n"
            "## Setup checks\n"
            "\n"
            "bm doctor gave no answer.\n"
            "\n"
            "## Terminals\n"
            "\n"
            "Could not read the terminals.\n"
            "\n"
            "## Crash reports\n"
            "\n"
            "No crash reports in the last 30 days.\n"
            "\n"
            "## Log\n"
            "\n"
            "No log entries.\n");
}

TEST(Diagnostics, ReportOfFullFacts) {
  // In the config check's message each quoted stretch becomes "…", and the escaped quote inside
  // "a\"b" does not end its stretch. The advice after the arrow keeps "~/x.toml", and the
  // rc_version check keeps "old".
  const DiagnosticsFacts facts{
      "1.2.0 (build 7)",
      "Debian GNU/Linux 12 (bookworm)",
      "x86_64, 8 cores",
      {"de-DE", "en-US"},
      {{"presentationMode", "edge"}, {"notifyMinSeconds", "30"}},
      {"1920×1080 @1x (primary)", "2560×1440 @2x"},
      "bm 1.2.0",
      {DoctorCheck{"rc", Level::ok, "start-up lines present in ~/.bashrc", std::nullopt},
       DoctorCheck{"config", Level::warn, R"(pattern "a\"b" and "c" do not compile)", R"(edit "~/x.toml")"},
       DoctorCheck{"rc_version", Level::fail, "\"old\" block", "run bm setup"}},
      DiagnosticsFacts::Sessions{2, 5},
      {"2026-12-15T05:21:39.001+01:00 info dev.brumlet.app.copy copied", "```", "~~~ ``` tail"},
      {"Brumlet-2026-12-14-101010.ips"}};
  // The same instant is passed in a zone one hour ahead, yet the text still says 04:21:39Z, so the
  // report converts to UTC itself. The log line's own +01:00 stamp is copied as it is.
  EXPECT_EQ(Diagnostics::report(facts, kExport.toTimeZone(QTimeZone(3600))),
            "# Brumlet diagnostics\n"
            "\n"
            "Exported 2026-12-15T04:21:39Z. The report holds no command lines and no command output.\n"
            "\n"
            "## App\n"
            "\n"
            "- Brumlet 1.2.0 (build 7)\n"
            "- Debian GNU/Linux 12 (bookworm) · x86_64, 8 cores\n"
            "- Languages: de-DE, en-US\n"
            "- bm 1.2.0\n"
            "\n"
            "## Settings\n"
            "\n"
            "- presentationMode: edge\n"
            "- notifyMinSeconds: 30\n"
            "\n"
            "## Screens\n"
            "\n"
            "- 1920×1080 @1x (primary)\n"
            "- 2560×1440 @2x\n"
            "\n"
            "## Setup checks\n"
            "\n"
            "- ✓ rc: start-up lines present in ~/.bashrc\n"
            "- ! config: pattern \"…\" and \"…\" do not compile → edit \"~/x.toml\"\n"
            "- ✗ rc_version: \"old\" block → run bm setup\n"
            "\n"
            "## Terminals\n"
            "\n"
            "2 open, 5 recorded\n"
            "\n"
            "## Crash reports\n"
            "\n"
            "- Brumlet-2026-12-14-101010.ips (in crash-reports/)\n"
            "\n"
            "## Log\n"
            "\n"
            "```\n"
            "2026-12-15T05:21:39.001+01:00 info dev.brumlet.app.copy copied\n"
            "```\n"
            "~~~ ``` tail\n"
            "```\n");

  DiagnosticsFacts none = facts;
  // Zero sessions are an answer and print as numbers. Only a missing value, as in the empty facts,
  // prints "Could not read the terminals."
  none.sessions = DiagnosticsFacts::Sessions{0, 0};
  EXPECT_TRUE(Diagnostics::report(none, kExport).contains("\n\n0 open, 0 recorded\n\n"));
  none.sessions = DiagnosticsFacts::Sessions{1200, 34000};
  EXPECT_TRUE(Diagnostics::report(none, kExport).contains("\n\n1200 open, 34000 recorded\n\n"));  // no grouping
}

// The home folder has to be replaced before the user name. In "/Users/ann/Library/x", replacing
// "ann" first would leave "/Users/<user>/Library/x", where the home path is no longer found.
TEST(Diagnostics, Redaction) {
  struct Case {
    const char* name;
    QString text, home, user;
    // A missing host and an empty one both switch the host rule off. Likewise an empty home or
    // user must match nothing, since an empty search text would match at every position.
    std::optional<QString> host;
    QString expected;
  };
  // A match must end at a word boundary, so "/Users/anna" and "annmacs" stay, and é counts as a
  // letter in "éann". A home of "/" is ignored, or each slash in a path would turn into "~". The
  // dot in "/h/a.b+" stands only for itself, so "/h/aXb+" is left alone.
  const Case cases[] = {
      {"path under home", "/Users/ann/Library/x", "/Users/ann", "ann", "annmac", "~/Library/x"},
      {"home itself", "cd /Users/ann; ls /Users/ann", "/Users/ann", "ann", "annmac", "cd ~; ls ~"},
      {"a longer name", "/Users/anna/x", "/Users/ann", "ann", "annmac", "/Users/anna/x"},
      {"whole words", "ann on annmac", "/Users/ann", "ann", "annmac", "<user> on <host>"},
      {"not inside words", "joanne annmacs", "/Users/ann", "ann", "annmac", "joanne annmacs"},
      {"case-sensitive", "Ann on ANNMAC", "/Users/ann", "ann", "annmac", "Ann on ANNMAC"},
      {"one-character home", "/a/b", "/", "zed", std::nullopt, "/a/b"},
      {"empty home", "/a/b ann", "", "ann", std::nullopt, "/a/b <user>"},
      {"no host", "annmac", "/home/ann", "ann", std::nullopt, "annmac"},
      {"empty host and user", "ann on annmac", "/home/ann", "", "", "ann on annmac"},
      {"special characters literal", "/h/a.b+/x and /h/aXb+/x", "/h/a.b+", "zed", std::nullopt, "~/x and /h/aXb+/x"},
      {"letters beyond ASCII are word characters", "zoë ann éann", "/home/ann", "ann", std::nullopt,
       "zoë <user> éann"},
      {"user name beyond ASCII", "jürgen: jürgenx", "/home/jürgen", "jürgen", std::nullopt, "<user>: jürgenx"},
  };
  for (const Case& c : cases) EXPECT_EQ(Diagnostics::redact(c.text, c.home, c.user, c.host), c.expected) << c.name;
}

TEST(Diagnostics, ArchiveName) {
  // The 900 ms are cut, not rounded: the name ends in 39, not 40.
  const QDateTime instant(QDate(2026, 12, 15), QTime(4, 21, 39, 900), QTimeZone::utc());
  EXPECT_EQ(Diagnostics::fileName(instant, QTimeZone::utc()), "Brumlet Diagnostics 2026-12-15 04.21.39");
  // The name shows the wall clock of the given zone, here 4 + 5 = 9 hours, with dots between the
  // parts of the time.
  EXPECT_EQ(Diagnostics::fileName(instant, QTimeZone(5 * 3600)), "Brumlet Diagnostics 2026-12-15 09.21.39");
}

TEST(Diagnostics, CrashReportChoice) {
  const QDateTime now(QDate(2026, 12, 15), QTime(12, 0), QTimeZone::utc());
  const auto ago = [&](qint64 seconds) { return now.addSecs(-seconds); };

  QList<Diagnostics::CrashFile> seven;
  // File i is i + 1 hours old, so a lower number means a newer file.
  for (int i = 0; i < 7; ++i) seven.append({QString("Brumlet-%1.ips").arg(i), ago(3600 * (i + 1))});
  std::swap(seven[0], seven[6]);  // order in the folder does not matter
  // Only the five newest are kept: of the ages 1 to 7 hours, those of 6 and 7 hours drop out.
  EXPECT_EQ(Diagnostics::crashReports(seven, now),
            (QStringList{"Brumlet-0.ips", "Brumlet-1.ips", "Brumlet-2.ips", "Brumlet-3.ips", "Brumlet-4.ips"}));

  // The limit of 30 days is inclusive: 2,592,000 seconds pass and one second more does not. A name
  // needs the exact prefix with its dash and the ending .ips, so "Brumlet.ips", "Brumlet-x.crash",
  // "brumlet-x.ips" and "bmx-2026.ips" are refused although they are recent.
  const QList<Diagnostics::CrashFile> files{
      {"Brumlet-old.ips", ago(30 * 86400 + 1)},
      {"Brumlet-edge.ips", ago(30 * 86400)},
      {"Brumlet.ips", ago(10)},
      {"Brumlet-x.crash", ago(10)},
      {"brumlet-x.ips", ago(10)},
      {"brumlet-shell-2026.ips", ago(20)},
      {"bm-2026.ips", ago(20)},
      {"bmx-2026.ips", ago(5)},
      {"Brumlet-new.ips", ago(1)},
  };
  // The newest comes first. The two files of equal age, 20 seconds, appear in the order of the
  // list above.
  EXPECT_EQ(Diagnostics::crashReports(files, now),
            (QStringList{"Brumlet-new.ips", "brumlet-shell-2026.ips", "bm-2026.ips", "Brumlet-edge.ips"}));
}

}  // namespace
