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

  EXPECT_TRUE(info(1));  // init: parent 0 is a valid answer
}

TEST(ProcInfo, OddNamesComeBackAsText) {
  struct Case {
    const char* set;
    const char* read;
  };
  const Case cases[] = {
      {"a) (b c", "a) (b c"},              // blanks and parentheses
      {"x\xFFy", "x\xEF\xBF\xBDy"},         // not UTF-8
      {"\xE2\x82" "A", "\xEF\xBF\xBD" "A"},  // a cut-off character is one replacement
      {"h\xC3\xA9", "h\xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    brumlet_test::NamedProcess child(c.set);
    auto got = info(child.pid());
    ASSERT_TRUE(got);
    EXPECT_EQ(got->name, c.read);
    EXPECT_EQ(got->parent, ::getpid());
  }
}

TEST(ProcInfo, NothingForGoneOrNegativePids) {
  EXPECT_FALSE(info(brumlet_test::gone_pid()));
  EXPECT_FALSE(info(-1));
  EXPECT_FALSE(info(-::getpid()));
}

}  // namespace
}  // namespace brumlet_core::procinfo
