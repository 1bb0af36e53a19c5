#include "bm/pause_cmd.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/store.hpp"
#include "tests/support/temp_dir.hpp"

namespace brumlet_bm::pause_cmd {
namespace {

namespace fs = std::filesystem;
namespace pause = brumlet_core::pause;
using brumlet_test::TempDir;
using brumlet_test::write_file;
using pause::Window;
using pause::Windows;

constexpr std::uint64_t kMin = 60'000, kHour = 60 * kMin, kDay = 24 * kHour;

TEST(Duration, ParsesUnitsAndTheirSums) {
  const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
      {"30s", 30'000},  {"15m", 15 * kMin}, {"1h", kHour},  {"8h", 8 * kHour},       {"2d", 2 * kDay},
      {"1h30m", 90 * kMin}, {"1d1s", kDay + 1000},
      {"", std::nullopt}, {"0m", std::nullopt}, {"15", std::nullopt}, {"m", std::nullopt}, {"1x", std::nullopt},
      {"-5m", std::nullopt}, {"1.5h", std::nullopt}, {"1h ", std::nullopt}, {"1H", std::nullopt},
      {"99999999999999999999d", std::nullopt}, {"40000d", std::nullopt},
  };
  for (const auto& [text, ms] : cases) EXPECT_EQ(parse_duration(text), ms) << text;
}

TEST(Duration, FormatsForPeople) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {2 * kHour, "2h"}, {2 * kHour - 1000, "1h 59m"}, {5 * kMin, "5m"}, {40'000, "40s"}, {1, "1s"},
      {3 * kDay + 2 * kHour + 7 * kMin, "3d 2h"}, {kDay, "1d"},
  };
  for (const auto& [ms, text] : cases) EXPECT_EQ(format_duration(ms), text) << ms;
}

TEST(Windows, PauseAppendsAndResumeEndsOpenWindowsAtNow) {
  const std::uint64_t now = 100 * kDay;
  Windows w = paused(pause::Missing{}, now, kHour, 0);
  EXPECT_EQ(w, (Windows{{now, now + kHour}}));

  w = paused(w, now + kMin, std::nullopt, 0);
  EXPECT_EQ(w.back(), (Window{now + kMin, 0}));

  auto r = resumed(w, now + 2 * kMin, 0);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (Windows{{now, now + 2 * kMin}, {now + kMin, now + 2 * kMin}}));
  EXPECT_FALSE(resumed(*r, now + 3 * kMin, 0)) << "nothing open: nothing to change";
  EXPECT_FALSE(resumed(pause::Missing{}, now, 0));

  // A pause still to come goes; an unreadable file (paused at every time)
  // keeps pausing what ran before now.
  EXPECT_EQ(resumed(Windows{{now + kHour, 0}}, now, 0), Windows{});
  EXPECT_EQ(resumed(pause::Unreadable{}, now, 0), (Windows{{0, now}}));
  EXPECT_EQ(paused(pause::Unreadable{}, now, kMin, 0), (Windows{{0, now}, {now, now + kMin}}));
}

TEST(Windows, PruneDropsOnlyWindowsNoCommandCanMeet) {
  const std::uint64_t now = 100 * kDay;
  const Windows old{{10 * kDay, 11 * kDay}, {now - kDay, now - kDay + kHour}, {5, 5}, {50 * kDay, 0}};
  // Cut-off 31 days back: the old window and the empty one go, an open one stays.
  EXPECT_EQ(paused(old, now, kMin, now - kKeepMs),
            (Windows{{now - kDay, now - kDay + kHour}, {50 * kDay, 0}, {now, now + kMin}}));
  // A command running since day 5 may still meet the window of day 10.
  EXPECT_EQ(paused(old, now, kMin, 5 * kDay).front(), (Window{10 * kDay, 11 * kDay}));
}

class PauseFiles : public ::testing::Test {
 protected:
  TempDir dir_;
  fs::path data_ = dir_.path() / "data";
};

TEST_F(PauseFiles, WrittenPrivatelyAndReadByTheRecorderRules) {
  const std::uint64_t now = 100 * kDay;
  const fs::path file = pause::global_path(data_);
  ASSERT_TRUE(write(file, paused(pause::read(file), now, kHour, 0)));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(pause::covers(data_, std::nullopt, now + kMin));

  ASSERT_TRUE(write(file, *resumed(pause::read(file), now + 10 * kMin, 0)));
  EXPECT_FALSE(pause::covers(data_, std::nullopt, now + 10 * kMin)) << "recording again from now";
  // A command that ran across the pause still meets it; one after does not.
  EXPECT_TRUE(pause::overlaps(data_, std::nullopt, now - kMin, now + 11 * kMin));
  EXPECT_FALSE(pause::overlaps(data_, std::nullopt, now + 10 * kMin, now + 11 * kMin));
}

