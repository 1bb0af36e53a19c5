// bm at the prompt before the recorder has stored the previous command: it
// waits for the store (woken by the change signal) and never settles on an
// older row; it does not wait for what will never come.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "core/notify.hpp"
#include "core/pause.hpp"
#include "tests/bm/fixture.hpp"

namespace {

using namespace bm_test;
using namespace std::chrono_literals;

const std::string kHere = "aaaaaaaaaaaaaaaabbbbbbbbbbbbbbbb";

std::int64_t now_ms() {
  return static_cast<std::int64_t>(brumlet_core::pause::unix_millis(std::chrono::system_clock::now()));
}

class RecorderBehind : public ::testing::Test {
 protected:
  void SetUp() override { fresh(); }

  // A terminal that ran `echo one`, then `seq 1 3`, whose end is still on its
  // way through the recorder (its row is running), then typed bm.
  void fresh() {
    store_.reset();
    dir_ = std::make_unique<TempDir>();
    store_ = std::make_unique<Store>(dir_->path());
    store_->session(kHere);
    store_->add({.session = kHere, .cmd = "echo one", .output = "one\r\n", .hook_seq = 1});
    seq_ = store_->add({.session = kHere, .cmd = "seq 1 3", .status = "running", .exit_code = {}, .hook_seq = 2});
  }

  const std::filesystem::path& dir() const { return dir_->path(); }

  std::map<std::string, std::string> env(std::int64_t seq = 3) {
    return {{"BRUMLET_HOME", dir().string()},
            {"HOME", dir().string()},
            {"BRUMLET_SESSION", kHere},
            {"BRUMLET_CMD_SEQ", std::to_string(seq)}};
  }

  void complete(std::int64_t id) {
    store_->exec("UPDATE commands SET status = 'completed', exit_code = 0, ended_at = started_at + 5 WHERE id = " +
                 std::to_string(id));
  }

  // What the recorder does once it has caught up: the previous command's
  // end, then bm's own start, each followed by the change signal.
  void catch_up() {
    complete(seq_);
    brumlet_core::notify::signal_change(dir());
    store_->add({.session = kHere, .cmd = "bm --print", .status = "running", .exit_code = {}, .hook_seq = 3});
    brumlet_core::notify::signal_change(dir());
  }

  std::unique_ptr<TempDir> dir_;
  std::unique_ptr<Store> store_;
  std::int64_t seq_ = 0;
};

TEST_F(RecorderBehind, TheCopyWaitsForThePreviousCommandToBeStored) {
  for (const auto& args : {std::vector<std::string>{"--print"}, std::vector<std::string>{"--json"}}) {
    fresh();
    // bm is started first; the recorder catches up while it waits.
    std::thread recorder([&] {
      std::this_thread::sleep_for(300ms);
      catch_up();
    });
    auto r = run_bm(args, env());
    recorder.join();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("seq 1 3"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("echo one"), std::string::npos) << r.out;
  }
}

TEST_F(RecorderBehind, ARecorderThatNeverCatchesUpIsSaidToBeBehind) {
  auto r = run_bm({"--print"}, env());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "") << "no older command instead";
  EXPECT_EQ(r.err,
            "bm: the recorder is behind: this terminal's previous command is not stored yet (try again in a "
            "moment)\n");
  // Forgetting "the previous command" must not hit an older one either.
  r = run_bm({"forget"}, env());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("the recorder is behind"), std::string::npos) << r.err;
}

TEST_F(RecorderBehind, NothingIsWaitedForWhenNothingWillCome) {
  // Each case would otherwise end in "the recorder is behind".
  struct Case {
    std::string what;
    std::function<void()> arrange;
    std::map<std::string, std::string> env;  // the data directory added
    std::string out;
  };
  const std::map<std::string, std::string> prompt = {{"BRUMLET_SESSION", kHere}, {"BRUMLET_CMD_SEQ", "3"}};
  const std::string older = "```\n$ echo one\none\n```\n";
  Case cases[] = {
      {"the previous command finished, bm's own row not yet in",
       [&] { complete(seq_); }, prompt, "```\n$ seq 1 3\n```\n"},
      {"a pause covers now: bm's row will never be written",
       [&] { Store::write_file(dir() / "paused", std::to_string(now_ms() - 1000) + " 0\n"); }, prompt, older},
      {"the session has ended", [&] { store_->exec("UPDATE sessions SET ended_at = 1"); }, prompt, older},
      {"outside a recorded terminal", [] {}, {}, older},
      {"no command number", [] {}, {{"BRUMLET_SESSION", kHere}}, older},
  };
  for (auto& c : cases) {
    fresh();
    c.arrange();
    auto e = c.env;
    e["BRUMLET_HOME"] = e["HOME"] = dir().string();
    auto r = run_bm({"--print"}, e);
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.what;
  }
  // A terminal whose storage is off has no session row: nothing recorded
  // in it, at once.
  auto e = env();
  e["BRUMLET_SESSION"] = std::string(32, 'f');
  auto r = run_bm({"--print"}, e);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.starts_with("bm: nothing recorded in this terminal yet")) << r.err;
}

TEST_F(RecorderBehind, RowsOfAShellSinceReplacedDoNotCount) {
  // The shell ran `exec bash` as its third command; the new shell counts
  // from 1 again, and its first command is still running in the store.
  complete(seq_);
  store_->add({.session = kHere, .cmd = "exec bash", .hook_seq = 3});
  store_->add({.session = kHere, .cmd = "make", .status = "running", .exit_code = {}, .hook_seq = 1});
  // bm is the new shell's second command: the old shell's first row does not
  // stand in for the new shell's.
  auto r = run_bm({"--print"}, env(2));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("the recorder is behind"), std::string::npos) << r.err;
  // Once its own row is in, it goes ahead.
  store_->add({.session = kHere, .cmd = "bm --print", .status = "running", .exit_code = {}, .hook_seq = 2});
  r = run_bm({"--print"}, env(2));
  EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
