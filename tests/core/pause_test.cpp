#include "core/pause.hpp"

#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;
namespace pause = brumlet_core::pause;
using pause::Window;
using pause::Windows;

class PauseDir : public ::testing::Test {
 protected:
  void write(const std::string& name, std::string_view text) { brumlet_test::write_file(dir_ / name, text); }
  bool covers(std::uint64_t t, std::optional<std::string_view> key = std::nullopt) {
    return pause::covers(dir_.path(), key, t);
  }

  brumlet_test::TempDir dir_;
};

TEST(PauseParse, Grammar) {
  struct Case {
    const char* text;
    std::optional<Windows> expected;
  };
  const Case cases[] = {
      {"", Windows{}},
      {"\n  \n\t\r\n", Windows{}},
      {"0", Windows{{0, 0}}},
      {"2000", Windows{{0, 2000}}},
      {"1000 2000", Windows{{1000, 2000}}},
      {"+1000 +2000", Windows{{1000, 2000}}},
      {"  1000\t 2000  \r\n5 0\n7", Windows{{1000, 2000}, {5, 0}, {0, 7}}},
      {"18446744073709551615 0", Windows{{18446744073709551615u, 0}}},
      {"0001 02", Windows{{1, 2}}},
      // Each of these makes the whole file unreadable.
      {"1 2 3", std::nullopt},
      {"-5", std::nullopt},
      {"1000 -5", std::nullopt},
      {"+", std::nullopt},
      {"++5", std::nullopt},
      {"+-5", std::nullopt},
      {"1.5", std::nullopt},
      {"18446744073709551616", std::nullopt},
      {"# a comment", std::nullopt},
      {"1000 2000\nnow 0", std::nullopt},
      {"１２", std::nullopt},  // full-width digits are not ASCII digits
  };
  for (const auto& c : cases) EXPECT_EQ(pause::parse(c.text), c.expected) << c.text;
}

TEST(PauseWindow, StartIsIncludedEndExcludedZeroIsOpen) {
  Window w{1000, 2000};
  EXPECT_FALSE(w.covers(999));
  EXPECT_TRUE(w.covers(1000));
  EXPECT_TRUE(w.covers(1999));
  EXPECT_FALSE(w.covers(2000));

  Window open{1000, 0};
  EXPECT_FALSE(open.covers(999));
  EXPECT_TRUE(open.covers(1000));
  EXPECT_TRUE(open.covers(UINT64_MAX));

  Window inverted{2000, 1000};
  EXPECT_FALSE(inverted.covers(1500));
  EXPECT_FALSE(inverted.meets(0, 5000));
  EXPECT_FALSE((Window{5, 5}).meets(0, 10));
}

TEST(PauseWindow, MeetsIsAClosedInterval) {
  Window w{2000, 3000};
  EXPECT_TRUE(w.meets(1000, 2000));   // ended exactly at START
  EXPECT_FALSE(w.meets(1000, 1999));
  EXPECT_TRUE(w.meets(2999, 4000));   // started exactly at END - 1
  EXPECT_FALSE(w.meets(3000, 4000));
  EXPECT_TRUE(w.meets(2100, 2200));   // inside
  EXPECT_TRUE(w.meets(0, 10000));     // around
  EXPECT_TRUE((Window{2000, 0}).meets(0, 2000));
  EXPECT_FALSE((Window{2000, 0}).meets(0, 1999));
}

TEST_F(PauseDir, NoFilesPauseNothing) {
  EXPECT_FALSE(covers(0));
  EXPECT_FALSE(covers(1'700'000'000'000, "abc"));
  EXPECT_FALSE(pause::overlaps(dir_.path(), "abc", 0, UINT64_MAX));
  EXPECT_EQ(pause::read(dir_ / "paused"), pause::FileState{pause::Missing{}});
}

TEST_F(PauseDir, GlobalFileWindows) {
  write("paused", "1000 2000\n");
  EXPECT_FALSE(covers(999));
  EXPECT_TRUE(covers(1000));
  EXPECT_TRUE(covers(1999, "any-session"));
  EXPECT_FALSE(covers(2000));

  write("paused", "0");
  EXPECT_TRUE(covers(0));
  EXPECT_TRUE(covers(1'700'000'000'000));
}