TEST_F(PauseFiles, PruneKeepsWindowsARunningCommandMayMeet) {
  auto store = brumlet_core::store::Store::open(data_);
  ASSERT_TRUE(store);
  EXPECT_EQ(oldest_running_start(data_), std::nullopt);
  const std::string session(32, 'a');
  ASSERT_TRUE(store->start_session({session, 1, {}, {}}));
  const auto started = brumlet_core::store::Clock::time_point(std::chrono::milliseconds(5 * kDay));
  ASSERT_TRUE(store->insert_running(session, "make", "/", started, 1));
  EXPECT_EQ(oldest_running_start(data_), 5 * kDay);
  EXPECT_EQ(prune_before(data_, 100 * kDay), 5 * kDay);
  EXPECT_EQ(prune_before(dir_.path() / "none", 100 * kDay), 100 * kDay - kKeepMs);
}

TEST_F(PauseFiles, GlobalStatusFollowsChainedWindows) {
  const std::uint64_t now = 100 * kDay;
  const fs::path file = pause::global_path(data_);
  EXPECT_FALSE(global_status(data_, now).paused);

  ASSERT_TRUE(write(file, {{now - kMin, now + kHour}, {now + kHour - kMin, now + 2 * kHour}}));
  auto s = global_status(data_, now);
  EXPECT_TRUE(s.paused);
  EXPECT_EQ(s.until, now + 2 * kHour);

  ASSERT_TRUE(write(file, {{now - kMin, now + kHour}, {now + 30 * kMin, 0}}));
  s = global_status(data_, now);
  EXPECT_TRUE(s.paused);
  EXPECT_EQ(s.until, std::nullopt) << "until resumed";

  ASSERT_TRUE(write(file, {{now - kHour, now - kMin}}));
  EXPECT_FALSE(global_status(data_, now).paused) << "a pause that is over";

  write_file(file, "# not a pause file\n");
  s = global_status(data_, now);
  EXPECT_TRUE(s.paused);
  EXPECT_EQ(s.until, std::nullopt);

  // The per-terminal file plays no part in the global status.
  std::filesystem::remove(file);
  ASSERT_TRUE(write(pause::path(data_, "s1"), {{0, 0}}));
  EXPECT_FALSE(global_status(data_, now).paused);
}

TEST_F(PauseFiles, CommandsWriteTheRightFileAndSayWhatTheyDid) {
  const std::uint64_t now = 100 * kDay;
  const std::string session = "0123abcd-ef";
  Outcome r = pause_command({"1h30m", false}, data_, session, now);
  ASSERT_EQ(r.status, 0) << r.error;
  EXPECT_EQ(r.out, "Recording paused in every terminal for 1h 30m; bm resume starts it again sooner.\n");
  EXPECT_TRUE(pause::covers(data_, std::nullopt, now + kHour));
  EXPECT_TRUE(fs::exists(data_ / "changed")) << "the change signal";

  r = pause_command({std::nullopt, true}, data_, session, now + kMin);
  EXPECT_EQ(r.out, "Recording paused in this terminal until bm resume.\n");
  EXPECT_TRUE(fs::exists(data_ / "paused-0123abcdef"));
  EXPECT_TRUE(pause::covers(data_, session, now + 10 * kDay));
  EXPECT_FALSE(pause::covers(data_, "other", now + 10 * kDay));

  EXPECT_EQ(resume_command(data_, session, now + 2 * kMin).out, "Recording resumed.\n");
  EXPECT_FALSE(pause::covers(data_, session, now + 2 * kMin));
  EXPECT_EQ(resume_command(data_, session, now + 3 * kMin).out, "Recording was not paused.\n");

  EXPECT_EQ(pause_command({"90", false}, data_, session, now).status, 2);
  EXPECT_EQ(pause_command({std::nullopt, true}, data_, std::nullopt, now).status, 1);
  EXPECT_EQ(pause_command({"1h", false}, std::nullopt, session, now).status, 1);
}

}  // namespace
}  // namespace brumlet_bm::pause_cmd
