// What the wrapper costs the terminal: bulk output and the echo of one key,
// through brumlet-shell and through one plain pseudo-terminal hop
// (`script -qfec`), both on the same kind of outer terminal that this
// program reads as fast as it can. bench/wrapper_bench.sh runs it and reports
// the ratios.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/outer_terminal.hpp"

namespace {

namespace fs = std::filesystem;

// BRUMLET_BIN_DIR is a string fixed at build time, so the benchmark measures the brumlet-shell in
// that folder, not one found through PATH.
const std::string kWrapper = std::string(BRUMLET_BIN_DIR) + "/brumlet-shell";

struct Fixture {
  fs::path dir;
  fs::path file;
  std::size_t file_size = 0;
  fs::path cat_shell, echo_shell;

  Fixture() {
    dir = fs::temp_directory_path() / ("brumlet-wrapper-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir / "home");
    const std::size_t mib = std::getenv("BRUMLET_BENCH_MIB") ? std::stoul(std::getenv("BRUMLET_BENCH_MIB")) : 200;
    file = dir / "bulk.txt";
    std::ofstream out(file);
    std::string line = "0123456789 the quick brown fox jumps over the lazy dog, again and again ...\n";
    // Whole lines of 76 bytes are written until the target is reached, so the file can end
    // slightly above it: for 1 MiB, 13798 lines make 1048648 bytes. bulk() therefore compares with
    // the measured size.
    for (std::size_t n = 0; n < mib * 1024 * 1024; n += line.size()) out << line;
    // Closing flushes the stream's buffer; without it the size read next could miss the tail.
    out.close();
    file_size = fs::file_size(file);
    // "Shells" for the wrapper: one that prints the file, one that echoes keys.
    cat_shell = dir / "cat-file";
    std::ofstream(cat_shell) << "#!/bin/sh\nexec cat " << file.string() << "\n";
    echo_shell = dir / "echo-keys";
    // cat throws its input away, so a key that comes back is the pseudo-terminal's own echo and
    // not program output.
    std::ofstream(echo_shell) << "#!/bin/sh\nexec cat >/dev/null\n";
    fs::permissions(cat_shell, fs::perms::owner_all);
    fs::permissions(echo_shell, fs::perms::owner_all);
  }
  // The error_code overload keeps a failed removal from throwing out of a destructor.
  ~Fixture() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  std::vector<std::string> env(const fs::path& shell) const {
    return {"PATH=/usr/bin:/bin", "HOME=" + (dir / "home").string(), "TERM=xterm-256color",
            "BRUMLET_HOME=" + (dir / "home/data").string(), "BRUMLET_SHELL=" + shell.string(),
            "SHELL=" + shell.string()};
  }
};

// Built on the first call, so the file is written once for all benchmarks, and removed at normal
// program exit.
Fixture& fixture() {
  static Fixture f;
  return f;
}

using Outer = brumlet_bench::OuterTerminal;

// Starting the program is part of the timed loop, as is reading its output to the end.
void bulk(benchmark::State& state, bool wrapped) {
  auto& f = fixture();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::vector<std::string> argv = wrapped ? std::vector<std::string>{kWrapper}
                                            : std::vector<std::string>{"/usr/bin/script", "-qfec",
                                                                       "cat " + f.file.string(), "/dev/null"};
    Outer outer(argv, f.env(f.cat_shell));
    if (!outer.started) {
      state.SkipWithError("cannot start the program");
      return;
    }
    bytes = outer.drain();
  }
  // More bytes than the file holds are normal, since a terminal turns each newline into carriage
  // return and newline; only fewer mean loss.
  if (bytes < f.file_size) state.SkipWithError("output went missing");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.file_size));
}

void echo(benchmark::State& state, bool wrapped) {
  auto& f = fixture();
  std::vector<std::string> argv = wrapped ? std::vector<std::string>{kWrapper}
                                          : std::vector<std::string>{"/usr/bin/script", "-qfec",
                                                                     f.echo_shell.string(), "/dev/null"};
  Outer outer(argv, f.env(f.echo_shell));
  if (!outer.started) {
    state.SkipWithError("cannot start the program");
    return;
  }
  // Settle: one key must come back before the clock starts.
  if (::write(outer.pair.master.get(), "a", 1) != 1 || !outer.await("a", std::chrono::seconds(5))) {
    state.SkipWithError("no echo");
    return;
  }
  // Each key waits for its echo before the next is sent, so an iteration is one full round trip.
  for (auto _ : state) {
    if (::write(outer.pair.master.get(), "x", 1) != 1 || !outer.await("x", std::chrono::seconds(5))) {
      state.SkipWithError("no echo");
      return;
    }
  }
}

// Real time is used because the work happens in child processes, which this process's CPU time
// would leave out.
BENCHMARK_CAPTURE(bulk, wrapper, true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(bulk, script, false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(echo, wrapper, true)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(2000);
BENCHMARK_CAPTURE(echo, script, false)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(2000);

}  // namespace
