// Reading the global pause file: the window grammar, the caution rules, and
// the real bm pause / bm resume.
#include "BrumletKit/PauseFile.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>

#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace BrumletKit;

TEST(PauseFile, CoversAtOneThousand) {
  struct Case {
    const char* text;
    std::optional<bool> expected;
  } const cases[] = {
      {"", false},
      {"\n\n  \n\t\n", false},
      {"2000", true},  // from 0
      {"1000", false},  // the end is exclusive
      {"0", true},      // no end
      {"500 2000", true},
      {"1000 2000", true},  // the start is inclusive
      {"1500 0", false},
      {"500 0", true},
      {"  500   2000  ", true},
      {"+2000", true},
      {"100 200\n\n500 2000\n", true},
      {"100 200\n3000 4000", false},
      {"500 2000 3000", std::nullopt},
      {"abc", std::nullopt},
      {"500,2000", std::nullopt},
      {"500 2000\r\n", std::nullopt},
      {"500\t2000", std::nullopt},
      {"-5 2000", std::nullopt},
      {"++5", std::nullopt},
      {"18446744073709551616", std::nullopt},  // past 64 bits
      {"18446744073709551615", true},
      {"500 2000\nbad", std::nullopt},  // malformed even after a covering line
      {"100 200\nbad", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(PauseFile::covers(QString::fromUtf8(c.text), 1000), c.expected) << c.text;
  EXPECT_EQ(PauseFile::covers(u"0", -5), false);  // before 1970
}

// Any text of the file's alphabet gets an answer, and a text that parses
// never turns malformed by adding blank lines around it.
TEST(PauseFile, RandomTextsOfTheFilesAlphabet) {
  const char alphabet[] = "0123456789 +-\n\t\ra";
  std::mt19937 random(1216);
  for (int round = 0; round < 5000; ++round) {
    std::string text;
    for (int n = static_cast<int>(random() % 24); n > 0; --n) text += alphabet[random() % (sizeof alphabet - 1)];
    const auto ms = static_cast<std::int64_t>(random() % 3000);
    const auto plain = PauseFile::covers(QString::fromUtf8(text), ms);
    if (plain) {
      EXPECT_EQ(PauseFile::covers(QString::fromUtf8("\n  \n" + text + "\n\n"), ms), plain) << text;
    }
  }
}

class PauseFileIn : public testing::Test {
 protected:
  QString dir() const { return QString::fromStdString(data_.path().string()); }
  fs::path file() const { return data_ / "paused"; }
  bool pausedAt(std::int64_t ms) const { return PauseFile::isPaused(dir(), QDateTime::fromMSecsSinceEpoch(ms)); }

  brumlet_test::TempDir data_;
};

TEST_F(PauseFileIn, MissingMeansRunningAndUnreadableMeansPaused) {
  EXPECT_FALSE(pausedAt(1000));
  brumlet_test::write_file(file(), "");
  EXPECT_FALSE(pausedAt(1000));
  brumlet_test::write_file(file(), "\n   \n");
  EXPECT_FALSE(pausedAt(1000));
  brumlet_test::write_file(file(), "500 2000\n");
  EXPECT_TRUE(pausedAt(1000));
  EXPECT_FALSE(pausedAt(2000));
  brumlet_test::write_file(file(), "500 \xff\xfe\n");
  EXPECT_TRUE(pausedAt(1000));
  brumlet_test::write_file(file(), "garbage");
  EXPECT_TRUE(pausedAt(1000));
  brumlet_test::write_file(file(), "2000", 0);
  if (::geteuid() != 0) {
    EXPECT_TRUE(pausedAt(5000));  // cannot be read (root reads it anyway)
  }

  fs::remove(file());
  fs::create_directory(file());
  EXPECT_TRUE(pausedAt(1000));
  fs::remove(file());
  ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
  EXPECT_TRUE(pausedAt(1000));  // answered without waiting for a writer
}

TEST_F(PauseFileIn, RealBmPauseAndResume) {
  const std::vector<std::string> env{"BRUMLET_HOME=" + data_.path().string(), "BRUMLET_CONFIG=/nonexistent"};
  const std::string bm = std::string(BRUMLET_BIN_DIR) + "/bm";
  auto r = brumlet_test::run({bm, "pause", "--for", "1h"}, env);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(PauseFile::isPaused(dir(), QDateTime::currentDateTime()));
  EXPECT_FALSE(PauseFile::isPaused(dir(), QDateTime::currentDateTime().addSecs(2 * 3600)));
  r = brumlet_test::run({bm, "resume"}, env);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(PauseFile::isPaused(dir(), QDateTime::currentDateTime()));
}

}  // namespace
