// bm as the application runs it: one process per request over a large
// store, the synthetic one of bench/synthetic_store.hpp (100,000 commands in
// 50 sessions; $BM_BENCH_DIR, BM_BENCH_BLOB_KIB).
//
//   cmake --build build --target bm_bench bm && build/bin/bm_bench
//
// `bm --version` is the baseline: the cost of starting the program at all;
// the sqlite3 shell reading the newest row is the floor of `bm` with no
// command named (copy-latest).
// Wall time per run, and `bm_cpu_ms`: the child's user + system CPU time.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench/bm_process.hpp"
#include "bench/synthetic_store.hpp"

namespace {

using bench::build_store;
using bench::store_dir;

// One run of the program, output to /dev/null; the time is the process's
// whole life.
void run(benchmark::State& state, bench::BmProcess& program) {
  build_store(store_dir());
  double cpu_ms = 0;
  for (auto _ : state) {
    if (!program.run_once(cpu_ms)) {
      state.SkipWithError("the program failed");
      break;
    }
  }
  // The child's own CPU time: steadier than wall time on a shared machine.
  state.counters["bm_cpu_ms"] = benchmark::Counter(cpu_ms, benchmark::Counter::kAvgIterations);
}

void run_bm(benchmark::State& state, std::vector<std::string> args) {
  bench::BmProcess bm(std::move(args), store_dir());
  run(state, bm);
}

void BM_Version(benchmark::State& s) { run_bm(s, {"--version"}); }

// The floor of the newest command: the sqlite3 shell reading its row from
// the same store (no output file, no redaction, no cut).
void BM_SqliteNewestRow(benchmark::State& state) {
  bench::BmProcess sqlite("/usr/bin/sqlite3",
                          {"-readonly", (store_dir() / "db.sqlite").string(),
                           "SELECT * FROM commands ORDER BY id DESC LIMIT 1"},
                          store_dir());
  run(state, sqlite);
}
void BM_LatestSmart(benchmark::State& s) { run_bm(s, {"--json", "--global", "--mode", "smart"}); }
void BM_List100(benchmark::State& s) { run_bm(s, {"--json", "--list", "100", "--global"}); }
void BM_SearchCommandLines(benchmark::State& s) { run_bm(s, {"--json", "search", "cargo", "-n", "20", "--json"}); }
// Every output holds "linking" and no command line does: the twenty newest
// outputs each give their first line holding it.
void BM_SearchOutputMatch(benchmark::State& s) { run_bm(s, {"--json", "search", "linking", "-n", "20"}); }
void BM_SearchOutputToo(benchmark::State& s) { run_bm(s, {"--json", "search", "no-such-word", "-n", "20", "--json"}); }
void BM_SessionsAll(benchmark::State& s) { run_bm(s, {"--json", "sessions", "--all"}); }

BENCHMARK(BM_Version)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SqliteNewestRow)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_LatestSmart)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_List100)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SearchCommandLines)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SearchOutputMatch)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SearchOutputToo)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SessionsAll)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
