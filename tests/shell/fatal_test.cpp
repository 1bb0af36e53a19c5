#include "shell/fatal.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "shell/thread.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace brumlet_shell;

// A failing recorder is told only to the debug log; the terminal hears nothing.
TEST(PanicHook, RecorderFailureGoesToTheDebugLogOnly) {
  brumlet_test::TempDir dir;
  const auto log = dir / "debug.log";
  ::setenv("BRUMLET_DEBUG_LOG", log.c_str(), 1);
  fatal::install_panic_hook();
  ::unsetenv("BRUMLET_DEBUG_LOG");  // the path was taken once, at installation

  testing::internal::CaptureStderr();
  auto t = thread::spawn("brumlet-recorder", [] { throw std::runtime_error("store gone"); });
  ASSERT_TRUE(t);
  t->join();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  std::string line;
  std::getline(std::ifstream(log), line);
  EXPECT_EQ(line, "recorder panic: store gone");

  testing::internal::CaptureStderr();
  auto other = thread::spawn("brumlet-input", [] { throw std::runtime_error("boom"); });
  ASSERT_TRUE(other);
  other->join();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "brumlet-shell: thread 'brumlet-input' failed: boom\r\n");
}

}  // namespace
