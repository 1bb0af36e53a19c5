#include "core/notify.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "tests/core/store_fixture.hpp"

namespace brumlet_core::notify {
namespace {

using brumlet_test::mode_of;
using brumlet_test::read_file;
using brumlet_test::set_mtime;
using brumlet_test::TempDir;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::chrono::system_clock::time_point mtime_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0);
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
}

TEST(SignalChange, CreatesThenRestampsTheChangedFile) {
  TempDir tmp;
  mode_t old_umask = ::umask(027);
  signal_change(tmp.path());
  ::umask(old_umask);
  const fs::path changed = tmp / "changed";
  ASSERT_TRUE(fs::is_regular_file(changed));
  EXPECT_EQ(mode_of(changed), 0640u);  // 0666 less the umask
  EXPECT_EQ(read_file(changed), "");

  const auto hour_ago = std::chrono::system_clock::now() - 1h;
  set_mtime(changed, hour_ago);
  signal_change(tmp.path());
  EXPECT_GT(mtime_of(changed), hour_ago + 59min);
  EXPECT_EQ(read_file(changed), "");
}

TEST(SignalChange, StampsWhatCannotBeOpenedForWriting) {
  TempDir tmp;
  struct Case {
    const char* name;
    void (*make)(const fs::path&);
  };
  const Case cases[] = {
      // Only the owner's read-only descriptor reaches it (as root, writing does).
      {"read-only file", [](const fs::path& p) { brumlet_test::write_file(p, ""), fs::permissions(p, fs::perms::owner_read); }},
      // A FIFO without a reader: the write open fails at once, never waits.
      {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path changed = tmp / "changed";
    fs::remove(changed);
    c.make(changed);
    const auto hour_ago = std::chrono::system_clock::now() - 1h;
    set_mtime(changed, hour_ago);
    signal_change(tmp.path());
    EXPECT_GT(mtime_of(changed), hour_ago + 59min);
  }
}

// The file may belong to someone else (a store once written by another
// user); its mode lets us write it, which is enough for a stamp.
TEST(SignalChange, StampsAWritableFileOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file to other users";
  constexpr uid_t kOwner = 65534, kOther = 65533;
  TempDir tmp;
  ASSERT_EQ(::chown(tmp.path().c_str(), kOwner, kOwner), 0);
  const fs::path changed = tmp / "changed";
  brumlet_test::write_file(changed, "");
  ASSERT_EQ(::chown(changed.c_str(), kOther, kOther), 0);
  ASSERT_EQ(::chmod(changed.c_str(), 0666), 0);
  const auto hour_ago = std::chrono::system_clock::now() - 1h;
  set_mtime(changed, hour_ago);

  // The owner of the data directory, without root's privileges.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(kOwner) != 0 || ::setuid(kOwner) != 0) ::_exit(2);
    signal_change(tmp.path());
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_GT(mtime_of(changed), hour_ago + 59min);
}

TEST(SignalChange, AMissingDirectoryIsNotCreated) {
  TempDir tmp;
  signal_change(tmp / "absent");
  EXPECT_FALSE(fs::exists(tmp / "absent"));
}

}  // namespace
}  // namespace brumlet_core::notify
