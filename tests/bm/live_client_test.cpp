// `bm --running` and `bm wait` against a stand-in for a session's live
// socket speaking the reply format, over a store written in the recording
// schema.
#include "bm/live_client.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <future>

#include "core/live_files.hpp"
#include "tests/bm/fixture.hpp"
#include "tests/bm/live_server.hpp"

namespace {

using namespace bm_test;
namespace live_client = brumlet_bm::live_client;

// Fills a store with two running commands in two sessions, then runs bm over it and checks its
// output, status and error text. The live output comes from a LiveServer that a test starts for
// the first session when it needs one. bm takes a reply as the command's output when its start
// time matches the stored one, and otherwise reports that no command is running. The last test
// gives reply texts to parse_reply directly, without a socket.
const std::string kLoop = "1111111111111111aaaaaaaaaaaaaaaa";
const std::string kHere = "2222222222222222bbbbbbbbbbbbbbbb";
constexpr std::int64_t kStart = 1'700'000'500'000;

class Running : public ::testing::Test {
 protected:
  void SetUp() override {
    store_.session(kLoop);
    store_.session(kHere);
    loop_ = store_.add({.session = kLoop, .cmd = "while true; do date; sleep 1; done", .status = "running",
                        .exit_code = {}, .started_at = kStart, .hook_seq = 4});
    // This row is the bm call itself, since env() passes its session and hook_seq. It started 5
    // seconds after the loop, so picking the newest running command would give the wrong one.
    store_.add({.session = kHere, .cmd = "bm --running", .status = "running", .exit_code = {},
                .started_at = kStart + 5000, .hook_seq = 1});
  }
  std::map<std::string, std::string> env() {
    return {{"BRUMLET_HOME", dir_.path().string()}, {"BRUMLET_SESSION", kHere}, {"BRUMLET_CMD_SEQ", "1"}};
  }
  TempDir dir_;
  // Built from dir_, so it must stay declared after it.
  Store store_{dir_.path()};
  std::int64_t loop_ = 0;
};

TEST_F(Running, GivesTheOutputSoFarOfTheOtherTerminalsCommand) {
  LiveServer server(dir_.path(), kLoop, live_reply(kStart, "Mon 1\r\nMon 2\r\n"));
  auto r = run_bm({"--running", "--print"}, env());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "```\n$ while true; do date; sleep 1; done\nMon 1\nMon 2\n```\nrunning\n");
  EXPECT_EQ(server.served(), 1);
}

TEST_F(Running, RefusesAnswersThatAreNotThatCommands) {
  struct Case {
    const char* name;
    std::string reply;
  };
  // The first reply is well formed but starts one millisecond after the stored kStart; the last
  // has the right start time and fails on its body alone.
  const Case cases[] = {
      {"the session moved on to another command", live_reply(kStart + 1, "other\r\n")},
      {"nothing runs any more", "LIVE1 IDLE\n"},
      {"a private command", "LIVE1 PRIVATE\n"},
      {"garbage", "LIVE1 RUNNING 12x\n"},
      {"a damaged snapshot", "LIVE1 RUNNING " + std::to_string(kStart) + "\nnot a blob"},
  };
  for (const auto& c : cases) {
    LiveServer server(dir_.path(), kLoop, c.reply);
    for (auto args : std::vector<std::vector<std::string>>{
             {"--running", "--print"}, {"--json", "--running", "--id", std::to_string(loop_), "--mode", "smart"}}) {
      auto r = run_bm(args, env());
      EXPECT_EQ(r.status, 1) << c.name;
      EXPECT_EQ(r.err, "bm: no command is running\n") << c.name;
      EXPECT_EQ(r.out, "") << c.name;
    }
  }
}

TEST_F(Running, NoSocketOrAFinishedCommandIsNotRunning) {
  auto r = run_bm({"--running", "--print"}, env());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "bm: no command is running\n");
  store_.exec("UPDATE commands SET status = 'completed', exit_code = 0, ended_at = 1 WHERE id = " +
              std::to_string(loop_));
  // This reply would match the loop, so the refusal can only come from the stored status.
  LiveServer server(dir_.path(), kLoop, live_reply(kStart, "x\r\n"));
  r = run_bm({"--running", "--id", std::to_string(loop_), "--print"}, env());
  EXPECT_EQ(r.err, "bm: no command is running\n");
  EXPECT_EQ(server.served(), 0);  // never asked: the store says it ended
}

TEST_F(Running, ASocketNotOwnedByUsIsNeverAsked) {
  LiveServer server(dir_.path(), kLoop, live_reply(kStart, "x\r\n"));
  const auto socket = brumlet_core::live::socket_path(dir_.path(), kLoop);
  // Shows that the socket answers before its owner changes, so the later refusal is down to
  // ownership.
  ASSERT_TRUE(live_client::snapshot(socket).has_value());
  // Skipping leaves the test, so the missing-socket check below also runs only as root.
  if (::geteuid() != 0) GTEST_SKIP() << "giving the socket to another user needs root";
  ASSERT_EQ(::lchown(socket.c_str(), 65534, 65534), 0);
  auto s = live_client::snapshot(socket);
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error(), live_client::Failure::NotOurs);
  EXPECT_EQ(server.served(), 1);
  auto missing = live_client::snapshot(dir_.path() / "live" / "nobody.sock");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), live_client::Failure::NoSocket);
}

TEST_F(Running, WaitPrintsTheCommandOnceItFinishes) {
  // Nothing ensures that bm is already waiting when the row changes, so both orders must give the
  // same result.
  auto waiting = std::async(std::launch::async, [&] {
    return run_bm({"wait", "--id", std::to_string(loop_)}, env(), std::chrono::seconds(20));
  });
  // Finish the command and raise the change signal, as the wrapper does.
  store_.exec("UPDATE commands SET status = 'completed', exit_code = 130, ended_at = " +
              std::to_string(kStart + 9000) + " WHERE id = " + std::to_string(loop_));
  // Written after the update, so that a reader woken by it finds the finished row.
  Store::write_file(dir_.path() / "changed", "");
  auto r = waiting.get();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "```\n$ while true; do date; sleep 1; done\n```\n");
}

TEST(LiveReply, ParsesWhatTheServerSends) {
  auto ok = live_client::parse_reply(live_reply(42, "hi\r\n"));
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->started_ms, 42);
  EXPECT_EQ(live_client::parse_reply("LIVE1 IDLE\n").error(), live_client::Failure::Idle);
  EXPECT_EQ(live_client::parse_reply("LIVE1 PRIVATE\n").error(), live_client::Failure::Private);
  // Without its newline the same word is a bad reply.
  EXPECT_EQ(live_client::parse_reply("LIVE1 IDLE").error(), live_client::Failure::BadReply);
  EXPECT_EQ(live_client::parse_reply("").error(), live_client::Failure::BadReply);
}

}  // namespace