TEST_F(PauseDir, OverlapsPutsTheTimesInOrder) {
  write("paused", "2000 3000");
  EXPECT_TRUE(pause::overlaps(dir_.path(), std::nullopt, 2500, 1500));
  EXPECT_TRUE(pause::overlaps(dir_.path(), std::nullopt, 1500, 2500));
  EXPECT_FALSE(pause::overlaps(dir_.path(), std::nullopt, 3500, 3000));
}

TEST_F(PauseDir, UnreadableMeansPaused) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"bytes that are not UTF-8", "1000 2000\n\xff\xfe\n"},
      {"a negative number", "-5\n"},
      {"a comment line", "# paused by me\n0\n"},
      {"three numbers", "1 2 3\n"},
  };
  for (const auto& c : cases) {
    write("paused", c.bytes);
    EXPECT_EQ(pause::read(dir_ / "paused"), pause::FileState{pause::Unreadable{}}) << c.what;
    EXPECT_TRUE(covers(0)) << c.what;
    EXPECT_TRUE(pause::overlaps(dir_.path(), "s", 5, 5)) << c.what;
  }
}

TEST_F(PauseDir, DirectoryNamedPausedMeansPaused) {
  fs::create_directory(dir_ / "paused");
  EXPECT_EQ(pause::read(dir_ / "paused"), pause::FileState{pause::Unreadable{}});
  EXPECT_TRUE(covers(12345));
  EXPECT_TRUE(pause::overlaps(dir_.path(), std::nullopt, 1, 2));
}

TEST_F(PauseDir, SessionFileFirstThenGlobal) {
  const std::string key = "0f1e-2d3c_4b5a/../x";
  EXPECT_EQ(pause::path(dir_.path(), key), dir_ / "paused-0f1e2d3c4b5ax");

  // An unreadable session file pauses that session alone.
  write("paused-0f1e2d3c4b5ax", "garbage");
  EXPECT_TRUE(covers(5, key));
  EXPECT_FALSE(covers(5, "other"));
  EXPECT_FALSE(covers(5));

  // A session window that does not cover t leaves the answer to the global file.
  write("paused-0f1e2d3c4b5ax", "100 200");
  write("paused", "300 400");
  EXPECT_TRUE(covers(150, key));
  EXPECT_TRUE(covers(350, key));
  EXPECT_FALSE(covers(250, key));
  EXPECT_FALSE(covers(150, "other"));
  EXPECT_TRUE(pause::overlaps(dir_.path(), key, 190, 210));
  EXPECT_FALSE(pause::overlaps(dir_.path(), key, 200, 299));
}

TEST(PauseTime, MillisecondsSinceTheEpochNeverNegative) {
  using namespace std::chrono;
  EXPECT_EQ(pause::unix_millis(system_clock::time_point{}), 0u);
  EXPECT_EQ(pause::unix_millis(system_clock::time_point{seconds(1'700'000'000) + microseconds(123'999)}),
            1'700'000'000'123u);
  EXPECT_EQ(pause::unix_millis(system_clock::time_point{seconds(-5)}), 0u);
}

// Random bytes, and random mutations of valid files, never crash the parser;
// whatever it accepts is made only of well-formed lines.
TEST(PauseParse, RandomInputNeverCrashes) {
  std::mt19937 rng(20240611);
  const std::string alphabet = "0123456789+- \t\r\n#x\xff";
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    std::size_t length = rng() % 40;
    bool any_bytes = round % 2 == 0;
    for (std::size_t i = 0; i < length; ++i)
      text += any_bytes ? static_cast<char>(rng() & 0xFF) : alphabet[rng() % alphabet.size()];
    auto windows = pause::parse(text);
    if (windows) {
      EXPECT_LE(windows->size(), 1u + std::count(text.begin(), text.end(), '\n'));
    }
  }
}

}  // namespace
