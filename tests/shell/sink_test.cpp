#include "shell/sink.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/debug_log.hpp"
#include "tests/support/temp_dir.hpp"

namespace brumlet_shell::sink {
namespace {

namespace fs = std::filesystem;
using brumlet_core::capture::CommandOutcome;
using brumlet_core::capture::CommandRecord;
using brumlet_core::capture::RecorderEvent;
using Clock = std::chrono::system_clock;

Clock::time_point ms(std::int64_t v) { return Clock::time_point(std::chrono::milliseconds(v)); }

RecorderEvent started(std::string cmd, std::string cwd = "/home/u", std::int64_t at = 1500) {
  return RecorderEvent{RecorderEvent::Started{1, std::move(cmd), std::move(cwd), ms(at)}};
}

RecorderEvent finished(std::string cmd, std::string head, std::string tail = {},
                       CommandOutcome outcome = {CommandOutcome::Completed{0}}) {
  CommandRecord r;
  r.seq = 1;
  r.cmd = std::move(cmd);
  r.cwd = "/home/u";
  r.bytes = head.size() + tail.size() + 7;
  r.omitted = 7;
  r.head = std::move(head);
  r.tail = std::move(tail);
  r.outcome = outcome;
  r.started_at = ms(1500);
  r.ended_at = ms(2500);
  return RecorderEvent{RecorderEvent::Finished{std::move(r)}};
}

RecorderEvent cwd(std::string path) { return RecorderEvent{RecorderEvent::Cwd{std::move(path)}}; }

class Sinks : public ::testing::Test {
 protected:
  void SetUp() override {
    cwd_ = fs::current_path();
  }
  void TearDown() override {
    fs::current_path(cwd_);
  }
  DebugLog log() { return DebugLog(dir_ / "log", EventRules{{}, dir_, "session-1"}); }
  brumlet_test::TempDir tmp_;
  fs::path dir_ = tmp_.path(), cwd_;
};

TEST_F(Sinks, TheWrapperFollowsLocalDirectoriesOnly) {
  fs::create_directories(dir_ / "a");
  fs::create_directories(dir_ / "b");
  FollowDirectory follow;
  const std::pair<RecorderEvent, fs::path> cases[] = {
      {started("ls", (dir_ / "a").string()), dir_ / "a"},
      {cwd((dir_ / "b").string()), dir_ / "b"},
      {cwd("host:/srv"), dir_ / "b"},                       // a remote shell's directory
      {cwd((dir_ / "missing").string()), dir_ / "b"},       // cannot be entered
      {cwd(""), dir_ / "b"},
      {cwd((dir_ / "a").string() + std::string(1, '\0')), dir_ / "b"},
      {finished("ls", "x"), dir_ / "b"},
  };
  for (const auto& [event, expected] : cases) {
    follow.handle(event);
    EXPECT_EQ(fs::current_path(), expected);
  }
}

TEST_F(Sinks, DebugLogLines) {
  auto sink = log();
  const std::pair<RecorderEvent, std::string> cases[] = {
      {started("echo \"hi\""), "start cmd=\"echo \\\"hi\\\"\" cwd=\"/home/u\""},
      {finished("echo hi", "hi\r\n", "end\n"),
       "end cmd=\"echo hi\" exit=0 bytes=15 omitted=7 truncated=false resizes=0 output=\"hi\\r\\nend\\n\""},
      {finished("sleep 9", "", "", {CommandOutcome::Unterminated{}}),
       "end cmd=\"sleep 9\" unterminated bytes=7 omitted=7 truncated=false resizes=0 output=\"\""},
      {finished("cat bin", "\xff"),
       "end cmd=\"cat bin\" exit=0 bytes=8 omitted=7 truncated=false resizes=0 output=\"\xef\xbf\xbd\""},
      {started("git clone https://bob:hunter2@example.com/r.git"),
       "start cmd=\"git clone https://bob:[REDACTED:url-password]@example.com/r.git\" cwd=\"/home/u\""},
      {finished("env", "URL=https://bob:hunter2@example.com\n"),
       "end cmd=\"env\" exit=0 bytes=43 omitted=7 truncated=false resizes=0 "
       "output=\"URL=https://bob:[REDACTED:url-password]@example.com\\n\""},
      {cwd("/tmp"), "prompt cwd=\"/tmp\""},
      {cwd("host:/srv"), "prompt cwd=\"host:/srv\""},
  };
  for (const auto& [event, line] : cases) EXPECT_EQ(sink.line(event), line);
}

TEST_F(Sinks, DebugLogMasksPrivateAndPausedCommands) {
  auto sink = log();
  for (std::string cmd : {" echo secret", "bm copy", "op item get x"}) {
    EXPECT_EQ(sink.line(started(cmd)), "start cmd=<private> cwd=\"/home/u\"") << cmd;
    EXPECT_EQ(sink.line(finished(cmd, "s3cret")),
              "end cmd=<private> exit=0 bytes=13 omitted=7 truncated=false resizes=0")
        << cmd;
  }
  // A pause window that began while the command ran.
  std::ofstream(dir_ / "paused") << "2000 3000\n";
  EXPECT_EQ(sink.line(started("ls")), "start cmd=\"ls\" cwd=\"/home/u\"");
  EXPECT_EQ(sink.line(finished("ls", "a")),
            "end cmd=<private> exit=0 bytes=8 omitted=7 truncated=false resizes=0");
  std::ofstream(dir_ / "paused-session1") << "1000 1600\n";
  EXPECT_EQ(sink.line(started("ls")), "start cmd=<private> cwd=\"/home/u\"");
}

TEST_F(Sinks, DebugLogAppendsOneLinePerEvent) {
  auto sink = log();
  sink.handle(started("printf 'a\\nb'"));
  sink.handle(finished("printf 'a\\nb'", "a\nb"));
  std::ifstream in(dir_ / "log");
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(),
            "start cmd=\"printf 'a\\\\nb'\" cwd=\"/home/u\"\n"
            "end cmd=\"printf 'a\\\\nb'\" exit=0 bytes=10 omitted=7 truncated=false resizes=0 "
            "output=\"a\\nb\"\n");
}

}  // namespace
}  // namespace brumlet_shell::sink
