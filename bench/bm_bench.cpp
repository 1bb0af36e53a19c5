// bm as the application runs it: one process per request over a large
// store. The synthetic store (100,000 commands in 50 sessions, an output file
// for every command, ~1 GiB of them by default), made through the core store
// API, is built once under
// $BM_BENCH_DIR (default /tmp/bm-bench-store) and reused. BM_BENCH_BLOB_KIB
// sets the compressed size of each output file (default 10 KiB).
//
//   cmake --build build --target bm_bench bm && build/bin/bm_bench
//
// `bm --version` is the baseline: the cost of starting the program at all.
// Wall time per run, and `bm_cpu_ms`: the child's user + system CPU time.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/bm_process.hpp"
#include "core/blob.hpp"
#include "core/store.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kCommands = 100'000;
constexpr int kSessions = 50;

fs::path store_dir() {
  const char* d = std::getenv("BM_BENCH_DIR");
  return d && *d ? fs::path(d) : fs::path("/tmp/bm-bench-store");
}

size_t blob_kib() {
  const char* v = std::getenv("BM_BENCH_BLOB_KIB");
  return v && *v ? static_cast<size_t>(std::atoi(v)) : 10;
}

// Output that compresses about as well as real build logs with hashes and
// timings in them: words from a small vocabulary plus random hex.
std::string output_text(std::mt19937_64& rng, size_t raw_bytes) {
  static const char* words[] = {"compiling", "linking", "warning:", "src/main.c", "ok", "test", "passed",
                                "Downloading", "Resolving", "done", "target", "release", "debug", "build"};
  std::string out;
  out.reserve(raw_bytes + 128);
  char hex[17];
  while (out.size() < raw_bytes) {
    out += words[rng() % 14];
    out += ' ';
    std::snprintf(hex, sizeof(hex), "%016llx", static_cast<unsigned long long>(rng()));
    out += hex;
    out += ' ';
    out += std::to_string(rng() % 100000);
    out += "\r\n";
  }
  return out;
}

// Made by the core store API, as the wrapper makes it.
void build_store(const fs::path& dir) {
  namespace store = brumlet_core::store;
  const fs::path done = dir / ".complete";
  if (fs::exists(done)) return;
  fs::remove_all(dir);
  auto db = store::Store::open(dir);
  if (!db) {
    std::fprintf(stderr, "store: %s\n", db.error().text().c_str());
    std::exit(1);
  }
  auto ok = [](const auto& result) {
    if (!result) {
      std::fprintf(stderr, "store: %s\n", result.error().text().c_str());
      std::exit(1);
    }
  };
  for (int s = 0; s < kSessions; ++s) {
    char id[33];
    std::snprintf(id, sizeof(id), "%032x", s + 1);
    ok(db->start_session({id, 1000, "/dev/pts/1", "kitty"}));
  }
  static const char* programs[] = {"make", "cargo build", "npm test", "git status", "ls -la", "pytest -x",
                                   "docker compose up", "go test ./...", "kubectl get pods", "rg TODO"};
  std::mt19937_64 rng(42);
  const size_t target = blob_kib() * 1024;
  for (int i = 1; i <= kCommands; ++i) {
    char sid[33];
    std::snprintf(sid, sizeof(sid), "%032x", i % kSessions + 1);
    const std::string cmd = std::string(programs[i % 10]) + " --case " + std::to_string(i);
    // Random hex compresses to about half its size.
    const std::string text = output_text(rng, target * 2);
    const brumlet_core::blob::Blob b{{{brumlet_core::blob::BlobEvent::Bytes{text}}}, 120, 40};
    const std::string file = b.encode().value();
    const auto start = store::Clock::time_point(std::chrono::milliseconds(1'700'000'000'000 + std::int64_t{i} * 60'000));
    auto row = db->insert_running(sid, cmd, "/home/u/src/project", start, static_cast<std::uint64_t>(i / kSessions + 1));
    ok(row);
    store::CommandEnd end;
    end.ended_at = start + std::chrono::milliseconds(1234);
    end.exit_code = i % 7 == 0 ? 1 : 0;
    end.bytes = text.size();
    end.cols = 120;
    end.rows = 40;
    ok(db->finish_encoded(*row, end, {}, file));
  }
  std::ofstream(done) << "ok\n";
}

// One run of bm, output to /dev/null; the time is the process's whole life.
void run_bm(benchmark::State& state, std::vector<std::string> args) {
  build_store(store_dir());
  bench::BmProcess bm(std::move(args), store_dir());
  double cpu_ms = 0;
  for (auto _ : state) {
    if (!bm.run_once(cpu_ms)) {
      state.SkipWithError("bm failed");
      break;
    }
  }
  // The child's own CPU time: steadier than wall time on a shared machine.
  state.counters["bm_cpu_ms"] = benchmark::Counter(cpu_ms, benchmark::Counter::kAvgIterations);
}

void BM_Version(benchmark::State& s) { run_bm(s, {"--version"}); }
void BM_LatestSmart(benchmark::State& s) { run_bm(s, {"--json", "--global", "--mode", "smart"}); }
void BM_List100(benchmark::State& s) { run_bm(s, {"--json", "--list", "100", "--global"}); }
void BM_SearchCommandLines(benchmark::State& s) { run_bm(s, {"--json", "search", "cargo", "-n", "20", "--json"}); }
void BM_SearchOutputToo(benchmark::State& s) { run_bm(s, {"--json", "search", "no-such-word", "-n", "20", "--json"}); }
void BM_SessionsAll(benchmark::State& s) { run_bm(s, {"--json", "sessions", "--all"}); }

BENCHMARK(BM_Version)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_LatestSmart)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_List100)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SearchCommandLines)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SearchOutputToo)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SessionsAll)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
