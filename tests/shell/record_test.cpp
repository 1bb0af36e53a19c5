/*
 * Exercises the recorder's queue by itself, then the thread that spawn starts. The queue tests run
 * no consumer: they fill, close and read the queue themselves, so the outcome does not depend on
 * timing. The thread tests talk to a live recorder through its handle and bound each wait with a
 * deadline.
 */
#include "shell/record.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>

namespace {

using namespace brumlet_shell::record;
using brumlet_shell::channel::TrySend;
using namespace std::chrono_literals;

auto soon() { return std::chrono::steady_clock::now() + 3s; }

TEST(RecorderHandle, FullQueueDropsOutputAndRaisesTheSharedFlag) {
  Queue q = make_queue(2);
  RecorderHandle clone = q.handle;
  q.handle.send_output("a");
  clone.send_output("b");
  EXPECT_FALSE(q.handle.dropped());
  // Nothing has been received yet, so "a" and "b" fill both slots and "c" is the first to find no
  // room.
  clone.send_output("c");
  EXPECT_TRUE(q.handle.dropped()) << "every clone shares one flag";
  EXPECT_EQ(q.receiver.size(), 2u);

  auto first = q.receiver.recv();
  auto& output = std::get<Msg::Output>(first->value);
  EXPECT_EQ(*output.bytes, "a");
  EXPECT_LE(output.at, std::chrono::system_clock::now());
}

TEST(RecorderHandle, ClosedQueueDropsOutputWithoutRaisingTheFlag) {
  Queue q = make_queue(1);
  q.receiver.close();
  // The single slot is still free, so only the close can turn this message away.
  q.handle.send_output("late");
  EXPECT_FALSE(q.handle.dropped());
  Msg end{Msg::End{}};
  EXPECT_EQ(q.handle.try_send(end), TrySend::Closed);
}

TEST(RecorderHandle, ExistingChunkGoesThroughWithoutACopy) {
  Queue q = make_queue(4);
  auto chunk = std::make_shared<const std::string>("prompt$ ");
  auto at = std::chrono::system_clock::now();
  q.handle.send_chunk(chunk, at);
  auto got = q.receiver.recv();
  auto& output = std::get<Msg::Output>(got->value);
  // Compares addresses, since a copy with equal text would pass a comparison of contents.
  EXPECT_EQ(output.bytes.get(), chunk.get());
  EXPECT_EQ(output.at, at);
}

// The recorder thread opens the store of its environment: point it at a
// temporary data directory, never the real one.
class Recorder : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("BRUMLET_HOME", dir_.c_str(), 1);
    ::unsetenv("BRUMLET_DEBUG_LOG");
    cwd_ = std::filesystem::current_path();
  }
  void TearDown() override {
    // The working directory belongs to the whole process; it is put back before tmp_ is destroyed.
    std::filesystem::current_path(cwd_);
    ::unsetenv("BRUMLET_HOME");
  }
  brumlet_test::TempDir tmp_;
  // Initialised from tmp_, so it must stay declared after it.
  std::filesystem::path dir_ = tmp_.path(), cwd_;
};

TEST_F(Recorder, EndsOnEndAndSignalsDone) {
  auto spawned = spawn(RecorderSetup{"s", "n", std::nullopt, 80, 24, nullptr});
  ASSERT_TRUE(spawned);
  auto& [handle, join] = *spawned;
  auto running = std::make_shared<brumlet_shell::channel::Reply<std::optional<RunningCommand>>>();
  Msg ask{Msg::Running{running}};
  ASSERT_EQ(handle.try_send(ask), TrySend::Sent);
  auto answer = running->wait_until(soon());
  // The outer optional says whether a reply came in time, the inner one whether a command is
  // running.
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(answer->has_value()) << "no command runs";
  Msg end{Msg::End{}};
  ASSERT_EQ(handle.try_send(end), TrySend::Sent);
  // Waiting here first ensures the send below comes after the recorder has finished.
  EXPECT_TRUE(join.wait_until(soon()));
  handle.send_output("after the end");
  EXPECT_FALSE(handle.dropped()) << "a finished recorder's queue is closed, not full";
}

TEST_F(Recorder, EndsWhenEverySenderIsGone) {
  auto spawned = spawn(RecorderSetup{"s", "n", "tmux", 80, 24, nullptr});
  ASSERT_TRUE(spawned);
  // No End is sent: losing its sender must be enough to stop the thread.
  spawned->first.close();
  EXPECT_TRUE(spawned->second.wait_until(soon()));
}

}  // namespace
