// The pick shortcut to the picker drawn, over the synthetic 100k-command
// store (bench/synthetic_store.hpp): the application's delegate started in
// a process of its own for each presentation that hosts the picker (the
// panel of the menu-bar mode, the floating bubble, the island, the side
// dock), left to settle as after a start, then the pick action run (what the
// shortcut runs) and the time taken until the picker's content was painted
// and the frame handed to the X server. The first opening of the run, then,
// after closing and settling again, a later one. Each presentation gets a
// fresh process, so nothing a first opening makes is left from another's.
//
//   BM_FirstOpening/<presentation>   drawn_ms: the first opening (goal 16 ms)
//   BM_LaterOpening/<presentation>   drawn_ms: the opening after it
// cpu_ms beside each is the main thread's CPU time over the same span: on a
// loaded machine the wall time is mostly waiting for a core. frame_ms is the
// first frame of the opening: the first paint of any widget after the pick
// (an overlay's outline starting to grow, before its body's designed fade-in
// delay has passed).
//
// BRUMLET_PICKER_OPEN_BEFORE=<program>: another build of this bench (say,
// these sources built against an earlier revision's library) measured in the
// same run, as BM_FirstOpeningBefore/… and BM_LaterOpeningBefore/…, its
// children started in turn with this program's.
//
// Under Xvfb (started by itself without a display), against the bm built
// beside it. Run: cmake --build build --target picker_open_bench bm &&
// build/bin/picker_open_bench (scripts/bench picker-first-panel …).
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "BrumletBar/AppDelegate.hpp"
#include "BrumletBar/notifications/Notifier.hpp"
#include "BrumletBar/shortcuts/HotKeys.hpp"
#include "BrumletKit/AppNotifications.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/PresentationMode.hpp"
#include "bench/synthetic_store.hpp"
#include "bench/under_xvfb.hpp"

extern char** environ;

namespace {

using BrumletKit::PresentationMode;
using Clock = std::chrono::steady_clock;

constexpr double kGoalMs = 16;
/// How long any one step may take on a loaded machine, in ms.
constexpr int kDeadline = 60'000;

struct Presentation {
  const char* name;
  PresentationMode::Value mode;
};

const Presentation kPresentations[] = {
    {"panel", PresentationMode::menuBar},
    {"bubble", PresentationMode::floating},
    {"island", PresentationMode::island},
    {"dock", PresentationMode::edge},
};

/// Grants every shortcut without grabbing a key.
struct FreeKeys : BrumletBar::HotKeys::Backend {
  bool grab(std::uint32_t, const BrumletKit::HotKeyCombo&) override { return true; }
  void release(std::uint32_t) override {}
};

/// This process's user and system time so far, in clock ticks.
long cpuTicks() {
  std::ifstream in("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stol(field);
  }
  return ticks;
}

/// Runs events for at least `minimum` ms, then until no CPU tick came for
/// 1.5 s (or 15 s more passed): the start's refresh, its bm runs and
/// whatever the application does when idle after them are over. Checked ten
/// times a second from the event loop, so the checking costs next to nothing.
void settle(int minimum) {
  QElapsedTimer all;
  all.start();
  long ticks = cpuTicks();
  QElapsedTimer quiet;
  quiet.start();
  QEventLoop loop;
  QTimer check;
  check.setInterval(100);
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (const long t = cpuTicks(); t != ticks) {
      ticks = t;
      quiet.restart();
    }
    if ((all.elapsed() >= minimum && quiet.elapsed() > 1500) || all.elapsed() > minimum + 15'000) loop.quit();
  });
  check.start();
  loop.exec();
}

/// Notes the first paint of anything after the pick (the first frame of the
/// opening: an overlay's outline starting to grow) and the first paint of the
/// picker's content: the panel's view or an overlay's body.
class PaintWatch : public QObject {
 public:
  bool painted = false;
  std::optional<Clock::time_point> firstFrame;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      if (!firstFrame) firstFrame = Clock::now();
      if (watched->inherits("BrumletBar::PickerView") || watched->inherits("BrumletBar::IslandBody")) painted = true;
    }
    return QObject::eventFilter(watched, event);
  }
};

