/*
 * Exercises the branch lookup against real directory trees built in temporary directories. Each
 * case writes a HEAD or a .git entry, then asks for the branch from some directory at or below it
 * and compares the optional result. An empty optional means no branch could be told, which differs
 * from an empty name. The cases run from parsing HEAD, through the upward search and .git files,
 * to limits on depth, file type and size.
 */
#include "core/git.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <future>

#include "tests/core/store_fixture.hpp"

namespace brumlet_core::git {
namespace {

using brumlet_test::TempDir;
using brumlet_test::write_file;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::optional<std::string> branch_of(const fs::path& p) { return branch(p.string()); }

// A repository whose .git/HEAD holds `head`.
fs::path make_repo(const fs::path& top, const std::string& head) {
  fs::create_directories(top / ".git");
  write_file(top / ".git/HEAD", head);
  return top;
}

TEST(GitBranch, ReadsHeadOfTheNearestRepository) {
  struct Case {
    const char* head;
    std::optional<std::string> expected;
  };
  // A ref under refs/heads/ loses that prefix, while another ref keeps its full name. A bare hash
  // needs at least seven hex digits and is cut to seven, so "0123456" passes whole and "012345"
  // gives nothing. A name that is not valid UTF-8 gives nothing too.
  const Case cases[] = {
      {"ref: refs/heads/main\n", "main"},
      {"  ref: refs/heads/feature/x  \n", "feature/x"},
      {"ref: refs/heads/", ""},
      {"ref: refs/remotes/origin/dev", "refs/remotes/origin/dev"},
      {"0123456789abcdef0123456789ABCDEF01234567\n", "0123456"},
      {"0123456", "0123456"},
      {"012345", std::nullopt},
      {"0123456789abcdeg", std::nullopt},
      {"garbage", std::nullopt},
      {"ref: refs/heads/caf\xff", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    TempDir tmp;
    make_repo(tmp.path(), c.head);
    fs::create_directories(tmp / "a/b/c");
    EXPECT_EQ(branch_of(tmp / "a/b/c"), c.expected);
    EXPECT_EQ(branch_of(tmp.path()), c.expected);
  }
}

TEST(GitBranch, FollowsAGitFileToItsGitDirectory) {
  TempDir tmp;
  fs::create_directories(tmp / "main/.git/worktrees/wt");
  write_file(tmp / "main/.git/worktrees/wt/HEAD", "ref: refs/heads/topic\n");
  fs::create_directories(tmp / "wt/sub");
  // A linked worktree whose .git names its git directory relative to itself.
  write_file(tmp / "wt/.git", "gitdir: ../main/.git/worktrees/wt\n");
  // The relative path resolves against wt, which holds the .git file, not against wt/sub where the
  // search starts.
  EXPECT_EQ(branch_of(tmp / "wt/sub"), "topic");
  write_file(tmp / "wt/.git", "gitdir: " + (tmp / "main/.git/worktrees/wt").string());
  EXPECT_EQ(branch_of(tmp / "wt"), "topic");
}

TEST(GitBranch, TheFirstGitEntryDecidesEvenWhenUnusable) {
  TempDir tmp;
  make_repo(tmp.path(), "ref: refs/heads/outer");
  fs::create_directories(tmp / "inner/x");
  write_file(tmp / "inner/.git", "not a gitdir line");
  // Getting "outer" here would mean the search had gone on past the unusable entry.
  EXPECT_EQ(branch_of(tmp / "inner/x"), std::nullopt);
  write_file(tmp / "inner/.git", "gitdir: missing");
  EXPECT_EQ(branch_of(tmp / "inner/x"), std::nullopt);
  // Neither a file nor a directory: looked past.
  fs::remove(tmp / "inner/.git");
  ASSERT_EQ(::mkfifo((tmp / "inner/.git").c_str(), 0600), 0);
  EXPECT_EQ(branch_of(tmp / "inner/x"), "outer");
}

TEST(GitBranch, OnlyAbsoluteLocalPathsWithinReach) {
  TempDir tmp;
  make_repo(tmp.path(), "ref: refs/heads/main");
  fs::path deep = tmp.path();
  // The starting directory counts as the first: 31 levels down, the top is number 32, and one
  // level deeper makes it number 33, out of reach.
  for (int i = 0; i < 31; ++i) deep /= "d";
  fs::create_directories(deep / "d");
  EXPECT_EQ(branch_of(deep), "main");  // the 32nd directory examined is the top
  EXPECT_EQ(branch_of(deep / "d"), std::nullopt);
  EXPECT_EQ(branch(""), std::nullopt);
  EXPECT_EQ(branch("relative/dir"), std::nullopt);
  EXPECT_EQ(branch("host:/srv"), std::nullopt);
}

TEST(GitBranch, HostileHeadsNeitherHangNorReadForever) {
  TempDir tmp;
  fs::create_directories(tmp / ".git");
  ASSERT_EQ(::mkfifo((tmp / ".git/HEAD").c_str(), 0600), 0);
  // The lookup runs on its own thread so that a blocked open shows as a timeout here.
  auto result = std::async(std::launch::async, [&] { return branch_of(tmp.path()); });
  if (result.wait_for(5s) != std::future_status::ready) {
    // Let the stuck open go so the test can end, then report.
    int unblock = ::open((tmp / ".git/HEAD").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    result.wait();
    if (unblock >= 0) ::close(unblock);
    FAIL() << "a FIFO named HEAD blocked the reader";
  }
  EXPECT_EQ(result.get(), std::nullopt);

  fs::remove(tmp / ".git/HEAD");
  // /dev/zero never reaches end of file, so reading until the end would not return.
  fs::create_symlink("/dev/zero", tmp / ".git/HEAD");
  EXPECT_EQ(branch_of(tmp.path()), std::nullopt);
  fs::remove(tmp / ".git/HEAD");
  // The start is a well-formed ref, so only the length of about 1 MiB can make this one fail.
  write_file(tmp / ".git/HEAD", "ref: refs/heads/" + std::string(1 << 20, 'a'));
  EXPECT_EQ(branch_of(tmp.path()), std::nullopt);
}

}  // namespace
}  // namespace brumlet_core::git
