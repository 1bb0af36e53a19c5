/*
 * Checks the text a wrapper gives when asked what its terminal is running. Each test builds an
 * Answerer on the handle of a recorder queue, calls it with a request and compares the reply:
 * RUNNING with the start time, IDLE or PRIVATE. A fake recorder thread takes the questions from
 * the queue and sets their replies; other tests use a closed, full or abandoned queue instead,
 * where the time spent waiting matters as much as the reply.
 */
#include "shell/live_answer.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/live.hpp"
#include "core/pause.hpp"
#include "tests/support/temp_dir.hpp"

namespace brumlet_shell::live {
namespace {

namespace fs = std::filesystem;
using brumlet_core::capture::CommandRecord;
using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

// Plays the recorder thread: answers every question from `running`
// (nothing runs when empty), or, when `silent`, holds every question
// unanswered (a recorder stuck in a slow store write).
class FakeRecorder {
 public:
  FakeRecorder(std::optional<CommandRecord> running, bool silent = false)
      : queue_(record::make_queue()), running_(std::move(running)), silent_(silent) {
    // Started in the body, once the queue, the answer and the silent flag it reads are all
    // initialised.
    thread_ = std::thread([this] {
      while (auto msg = queue_.receiver.recv()) {
        if (silent_) {
          // Kept rather than dropped: destroying the message would drop its reply too, and the
          // asker would stop waiting at once instead of running into its time limit.
          held_.push_back(std::move(*msg));
          continue;
        }
        if (auto* q = std::get_if<record::Msg::Running>(&msg->value)) {
          if (running_)
            q->reply->set(record::RunningCommand{running_->cmd, running_->started_at});
          else
            q->reply->set(std::nullopt);
        } else if (auto* s = std::get_if<record::Msg::Snapshot>(&msg->value)) {
          // Sends the whole record, or nullopt when nothing runs; the Running question above gets
          // the command line and start time alone.
          s->reply->set(running_);
        }
      }
    });
  }
  ~FakeRecorder() {
    // Closing the queue makes recv() give nothing, which ends the loop; without it the join would
    // wait for ever.
    handle().close();
    thread_.join();
  }
  record::RecorderHandle& handle() { return queue_.handle; }

