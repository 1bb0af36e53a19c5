#include "shell/channel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace brumlet_shell::channel;
using namespace std::chrono_literals;

auto soon() { return std::chrono::steady_clock::now() + 2s; }

TEST(Channel, TrySendTellsFullFromClosedAndKeepsTheItem) {
  auto [tx, rx] = bounded<std::unique_ptr<int>>(2);
  auto a = std::make_unique<int>(1), b = std::make_unique<int>(2), c = std::make_unique<int>(3);
  EXPECT_EQ(tx.try_send(a), TrySend::Sent);
  EXPECT_EQ(tx.try_send(b), TrySend::Sent);
  EXPECT_EQ(tx.try_send(c), TrySend::Full);
  ASSERT_TRUE(c);  // a refused item stays with the caller
  EXPECT_EQ(**rx.recv(), 1);
  EXPECT_EQ(tx.try_send(c), TrySend::Sent);
  rx.close();
  auto d = std::make_unique<int>(4);
  EXPECT_EQ(tx.try_send(d), TrySend::Closed);
  EXPECT_FALSE(tx.send(std::make_unique<int>(5)));
}

TEST(Channel, ReceiverSeesTheEndOnlyAfterEveryCopyOfTheSenderIsGone) {
  auto [tx, rx] = bounded<int>(8);
  Sender<int> copy = tx;
  Sender<int> moved = std::move(copy);
  int one = 1, two = 2;
  tx.try_send(one);
  tx.close();
  moved.try_send(two);
  std::optional<int> got;
  EXPECT_EQ(rx.recv_until(std::chrono::steady_clock::now() + 10ms, got), Wait::Received);
  EXPECT_EQ(got, 1);
  EXPECT_EQ(rx.recv(), 2);
  EXPECT_EQ(rx.recv_until(std::chrono::steady_clock::now() + 10ms, got), Wait::TimedOut);
  moved = Sender<int>();  // the last sender
  EXPECT_EQ(rx.recv_until(soon(), got), Wait::Closed);
  EXPECT_EQ(rx.recv(), std::nullopt);
}

TEST(Channel, BlockedSendWakesWhenASlotFreesOrTheReceiverLeaves) {
  auto [tx, rx] = bounded<int>(1);
  ASSERT_TRUE(tx.send(1));
  std::thread waiter([&] { EXPECT_TRUE(tx.send(2)); });
  EXPECT_EQ(rx.recv(), 1);
  EXPECT_EQ(rx.recv(), 2);
  waiter.join();

  ASSERT_TRUE(tx.send(3));
  std::thread refused([&] { EXPECT_FALSE(tx.send(4)); });
  std::this_thread::sleep_for(10ms);  // let it block; the test holds either way
  rx.close();
  refused.join();
}

// A weighed channel: full once the next message would pass the weight; a
// message heavier than the whole bound still goes into an empty queue; the
// count bound holds too; taking a message frees its weight for a waiter.
TEST(Channel, WeightBoundsTheQueueButAnEmptyQueueTakesAnything) {
  auto [tx, rx] = bounded<std::string>(3, 10, [](const std::string& s) { return s.size(); });
  auto offer = [&tx](std::size_t weight) {
    std::string message(weight, 'x');
    return tx.try_send(message);
  };
  EXPECT_EQ(offer(6), TrySend::Sent);
  EXPECT_EQ(offer(50), TrySend::Full);
  EXPECT_EQ(offer(4), TrySend::Sent);  // exactly the bound
  EXPECT_EQ(offer(1), TrySend::Full);
  EXPECT_EQ(rx.recv()->size(), 6u);
  EXPECT_EQ(offer(1), TrySend::Sent);
  EXPECT_EQ(offer(0), TrySend::Sent);
  EXPECT_EQ(offer(0), TrySend::Full);  // three messages
  EXPECT_EQ(rx.recv()->size(), 4u);
  EXPECT_EQ(rx.recv()->size(), 1u);
  EXPECT_EQ(rx.recv()->size(), 0u);
  EXPECT_EQ(offer(50), TrySend::Sent);  // alone, however heavy
  EXPECT_EQ(offer(1), TrySend::Full);

  std::thread waiter([&] { EXPECT_TRUE(tx.send(std::string(10, 'e'))); });
  EXPECT_EQ(rx.recv()->size(), 50u);
  EXPECT_EQ(rx.recv()->size(), 10u);
  waiter.join();
}

TEST(Channel, ReplyDeliversOnceAndTimesOutWithoutAnAnswer) {
  auto reply = std::make_shared<Reply<int>>();
  EXPECT_EQ(reply->wait_until(std::chrono::steady_clock::now() + 5ms), std::nullopt);
  std::thread answer([reply] {
    reply->set(7);
    reply->set(8);  // a second answer is ignored
  });
  EXPECT_EQ(reply->wait_until(soon()), 7);
  answer.join();
}

}  // namespace
