#include "platform/proc_tree.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <utility>
#include <cstdlib>

#include "platform/proc.hpp"

namespace brumlet_platform::proc {
namespace {

TEST(ProcTree, TerminalNumbersAndPaths) {
  struct Case {
    std::string_view stat;
    int tty_nr;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"42 (bash) S 7 42 40 34816 1 2", 34816, "/dev/pts/0"},       // 136:0
      {"42 (bash) S 7 42 40 34819 1 2", 34819, "/dev/pts/3"},       // 136:3
      {"42 (bash) S 7 42 40 1083392 1 2", 1083392, "/dev/pts/256"},  // 136:256, minor's high bits
      {"42 (getty) S 1 42 42 1026 1 2", 1026, "/dev/tty2"},         // 4:2
      {"42 (daemon) S 1 42 42 0 -1 2", 0, std::nullopt},
      {"42 (serial) S 1 42 42 1088 1 2", 1088, std::nullopt},        // 4:64 is a serial line
      {"42 () S 0 0 0", 0, std::nullopt},                            // cut short: no terminal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stat);
    auto stat = parse_stat(c.stat);
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->tty_nr, c.tty_nr);
    EXPECT_EQ(tty_path(stat->tty_nr), c.path);
  }
  EXPECT_FALSE(parse_stat("42 (bash) S 7 42 40 x1"));
}

TEST(ProcTree, ListsThisProcessAndReadsItsEnvironment) {
  ::setenv("BRUMLET_PROC_TREE_TEST", "a=b", 1);
  const auto all = list_processes(1 << 16);
  const auto self = std::find_if(all.begin(), all.end(), [](const Process& p) { return p.pid == ::getpid(); });
  ASSERT_NE(self, all.end());
  EXPECT_EQ(self->ppid, ::getppid());
  EXPECT_EQ(self->uid, ::geteuid());
  EXPECT_EQ(list_processes(1).size(), 1u);
  // The starting environment, not today's: a variable set now is not there.
  EXPECT_EQ(environment_value(::getpid(), "BRUMLET_PROC_TREE_TEST"), std::nullopt);
  EXPECT_EQ(environment_value(::getpid(), "PATH"), std::string(std::getenv("PATH") ? std::getenv("PATH") : ""));
  EXPECT_EQ(environment_value(::getpid(), "PAT"), std::nullopt);
  EXPECT_EQ(environment_value(-1, "PATH"), std::nullopt);
}

