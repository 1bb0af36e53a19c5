/*
 * Checks how log messages are formatted, where they are sent and how the file is kept. A format
 * string and its arguments become text with unmarked strings hidden; an installed handler then
 * writes that text to a file and, depending on the echo setting, to standard error. The handler
 * and Qt's filter rules are process-wide, so the two tests that install a path use a temporary
 * directory and finish by installing an empty path. The rotation test calls the line writer
 * directly with times of its own and needs no handler.
 */
#include "BrumletKit/AppLog.hpp"

#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using BrumletKit::AppLog;

// A file that cannot be opened gives an empty list, so callers check the line count before they
// index into it.
std::vector<std::string> fileLines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Strings and objects are hidden unless marked public, while numbers show unless marked private. A
// specifier without an argument becomes <missing>, and an unknown or unclosed one stays as
// written.
TEST(AppLog, FormatStringsHideTextUnlessPublic) {
  struct Case {
    const char* fmt;
    std::vector<AppLog::Arg> args;
    const char* expected;
  };
  // Arguments are used up in order, one for each specifier. With bool, a number is read as a truth
  // value, so true, 0 and 7 give true, false, true. Width and precision work as in printf: 42
  // under %5d gets three leading spaces and 1.26 under %.1f rounds to 1.3.
  const Case cases[] = {
      {"copy failed: %{private}s", {"disk full"}, "copy failed: <private>"},
      {"presentation %{public}s", {"panel"}, "presentation panel"},
      {"bare %s stays hidden", {std::string("secret")}, "bare <private> stays hidden"},
      {"object %@ and %{public}@", {"a", "b"}, "object <private> and b"},
      {"a private number %{private}d", {42}, "a private number <private>"},
      {"flags %{bool}d %{bool}d %{public, bool}d", {true, 0, 7}, "flags true false true"},
      {"%d of %ld, %lld, %u, %zu", {-3, 40L, 5LL, 7u, size_t{8}}, "-3 of 40, 5, 7, 8"},
      {"%.1f s, %f, %x, %5d|%-4d|%03d", {1.26, 0.5, 255, 42, 7, 5}, "1.3 s, 0.500000, ff,    42|7   |005"},
      {"100%% sure, %{public}s", {"yes"}, "100% sure, yes"},
      {"public number %{public}d", {12}, "public number 12"},
      {"missing %d and %{public}s", {1}, "missing 1 and <missing>"},
      {"unknown %k and broken %{public", {}, "unknown %k and broken %{public"},
      {"%{public}s: über ✓", {"日本"}, "日本: über ✓"},
  };
  for (const auto& c : cases) {
    const QString got = AppLog::format(c.fmt, c.args);
    EXPECT_EQ(got.toStdString(), c.expected) << c.fmt;
  }
  EXPECT_EQ(AppLog::format("none %%", {}), "none %");
}

