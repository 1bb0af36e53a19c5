// The real program under Xvfb on a private session bus, from a folder that
// holds a copy of it and a fake bm beside it: a later start hands its URL to
// the running one and ends, simultaneous starts leave one, and a shortcut
// another X client holds is named in the start-up's notice.
#include "tests/BrumletBar/rig/AppTestRig.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fake_bm.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

template <class Pred>
bool waitFor(Pred done, std::chrono::milliseconds limit = 20s) {
  const auto deadline = Clock::now() + limit;
  while (!done() && Clock::now() < deadline) std::this_thread::sleep_for(20ms);
  return done();
}

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

/// BrumletBar copied into a folder of its own with a fake bm beside it,
/// where the program looks for bm first.
class Installed {
 public:
  Installed() : bm_(dir_.path()) {
    fs::copy_file(std::string(BRUMLET_BIN_DIR) + "/BrumletBar", program());
    fs::permissions(program(), fs::perms::owner_all);
  }
  std::string program() const { return (dir_.path() / "BrumletBar").string(); }

 private:
  brumlet_test::TempDir dir_;
  brumlet_test::FakeBmTool bm_;
};

/// One start of the program in the background; killed and reaped when the
/// test leaves it running.
class Start {
 public:
  Start(const std::string& program, std::vector<std::string> args = {}) {
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    args_ = std::move(args);
    for (std::string& a : args_) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  ~Start() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Start(const Start&) = delete;
  Start& operator=(const Start&) = delete;

  pid_t pid() const { return pid_; }
  /// The exit status if it has ended (reaped then); none while it runs.
  std::optional<int> ended() {
    if (exit_) return exit_;
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
      exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      pid_ = -1;
    }
    return exit_;
  }

 private:
  std::vector<std::string> args_;
  pid_t pid_ = -1;
  std::optional<int> exit_;
};

/// The process that owns the application's name on the bus; 0 for none.
uint owner() {
  QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
  if (!bus->isServiceRegistered(QStringLiteral("dev.brumlet.app"))) return 0;
  return bus->servicePid(QStringLiteral("dev.brumlet.app")).value();
}

fs::path logFile() { return brumlet_test::appDirs().stateHome / "brumlet/app.log"; }

