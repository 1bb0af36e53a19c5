// The application's memory around one opening of the picker, over the
// synthetic 100k-command store (bench/synthetic_store.hpp): the real
// BrumletBar started in a home of its own, settled, its memory read from
// /proc/<pid>/smaps_rollup before the picker opens, while it is open (its
// load and preview in) and after it closed, then opened and closed once more.
// Four presentations: the picker panel (menu-bar mode, with a tray host on
// the bus), the floating bubble, Linux's default, whose picker is the
// expanded island, the island itself and the side dock (their pickers open
// in place). `ratio` is the Pss after closing over the Pss before opening, both
// measured in this run; every figure is also printed on stderr.
//
// The program copy runs beside a bm that logs each run, so the bench knows
// when the picker's preview was asked for; its pages are its own, so another
// BrumletBar on the machine does not share (and lower) its Pss.
// BRUMLET_PICKER_MEMORY_PROGRAM=<path> measures another build's BrumletBar
// (against the same bm); BRUMLET_PICKER_MEMORY_SMAPS=<folder> keeps every
// stage's /proc/<pid>/smaps there; BRUMLET_PICKER_MEMORY_AT=<program> runs
// that program with the pid and the stage's name (before, open, closed,
// reopened, closed-again) at each reading and waits for it (a heap profiler's
// snapshot, gdb's malloc_info).
//
// Runs under Xvfb and a private session bus, started by itself when needed:
//   cmake --build build --target picker_memory_bench && build/bin/picker_memory_bench
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/synthetic_store.hpp"
#include "tests/BrumletBar/rig/Spin.hpp"
#include "tests/BrumletBar/rig/StatusNotifierHost.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

/// How long any one step may take on a loaded machine, in ms.
constexpr int kDeadline = 60'000;

/// What smaps_rollup says of a process, in MiB.
struct Memory {
  double rss = 0, pss = 0, anon = 0;
};

std::optional<Memory> memoryOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  if (!in) return std::nullopt;
  Memory m;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string key;
    double kib = 0;
    if (!(fields >> key >> kib)) continue;  // the heading line
    if (key == "Rss:") m.rss = kib / 1024;
    else if (key == "Pss:") m.pss = kib / 1024;
    else if (key == "Anonymous:") m.anon = kib / 1024;
  }
  return m;
}

/// User and system time of the process so far, in clock ticks.
long cpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

pid_t spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  return ::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0 ? pid : -1;
}

bool runToEnd(const std::vector<std::string>& argv) {
  const pid_t pid = spawn(argv);
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool panelShown() {
  return runToEnd({"/usr/bin/sh", "-c", "xdotool search --onlyvisible --name '^Brumlet picker$' >/dev/null"});
}

struct Figures {
  Memory before, open, closed, reopened, closedAgain;
  double openMs = 0, reopenMs = 0;
  bool ok = false;
};

/// One application from start to end.
class App {
 public:
  App(const std::string& presentation) {
    char pattern[] = "/tmp/picker-memory-XXXXXX";
    root_ = ::mkdtemp(pattern);
    fs::create_directories(root_ / "home/.config/brumlet");
    fs::create_directories(root_ / "bin");
    fs::create_directories(root_ / "run");
    fs::permissions(root_ / "run", fs::perms::owner_all);
    std::ofstream(root_ / "home/.config/brumlet/BrumletBar.ini")
        << "[General]\npresentationMode=" << presentation << "\nonboardingDismissed=true\n";
    program_ = (root_ / "bin/BrumletBar").string();
    // BRUMLET_PICKER_MEMORY_PROGRAM: another build's program, to compare.
    const char* other = std::getenv("BRUMLET_PICKER_MEMORY_PROGRAM");
    fs::copy_file(other && *other ? other : BRUMLET_BIN_DIR "/BrumletBar", program_);
    std::ofstream(root_ / "bin/bm") << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"" << (root_ / "runs").string()
                                    << "\"\nexec " BRUMLET_BIN_DIR "/bm \"$@\"\n";
    fs::permissions(root_ / "bin/bm", fs::perms::owner_all);
    ::setenv("HOME", (root_ / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ / "home/.config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
    ::setenv("BRUMLET_HOME", bench::store_dir().c_str(), 1);
    ::setenv("BRUMLET_CONFIG", "/nonexistent", 1);
    pid_ = spawn({program_});
  }

  ~App() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      QDeadlineTimer deadline(10'000);
      while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (deadline.hasExpired()) {
          ::kill(pid_, SIGKILL);
          ::waitpid(pid_, &status, 0);
          break;
        }
        QThread::msleep(20);
      }
    }
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  pid_t pid() const { return pid_; }

  bool started() {
    return pid_ > 0 && brumlet_test::spinUntil([this] {
             QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
             return bus->isServiceRegistered(QStringLiteral("dev.brumlet.app")) &&
                    bus->servicePid(QStringLiteral("dev.brumlet.app")).value() == uint(pid_);
           }, kDeadline);
  }

  /// The pick action through a later start, as a link would bring it.
  bool pick() const { return runToEnd({program_, "brumlet://pick"}); }

  std::size_t previewRuns() const {
    std::ifstream in(root_ / "runs");
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);)
      if (line.find("--id ") != std::string::npos) ++n;
    return n;
  }

  /// Waits at least `minimum` ms, then until neither a bm run nor a CPU tick
  /// came for 1.5 s.
  void settle(int minimum) const {
    QThread::msleep(minimum);
    std::size_t runs = lines();
    long ticks = cpuTicks(pid_);
    auto quietSince = Clock::now();
    brumlet_test::spinUntil([&] {
      const std::size_t r = lines();
      const long t = cpuTicks(pid_);
      if (r != runs || t != ticks) {
        runs = r;
        ticks = t;
        quietSince = Clock::now();
      }
      return Clock::now() - quietSince > std::chrono::milliseconds(1500);
    }, kDeadline);
  }

 private:
  std::size_t lines() const {
    std::ifstream in(root_ / "runs");
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
  }

  fs::path root_;
  std::string program_;
  pid_t pid_ = -1;
};

