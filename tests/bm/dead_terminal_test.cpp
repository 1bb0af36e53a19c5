// A terminal whose wrapper is killed outright (kill -9) never says that its
// command and session ended: every reader sees them ended all the same. Real
// bash through the real wrapper; bm run as the application runs it.
#include <gtest/gtest.h>
#include <signal.h>

#include <future>
#include <nlohmann/json.hpp>

#include "tests/shell/wrapped_session.hpp"

namespace {

using namespace brumlet_test;

class DeadTerminal : public WrappedSession {
 protected:
  bool running_row() {
    for (const auto& r : rows())
      if (r.status == "running" && r.cmd == "sleep 300") return true;
    return false;
  }
};

TEST_P(DeadTerminal, AKilledWrapperEndsItsCommandAndSessionForEveryReader) {
  ASSERT_NO_FATAL_FAILURE(start());
  term_->send("sleep 300\r");
  for (auto deadline = std::chrono::steady_clock::now() + 10s; !running_row();) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << log();
    std::this_thread::sleep_for(20ms);
  }
  {
    const auto running = bm({"--json", "sessions"});
    ASSERT_EQ(running.status, 0) << running.err;
    const auto sessions = nlohmann::json::parse(running.out);
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0]["running"].size(), 1u) << running.out;
  }

  auto waiting = std::async(std::launch::async, [&] { return bm({"wait", "--global"}); });
  // Killed once bm waits on the store's changes.
  for (auto deadline = std::chrono::steady_clock::now() + 10s; !child_waits_on_inotify("bm");) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_EQ(::kill(term_->pid(), SIGKILL), 0);
  const auto killed = std::chrono::steady_clock::now();
  EXPECT_EQ(term_->wait_exit(), 128 + SIGKILL);

  const RunResult waited = waiting.get();
  const auto took = std::chrono::steady_clock::now() - killed;
  EXPECT_EQ(waited.status, 1) << waited.out << waited.err;
  EXPECT_NE(waited.err.find("the terminal running that command is gone"), std::string::npos) << waited.err;
  EXPECT_LT(took, 6s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  std::printf("bm wait ended %lld ms after the wrapper was killed\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));

  // The store still says running (nothing wrote since); readers do not.
  EXPECT_TRUE(running_row());
  const auto listed = bm({"--json", "--list", "5"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  bool found = false;
  for (const auto& r : nlohmann::json::parse(listed.out))
    if (r["cmd"] == "sleep 300") {
      found = true;
      EXPECT_EQ(r["status"], "unterminated") << r.dump();
    }
  EXPECT_TRUE(found) << listed.out;
  const auto text = bm({"--list", "5"});
  EXPECT_EQ(text.out.find("running"), std::string::npos) << text.out;

  const auto open = bm({"--json", "sessions"});
  EXPECT_EQ(open.status, 1) << open.out;  // no open terminal: nothing listed
  EXPECT_NE(open.err.find("nothing recorded yet"), std::string::npos) << open.err;
  const auto all = bm({"--json", "sessions", "--all"});
  ASSERT_EQ(all.status, 0) << all.err;
  const auto sessions = nlohmann::json::parse(all.out);
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_TRUE(sessions[0]["ended_at_ms"].is_number()) << all.out;
  EXPECT_TRUE(sessions[0]["running"].empty()) << all.out;
  const auto all_text = bm({"sessions", "--all"});
  EXPECT_NE(all_text.out.find("  ended\n"), std::string::npos) << all_text.out;

  // Waiting for that very command now ends at once.
  const auto again = bm({"wait", "--id", std::to_string(sessions[0]["last"]["id"].get<std::int64_t>())});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("the terminal running that command is gone"), std::string::npos) << again.err;
}

INSTANTIATE_TEST_SUITE_P(Bash, DeadTerminal, testing::Values(ShellCase{"bash", "/bin/bash", Shell::Bash}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
