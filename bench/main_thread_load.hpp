// What an idle-looking program costs while the event loop runs: the
// process's CPU time and the main thread's context switches, for the
// benchmarks that hold a window up and watch it (the pulsing lights).
#pragma once

#include <sys/resource.h>

#include <ctime>
#include <utility>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace brumlet_bench {

/// The process's CPU time so far, all threads, in seconds.
inline double cpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

/// The calling thread's voluntary and involuntary context switches so far.
inline std::pair<long, long> threadSwitches() {
  rusage usage{};
  ::getrusage(RUSAGE_THREAD, &usage);
  return {usage.ru_nvcsw, usage.ru_nivcsw};
}

/// The event loop's cost over `seconds` of running it.
struct LoopLoad {
  double cpu = 0;  ///< seconds of CPU, all threads
  double wall = 0;
  long waits = 0;      ///< the main thread's voluntary switches: each a wait that ended
  long preempted = 0;  ///< its involuntary ones, which follow the machine's load

  LoopLoad& operator+=(const LoopLoad& o) {
    cpu += o.cpu;
    wall += o.wall;
    waits += o.waits;
    preempted += o.preempted;
    return *this;
  }
};

/// Runs the event loop for `seconds` (from the main thread) and says what it cost.
inline LoopLoad runLoop(int seconds) {
  QEventLoop loop;
  const double cpu0 = cpuSeconds();
  const auto [waits0, preempted0] = threadSwitches();
  QElapsedTimer clock;
  clock.start();
  QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
  loop.exec();
  LoopLoad load;
  load.wall = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  load.cpu = cpuSeconds() - cpu0;
  const auto [waits1, preempted1] = threadSwitches();
  load.waits = waits1 - waits0;
  load.preempted = preempted1 - preempted0;
  return load;
}

/// `cpu_percent`: the CPU time over the wall time; `wakeups_per_s` and
/// `preempted_per_s`: the main thread's switches a second.
inline void report(benchmark::State& state, const LoopLoad& load) {
  state.counters["cpu_percent"] = 100.0 * load.cpu / load.wall;
  state.counters["wakeups_per_s"] = static_cast<double>(load.waits) / load.wall;
  state.counters["preempted_per_s"] = static_cast<double>(load.preempted) / load.wall;
}

}  // namespace brumlet_bench