 private:
  record::Queue queue_;
  std::optional<CommandRecord> running_;
  bool silent_;
  std::vector<record::Msg> held_;
  std::thread thread_;
};

CommandRecord command(std::string cmd, Clock::time_point started) {
  CommandRecord r;
  r.cmd = std::move(cmd);
  r.head = "building...\n";
  // Kept equal to the length of head, so the record describes output that was captured whole.
  r.bytes = r.head.size();
  r.started_at = started;
  r.ended_at = Clock::now();
  r.cols = 100;
  r.rows = 30;
  return r;
}

class Answers : public ::testing::Test {
 protected:
  Answerer answerer(record::RecorderHandle handle) {
    return Answerer{std::move(handle), dir_, "session-1", brumlet_core::config::Config{}};
  }
  brumlet_test::TempDir tmp_;
  fs::path dir_ = tmp_.path();
  // Has a part below the second on purpose: the reply must carry milliseconds, so this start reads
  // 1700000000123.
  Clock::time_point started_ = Clock::time_point(1'700'000'000'123ms);
};

TEST_F(Answers, ARunningCommandIsToldWithItsStartAndOutputSoFar) {
  FakeRecorder recorder(command("make", started_));
  auto answer = answerer(recorder.handle());
  EXPECT_EQ(answer(Request::Running), "LIVE1 RUNNING 1700000000123\n");
  auto snapshot = answer(Request::Snapshot);
  ASSERT_TRUE(snapshot);
  ASSERT_TRUE(snapshot->starts_with("LIVE1 RUNNING 1700000000123\n"));
  auto reply = brumlet_core::live::decode_reply(*snapshot);
  ASSERT_TRUE(reply);
  const auto& running = std::get<brumlet_core::live::Reply::Running>(reply->value);
  // The expected blob comes from a second command() call, whose ended_at is taken later than the
  // first one's; the other fields are the same.
  EXPECT_EQ(running.blob, brumlet_core::blob::Blob::from_record(command("make", started_)));
  EXPECT_EQ(running.blob.cols, 100);
}

TEST_F(Answers, IdleWhenNothingRunsOrNobodyAnswers) {
  {
    FakeRecorder recorder(std::nullopt);
    auto answer = answerer(recorder.handle());
    EXPECT_EQ(answer(Request::Running), "LIVE1 IDLE\n");
    EXPECT_EQ(answer(Request::Snapshot), "LIVE1 IDLE\n");
  }
  {
    auto gone = record::make_queue();
    gone.receiver.close();  // the recorder has ended
    auto answer = answerer(gone.handle);
    auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(answer(Request::Running), "LIVE1 IDLE\n");
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s) << "a closed queue is not waited on";
  }
}

TEST_F(Answers, ASilentOrBusyRecorderIsWaitedForTwoSecondsAtMost) {
  FakeRecorder silent(command("make", started_), /*silent=*/true);
  auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(answerer(silent.handle())(Request::Running), "LIVE1 IDLE\n");
  auto waited = std::chrono::steady_clock::now() - before;
  // The lower bound proves that the question was really waited on, the upper one that the wait
  // ends soon after the limit.
  EXPECT_GE(waited, kAskLimit);
  EXPECT_LT(waited, kAskLimit + 1s);

  // Room for one message, taken by the filler, and nobody reads: the question cannot even be
  // queued, and the same limit must cover that wait.
  auto full = record::make_queue(1);
  record::Msg filler{record::Msg::End{}};
  ASSERT_EQ(full.handle.try_send(filler), channel::TrySend::Sent);
  before = std::chrono::steady_clock::now();
  EXPECT_EQ(answerer(full.handle)(Request::Snapshot), "LIVE1 IDLE\n");
  EXPECT_GE(std::chrono::steady_clock::now() - before, kAskLimit);
}

// The recorder ended with the question still in its queue: the question is
// gone, and so is the wait.
TEST_F(Answers, AQuestionDroppedUnansweredIsNoAnswerAtOnce) {
  for (Request request : {Request::Running, Request::Snapshot}) {
    auto queue = record::make_queue();
    // Closes the receiver from a second thread, because the call under test blocks this one. The
    // 10 s deadline keeps the thread from spinning for ever if no question arrives.
    std::thread ending([&] {
      // Once the question is queued, the recorder ends without reading it.
      for (auto deadline = std::chrono::steady_clock::now() + 10s;
           queue.receiver.size() == 0 && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(1ms);
      queue.receiver.close();
    });
    auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(answerer(queue.handle)(request), "LIVE1 IDLE\n");
    EXPECT_LT(std::chrono::steady_clock::now() - before, kAskLimit / 2) << "no wait for a dropped question";
    ending.join();
  }
}

TEST_F(Answers, PrivateAndPausedCommandsAreNotShown) {
  // Private under a default Config: a line that starts with a space, a password manager call and a
  // bm command of its own. Both requests must hide them, the start time included.
  for (auto cmd : {" export TOKEN=x", "op item get x", "bm copy"}) {
    FakeRecorder recorder(command(cmd, started_));
    auto answer = answerer(recorder.handle());
    EXPECT_EQ(answer(Request::Running), "LIVE1 PRIVATE\n") << cmd;
    EXPECT_EQ(answer(Request::Snapshot), "LIVE1 PRIVATE\n") << cmd;
  }
  // A pause of this session that began after the command started.
  auto now_ms = brumlet_core::pause::unix_millis(Clock::now());
  // The pause began 1 s ago and the command below an hour ago, so a command already running when
  // the pause starts is hidden as well.
  std::ofstream(brumlet_core::pause::path(dir_, "session-1")) << now_ms - 1000 << " 0\n";
  FakeRecorder recorder(command("make", Clock::now() - 1h));
  EXPECT_EQ(answerer(recorder.handle())(Request::Running), "LIVE1 PRIVATE\n");
}

}  // namespace
}  // namespace brumlet_shell::live
