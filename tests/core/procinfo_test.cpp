#include "core/procinfo.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/named_process.hpp"

namespace brumlet_core::procinfo {
namespace {

TEST(ProcInfo, NameAndParentOfLiveProcesses) {
  auto self = info(::getpid());
  ASSERT_TRUE(self);
  EXPECT_EQ(self->name, "core_procinfo_t");  // the kernel keeps 15 bytes
  EXPECT_EQ(self->parent, ::getppid());

  // A name with blanks, a parenthesis and a byte that is not UTF-8.
  brumlet_test::NamedProcess odd("a) (b \xFF");
  auto child = info(odd.pid());
  ASSERT_TRUE(child);
  EXPECT_EQ(child->name, "a) (b \xEF\xBF\xBD");
  EXPECT_EQ(child->parent, ::getpid());
}

TEST(ProcInfo, NothingForGoneOrNegativePids) {
  EXPECT_FALSE(info(brumlet_test::gone_pid()));
  EXPECT_FALSE(info(-1));
  EXPECT_FALSE(info(-::getpid()));
}

}  // namespace
}  // namespace brumlet_core::procinfo
