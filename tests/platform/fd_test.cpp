/*
 * Exercises descriptor ownership and whole-stream reading and writing on real pipes, asking the
 * kernel through fcntl whether a descriptor is still open.
 */
#include "platform/fd.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace brumlet_platform::fd {
namespace {

TEST(UniqueFd, ClosesOnDestructionAndReleaseHandsBack) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  int raw_write = fds[1];
  {
    UniqueFd owned(fds[0]);
    UniqueFd moved = std::move(owned);
    EXPECT_FALSE(owned.valid());
    EXPECT_EQ(moved.get(), fds[0]);
  }
  EXPECT_EQ(::fcntl(fds[0], F_GETFD), -1);  // closed by the moved-to owner
  UniqueFd w(raw_write);
  EXPECT_EQ(w.release(), raw_write);
  EXPECT_NE(::fcntl(raw_write, F_GETFD), -1);  // release did not close
  ::close(raw_write);
}

TEST(ReadWrite, RoundTripAndCap) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  UniqueFd r(fds[0]), w(fds[1]);
  ASSERT_TRUE(write_all(w.get(), "0123456789"));
  // The write end must close first: a pipe reader sees end of file only once no writer is left.
  w.reset();
  auto capped = read_all(r.get(), 4);
  ASSERT_FALSE(capped);
  EXPECT_EQ(capped.error().value(), EFBIG);

  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  r.reset(fds[0]);
  w.reset(fds[1]);
  ASSERT_TRUE(write_all(w.get(), "hello"));
  w.reset();
  // The cap is inclusive: five bytes pass a cap of 5, while ten against 4 gave EFBIG.
  auto all = read_all(r.get(), 5);
  ASSERT_TRUE(all);
  EXPECT_EQ(*all, "hello");
}

}  // namespace
}  // namespace brumlet_platform::fd
