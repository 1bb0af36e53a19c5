// What a resting overlay costs, through the real program on a real X
// server: once the island, the floating bubble or the side dock has been
// drawn and the pointer is elsewhere, the program sleeps. No timer wakes
// it (its voluntary context switches stand still) and it asks bm nothing.
#include <QDBusConnection>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/BrumletBar/rig/Background.hpp"
#include "tests/BrumletBar/rig/RealApp.hpp"
#include "tests/BrumletBar/rig/Spin.hpp"
#include "tests/BrumletBar/rig/X11Wm.hpp"
#include "tests/app/BrumletKit/RealBm.hpp"
#include "tests/support/process.hpp"

namespace {

using brumlet_test::spinUntil;

QImage grabRoot() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }
bool dark(QRgb c) { return qRed(c) < 40 && qGreen(c) < 40 && qBlue(c) < 40; }

/// The voluntary context switches of process `pid` so far: each time it
/// slept and was woken (a timer, an event, a pipe).
long wakeups(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(line.find(':') + 1));
  return -1;
}

class OverlayIdle : public brumlet_test::RealBm {};

TEST_F(OverlayIdle, AtRestEachPresentationSleepsAndAsksBmNothing) {
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
  brumlet_test::Wm().paintRoot(0x808080);  // a grey desktop
  brumlet_test::run({"xdotool", "mousemove", "--sync", "300", "600"});
  struct Presentation {
    const char* mode;
    const char* window;
    QPoint drawn;  ///< a pixel of the resting overlay
  };
  const Presentation presentations[] = {
      {"island", "^Brumlet island$", QPoint(720, 15)},
      {"panel", "^Brumlet island$", QPoint(1440 - 24 - 20, 24 + 15)},
      {"edge", "^Brumlet side dock$", QPoint(1440 - 3, 900 - 76 - static_cast<int>(0.62 * (900 - 152)))},
  };
  const brumlet_test::RealApp app(kBin);
  for (const Presentation& p : presentations) {
    SCOPED_TRACE(p.mode);
    std::filesystem::create_directories(home_ / ".config/brumlet");
    brumlet_test::write_file(home_ / ".config/brumlet/BrumletBar.ini",
                             std::string("[General]\nonboardingDismissed=true\npresentationMode=") + p.mode + "\n");
    brumlet_test::Background running({app.program()}, env());
    ASSERT_TRUE(spinUntil([&] { return brumlet_test::RealApp::isTheInstance(running.pid()); }));
    ASSERT_TRUE(spinUntil([&] { return !brumlet_test::RealApp::visibleWindows(running.pid(), p.window).empty(); }));
    ASSERT_TRUE(spinUntil([&] { return dark(grabRoot().pixel(p.drawn)); })) << "nothing drawn";
    // Starting, it loads, lays out and settles: a quiet second comes within
    // the deadline, then two more seconds must be as quiet.
    using Clock = std::chrono::steady_clock;
    const auto quietFor = [&](std::chrono::milliseconds span) {
      const long before = wakeups(running.pid());
      const std::string runs = app.runs();
      // The span is the measurement: being idle is only seen over a length of time.
      std::this_thread::sleep_for(span);
      const long woken = wakeups(running.pid()) - before;
      std::printf("%s: %ld wakeups, bm %s in %lld ms\n", p.mode, woken, app.runs() == runs ? "idle" : "asked",
                  static_cast<long long>(span.count()));
      return woken <= 2 && app.runs() == runs;
    };
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    bool settled = false;
    while (!settled && Clock::now() < deadline) settled = quietFor(std::chrono::milliseconds(1000));
    ASSERT_TRUE(settled) << "never quiet for a second";
    EXPECT_TRUE(quietFor(std::chrono::milliseconds(2000))) << "woken at rest";
  }
}

}  // namespace
