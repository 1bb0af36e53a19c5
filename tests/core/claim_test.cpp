/*
 * Checks the small files by which a wrapper process claims a terminal, and the lookup that decides
 * whether a terminal is already held. A claim's file name carries the terminal and the pid, and
 * the file's owner tells whose claim it is. A claim counts only while its pid is a live process
 * with the wrapper's name, so the tests start real processes under chosen names. Each claim file
 * lives as long as the object returned for it, which is why tests keep those objects in variables.
 */
#include "core/claim.hpp"

#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/proc.hpp"
#include "tests/support/named_process.hpp"
#include "tests/support/temp_dir.hpp"

namespace brumlet_core::claim {
namespace {

namespace fs = std::filesystem;
using brumlet_test::NamedProcess;
using brumlet_test::TempDir;
using namespace std::chrono_literals;

// Has to differ from the user running the tests, otherwise a file given to it would not be
// foreign.
constexpr uid_t kNobody = 65534;

// Claims hold pids as unsigned 32-bit numbers while the system calls give signed ones. Pass only
// real pids: -1 from a failed fork would turn into 4294967295.
std::uint32_t upid(pid_t pid) { return static_cast<std::uint32_t>(pid); }

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives `path` to another user; false when this test may not (not root).
bool make_foreign(const fs::path& path) { return ::lchown(path.c_str(), kNobody, kNobody) == 0; }

class ClaimTest : public testing::Test {
 protected:
  fs::path claims() const { return tmp_ / "claims"; }
  // The directory must exist before any claim is written, because write does not make it. If this
  // assertion fails, the test body is not run.
  void SetUp() override { ASSERT_TRUE(dir(claims())); }
  // Looking up a claim behaves differently when SUDO_USER is set, so the variable must not carry
  // over into the next test.
  void TearDown() override { ::unsetenv("SUDO_USER"); }
  TempDir tmp_;
};

TEST(ClaimFileName, DropsDevAndFlattensSlashes) {
  // The leading "/dev/" goes, the remaining slashes become dashes and the pid follows a dot:
  // "/dev/pts/7" with pid 1 becomes "pts-7.1". Plain "/dev" lacks the closing slash of that
  // prefix, so only its slash is changed.
  EXPECT_EQ(file_name("/dev/ttys003", 4242), "ttys003.4242");
  EXPECT_EQ(file_name("/dev/pts/7", 1), "pts-7.1");
  EXPECT_EQ(file_name("pts/7", 1), "pts-7.1");
  EXPECT_EQ(file_name("/dev", 5), "-dev.5");
}

TEST(ClaimDir, MakesAWorldWritableStickyRealDirectory) {
  TempDir tmp;
  // Under this umask a plain mkdir would end up with no rights for group and others. The mode
  // 01777 expected below shows that dir gets the full mode whatever the caller's umask is.
  const mode_t old = ::umask(077);
  auto made = dir(tmp / "claims");
  ::umask(old);
  ASSERT_TRUE(made);
  struct stat st {};
  // lstat does not follow links, so this looks at the thing made, not at something it might point
  // to.
  ASSERT_EQ(::lstat(made->c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 01777u);

  // Whatever stands in the way of a real directory disables claims.
  fs::create_directory(tmp / "real");
  // The link leads to a perfectly good directory and is still refused: the last part of the path
  // must itself be a directory.
  fs::create_directory_symlink(tmp / "real", tmp / "link");
  EXPECT_FALSE(dir(tmp / "link"));
  brumlet_test::write_file(tmp / "file", "");
  EXPECT_FALSE(dir(tmp / "file"));
  EXPECT_FALSE(dir(tmp / "missing" / "claims"));  // cannot be made
}

TEST_F(ClaimTest, WriteCreatesTheFileAndDroppingRemovesIt) {
  // Sets a known umask so that the 0644 checked below does not depend on the shell that started
  // the tests.
  const mode_t old = ::umask(022);
  auto claim = write(claims(), "/dev/pts/7", 4242);
  ::umask(old);
  ASSERT_TRUE(claim);
  EXPECT_EQ(claim->path(), claims() / "pts-7.4242");
  EXPECT_EQ(read_text(claim->path()), "/dev/pts/7 4242\n");
  struct stat st {};
  ASSERT_EQ(::lstat(claim->path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);

  claim.reset();
  EXPECT_FALSE(fs::exists(claims() / "pts-7.4242"));

  // Writing replaces a file of the same name; moving keeps it; dropping
  // removes it.
  brumlet_test::write_file(claims() / "pts-7.4242", "old");
  auto again = write(claims(), "/dev/pts/7", 4242);
  ASSERT_TRUE(again);
  EXPECT_EQ(read_text(again->path()), "/dev/pts/7 4242\n");
  {
    ClaimFile moved = std::move(*again);
    // Destroys the moved-from object. It must no longer own the file; the file goes only when
    // moved leaves its scope just below.
    again.reset();
    EXPECT_TRUE(fs::exists(moved.path()));
  }
  EXPECT_FALSE(fs::exists(claims() / "pts-7.4242"));
}

TEST_F(ClaimTest, WriteFailsWithoutAUsableDirectory) {
  EXPECT_FALSE(write(tmp_ / "missing", "/dev/pts/1", 1));
}

TEST_F(ClaimTest, ListParsesNamesAndSkipsTheRest) {
  // The name is split at its last dot, so "a.b.42" is terminal "a.b" with pid 42. A plus sign is
  // accepted, while a minus, a blank, an empty half or a number too big for 32 bits (4294967296 is
  // the first) drops the entry.
  for (const char* name : {"ttys003.+42", "a.b.42", "pts-1.7", ".42", "ttys003.", "ttys003.x",
                           "noseparator", "big.4294967296", "neg.-1", "blank. 1"})
    brumlet_test::write_file(claims() / name, "");
  // Names that would parse are also skipped when the entry is a link or a directory, or when the
  // name is not valid UTF-8, as with the byte FF.
  brumlet_test::write_file(tmp_ / "target.9", "");
  fs::create_symlink(tmp_ / "target.9", claims() / "link.9");
  fs::create_directory(claims() / "dir.8");
  brumlet_test::write_file(claims() / "bad\xFF.6", "");

  std::vector<Claim> got = list(claims());
  // A directory is read in no fixed order, so the list is sorted before it is compared.
  std::ranges::sort(got, {}, &Claim::tty);
  const uid_t me = ::geteuid();
  EXPECT_EQ(got, (std::vector<Claim>{{"a.b", 42, me}, {"pts-1", 7, me}, {"ttys003", 42, me}}));
  EXPECT_TRUE(list(tmp_ / "missing").empty());
}

TEST_F(ClaimTest, RegisterRemovesStaleClaimsAndKeepsLiveOnes) {
  NamedProcess wrapper("brumlet-shell");
  NamedProcess reused("vim");  // a live pid that is not a wrapper any more
  // The three claims are kept in variables because a dropped claim removes its own file, and then
  // register_claim would have nothing to clean up.
  const auto live = write(claims(), "/dev/pts/1", upid(wrapper.pid()));
  const auto reuse = write(claims(), "/dev/pts/2", upid(reused.pid()));
  const auto dead = write(claims(), "/dev/pts/3", upid(brumlet_test::gone_pid()));
  ASSERT_TRUE(live && reuse && dead);

  // Registering first clears out claims whose pid is gone or now runs another program. The new
  // claim must be there afterwards, whether or not a process 77 exists.
  auto mine = register_claim(claims(), "/dev/pts/4", 77);
  ASSERT_TRUE(mine);
  std::vector<std::string> names;
  for (const Claim& c : list(claims())) names.push_back(c.tty);
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string>{"pts-1", "pts-4"}));
}

// Session starts are wall-clock times, so this uses the system clock. A steady clock counts from
// an arbitrary point and could not be compared with them.
std::int64_t unix_now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

TEST(SessionAlive, OnlyALiveWrapperStartedBeforeTheSession) {
  // Taken before the processes are started. The cases add 100 ms so that the session begins after
  // the wrapper did; 60 seconds back puts it well before.
  const std::int64_t now_ms = unix_now_ms();
  NamedProcess wrapper("brumlet-shell");
  NamedProcess other("vim");
  struct Case {
    const char* what;
    std::int64_t pid;
    std::int64_t session_started_ms;
    bool alive;
  };
  // The process name alone is not enough, since a pid can be given to a newer wrapper; the start
  // time settles that. The last pid is 2 to the power 40, whose low 32 bits are 0, so it must be
  // refused before it is narrowed.
  const Case cases[] = {
      {"its wrapper, started before the session", wrapper.pid(), now_ms + 100, true},
      {"a wrapper started after the session: the pid was reused", wrapper.pid(), now_ms - 60'000, false},
      {"another program under that pid", other.pid(), now_ms + 100, false},
      {"no process", brumlet_test::gone_pid(), now_ms + 100, false},
      {"no pid at all", 0, now_ms, false},
      {"a pid beyond any process", std::int64_t{1} << 40, now_ms, false},
  };
  for (const Case& c : cases) EXPECT_EQ(session_alive(c.pid, c.session_started_ms), c.alive) << c.what;
}

TEST(SessionAlive, AWrapperThatExitedIsGoneBeforeItIsReaped) {
  const std::int64_t now_ms = unix_now_ms();
  NamedProcess wrapper("brumlet-shell");
  ASSERT_TRUE(session_alive(wrapper.pid(), now_ms + 100));
  ::kill(wrapper.pid(), SIGKILL);
  // Not reaped yet: the kernel keeps its entry, a zombie, until the destructor waits.
  for (auto deadline = std::chrono::steady_clock::now() + 5s; session_alive(wrapper.pid(), now_ms + 100);) {
    // The kill takes effect a little later, so the loop polls and gives up after five seconds.
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::sleep_for(5ms);
  }
  auto stat = brumlet_platform::proc::read_stat(wrapper.pid());
  ASSERT_TRUE(stat);
  // State Z shows that the process entry was still there when session_alive said no. Finding the
  // pid is therefore not enough; its state counts too.
  EXPECT_EQ(stat->state, 'Z');
}

TEST_F(ClaimTest, ClaimedByALiveWrapperOfThisUser) {
  NamedProcess wrapper("brumlet-shell");
  NamedProcess other("zsh");
  auto stale = write(claims(), "/dev/pts/9", upid(other.pid()));
  EXPECT_FALSE(tty_claimed(claims(), "/dev/pts/9"));  // not a wrapper

  // Now two claims name the same terminal, and the first is still stale. The lookup must go past
  // it to the live one.
  auto claim = write(claims(), "/dev/pts/9", upid(wrapper.pid()));
  EXPECT_EQ(tty_claimed(claims(), "/dev/pts/9"), (Holder{upid(wrapper.pid()), true}));
  // The terminal may be given with or without "/dev/", as both lead to the same claim name.
  EXPECT_EQ(tty_claimed(claims(), "pts/9"), (Holder{upid(wrapper.pid()), true}));
  EXPECT_FALSE(tty_claimed(claims(), "/dev/pts/10"));
  EXPECT_FALSE(tty_claimed(claims(), std::nullopt));
}

TEST_F(ClaimTest, ForeignClaimCountsOnlyWhenItsOwnerOwnsTheTty) {
  NamedProcess wrapper("brumlet-shell");
  // A stand-in for the tty device, so that its owner can be chosen.
  const fs::path tty = tmp_ / "tty";
  brumlet_test::write_file(tty, "");
  // The lookup asks who owns the path given as the terminal, so an ordinary file can play that
  // part.
  auto claim = write(claims(), tty.string(), upid(wrapper.pid()));
  ASSERT_TRUE(claim);
  if (!make_foreign(claim->path())) GTEST_SKIP() << "needs root to give a file away";

  // Another user cannot switch this user's recording off...
  EXPECT_FALSE(tty_claimed(claims(), tty.string()));
  // ...but the user who owns the terminal holds it.
  ASSERT_TRUE(make_foreign(tty));
  // The second field is false because the claim belongs to another user; for a claim of one's own
  // it is true.
  EXPECT_EQ(tty_claimed(claims(), tty.string()), (Holder{upid(wrapper.pid()), false}));
}

// Runs the claim test `depth` generations below a live wrapper that claimed
// another terminal, and gives the pid it found (0 for none).
std::uint32_t claimed_from_below(const fs::path& claims, int depth, bool sudo) {
  int result[2];
  if (::pipe2(result, O_CLOEXEC) != 0) return 0;
  const pid_t wrapper = ::fork();
  if (wrapper == 0) {
    ::prctl(PR_SET_NAME, "brumlet-shell", 0, 0, 0);
    // The claim is for a different terminal than the one looked up below, so a match by terminal
    // name is impossible. Only a walk up the ancestors can find it.
    auto claim = write(claims, "/dev/pts/elsewhere", upid(::getpid()));
    for (int generation = 0; generation < depth; ++generation) {
      const pid_t child = ::fork();
      // Each parent waits here, so the whole chain is alive while the last child looks. Only that
      // child leaves the loop: with depth 2 it is the wrapper's grandchild. The children inherit
      // the wrapper's process name, but only the top one has a claim.
      if (child != 0) {
        ::waitpid(child, nullptr, 0);
        ::_exit(0);  // the claim stays until the test's directory goes
      }
    }
    // Set in the last child alone, so the test process keeps its own environment.
    if (sudo) ::setenv("SUDO_USER", "someone", 1);
    auto holder = tty_claimed(claims, "/dev/pts/here");
    const std::uint32_t found = holder ? holder->pid : 0;
    (void)::write(result[1], &found, sizeof found);
    ::_exit(0);
  }
  ::close(result[1]);
  std::uint32_t found = 0;
  pollfd p{result[0], POLLIN, 0};
  // A timeout after ten seconds, or a pipe closed with nothing written, counts as no claim found.
  if (::poll(&p, 1, 10000) == 1 && ::read(result[0], &found, sizeof found) != sizeof found) found = 0;
  ::close(result[0]);
  ::waitpid(wrapper, nullptr, 0);
  return found;
}

TEST_F(ClaimTest, UnderSudoTheAncestorsAreWalkedUpTo32) {
  struct Case {
    int depth;
    bool sudo;
    bool found;
  };
  // The depth is the number of steps from the asking process up to the wrapper, so 32 is still
  // reached and 33 is not. Without SUDO_USER even two steps are not walked. Claim files left by
  // earlier rounds name wrappers that have exited.
  for (const Case c : {Case{1, true, true}, Case{2, true, true}, Case{2, false, false},
                       Case{32, true, true}, Case{33, true, false}}) {
    SCOPED_TRACE(testing::Message() << "depth " << c.depth << " sudo " << c.sudo);
    EXPECT_EQ(claimed_from_below(claims(), c.depth, c.sudo) != 0, c.found);
  }
}

}  // namespace
}  // namespace brumlet_core::claim