// The handler is process-wide: one test drives it through its whole life.
TEST(AppLog, HandlerWritesOneEscapedLinePerMessageToAPrivateFile) {
  // Nothing here creates the state/brumlet folder, so the logger has to make it, and the
  // permission checks further down look at the modes it chose.
  brumlet_test::TempDir dir;
  const fs::path folder = dir / "state/brumlet";
  const fs::path path = folder / "app.log";
  AppLog::install(QString::fromStdString(path.string()));

  EXPECT_FALSE(AppLog::app().isDebugEnabled()) << "debug must be off without QT_LOGGING_RULES";
  AppLog::info(AppLog::app(), "copy failed: %{private}s", "token=abc");
  AppLog::info(AppLog::island(), "presentation %{public}s", "panel");
  // The real line break, backslash and carriage return in this text must come out as \n, a doubled
  // backslash and \r. Left raw, the break would split one message over two lines and the count
  // below would be off.
  AppLog::error(AppLog::app(), "%{public}s", "two\nlines \\ and\ra return");
  AppLog::fault(AppLog::category("edge"), "count %d %{bool}d", 3, false);
  // Turned on, debug still reaches standard error only; other categories
  // never reach the file.
  QLoggingCategory::setFilterRules("dev.brumlet.app.*.debug=true");
  AppLog::debug(AppLog::app(), "a debug line");
  // Clears the rule again, since it would otherwise stay in force for later tests in this process.
  QLoggingCategory::setFilterRules("");
  qInfo("not ours");
  QMessageLogger(nullptr, 0, nullptr, "dev.brumlet.apple").info("a neighbour's name");

  const auto lines = fileLines(path);
  // Seven messages were sent and four are kept. Left out are the debug line, the one from Qt's
  // default category and the one from dev.brumlet.apple, which shares the letters of the prefix
  // but not the dot after "app".
  ASSERT_EQ(lines.size(), 4u);
  // Local time with milliseconds and UTC offset, then three captured groups: level, category and
  // text. The category must be the prefix plus a single word.
  const std::regex shape(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d (info|error|fault) (dev\.brumlet\.app\.\w+) (.*))");
  const std::string expected[][3] = {
      {"info", "dev.brumlet.app.app", "copy failed: <private>"},
      {"info", "dev.brumlet.app.island", "presentation panel"},
      {"error", "dev.brumlet.app.app", R"(two\nlines \\ and\ra return)"},
      {"fault", "dev.brumlet.app.edge", "count 3 false"},
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, shape)) << lines[i];
    EXPECT_EQ(m[1], expected[i][0]);
    EXPECT_EQ(m[2], expected[i][1]);
    EXPECT_EQ(m[3], expected[i][2]);
  }
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  // The mask drops the file type but keeps the setuid, setgid and sticky bits, so the mode has to
  // be exactly owner-only.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  // Eight threads at once: every line lands whole.
  fs::remove(path);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // The thread number is captured by value because the loop changes it while the threads run.
    // Each thread repeats its own letter, 'a' to 'h', 300 times, so a mixed line can be
    // recognised.
    threads.emplace_back([t] {
      const std::string text(300, static_cast<char>('a' + t));
      for (int i = 0; i < 200; ++i) AppLog::info(AppLog::app(), "%{public}s %d", text, i);
    });
  }
  for (auto& thread : threads) thread.join();
  const auto mixed = fileLines(path);
  // Eight threads with 200 messages each make 1600 lines.
  ASSERT_EQ(mixed.size(), 1600u);
  std::set<std::string> seen;
  for (const auto& line : mixed) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
    const std::string text = m[3];
    const char letter = text.front();
    // The first letter tells which thread wrote the line; the 300 characters and the space must
    // then match it, which fails if another thread's text was spliced in.
    EXPECT_EQ(text.substr(0, 301), std::string(300, letter) + " ") << line;
    seen.insert(text);
  }
  // Letter and counter make every message unique, so 1600 distinct texts mean that none was lost
  // or written twice.
  EXPECT_EQ(seen.size(), 1600u);

  // A failed write is dropped silently: the folder has become a file.
  fs::remove_all(folder);
  brumlet_test::write_file(folder, "in the way");
  AppLog::info(AppLog::app(), "into nowhere");
  AppLog::install("");
}