/// The main thread's CPU time so far, in ms.
double threadCpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Opening {
  double wallMs = 0;
  double frameMs = 0;  ///< to the first frame of the opening
  double cpuMs = 0;  ///< the main thread's share: what a loaded machine hides in the wall time
};

/// The pick action to the picker drawn; none when it was not drawn in time.
std::optional<Opening> open(BrumletBar::AppDelegate& delegate, PaintWatch& watch) {
  watch.painted = false;
  watch.firstFrame.reset();
  // Wakes the loop below at the deadline when nothing else does.
  QTimer deadline;
  deadline.setSingleShot(true);
  deadline.start(kDeadline);
  const double cpu = threadCpuMs();
  const auto start = Clock::now();
  delegate.pick();
  // The paint and the flush that follows it happen in the same pass of the
  // event loop: once it returns the frame is with the X server. Each pass
  // waits for events (QCoreApplication::processEvents with a time would poll
  // without waiting, and the bench's own spinning would count as the
  // application's CPU).
  while (!watch.painted) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!deadline.isActive()) return std::nullopt;
  }
  const auto ms = [start](Clock::time_point at) { return std::chrono::duration<double, std::milli>(at - start).count(); };
  const double cpuMs = threadCpuMs() - cpu;
  const auto drawn = Clock::now();
  return Opening{ms(drawn), ms(watch.firstFrame.value_or(drawn)), cpuMs};
}

/// The child's work: one application in `mode`, opened twice. Prints the
/// first opening's wall and CPU ms, then the later one's.
int measureIn(PresentationMode::Value mode) {
  std::unique_ptr<BrumletKit::Defaults> defaults = BrumletKit::Defaults::inMemory();
  BrumletKit::AppNotifications hub;
  PresentationMode(mode).save(*defaults);

  BrumletBar::AppDelegate::Wiring parts;
  parts.defaults = defaults.get();
  parts.notifications = &hub;
  parts.locate = [] { return std::optional(BrumletKit::BmClient(QStringLiteral(BRUMLET_BIN_DIR "/bm"))); };
  // No key grabs and no bus: the pick action is run as the shortcut runs it.
  parts.hotKeys = std::make_unique<BrumletBar::HotKeys>(std::make_unique<FreeKeys>());
  parts.makeOnboarding = [](const BrumletKit::BmClient&) { return nullptr; };
  parts.makeNotifier = [](BrumletBar::Notifier::CopyAction copy) {
    return std::make_unique<BrumletBar::Notifier>(std::move(copy), QDBusConnection(u"no bus"_qs));
  };
  parts.hasTray = [] { return true; };
  BrumletBar::AppDelegate delegate(std::move(parts));
  delegate.applicationDidFinishLaunching();
  settle(2000);

  PaintWatch watch;
  qApp->installEventFilter(&watch);
  const std::optional<Opening> first = open(delegate, watch);
  if (!first) return 1;
  settle(1000);
  delegate.pick();  // closes it
  // The release a little after closing, and anything else a close leaves.
  settle(3000);
  const std::optional<Opening> later = open(delegate, watch);
  if (!later) return 1;
  settle(500);
  delegate.pick();
  // The first-frame figures come last: a build of this bench from before
  // them prints only the first four.
  std::printf("%.3f %.3f %.3f %.3f %.3f %.3f\n", first->wallMs, first->cpuMs, later->wallMs, later->cpuMs,
              first->frameMs, later->frameMs);
  std::fflush(stdout);
  return 0;
}

struct Figures {
  Opening first, later;
  bool ok = false;
};