// The walk below a process gives what the whole table gives for that part:
// children of every thread (one started from a second thread), a grandchild
// only below a process it may descend into, nothing for a gone process.
TEST(ProcTree, DescendantsAreTheFullListingsSubtree) {
  std::vector<pid_t> started;
  const auto spawn = [&started](std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    started.push_back(pid);
  };
  spawn({"/bin/sleep", "60"});
  // A child's parent is the thread that started it, for as long as that
  // thread lives.
  std::promise<void> checked;
  std::promise<void> spawnedThere;
  std::thread other([&] {
    spawn({"/bin/sleep", "60"});
    spawnedThere.set_value();
    checked.get_future().wait();
  });
  spawnedThere.get_future().wait();
  spawn({"/bin/sh", "-c", "/bin/sleep 60 & wait"});
  const pid_t self = ::getpid();
  const auto everyone = [](const Process&) { return true; };
  const auto subtree = [self] {
    const auto all = list_processes(1 << 16);
    std::set<std::pair<pid_t, pid_t>> below{{self, ::getppid()}};
    for (bool grew = true; grew;) {
      grew = false;
      for (const Process& p : all)
        for (const auto& [pid, ppid] : below)
          if (p.ppid == pid && below.emplace(p.pid, p.ppid).second) grew = true;
    }
    return below;
  };
  const auto pairs = [](const std::vector<Process>& processes) {
    std::set<std::pair<pid_t, pid_t>> out;
    for (const Process& p : processes) out.emplace(p.pid, p.ppid);
    return out;
  };
  // Every process started, the shell's sleep too (left behind, it would hold
  // the test's output open), is ended however the test ends.
  bool cleaned = false;
  const auto cleanUp = [&] {
    if (std::exchange(cleaned, true)) return;
    checked.set_value();
    other.join();
    for (const auto& [pid, ppid] : subtree())
      if (pid != self) ::kill(pid, SIGKILL);
    for (pid_t pid : started) ::waitpid(pid, nullptr, 0);
  };
  const std::unique_ptr<const void, std::function<void(const void*)>> guard(&cleaned,
                                                                              [&](const void*) { cleanUp(); });
  // The shell's own sleep comes once the shell has run.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (subtree().size() < 5 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const auto expected = subtree();
  ASSERT_EQ(expected.size(), 5u);

  const auto walked = descendants(self, 1 << 16, everyone);
  ASSERT_TRUE(walked) << "this kernel keeps no children lists";
  EXPECT_EQ(walked->front().pid, self);
  EXPECT_EQ(walked->front().uid, ::geteuid());
  EXPECT_EQ(pairs(*walked), expected);

  // Not descending: the root and its children only, not the shell's sleep.
  const auto near = descendants(self, 1 << 16, [](const Process&) { return false; });
  ASSERT_TRUE(near);
  EXPECT_EQ(near->size(), 4u);
  EXPECT_EQ(descendants(self, 2, everyone)->size(), 2u);

  cleanUp();
  EXPECT_EQ(descendants(started.front(), 1 << 16, everyone), std::vector<Process>{});
}

// A procfs laid out by hand: children listed by any thread are found; a
// thread without a children list (a kernel built without them) gives none,
// for the caller to read the whole table.
TEST(ProcTree, DescendantsFromEveryThreadAndNoneWithoutChildrenLists) {
  const std::filesystem::path root = std::filesystem::path(::testing::TempDir()) / "proc_tree_fake";
  std::filesystem::remove_all(root);
  const auto write = [&root](const std::string& relative, const std::string& text) {
    std::filesystem::create_directories((root / relative).parent_path());
    std::ofstream(root / relative) << text;
  };
  write("10/stat", "10 (term) S 1 10 10 0 -1 0");
  write("10/task/10/children", "20 ");
  write("10/task/11/children", "21 22 ");
  write("20/stat", "20 (sh) S 10 20 20 34819 -1 0");
  write("20/task/20/children", "30 ");
  write("21/stat", "21 (helper) S 10 21 21 0 -1 0");
  write("21/task/21/children", "31 ");
  write("31/stat", "31 (sh) S 21 31 31 34820 -1 0");
  write("31/task/31/children", "");
  // 22 is listed but gone; 30 sits below a process with a terminal.
  write("30/stat", "30 (vim) S 20 30 30 34819 -1 0");
  write("30/task/30/children", "");
  const auto noTerminal = [](const Process& p) { return p.tty_nr == 0; };
  const auto walked = descendants(10, 100, noTerminal, root.string());
  ASSERT_TRUE(walked);
  std::map<pid_t, Process> found;
  for (const Process& p : *walked) found[p.pid] = p;
  EXPECT_EQ(walked->front().pid, 10);
  EXPECT_EQ(walked->size(), found.size());
  std::vector<pid_t> pids;
  for (const auto& [pid, process] : found) pids.push_back(pid);
  EXPECT_EQ(pids, (std::vector<pid_t>{10, 20, 21, 31}));
  EXPECT_EQ(found[20].tty_nr, 34819);
  EXPECT_EQ(found[31].ppid, 21);
  EXPECT_EQ(descendants(99, 100, noTerminal, root.string()), std::vector<Process>{});

  std::filesystem::remove(root / "21/task/21/children");
  EXPECT_EQ(descendants(10, 100, noTerminal, root.string()), std::nullopt);
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace brumlet_platform::proc
