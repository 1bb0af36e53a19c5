// The real program in a fresh home under Xvfb: it opens the setup window by
// itself, "Not Now" keeps it closed at the next start, and a setup link
// handed to the running program opens it again.
#include <signal.h>
#include <sys/wait.h>

#include <QDBusConnection>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Background.hpp"
#include "tests/BrumletBar/rig/RealApp.hpp"
#include "tests/support/process.hpp"

namespace {

using namespace std::chrono_literals;
using brumlet_test::waitFor;

const std::string kBin = BRUMLET_BIN_DIR;

/// The visible windows titled "Set Up Brumlet" of process `pid`.
std::vector<std::string> setupWindows(pid_t pid) {
  return brumlet_test::RealApp::visibleWindows(pid, "^Set Up Brumlet$");
}

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(SetupWindow, OpensInAFreshHomeStaysClosedAfterNotNowAndOpensForTheSetupLink) {
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
  const std::vector<std::string> env = {"SHELL=/bin/bash"};  // the rig's fresh home and folders otherwise
  brumlet_test::RealApp app(kBin);
  auto running = std::make_unique<brumlet_test::Background>(std::vector<std::string>{app.program()}, env);
  ASSERT_GT(running->pid(), 0);
  ASSERT_TRUE(waitFor([&] { return setupWindows(running->pid()).size() == 1; })) << app.runs();
  EXPECT_NE(app.runs().find("--json doctor"), std::string::npos);
  const std::string window = setupWindows(running->pid()).front();
  // The dry run's answer is in once the preview shows; then "Not Now", at
  // the bottom left of the fixed window.
  ASSERT_TRUE(waitFor([&] { return app.runs().find("setup --dry-run --bin") != std::string::npos; })) << app.runs();
  ASSERT_EQ(brumlet_test::run({"xdotool", "mousemove", "--sync", "--window", window, "40", "484", "click", "1"}).status,
            0);
  ASSERT_TRUE(waitFor([&] { return setupWindows(running->pid()).empty(); })) << "Not Now closes the window";
  const std::filesystem::path settings = brumlet_test::appDirs().configHome / "brumlet/BrumletBar.ini";
  std::ifstream in(settings);
  std::ostringstream stored;
  stored << in.rdbuf();
  EXPECT_NE(stored.str().find("onboardingDismissed=true"), std::string::npos) << stored.str();
  EXPECT_EQ(count(app.runs(), "setup --yes"), 0u);

  // The next start asks bm doctor and leaves the window closed.
  running.reset();
  const size_t doctors = count(app.runs(), "--json doctor");
  running = std::make_unique<brumlet_test::Background>(std::vector<std::string>{app.program()}, env);
  ASSERT_TRUE(waitFor([&] { return brumlet_test::RealApp::isTheInstance(running->pid()); }));
  ASSERT_TRUE(waitFor([&] { return count(app.runs(), "--json doctor") > doctors; })) << app.runs();
  EXPECT_FALSE(waitFor([&] { return !setupWindows(running->pid()).empty(); }, 2s)) << "dismissed: not shown again";

  // A setup link to the running program opens it.
  const brumlet_test::RunResult later = brumlet_test::run({app.program(), "brumlet:setup"});
  EXPECT_EQ(later.status, 0) << later.err;
  EXPECT_TRUE(waitFor([&] { return setupWindows(running->pid()).size() == 1; })) << app.runs();
}

}  // namespace
