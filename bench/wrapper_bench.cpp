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

#include "platform/pty.hpp"

namespace {

namespace fs = std::filesystem;
namespace pty = brumlet_platform::pty;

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
    for (std::size_t n = 0; n < mib * 1024 * 1024; n += line.size()) out << line;
    out.close();
    file_size = fs::file_size(file);
    // "Shells" for the wrapper: one that prints the file, one that echoes keys.
    cat_shell = dir / "cat-file";
    std::ofstream(cat_shell) << "#!/bin/sh\nexec cat " << file.string() << "\n";
    echo_shell = dir / "echo-keys";
    std::ofstream(echo_shell) << "#!/bin/sh\nexec cat >/dev/null\n";
    fs::permissions(cat_shell, fs::perms::owner_all);
    fs::permissions(echo_shell, fs::perms::owner_all);
  }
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

Fixture& fixture() {
  static Fixture f;
  return f;
}

// An outer terminal running `argv` on its slave side.
struct Outer {
  pty::Pair pair;
  pty::Child child{-1};

  bool started = false;

  explicit Outer(const std::vector<std::string>& argv, std::vector<std::string> env) {
    auto opened = pty::open({40, 120});
    if (!opened) return;
    pair = std::move(*opened);
    auto c = pty::spawn(pair.slave, {argv.front(), argv, std::move(env), std::nullopt});
    if (!c) return;
    child = std::move(*c);
    pair.slave.reset();
    started = true;
  }
  ~Outer() {
    if (auto pid = child.pid()) {
      ::kill(*pid, SIGKILL);
      (void)child.wait();
    }
  }

  // Reads until the program is gone and its terminal empty; the bytes read.
  std::size_t drain() {
    static char buf[1 << 16];
    std::size_t total = 0;
    for (;;) {
      ssize_t n = ::read(pair.master.get(), buf, sizeof buf);
      if (n > 0) {
        total += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      break;  // EIO: no process holds the slave any more
    }
    (void)child.wait();
    return total;
  }

  // Waits until `byte` comes back; false after 5 s.
  bool await(char byte) {
    char buf[4096];
    for (;;) {
      struct pollfd p = {pair.master.get(), POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0) return false;
      ssize_t n = ::read(pair.master.get(), buf, sizeof buf);
      if (n <= 0) return false;
      for (ssize_t i = 0; i < n; ++i)
        if (buf[i] == byte) return true;
    }
  }
};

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
  if (::write(outer.pair.master.get(), "a", 1) != 1 || !outer.await('a')) {
    state.SkipWithError("no echo");
    return;
  }
  for (auto _ : state) {
    if (::write(outer.pair.master.get(), "x", 1) != 1 || !outer.await('x')) {
      state.SkipWithError("no echo");
      return;
    }
  }
}

BENCHMARK_CAPTURE(bulk, wrapper, true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(bulk, script, false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(echo, wrapper, true)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(2000);
BENCHMARK_CAPTURE(echo, script, false)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(2000);

}  // namespace