// A one-shot mode's standard error is its own: with no echo the messages go
// to the file only, ours and Qt's alike.
TEST(AppLog, WithoutEchoStandardErrorStaysQuiet) {
  brumlet_test::TempDir dir;
  const fs::path path = dir / "app.log";
  AppLog::install(QString::fromStdString(path.string()), AppLog::Echo::none);
  testing::internal::CaptureStderr();
  AppLog::error(AppLog::app(), "%{public}s", "the zip could not be written");
  qWarning("not ours either");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The single line is the error sent through AppLog; the warning from Qt's default category is in
  // neither the file nor standard error.
  ASSERT_EQ(fileLines(path).size(), 1u);
  EXPECT_TRUE(fileLines(path)[0].ends_with("the zip could not be written")) << fileLines(path)[0];

  // Started by hand, the terminal hears of what went wrong only; the rest
  // is in the file.
  AppLog::install(QString::fromStdString(path.string()));
  // The capture starts after the handler is installed again, this time with the default echo, so
  // it holds only the four messages below.
  testing::internal::CaptureStderr();
  AppLog::info(AppLog::app(), "%{public}s", "launched");
  qInfo("Qt's own news");
  AppLog::error(AppLog::app(), "%{public}s", "echoed");
  qWarning("Qt's own warning");
  const std::string echoed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(echoed.find("launched"), std::string::npos) << echoed;
  EXPECT_EQ(echoed.find("news"), std::string::npos) << echoed;
  EXPECT_NE(echoed.find("echoed"), std::string::npos) << echoed;
  EXPECT_NE(echoed.find("Qt's own warning"), std::string::npos) << echoed;
  // The second install appends to the file: one line from before plus "launched" and "echoed".
  // Qt's own messages are not counted here either, though its warning did reach standard error.
  ASSERT_EQ(fileLines(path).size(), 3u);
  EXPECT_TRUE(fileLines(path)[1].ends_with("launched")) << fileLines(path)[1];
  AppLog::install("");
}

TEST(AppLog, KeepsOneRotatedFileAndReadsBackTheLastDay) {
  brumlet_test::TempDir dir;
  const QString path = QString::fromStdString((dir / "app.log").string());
  const QDateTime now = QDateTime::currentDateTime();
  const QString filler(1000, u'x');
  // Three megabytes of lines: the file turns over twice, one old copy stays.
  for (int i = 0; i < 3000; ++i) {
    AppLog::writeLine(path, QtInfoMsg, "dev.brumlet.app.app", QString::number(i) + " " + filler,
                      i < 2500 ? now.addDays(-2) : now);
  }
  EXPECT_LE(fs::file_size(dir / "app.log"), size_t(AppLog::kRotateBytes));
  EXPECT_LE(fs::file_size(dir / "app.log.1"), size_t(AppLog::kRotateBytes));
  EXPECT_FALSE(fs::exists(dir / "app.log.2"));
  const auto current = fileLines(dir / "app.log");
  const auto older = fileLines(dir / "app.log.1");
  ASSERT_FALSE(current.empty());
  ASSERT_FALSE(older.empty());
  EXPECT_NE(current.back().find(" 2999 "), std::string::npos);
  // The copy holds the lines right before the current file's first one.
  const auto number = [](const std::string& line) {
    // Skips the eight characters of "app.app " to reach the line number; stoi then stops at the
    // space before the filler.
    return std::stoi(line.substr(line.find("app.app ") + 8));
  };
  // Consecutive numbers across the two files show that turning over neither drops nor repeats a
  // line.
  EXPECT_EQ(number(older.back()) + 1, number(current.front()));
  // Fewer than 3000 lines in both files together shows that an earlier copy was replaced and its
  // lines are gone.
  EXPECT_LT(older.size() + current.size(), 3000u);

  // Lines of the last day only, the copy's first; at most the last N.
  const QStringList recent = AppLog::recentLines(path, now);
  // Only the 500 lines dated now qualify; the older ones are left out although some of them may
  // still be on disk.
  ASSERT_EQ(recent.size(), 500);
  EXPECT_TRUE(recent.front().contains(" 2500 "));
  EXPECT_TRUE(recent.back().contains(" 2999 "));
  // The limit cuts from the old end: of 2500 to 2999 the last hundred start at 2900.
  const QStringList last = AppLog::recentLines(path, now, 100);
  ASSERT_EQ(last.size(), 100);
  EXPECT_TRUE(last.front().contains(" 2900 "));
  // A log that does not exist reads as no lines.
  EXPECT_TRUE(AppLog::recentLines(QString::fromStdString((dir / "none.log").string()), now).isEmpty());
}

}  // namespace
