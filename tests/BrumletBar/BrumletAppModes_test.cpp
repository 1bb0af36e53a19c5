// The program's one-shot modes as a user runs them: the real BrumletBar
// copied into a folder of its own beside a fake bm (or none), or beside the
// real bm in the build, with this test's own HOME and XDG folders. What each
// prints, its exit status, and what the diagnostics zip holds (read back
// with unzip).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <utime.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include <QDateTime>
#include <QString>

#include <gtest/gtest.h>

#include "BrumletKit/AppLog.hpp"
#include "core/hooks.hpp"
#include "platform/machine.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/app/BrumletKit/FakeBm.hpp"
#include "tests/shell/outer_terminal.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

// posix_spawn takes the child's environment as an argument. Passing this one on gives the program
// the HOME and XDG folders the rig has set for the current test.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using brumlet_test::appDirs;
using brumlet_test::RunResult;
using brumlet_test::write_file;

const std::string kBin = BRUMLET_BIN_DIR;

// Gives an empty string for a file that does not exist, which startsTheApplication relies on: it
// polls the log before the program has created it.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

/// BrumletBar copied into a folder of its own, beside the fake bm or alone.
class Copied {
 public:
  // The program looks for bm in its own folder first, so the copy goes into the fake's folder.
  // Removing the fake afterwards leaves a program that finds no bm beside it.
  explicit Copied(bool withBm = true) {
    fs::copy_file(kBin + "/BrumletBar", bm.path("BrumletBar"));
    if (!withBm) fs::remove(bm.path("bm"));
  }
  std::string program() const { return bm.path("BrumletBar").string(); }
  RunResult run(std::vector<std::string> args, brumlet_test::RunOptions options = {}) const {
    args.insert(args.begin(), program());
    return brumlet_test::run(args, options);
  }
  brumlet_test::FakeBm bm;
};

/// The folder the exports stage in, and the working folder of relative paths.
struct ExportPlaces {
  // Kept apart from `work`, where the zips are written, so that tmpEmpty() can show that an export
  // left nothing of its staging behind.
  brumlet_test::TempDir tmp;
  brumlet_test::TempDir work;
  // Adds TMPDIR to the caller's entries and runs in `work`, so a relative destination such as
  // "x.zip" lands there.
  brumlet_test::RunOptions options(std::vector<std::string> env = {}) const {
    env.push_back("TMPDIR=" + tmp.path().string());
    return {.env = env, .cwd = work.path().string()};
  }
  bool tmpEmpty() const { return fs::is_empty(tmp.path()); }
};

