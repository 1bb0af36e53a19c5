/*
 * Checks how text is quoted for a line of the debug log, how the log's path is read from the
 * environment, and how lines are appended to it. Quoting runs through a table of inputs. The other
 * tests share a fixture with a temporary folder, since they change the process-wide working
 * directory and BRUMLET_DEBUG_LOG.
 */
#include "shell/debug_log.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace brumlet_shell::sink {
namespace {

namespace fs = std::filesystem;

struct QuotedCase {
  const char* name;
  // A std::string, so that it can hold a NUL: the fixed escapes case passes its length, 13, or the
  // text would stop at "f" and lose the NUL and the "g".
  std::string text;
  std::string shown;
};

TEST(Quote, EscapesWhatWouldBreakOrDisguiseALine) {
  const QuotedCase cases[] = {
      {"plain", "ls -la", "\"ls -la\""},
      {"fixed escapes", std::string("a\\b\"c\td\re\nf\0g", 13), "\"a\\\\b\\\"c\\td\\re\\nf\\0g\""},
      {"escape and delete", "\x1b[31m\x7f", "\"\\u{1b}[31m\\u{7f}\""},
      {"C1 control", "\xc2\x85", "\"\\u{85}\""},
      {"accented and emoji stay", "caf\xc3\xa9 \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xf0\x9f\x98\x80\""},
      {"combining mark", "e\xcc\x81", "\"e\\u{301}\""},
      {"bidi override", "a\xe2\x80\xae" "b", "\"a\\u{202e}b\""},
      {"zero width space", "a\xe2\x80\x8b" "b", "\"a\\u{200b}b\""},
      {"line separator", "a\xe2\x80\xa8" "b", "\"a\\u{2028}b\""},
      {"invalid byte", "a\xff" "b", "\"a\xef\xbf\xbd" "b\""},
      {"empty", "", "\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(quote(c.text), c.shown) << c.name;
}

class DebugLogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
  }
  void TearDown() override {
    // TearDown runs before the members are destroyed, so the process has left the temporary folder
    // by the time tmp_ goes.
    fs::current_path(old_cwd_);
    ::unsetenv("BRUMLET_DEBUG_LOG");
  }
  static std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  brumlet_test::TempDir tmp_;
  fs::path dir_ = tmp_.path(), old_cwd_;
};

// Unset gives no path at all, while set but empty gives an empty path: a caller can tell the two
// apart.
TEST_F(DebugLogFile, PathIsTakenAbsoluteOnceAndEmptyStaysEmpty) {
  ::unsetenv("BRUMLET_DEBUG_LOG");
  EXPECT_EQ(debug_log_path(), std::nullopt);

  fs::current_path(dir_);
  ::setenv("BRUMLET_DEBUG_LOG", "sub/../log.txt", 1);
  // Not normalised: ".." is kept, as the user wrote it.
  EXPECT_EQ(debug_log_path(), dir_ / "sub/../log.txt");
  ::setenv("BRUMLET_DEBUG_LOG", "/abs/log", 1);
  EXPECT_EQ(debug_log_path(), fs::path("/abs/log"));
  ::setenv("BRUMLET_DEBUG_LOG", "", 1);
  EXPECT_EQ(debug_log_path(), fs::path());
}

TEST_F(DebugLogFile, AppendsPrivateLinesAndSwallowsFailures) {
  fs::path log = dir_ / "log";
  append_line(log, "first");
  append_line(log, "second");
  EXPECT_EQ(read(log), "first\nsecond\n");
  struct stat st{};
  ASSERT_EQ(::stat(log.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The parent folder does not exist, so the line is lost: the call must neither throw nor create
  // the folder.
  append_line(dir_ / "missing" / "log", "lost");
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
  append_line(fs::path(), "lost");  // an empty BRUMLET_DEBUG_LOG
}

}  // namespace
}  // namespace brumlet_shell::sink
