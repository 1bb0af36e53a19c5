// The real program under Xvfb: it starts, logs its launch to the private
// file, ends cleanly on SIGTERM; and its one-shot login-item mode.
#include "tests/BrumletBar/rig/AppTestRig.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kProgram = std::string(BRUMLET_BIN_DIR) + "/BrumletBar";

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

/// The program running in the background; killed and reaped if a test
/// leaves it behind.
class Running {
 public:
  Running() {
    char* argv[] = {const_cast<char*>(kProgram.c_str()), nullptr};
    if (::posix_spawn(&pid_, kProgram.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
  }
  ~Running() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }
  /// The exit status once it ended within `limit`; -1 if it is still running.
  int waitExit(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
};

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(BrumletApp, LogsItsLaunchPrivatelyAndEndsCleanlyOnSigtermOrSigint) {
  const fs::path folder = brumlet_test::appDirs().stateHome / "brumlet";
  const fs::path log = folder / "app.log";
  const std::string launched = std::string("info dev.brumlet.app.app launched ") + BRUMLET_VERSION + "\n";
  const struct {
    int signal;
    const char* name;
  } signals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}};
  for (size_t run = 0; run < std::size(signals); ++run) {
    Running app;
    ASSERT_GT(app.pid(), 0);

    // The launch is logged within a moment; the deadline only guards a hang
    // on a loaded machine.
    const auto started = Clock::now();
    while (count(readAll(log), launched) <= run && Clock::now() - started < 20s) {
      std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(count(readAll(log), launched), run + 1) << readAll(log);
    std::cout << "launch logged after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count() << " ms\n";

    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    const auto stopping = Clock::now();
    ASSERT_EQ(::kill(app.pid(), signals[run].signal), 0);
    EXPECT_EQ(app.waitExit(10s), 0) << signals[run].name;
    std::cout << "ended "
              << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stopping).count()
              << " ms after " << signals[run].name << "\n";
  }
}

TEST(BrumletApp, WithoutASessionBusALaterStartEndsAndSaysItCannotHandOver) {
  // No session bus answers at this address.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/brumlet-no-bus", 1);
  const fs::path log = brumlet_test::appDirs().stateHome / "brumlet/app.log";
  Running first;
  ASSERT_GT(first.pid(), 0);
  const auto started = Clock::now();
  while (count(readAll(log), " launched ") == 0 && Clock::now() - started < 20s) std::this_thread::sleep_for(20ms);
  ASSERT_EQ(count(readAll(log), " launched "), 1u) << readAll(log);

  auto later = brumlet_test::run({kProgram, "brumlet://copy"});
  EXPECT_EQ(later.status, 1);
  // Its log lines go to standard error as well: the last line is the user's.
  EXPECT_TRUE(later.err.ends_with(
      "\nBrumletBar is running already, but without a session bus it shares with this start, brumlet://copy "
      "cannot be handed over to it\n"))
      << later.err;
  later = brumlet_test::run({kProgram});
  EXPECT_EQ(later.status, 0);
  EXPECT_TRUE(later.err.ends_with("\nBrumletBar is running already\n")) << later.err;
  EXPECT_EQ(count(readAll(log), " launched "), 1u) << "no second application";
  EXPECT_EQ(first.waitExit(300ms), -1) << "the first keeps running";

  // Once it has ended, the next start runs.
  ASSERT_EQ(::kill(first.pid(), SIGTERM), 0);
  EXPECT_EQ(first.waitExit(10s), 0);
  Running next;
  const auto again = Clock::now();
  while (count(readAll(log), " launched ") < 2 && Clock::now() - again < 20s) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(count(readAll(log), " launched "), 2u) << readAll(log);
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

TEST(BrumletApp, TheStartAfterAChangeOfLanguageOpensTheGeneralPageInThatLanguage) {
  // What the language switch starts: the relaunch mark, on a German desktop,
  // with no choice stored (the desktop's language) and with French chosen.
  struct Case {
    const char* stored;  ///< the "AppleLanguages" line, or none
    const char* title;   ///< the settings window's title in the language it starts in
  };
  const fs::path log = brumlet_test::appDirs().stateHome / "brumlet/app.log";
  const fs::path settings = brumlet_test::appDirs().configHome / "brumlet/BrumletBar.ini";
  size_t opened = 0;
  for (const Case& c : {Case{nullptr, "Brumlet-Einstellungen"}, Case{"fr", "Paramètres de Brumlet"}}) {
    SCOPED_TRACE(c.title);
    if (c.stored) {
      fs::create_directories(settings.parent_path());
      brumlet_test::write_file(settings, std::string("[General]\nAppleLanguages=") + c.stored + "\n");
    }
    ::setenv("BRUMLET_RELAUNCH", "1", 1);
    ::setenv("LANG", "de_DE.UTF-8", 1);
    ::unsetenv("LANGUAGE");
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    Running app;
    ::unsetenv("BRUMLET_RELAUNCH");
    ::unsetenv("LANG");
    ASSERT_GT(app.pid(), 0);
    const auto started = Clock::now();
    std::string windows;
    while (windows.empty() && Clock::now() - started < 30s) {
      windows = brumlet_test::run({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(app.pid()),
                                   "--name", std::string("^") + c.title + "$"})
                    .out;
      if (windows.empty()) std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(count(windows, "\n"), 1u) << readAll(log);
    EXPECT_EQ(count(readAll(log), "settings: opened at the general page"), ++opened) << readAll(log);
    ASSERT_EQ(::kill(app.pid(), SIGTERM), 0);
    EXPECT_EQ(app.waitExit(10s), 0);
  }
}

// --unregister-login-item, through the program as a user would run it.
TEST(BrumletApp, UnregisterLoginItemMode) {
  const auto& dirs = brumlet_test::appDirs();
  const fs::path userEntry = dirs.configHome / "autostart/dev.brumlet.app.desktop";
  const std::string entry = "[Desktop Entry]\nType=Application\nName=Brumlet\nExec=" + kProgram + "\n";

  // Never registered: nothing to do, nothing written, no word.
  auto r = brumlet_test::run({kProgram, "--unregister-login-item"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_FALSE(fs::exists(dirs.configHome / "autostart"));

  // Registered: removed. The option counts wherever it stands.
  fs::create_directories(userEntry.parent_path());
  brumlet_test::write_file(userEntry, entry);
  r = brumlet_test::run({kProgram, "--export-diagnostics", "--unregister-login-item"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_FALSE(fs::exists(userEntry));

  // Started by a system entry, and the user's autostart folder cannot be
  // made (a file stands in its place, which stops root too).
  fs::remove_all(dirs.configHome / "autostart");
  fs::create_directories(dirs.configDirs / "autostart");
  brumlet_test::write_file(dirs.configDirs / "autostart/dev.brumlet.app.desktop", entry);
  brumlet_test::write_file(dirs.configHome / "autostart", "not a folder");
  r = brumlet_test::run({kProgram, "--unregister-login-item"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.starts_with("unregister-login-item: FAIL cannot create folder ")) << r.err;
  EXPECT_TRUE(r.err.ends_with("autostart: Not a directory\n")) << r.err;
}

}  // namespace
