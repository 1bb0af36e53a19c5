/*
 * Checks how threads started through thread::spawn end and how they are named. Text from thrown
 * exceptions goes through the installed reporter into a shared, mutex-guarded list, which is
 * examined after both threads have been joined.
 */
#include "shell/thread.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <stdexcept>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using namespace brumlet_shell;

std::mutex reported_mutex;
std::vector<std::pair<std::string, std::string>> reported;

void record_failure(std::string_view name, std::string_view what) {
  std::lock_guard lock(reported_mutex);
  reported.emplace_back(name, what);
}

TEST(Thread, ExceptionEndsTheThreadNotTheProcess) {
  thread::set_failure_reporter(&record_failure);
  auto a = thread::spawn("brumlet-recorder", [] { throw std::runtime_error("disk on fire"); });
  auto b = thread::spawn("brumlet-output", [] { throw 42; });
  ASSERT_TRUE(a && b);
  a->join();
  b->join();
  thread::set_failure_reporter(nullptr);
  std::lock_guard lock(reported_mutex);
  ASSERT_EQ(reported.size(), 2u);
  // The two threads may report in either order, so the pairs are sorted by name first:
  // brumlet-output comes before brumlet-recorder.
  std::sort(reported.begin(), reported.end());
  EXPECT_EQ(reported[0], (std::pair<std::string, std::string>{"brumlet-output", "unknown exception"}));
  EXPECT_EQ(reported[1], (std::pair<std::string, std::string>{"brumlet-recorder", "disk on fire"}));
}

TEST(Thread, NameIsKeptWholeAndShownToTheKernelCut) {
  std::string full, kernel;
  auto t = thread::spawn("brumlet-recorder", [&] {
    full = thread::current_name();
    std::ifstream("/proc/self/task/" + std::to_string(::syscall(SYS_gettid)) + "/comm") >> kernel;
  });
  ASSERT_TRUE(t);
  t->join();
  EXPECT_EQ(full, "brumlet-recorder");
  // Linux keeps at most 15 bytes of a thread's name, so the 16 of brumlet-recorder lose the final
  // r.
  EXPECT_EQ(kernel, "brumlet-recorde");
  EXPECT_EQ(thread::current_name(), "") << "a thread not started here has no name";
}

}  // namespace