/// The entries of a zip file, one per line, as unzip lists them.
std::string listing(const fs::path& zip) {
  // -Z1 prints bare names without header or totals, so the output can be compared whole. EXPECT
  // rather than ASSERT, because ASSERT's plain return does not compile in a function that returns
  // a value.
  auto r = brumlet_test::run({"unzip", "-Z1", zip.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

std::string member(const fs::path& zip, const std::string& name) {
  // -p writes the entry's content to standard output with no text of unzip's own, so the result
  // can be compared directly.
  auto r = brumlet_test::run({"unzip", "-p", zip.string(), name});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

/// The lines of one "## <title>" section of the report.
std::string section(const std::string& report, const std::string& title) {
  const std::string head = "## " + title + "\n\n";
  const size_t from = report.find(head);
  if (from == std::string::npos) return "(no section " + title + ")";
  const size_t start = from + head.size();
  const size_t end = report.find("\n## ", start);
  // end + 1 keeps the newline that the match begins with. In "gave no answer.\n\n## Terminals" the
  // match starts at the second newline, so the section ends in "\n\n", as the expected texts do.
  // The last section runs to the end of the report.
  return report.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
}

// ---- Self-test ----

std::string twoSessions() {
  // Each '%' is filled in turn: the first find hits id, and the second, which runs after the first
  // replacement, hits short_id. A null ended_at_ms marks both sessions as live, hence "2 live
  // session(s)" in the expected line.
  const std::string one =
      R"({"id":"%","short_id":"%","pid":42,"started_at_ms":1765000000000,"ended_at_ms":null,"running":[]})";
  std::string a = one, b = one;
  a.replace(a.find('%'), 1, "aaaaaaaaaaaaaaaa").replace(a.find('%'), 1, "aaaaaaaa");
  b.replace(b.find('%'), 1, "bbbbbbbbbbbbbbbb").replace(b.find('%'), 1, "bbbbbbbb");
  return "[" + a + "," + b + "]";
}

TEST(SelfTest, WhatItSaysForEachAnswerOfBm) {
  // `status` is what bm exits with, `exit` what the self-test makes of it. The message "nothing
  // recorded yet" counts as OK only together with status 1; the same words with status 2 are a
  // failure. `said` is matched as a beginning, because the text after "Unexpected output from bm:
  // " is not fixed here.
  const struct {
    const char* name;
    std::string out, err;
    int status;
    std::string said;
    int exit;
  } cases[] = {
      {"two sessions", twoSessions(), "", 0, "self-test: OK (2 live session(s))\n", 0},
      {"nothing recorded", "", "bm: nothing recorded yet (run bm setup)\n", 1, "self-test: OK (nothing recorded yet)\n", 0},
      {"nothing recorded, other status", "", "bm: nothing recorded yet (run bm setup)\n", 2,
       "self-test: FAIL nothing recorded yet (run bm setup)\n", 1},
      {"silent failure", "", "", 3, "self-test: FAIL bm exited with status 3.\n", 1},
      {"not JSON", "sessions!", "", 0, "self-test: FAIL Unexpected output from bm: ", 1},
  };
  Copied app;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app.bm.reply(c.out, c.status, c.err);
    const RunResult r = app.run({"--self-test"});
    EXPECT_EQ(r.status, c.exit);
    EXPECT_TRUE(r.out.starts_with("self-test: bm at " + app.bm.path("bm").string() + "\n" + c.said)) << r.out;
    // What bm wrote to its standard error must not leak through: it reappears on standard output
    // without its "bm: " prefix, or as the OK line.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(app.bm.argv(), QStringList({"--json", "sessions"}));
  }

  const Copied alone(false);
  const RunResult r = alone.run({"--self-test"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "self-test: FAIL bm not found next to the app or in the usual places\n");
}

TEST(SelfTest, RealBmOverEmptyData) {
  // Points the real bm at a folder this test has not filled, so its answer is "nothing recorded
  // yet" whatever the machine's own user has recorded.
  const RunResult r = brumlet_test::run({kBin + "/BrumletBar", "--self-test"},
                                        {"BRUMLET_HOME=" + (appDirs().home / "data").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "self-test: bm at " + kBin + "/bm\nself-test: OK (nothing recorded yet)\n");
}

// ---- The scan, through the program ----

/// Starts the program in the background and tells whether it came up as the
/// application (its launch logged) within the deadline; ends it either way.
bool startsTheApplication(const std::vector<std::string>& args) {
  // The log has to be free of an earlier " launched " when this is called, or the first look would
  // already report success.
  const fs::path log = appDirs().stateHome / "brumlet/app.log";
  std::vector<char*> argv;
  // posix_spawn wants char* elements although it does not change the strings. The pointers go into
  // `args`, which outlives the call.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  bool launched = false;
  for (auto deadline = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < deadline;) {
    if (contains(readAll(log), " launched ")) {
      launched = true;
      break;
    }
    // With WNOHANG, waitpid returns 0 while the child runs and its pid once it has ended. That
    // call has also collected the child, so returning at once matters: the kill below could
    // otherwise hit a process that had been given the same pid.
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return false;  // ended: a one-shot mode ran
    std::this_thread::sleep_for(20ms);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return launched;
}

TEST(LaunchModes, PrecedenceThroughTheProgram) {
  Copied app;
  app.bm.reply("", 1, "bm: nothing recorded yet (run bm setup)\n");
  const ExportPlaces places;

  // Both modes are asked for and the self-test wins; the missing x.zip shows that the export was
  // skipped, not merely run second.
  RunResult r = app.run({"--self-test", "--export-diagnostics", "x.zip"}, places.options());
  EXPECT_EQ(r.out, "self-test: bm at " + app.bm.path("bm").string() + "\nself-test: OK (nothing recorded yet)\n");
  EXPECT_FALSE(fs::exists(places.work / "x.zip"));

  r = app.run({"--unregister-login-item", "--ui-snapshot", "d"}, places.options());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out + r.err, "");

  r = app.run({"--export-diagnostics", "x.zip", "--ui-snapshot", "d"}, places.options());
  EXPECT_EQ(r.status, 0) << r.err;
  // The relative argument is reported as an absolute path below the working folder, and no
  // "ui-snapshot" line follows: the export takes precedence.
  EXPECT_EQ(r.out, "export-diagnostics: " + (places.work / "x.zip").string() + "\n");

  r = app.run({"--ui-snapshot", "d"}, places.options());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("ui-snapshot: hotkey ")) << r.out;
  EXPECT_TRUE(fs::exists(places.work / "d/hud.png"));

  // Without the value it needs, the option does not select its mode, and the program comes up as
  // the application.
  EXPECT_TRUE(startsTheApplication({app.program(), "--ui-snapshot"}));
  // The run before left its " launched " line here; kept, it would make the next check pass
  // without a start.
  fs::remove(appDirs().stateHome / "brumlet/app.log");
  EXPECT_TRUE(startsTheApplication({app.program(), "--export-diagnostics"}));
}

TEST(LaunchModes, WithoutADesktopOneLineAndStatus1) {
  Copied app;
  const std::string unset = "BrumletBar needs a graphical desktop: DISPLAY and WAYLAND_DISPLAY are not set\n";
  // A bare name takes the variable out, while "DISPLAY=" sets it to nothing; both count as not
  // set. A display that is named but cannot be reached gets a message of its own. QT_QPA_PLATFORM
  // has to go as well, or the tests' offscreen platform would be used.
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string err;
  } cases[] = {
      {{}, {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}, unset},
      {{"brumlet://copy"}, {"QT_QPA_PLATFORM", "DISPLAY=", "WAYLAND_DISPLAY="}, unset},
      {{}, {"QT_QPA_PLATFORM", "DISPLAY=:97", "WAYLAND_DISPLAY"},
       "BrumletBar needs a graphical desktop: the display :97 cannot be reached\n"},
  };
  for (const auto& c : cases) {
    const RunResult r = app.run(c.args, {.env = c.env});
    EXPECT_EQ(r.status, 1) << c.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  // The launch line is written to this file, so its absence shows that the program gave up before
  // it started as the application.
  EXPECT_FALSE(fs::exists(appDirs().stateHome / "brumlet/app.log")) << "nothing started";

  // The one-shot modes need no desktop.
  RunResult r = app.run({"--version"}, {.env = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("BrumletBar ") + BRUMLET_VERSION + "\n");
  r = app.run({"--help"}, {.env = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.starts_with("Usage: BrumletBar [brumlet:URL...]\n")) << r.out;
  for (const char* option : {"--self-test", "--unregister-login-item", "--export-diagnostics", "--ui-snapshot"})
    EXPECT_NE(r.out.find(std::string("\n  ") + option), std::string::npos) << option << "\n" << r.out;
  EXPECT_EQ(r.err, "");
  app.bm.reply("[]", 0);
  r = app.run({"--self-test"}, {.env = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}});
  EXPECT_EQ(r.status, 0) << r.out;
}

// ---- Diagnostics export ----

TEST(ExportDiagnostics, WithoutBmAtARelativePath) {
  const Copied app(false);
  const ExportPlaces places;
  // "out" does not exist, so the system could not resolve "out/..". The path has to be reduced to
  // "report.zip" as text before anything is opened.
  const RunResult r = app.run({"--export-diagnostics", "out/../report.zip"}, places.options());
  const fs::path zip = places.work / "report.zip";
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "export-diagnostics: " + zip.string() + "\n");
  EXPECT_EQ(listing(zip), "report/report.md\n");
  EXPECT_TRUE(places.tmpEmpty());

  const std::string report = member(zip, "report/report.md");
  EXPECT_TRUE(report.starts_with("# Brumlet diagnostics\n")) << report;
  EXPECT_TRUE(contains(section(report, "App"), "\n- bm: not found\n")) << report;
  // The build's revision, and no machine line left hanging on a separator.
  const std::string about = section(report, "App");
  // A version of digits and dots, then exactly twelve hex digits for the revision.
  EXPECT_TRUE(std::regex_search(about, std::regex("- Brumlet [0-9.]+ \\([0-9a-f]{12}\\)\n"))) << about;
  EXPECT_FALSE(contains(about, " · \n")) << about;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(section(report, "Setup checks"), "bm doctor gave no answer.\n\n");
  EXPECT_EQ(section(report, "Terminals"), "Could not read the terminals.\n\n");
  EXPECT_EQ(section(report, "Crash reports"), "No crash reports in the last 30 days.\n\n");
  // The offscreen platform's one screen.
  const std::string screens = section(report, "Screens");
  // regex_match has to cover the section completely, so a second screen or any other line fails.
  EXPECT_TRUE(std::regex_match(screens, std::regex("- [0-9]+×[0-9]+ @1x · main\n\n"))) << screens;
}

TEST(ExportDiagnostics, WithoutADisplay) {
  const Copied app(false);
  const ExportPlaces places;
  const RunResult r =
      app.run({"--export-diagnostics", "plain.zip"}, places.options({"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(section(member(places.work / "plain.zip", "plain/report.md"), "Screens"), "None reported.\n\n");
}

TEST(ExportDiagnostics, SettingsOfAFreshProfileAndStoredOnes) {
  // presentationMode has no registered default and is therefore listed just for the stored
  // profile. "hotkeyPick=broken" must show as Ctrl+Alt+Super+L, the shortcut that is in force, not
  // as the text in the file.
  const struct {
    const char* name;
    const char* stored;  // the settings file; none: a fresh profile
    const char* listed;
  } cases[] = {
      // The registered defaults, in the report's order, and the two shortcuts.
      {"fresh", nullptr,
       "- islandHoverExpands: true\n- islandHoverDelay: 0.15\n- islandCollapseDelay: 0.05\n"
       "- islandMaxWidth: 600\n- islandMaxHeight: 640\n- hideFromScreenCapture: true\n"
       "- hideInFullScreen: true\n- preciseWindows: true\n- notificationsEnabled: true\n"
       "- notifyAfterSeconds: 10\n- copyShortcut: Ctrl+Alt+Super+C\n- pickShortcut: Ctrl+Alt+Super+L\n\n"},
      // Stored values in their places; a broken shortcut shows the default.
      {"stored",
       "[General]\nnotificationsEnabled=false\npresentationMode=edge\nislandMaxWidth=480\nhotkeyPick=broken\n"
       "preciseWindows=false\n",
       "- presentationMode: edge\n- islandHoverExpands: true\n- islandHoverDelay: 0.15\n"
       "- islandCollapseDelay: 0.05\n- islandMaxWidth: 480\n- islandMaxHeight: 640\n"
       "- hideFromScreenCapture: true\n- hideInFullScreen: true\n- preciseWindows: false\n"
       "- notificationsEnabled: false\n- notifyAfterSeconds: 10\n- copyShortcut: Ctrl+Alt+Super+C\n"
       "- pickShortcut: Ctrl+Alt+Super+L\n\n"},
  };
  Copied app(false);
  const ExportPlaces places;
  // The fresh row has to come first: both rows use the same configuration folder, and the file the
  // second one writes stays there.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.stored) {
      fs::create_directories(appDirs().configHome / "brumlet");
      write_file(appDirs().configHome / "brumlet/BrumletBar.ini", c.stored);
    }
    const std::string name = c.name;
    const RunResult r = app.run({"--export-diagnostics", name + ".zip"}, places.options());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(section(member(places.work / (name + ".zip"), name + "/report.md"), "Settings"), c.listed);
  }
}

TEST(ExportDiagnostics, LogLinesAndCrashReportsPickedAndRedacted) {
  const std::string home = appDirs().home.string();
  const std::string user = brumlet_platform::machine::userName();
  const std::string host = brumlet_platform::machine::hostName().value_or("no-host");
  ASSERT_FALSE(user.empty());
  // Holds the three things the export must replace: the home folder becomes "~", the user name
  // "<user>" and the host name "<host>".
  const std::string personal = " at " + home + "/src by " + user + " on " + host;

  const QString log = QString::fromStdString((appDirs().stateHome / "brumlet/app.log").string());
  const QDateTime now = QDateTime::currentDateTime();
  for (int i = 1; i <= 2000; ++i)
    BrumletKit::AppLog::writeLine(log, QtInfoMsg, "dev.brumlet.app.app",
                                  QString::fromStdString("line " + std::to_string(i) + personal), now);

  // Seven reports of the last days, a day apart: the five newest go in. A
  // core dump never does, however new.
  const fs::path crashes = appDirs().stateHome / "brumlet/crash-reports";
  fs::create_directories(crashes);
  for (int day = 1; day <= 7; ++day) {
    const fs::path file = crashes / ("Brumlet-day" + std::to_string(day) + ".ips");
    write_file(file, "crash of day " + std::to_string(day) + personal + "\n");
    // A minute short of a whole number of days: day 1 is 23 h 59 min old, day 7 just under a week.
    // The ages rise with the day number, so the five newest are days 1 to 5.
    const time_t when = std::time(nullptr) - day * 86400 + 60;
    const utimbuf times{when, when};
    ASSERT_EQ(::utime(file.c_str(), &times), 0);
  }
  // Written last and so the newest file in the folder; picking by age alone would take it first.
  write_file(crashes / "core.4242", "recorded output");

  const Copied app(false);
  const ExportPlaces places;
  const RunResult r = app.run({"--export-diagnostics", "picked.zip"}, places.options());
  ASSERT_EQ(r.status, 0) << r.err;
  const fs::path zip = places.work / "picked.zip";
  EXPECT_EQ(listing(zip),
            "picked/crash-reports/Brumlet-day1.ips\n"
            "picked/crash-reports/Brumlet-day2.ips\n"
            "picked/crash-reports/Brumlet-day3.ips\n"
            "picked/crash-reports/Brumlet-day4.ips\n"
            "picked/crash-reports/Brumlet-day5.ips\n"
            "picked/report.md\n");
  const std::string redacted = " at ~/src by <user> on <host>";
  EXPECT_EQ(member(zip, "picked/crash-reports/Brumlet-day2.ips"), "crash of day 2" + redacted + "\n");

  const std::string report = member(zip, "picked/report.md");
  EXPECT_EQ(section(report, "Crash reports"),
            "- Brumlet-day1.ips (in crash-reports/)\n- Brumlet-day2.ips (in crash-reports/)\n"
            "- Brumlet-day3.ips (in crash-reports/)\n- Brumlet-day4.ips (in crash-reports/)\n"
            "- Brumlet-day5.ips (in crash-reports/)\n\n");
  const std::string lines = section(report, "Log");
  EXPECT_FALSE(contains(lines, "line 500 ")) << lines.substr(0, 400);
  EXPECT_TRUE(contains(lines, " line 501" + redacted + "\n")) << lines.substr(0, 400);
  EXPECT_TRUE(contains(lines, " line 2000" + redacted + "\n"));
  // 1500 log lines and two fence lines, each ended by one newline, make 1502; an extra or blank
  // line would change the count.
  EXPECT_EQ(std::ranges::count(lines, '\n'), 1500 + 2);  // and the two fences
  // Covers the whole report, so the home folder may not slip in through another section such as
  // "App" or "Settings".
  EXPECT_FALSE(contains(report, home));
}

TEST(ExportDiagnostics, DestinationsAndTheStagingFolder) {
  const Copied app(false);
  const ExportPlaces places;
  const fs::path work = places.work.path();

  // A path without ".zip" is written exactly there.
  RunResult r = app.run({"--export-diagnostics", "bare"}, places.options());
  EXPECT_EQ(r.out, "export-diagnostics: " + (work / "bare").string() + "\n");
  EXPECT_EQ(listing(work / "bare"), "bare/report.md\n");

  // A name that cannot be a folder takes the default name.
  r = app.run({"--export-diagnostics", "..zip"}, places.options());
  EXPECT_EQ(r.status, 0) << r.err;
  // Taking ".zip" off "..zip" leaves ".", which names the current folder and cannot serve as a
  // folder in the zip. The default name carries a date, so only its beginning and end are
  // compared.
  const std::string entries = listing(work / "..zip");
  EXPECT_TRUE(entries.starts_with("Brumlet Diagnostics 20") && entries.ends_with("/report.md\n")) << entries;

  // A directory at the destination fails with the system's word and keeps
  // what it holds.
  fs::create_directories(work / "folder.zip");
  write_file(work / "folder.zip/mine", "kept");
  r = app.run({"--export-diagnostics", "folder.zip"}, places.options());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "export-diagnostics: FAIL Is a directory\n");
  EXPECT_EQ(readAll(work / "folder.zip/mine"), "kept");

  // Staging never goes by a guessable name in the shared temporary folder:
  // a link planted there is left alone.
  fs::create_directories(work / "target");
  write_file(work / "target/theirs", "untouched");
  // "planted" is what the staging folder would be called if it took its name from planted.zip. An
  // export that used this name would follow the link and write into "target", or remove the link
  // when tidying up.
  fs::create_symlink(work / "target", places.tmp / "planted");
  r = app.run({"--export-diagnostics", "planted.zip"}, places.options());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(places.tmp / "planted"));
  EXPECT_EQ(readAll(work / "target/theirs"), "untouched");
  // Removed so that the tmpEmpty() check at the end counts nothing but what the exports left, the
  // failed ones included.
  fs::remove(places.tmp / "planted");

  // The zip cannot be written (no file can be made there, not even by root).
  // Standard error stays the mode's own: the detail goes to the log, under
  // the path the user gave, never a name of ours.
  const brumlet_test::TempDir state;
  // A state folder of its own gives this run a separate log, so the lines checked below cannot
  // come from the exports before it.
  r = app.run({"--export-diagnostics", "/proc/brumlet-test.zip"},
              places.options({"XDG_STATE_HOME=" + state.path().string()}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "export-diagnostics: FAIL Could not write the zip file.\n");
  EXPECT_EQ(r.err, "");
  const std::string log = readAll(state.path() / "brumlet/app.log");
  EXPECT_TRUE(contains(log, "diagnostics zip: /proc/brumlet-test.zip: ")) << log;
  // The zip is first written under a temporary name; that name must not show in the log, where it
  // would mean nothing to the user.
  EXPECT_FALSE(contains(log, ".XXXXXX") || contains(log, "/proc/.brumlet")) << log;
  EXPECT_TRUE(places.tmpEmpty());
}

TEST(ExportDiagnostics, RealBmWhileAShellIsRecorded) {
  using brumlet_core::hooks::Shell;
  if (!brumlet_core::hooks::is_program("/bin/bash")) GTEST_SKIP() << "no bash";
  const fs::path home = appDirs().home;
  write_file(home / "hook.bash", Shell(Shell::Bash).script());
  // The hook is loaded only where BRUMLET_NONCE is set, so other shells that read this file stay
  // as they are. "~" is this test's own home folder.
  write_file(home / ".bashrc", "PS1='$ '\n[ -n \"$BRUMLET_NONCE\" ] && source ~/hook.bash\n");
  const std::vector<std::string> env = {"BRUMLET_HOME=" + (home / "data").string(),
                                        "BRUMLET_CONFIG=" + (home / "config.toml").string(), "SHELL=/bin/bash",
                                        "TERM=xterm-256color", "LANG=C.UTF-8"};

  brumlet_test::OuterTerminal term({kBin + "/brumlet-shell"}, brumlet_test::environment_with(env));
  // The terminal echoes the typed line, quotes included, so that echo never contains READY. The
  // word appears only once the shell has run the command and joined the two halves.
  term.send("echo \"RE\"\"ADY\"\r");
  // Waits until the recorded shell answers; an export made earlier could find no open session to
  // count.
  ASSERT_TRUE(term.expect("READY\r\n")) << term.output();

  const ExportPlaces places;
  // The same environment as the shell's: through BRUMLET_HOME, bm reads the data this session is
  // being recorded into.
  auto options = places.options(env);
  const RunResult r = brumlet_test::run({kBin + "/BrumletBar", "--export-diagnostics", "real.zip"}, options);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string report = member(places.work / "real.zip", "real/report.md");
  EXPECT_TRUE(contains(section(report, "App"), std::string("\n- bm ") + BRUMLET_VERSION + "\n")) << report;
  // `term` is still in scope, so its shell stays open during the export and counts both as open
  // and as recorded.
  EXPECT_EQ(section(report, "Terminals"), "1 open, 1 recorded\n\n");
  // What the checks report depends on the machine, so the test asks only for a list where the
  // fixed text for a missing answer would otherwise stand.
  EXPECT_TRUE(section(report, "Setup checks").starts_with("- ")) << report;
}

}  // namespace