TEST(OneInstance, ALaterStartHandsOverItsUrlOrAReopenAndEnds) {
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
  Installed app;
  Start first(app.program());
  ASSERT_GT(first.pid(), 0);
  ASSERT_TRUE(waitFor([&] { return owner() == uint(first.pid()); })) << "owner " << owner();
  ASSERT_TRUE(waitFor([&] { return count(readAll(logFile()), "launched ") == 1; })) << readAll(logFile());

  const struct Case {
    std::vector<std::string> args;
    std::string logged;
  } cases[] = {
      {{"brumlet://pick"}, "1 URL(s) from a later start"},
      {{}, "activated by a later start"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {app.program()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto started = Clock::now();
    const brumlet_test::RunResult later = brumlet_test::run(argv);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    EXPECT_FALSE(later.timed_out) << c.logged;
    EXPECT_EQ(later.status, 0) << c.logged << "\n" << later.err;
    std::cout << "later start (" << c.logged << ") ended after " << took.count() << " ms\n";
    EXPECT_TRUE(waitFor([&] { return count(readAll(logFile()), c.logged) == 1; })) << readAll(logFile());
    EXPECT_FALSE(first.ended()) << "the first start keeps running";
    EXPECT_EQ(owner(), uint(first.pid()));
  }
  EXPECT_EQ(count(readAll(logFile()), "launched "), 1u) << "no later start launched";

  // Help and version print and end, handing nothing to the running one.
  const std::string before = readAll(logFile());
  for (const char* option : {"--help", "--version"}) {
    const brumlet_test::RunResult r = brumlet_test::run({app.program(), option, "brumlet://pick"});
    EXPECT_EQ(r.status, 0) << option << r.err;
    EXPECT_NE(r.out, "") << option;
  }
  const brumlet_test::RunResult marker = brumlet_test::run({app.program(), "brumlet://settings"});
  EXPECT_EQ(marker.status, 0);
  // The URL that followed arrived alone: nothing came before it.
  ASSERT_TRUE(waitFor([&] { return count(readAll(logFile()), "URL(s) from a later start") == 2; }));
  EXPECT_EQ(count(readAll(logFile()).substr(before.size()), "from a later start"), 1u) << readAll(logFile());
  EXPECT_EQ(count(readAll(logFile()), "activated by a later start"), 1u);
  EXPECT_FALSE(first.ended());
}

TEST(OneInstance, FiveSimultaneousStartsLeaveOne) {
  Installed app;
  std::vector<std::unique_ptr<Start>> starts;
  for (int i = 0; i < 5; ++i) starts.push_back(std::make_unique<Start>(app.program()));
  const auto running = [&] {
    size_t n = 0;
    for (auto& s : starts) n += !s->ended();
    return n;
  };
  ASSERT_TRUE(waitFor([&] { return running() == 1; })) << running() << " still running";
  for (auto& s : starts) {
    if (s->ended()) {
      EXPECT_EQ(*s->ended(), 0);
    } else {
      EXPECT_TRUE(waitFor([&] { return owner() == uint(s->pid()); })) << "owner " << owner();
    }
  }
  EXPECT_EQ(running(), 1u);
}

/// Another X client that holds a key combination on the root window.
class OtherClient {
 public:
  OtherClient() : c_(xcb_connect(nullptr, nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
  }
  ~OtherClient() { xcb_disconnect(c_); }
  /// The X error code of the grab, 0 when held.
  int hold(std::uint32_t keysym, std::uint16_t modifiers) {
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c_);
    xcb_keycode_t* found = xcb_key_symbols_get_keycode(symbols, keysym);
    const xcb_keycode_t keycode = found ? found[0] : 0;
    std::free(found);
    xcb_key_symbols_free(symbols);
    if (keycode == 0) return -1;
    xcb_generic_error_t* e = xcb_request_check(
        c_, xcb_grab_key_checked(c_, 0, root_, modifiers, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    const int code = e ? e->error_code : 0;
    std::free(e);
    return code;
  }

 private:
  xcb_connection_t* c_;
  xcb_window_t root_ = 0;
};

TEST(OneInstance, AShortcutAnotherClientHoldsIsNamedAlone) {
  OtherClient other;
  ASSERT_EQ(other.hold(0x63 /* c */, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4), 0);
  Installed app;
  Start first(app.program());
  const std::string taken = "shortcuts taken by another app: ";
  ASSERT_TRUE(waitFor([&] { return count(readAll(logFile()), taken) == 1; })) << readAll(logFile());
  const std::string log = readAll(logFile());
  const size_t at = log.find(taken) + taken.size();
  EXPECT_EQ(log.substr(at, log.find('\n', at) - at), "Ctrl+Alt+Super+C");
}

TEST(OneInstance, ARelaunchBecomesTheInstanceWhenTheOldOneQuits) {
  Installed app;
  Start old(app.program());
  ASSERT_TRUE(waitFor([&] { return owner() == uint(old.pid()); })) << "the first start owns the name";

  // As the language switch starts it: marked in its environment.
  ::setenv("BRUMLET_RELAUNCH", "1", 1);
  Start relaunched(app.program());
  ::unsetenv("BRUMLET_RELAUNCH");
  EXPECT_FALSE(waitFor([&] { return relaunched.ended().has_value(); }, 1500ms))
      << "a plain later start would have handed over and ended by now";

  ::kill(old.pid(), SIGTERM);
  ASSERT_TRUE(waitFor([&] { return old.ended().has_value(); })) << "the old one quits";
  EXPECT_TRUE(waitFor([&] { return owner() == uint(relaunched.pid()); }, 10s)) << "the relaunch took over";
  EXPECT_FALSE(relaunched.ended().has_value());
}

}  // namespace