/// One child process per presentation and program, shared by its benchmarks:
/// this program, or with `other` the program BRUMLET_PICKER_OPEN_BEFORE names.
const Figures& figures(const char* name, bool other = false) {
  static std::map<std::string, Figures> done;
  const std::string key = std::string(name) + (other ? "/before" : "");
  if (auto it = done.find(key); it != done.end()) return it->second;
  Figures f;
  char self[4096];
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (const char* before = std::getenv("BRUMLET_PICKER_OPEN_BEFORE"); other && before) {
    n = static_cast<ssize_t>(std::min(std::strlen(before), sizeof self - 1));
    std::memcpy(self, before, static_cast<std::size_t>(n));
  }
  int out[2];
  if (n > 0 && ::pipe(out) == 0) {
    self[n] = '\0';
    std::string arg = std::string("--presentation=") + name;
    char* args[] = {self, arg.data(), nullptr};
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = -1;
    const bool spawned = ::posix_spawn(&pid, self, &actions, nullptr, args, environ) == 0;
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t got; spawned && (got = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    ::close(out[0]);
    int status = 0;
    if (spawned && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      f.ok = std::sscanf(text.c_str(), "%lf %lf %lf %lf %lf %lf", &f.first.wallMs, &f.first.cpuMs, &f.later.wallMs,
                         &f.later.cpuMs, &f.first.frameMs, &f.later.frameMs) >= 4;
    }
  }
  if (f.ok) {
    std::fprintf(stderr,
                 "%s: first opening %.1f ms (main thread %.1f ms of CPU, first frame at %.1f), later %.1f ms (%.1f, %.1f); "
                 "goal %.0f ms\n",
                 key.c_str(), f.first.wallMs, f.first.cpuMs, f.first.frameMs, f.later.wallMs, f.later.cpuMs,
                 f.later.frameMs, kGoalMs);
  }
  return done.emplace(key, f).first->second;
}

void report(benchmark::State& state, const char* name, Opening Figures::*which, bool other = false) {
  const Figures& f = figures(name, other);
  for (auto _ : state) benchmark::DoNotOptimize(f.ok);
  if (!f.ok) return state.SkipWithError("the picker was not drawn");
  state.counters["drawn_ms"] = (f.*which).wallMs;
  state.counters["cpu_ms"] = (f.*which).cpuMs;
  state.counters["frame_ms"] = (f.*which).frameMs;
  state.counters["goal_ms"] = kGoalMs;
}

}  // namespace

int main(int argc, char** argv) {
  if (!brumlet_bench::underXvfb(argc, argv)) return 127;
  ::setenv("BRUMLET_HOME", bench::store_dir().c_str(), 1);
  ::setenv("BRUMLET_CONFIG", "/nonexistent", 1);
  const std::string prefix = "--presentation=";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!arg.starts_with(prefix)) continue;
    for (const Presentation& p : kPresentations) {
      if (arg.substr(prefix.size()) == p.name) {
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        return measureIn(p.mode);
      }
    }
    return 2;
  }
  bench::build_store(bench::store_dir());
  for (const Presentation& p : kPresentations) {
    benchmark::RegisterBenchmark((std::string("BM_FirstOpening/") + p.name).c_str(),
                                 [name = p.name](benchmark::State& s) { report(s, name, &Figures::first); })
        ->Iterations(1);
    benchmark::RegisterBenchmark((std::string("BM_LaterOpening/") + p.name).c_str(),
                                 [name = p.name](benchmark::State& s) { report(s, name, &Figures::later); })
        ->Iterations(1);
    if (std::getenv("BRUMLET_PICKER_OPEN_BEFORE")) {
      benchmark::RegisterBenchmark((std::string("BM_FirstOpeningBefore/") + p.name).c_str(),
                                   [name = p.name](benchmark::State& s) { report(s, name, &Figures::first, true); })
          ->Iterations(1);
      benchmark::RegisterBenchmark((std::string("BM_LaterOpeningBefore/") + p.name).c_str(),
                                   [name = p.name](benchmark::State& s) { report(s, name, &Figures::later, true); })
          ->Iterations(1);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
