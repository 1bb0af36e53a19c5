// The release after a surface closed: once, kSettle after the last
// schedule(), never after the scheduler is gone.
#include "BrumletKit/MemoryRelease.hpp"

#include <memory>

#include <gtest/gtest.h>

#include "BrumletKit/FakeMainQueue.hpp"

namespace {

using BrumletKit::FakeMainQueue;
using BrumletKit::MemoryRelease;

TEST(MemoryRelease, OnceASettleAfterTheLastScheduleAndNeverOnceGone) {
  FakeMainQueue queue;
  int released = 0;
  auto release = std::make_unique<MemoryRelease>(queue, [&] { ++released; });
  release->schedule();
  queue.advance(MemoryRelease::kSettle - 0.5);
  release->schedule();  // closed again: the wait starts over
  queue.advance(MemoryRelease::kSettle - 0.5);
  EXPECT_EQ(released, 0);
  EXPECT_TRUE(release->pending());
  queue.advance(0.5);
  EXPECT_EQ(released, 1);
  EXPECT_FALSE(release->pending());
  queue.advance(10);
  EXPECT_EQ(released, 1);

  release->schedule();
  release.reset();
  queue.advance(10);
  EXPECT_EQ(released, 1);
}

}  // namespace