/// Opens the picker and waits for its preview (and, for the panel, its window).
std::optional<double> open(const App& app, bool panel) {
  const std::size_t previews = app.previewRuns();
  const auto start = Clock::now();
  if (!app.pick()) return std::nullopt;
  if (!brumlet_test::spinUntil([&] { return app.previewRuns() > previews && (!panel || panelShown()); }, kDeadline)) return std::nullopt;
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

const char* label(const std::string& presentation) {
  if (presentation == "menuBar") return "picker panel";
  if (presentation == "island") return "island";
  if (presentation == "edge") return "side dock";
  return "floating bubble";
}

Figures measure(const std::string& presentation) {
  Figures f;
  const bool panel = presentation == "menuBar";
  App app(presentation);
  if (!app.started()) return f;
  app.settle(2000);
  auto read = [&app, &presentation](Memory& into, const char* stage) {
    if (const char* keep = std::getenv("BRUMLET_PICKER_MEMORY_SMAPS"); keep && *keep) {
      std::ifstream in("/proc/" + std::to_string(app.pid()) + "/smaps");
      std::ofstream(fs::path(keep) / (presentation + "." + stage)) << in.rdbuf();
    }
    if (const char* at = std::getenv("BRUMLET_PICKER_MEMORY_AT"); at && *at) {
      runToEnd({at, std::to_string(app.pid()), presentation + "." + stage});
    }
    const auto m = memoryOf(app.pid());
    if (m) into = *m;
    return m.has_value();
  };
  if (!read(f.before, "before")) return f;
  const auto first = open(app, panel);
  if (!first) return f;
  f.openMs = *first;
  app.settle(1000);
  read(f.open, "open");
  if (!app.pick()) return f;
  if (panel && !brumlet_test::spinUntil([] { return !panelShown(); }, kDeadline)) return f;
  // Work the close leaves behind (results still under way, freeing) ends
  // within a few seconds.
  app.settle(3000);
  read(f.closed, "closed");
  // BRUMLET_PICKER_MEMORY_HOLD=<seconds>: time to look at the closed application (gdb, heaptrack's tools).
  if (const char* hold = std::getenv("BRUMLET_PICKER_MEMORY_HOLD"); hold && *hold) {
    std::fprintf(stderr, "closed: pid %d\n", int(app.pid()));
    QThread::sleep(static_cast<unsigned long>(std::atoi(hold)));
  }
  const auto second = open(app, panel);
  if (!second) return f;
  f.reopenMs = *second;
  app.settle(1000);
  read(f.reopened, "reopened");
  if (!app.pick()) return f;
  app.settle(3000);
  f.ok = read(f.closedAgain, "closed-again");
  std::fprintf(stderr,
               "%s: Pss %.1f before, %.1f open, %.1f closed (%.3fx), %.1f reopened, %.1f closed again (%.3fx) MiB; "
               "Rss %.1f → %.1f (%.3fx); anonymous %.1f → %.1f; open %.0f ms, reopen %.0f ms\n",
               label(presentation), f.before.pss, f.open.pss, f.closed.pss, f.closed.pss / f.before.pss,
               f.reopened.pss, f.closedAgain.pss, f.closedAgain.pss / f.before.pss, f.before.rss, f.closed.rss,
               f.closed.rss / f.before.rss, f.before.anon, f.closed.anon, f.openMs, f.reopenMs);
  return f;
}

/// One application per presentation and run, shared by its benchmarks.
const Figures& figures(const std::string& presentation) {
  static std::map<std::string, Figures> done;
  auto it = done.find(presentation);
  if (it == done.end()) it = done.emplace(presentation, measure(presentation)).first;
  return it->second;
}

void report(benchmark::State& state, const std::string& presentation, Memory Figures::*stage) {
  const Figures& f = figures(presentation);
  for (auto _ : state) benchmark::DoNotOptimize(f.ok);
  if (!f.ok) return state.SkipWithError("the picker did not open and close");
  const Memory& m = f.*stage;
  state.counters["pss_mib"] = m.pss;
  state.counters["rss_mib"] = m.rss;
  state.counters["anon_mib"] = m.anon;
  if (stage == &Figures::closed) {
    state.counters["ratio"] = f.closed.pss / f.before.pss;
    state.counters["rss_ratio"] = f.closed.rss / f.before.rss;
  }
  if (stage == &Figures::open) state.counters["open_ms"] = f.openMs;
  if (stage == &Figures::reopened) state.counters["reopen_ms"] = f.reopenMs;
}

void BM_PanelBeforeOpen(benchmark::State& s) { report(s, "menuBar", &Figures::before); }
void BM_PanelOpen(benchmark::State& s) { report(s, "menuBar", &Figures::open); }
void BM_PanelAfterClose(benchmark::State& s) { report(s, "menuBar", &Figures::closed); }
void BM_PanelReopened(benchmark::State& s) { report(s, "menuBar", &Figures::reopened); }
void BM_PanelAfterSecondClose(benchmark::State& s) { report(s, "menuBar", &Figures::closedAgain); }
void BM_BubbleBeforeOpen(benchmark::State& s) { report(s, "panel", &Figures::before); }
void BM_BubbleOpen(benchmark::State& s) { report(s, "panel", &Figures::open); }
void BM_BubbleAfterClose(benchmark::State& s) { report(s, "panel", &Figures::closed); }
void BM_BubbleReopened(benchmark::State& s) { report(s, "panel", &Figures::reopened); }
void BM_BubbleAfterSecondClose(benchmark::State& s) { report(s, "panel", &Figures::closedAgain); }
void BM_IslandBeforeOpen(benchmark::State& s) { report(s, "island", &Figures::before); }
void BM_IslandOpen(benchmark::State& s) { report(s, "island", &Figures::open); }
void BM_IslandAfterClose(benchmark::State& s) { report(s, "island", &Figures::closed); }
void BM_IslandReopened(benchmark::State& s) { report(s, "island", &Figures::reopened); }
void BM_IslandAfterSecondClose(benchmark::State& s) { report(s, "island", &Figures::closedAgain); }
void BM_DockBeforeOpen(benchmark::State& s) { report(s, "edge", &Figures::before); }
void BM_DockOpen(benchmark::State& s) { report(s, "edge", &Figures::open); }
void BM_DockAfterClose(benchmark::State& s) { report(s, "edge", &Figures::closed); }
void BM_DockReopened(benchmark::State& s) { report(s, "edge", &Figures::reopened); }
void BM_DockAfterSecondClose(benchmark::State& s) { report(s, "edge", &Figures::closedAgain); }

BENCHMARK(BM_PanelBeforeOpen)->Iterations(1);
BENCHMARK(BM_PanelOpen)->Iterations(1);
BENCHMARK(BM_PanelAfterClose)->Iterations(1);
BENCHMARK(BM_PanelReopened)->Iterations(1);
BENCHMARK(BM_PanelAfterSecondClose)->Iterations(1);
BENCHMARK(BM_BubbleBeforeOpen)->Iterations(1);
BENCHMARK(BM_BubbleOpen)->Iterations(1);
BENCHMARK(BM_BubbleAfterClose)->Iterations(1);
BENCHMARK(BM_BubbleReopened)->Iterations(1);
BENCHMARK(BM_BubbleAfterSecondClose)->Iterations(1);
BENCHMARK(BM_IslandBeforeOpen)->Iterations(1);
BENCHMARK(BM_IslandOpen)->Iterations(1);
BENCHMARK(BM_IslandAfterClose)->Iterations(1);
BENCHMARK(BM_IslandReopened)->Iterations(1);
BENCHMARK(BM_IslandAfterSecondClose)->Iterations(1);
BENCHMARK(BM_DockBeforeOpen)->Iterations(1);
BENCHMARK(BM_DockOpen)->Iterations(1);
BENCHMARK(BM_DockAfterClose)->Iterations(1);
BENCHMARK(BM_DockReopened)->Iterations(1);
BENCHMARK(BM_DockAfterSecondClose)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // A desktop and a session bus of its own: the later start that brings the
  // pick action reaches the application over the bus.
  if (!std::getenv("BRUMLET_PICKER_MEMORY_DESKTOP")) {
    ::setenv("BRUMLET_PICKER_MEMORY_DESKTOP", "1", 1);
    std::vector<std::string> command{"xvfb-run", "-a", "-s", "-screen 0 1440x900x24 -noreset", "dbus-run-session",
                                     "--config-file=" BRUMLET_SOURCE_DIR "/tests/support/session-bus.conf", "--"};
    for (int i = 0; i < argc; ++i) command.emplace_back(argv[i]);
    std::vector<char*> args;
    for (std::string& a : command) args.push_back(a.data());
    args.push_back(nullptr);
    ::execvp("xvfb-run", args.data());
    return 127;
  }
  QCoreApplication app(argc, argv);
  bench::build_store(bench::store_dir());
  // The tray host the menu-bar mode needs to show its picker panel; the
  // bubble's run has it too, and keeps its own presentation.
  brumlet_test::StatusNotifierHost host;
  if (!host.start()) {
    std::fprintf(stderr, "picker_memory_bench: no tray host on the bus\n");
    return 2;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
