// `bm search` when nothing matches: the worst case, where the outputs of the
// last 200 commands are all examined. Each of the 200 commands keeps 5 MiB of
// output (a 1 MiB head, a gap, a 4 MiB tail) of coloured log lines. The store
// is built once under $BM_SEARCH_BENCH_DIR (default /tmp/bm-search-bench)
// and reused.
//
//   cmake --build build --target search_bench bm && build/bin/search_bench
//
// The baseline, measured in the same iteration: reading the same 200 output
// files from disk into memory (warm cache, as the search meets them).
// Counters: `search_ms` (one bm process, start to exit), `read_ms`,
// `ratio` = search_ms / read_ms, and `bm_cpu_ms` (the search's threads
// together). Target: search_ms under 1000.
//
// BM_SearchOneMatchInTwoLargeOutputs: 50 commands, two of them with 200,000
// coloured log lines each, one word of which matches in one of the two
// (store under $BM_SEARCH_LARGE_BENCH_DIR, default /tmp/bm-search-large-bench).
// Wall time per bm run; `scripts/bench` compares it with the baseline build.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/bm_process.hpp"
#include "core/blob.hpp"
#include "platform/fd.hpp"
#include "core/store.hpp"

namespace {

namespace fs = std::filesystem;
namespace blob = brumlet_core::blob;

constexpr int kCommands = 200;
constexpr size_t kHead = 1 << 20;
constexpr size_t kTail = 4 << 20;

fs::path store_dir() {
  const char* d = std::getenv("BM_SEARCH_BENCH_DIR");
  return d && *d ? fs::path(d) : fs::path("/tmp/bm-search-bench");
}

// A build-log line with colours, a path, a hash and a timing: about as
// compressible as real ones.
std::string log_line(std::mt19937_64& rng) {
  static const char* words[] = {"Compiling", "Linking", "warning:", "src/main.c", "ok", "test", "passed",
                                "Downloading", "Resolving", "done", "target", "release", "debug", "build"};
  std::string out;
  char hex[17];
  if (rng() % 4 == 0) out += "\x1b[32m";
  out += words[rng() % 14];
  if (out.back() == 'm' && out[out.size() - 2] == '2') out += "\x1b[0m";
  out += ' ';
  std::snprintf(hex, sizeof(hex), "%016llx", static_cast<unsigned long long>(rng()));
  out += hex;
  out += " \x1b[0m";
  out += std::to_string(rng() % 100000);
  out += "ms\r\n";
  return out;
}

// Such lines, cut to `bytes`.
std::string log_text(std::mt19937_64& rng, size_t bytes) {
  std::string out;
  out.reserve(bytes + 128);
  while (out.size() < bytes) out += log_line(rng);
  out.resize(bytes);
  return out;
}

namespace store = brumlet_core::store;

template <class Result>
void ok(const Result& result) {
  if (!result) {
    std::fprintf(stderr, "store: %s\n", result.error().text().c_str());
    std::exit(1);
  }
}

const std::string kSession(32, 'a');

// A new store in `dir` with one session, or none when a complete one is
// there already.
std::optional<store::Store> new_store(const fs::path& dir) {
  if (fs::exists(dir / ".complete")) return std::nullopt;
  fs::remove_all(dir);
  auto db = store::Store::open(dir);
  ok(db);
  ok(db->start_session({kSession, 1000, "/dev/pts/1", "kitty"}));
  return std::move(*db);
}

// Command `i` (one a minute) with its output file, finished.
void add_command(store::Store& db, int i, const std::string& cmd, const std::string& file, std::uint64_t bytes,
                 std::uint64_t omitted = 0) {
  const auto start = store::Clock::time_point(std::chrono::milliseconds(1'700'000'000'000 + std::int64_t{i} * 60'000));
  auto row = db.insert_running(kSession, cmd, "/src", start, static_cast<std::uint64_t>(i));
  ok(row);
  store::CommandEnd end;
  end.ended_at = start + std::chrono::milliseconds(1234);
  end.exit_code = 0;
  end.bytes = bytes;
  end.omitted = omitted;
  end.cols = 120;
  end.rows = 40;
  ok(db.finish_encoded(*row, end, {}, file));
}

void build_store(const fs::path& dir) {
  auto db = new_store(dir);
  if (!db) return;
  // A few different outputs, each stored under many commands: the files are
  // separate, the set-up stays quick.
  std::mt19937_64 rng(7);
  std::vector<std::string> files;
  for (int i = 0; i < 4; ++i) {
    blob::Blob b{{blob::BlobEvent{blob::BlobEvent::Bytes{log_text(rng, kHead)}},
                  blob::BlobEvent{blob::BlobEvent::Gap{123'456'789}},
                  blob::BlobEvent{blob::BlobEvent::Bytes{log_text(rng, kTail)}}},
                 120,
                 40};
    files.push_back(b.encode().value());
  }
  for (int i = 1; i <= kCommands; ++i)
    add_command(*db, i, "make --case " + std::to_string(i), files[static_cast<size_t>(i) % files.size()],
                kHead + kTail + 123'456'789, 123'456'789);
  std::ofstream(dir / ".complete") << "ok\n";
}

double ms_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

void BM_SearchNoMatchVsReadingTheOutputs(benchmark::State& state) {
  const fs::path dir = store_dir();
  build_store(dir);
  std::vector<fs::path> blobs;
  for (const auto& e : fs::directory_iterator(dir / "blobs")) blobs.push_back(e.path());

  bench::BmProcess bm({"--json", "search", "no-such-word", "-n", "20", "--json"}, dir);

  // The cheapest read there is: each file whole into one reused buffer.
  std::string buffer;
  auto read_all = [&] {
    size_t total = 0;
    for (const auto& p : blobs) {
      brumlet_platform::fd::UniqueFd fd(::open(p.c_str(), O_RDONLY | O_CLOEXEC));
      buffer.resize(fs::file_size(p));
      for (size_t got = 0; got < buffer.size();) {
        const ssize_t n = ::read(fd.get(), buffer.data() + got, buffer.size() - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
      total += buffer.size();
    }
    benchmark::DoNotOptimize(total);
  };
  read_all();  // both measure warm files, as a search right after the commands meets them

  double read_ms = 0, search_ms = 0, bm_cpu_ms = 0;
  for (auto _ : state) {
    auto t = std::chrono::steady_clock::now();
    read_all();
    read_ms += ms_since(t);

    t = std::chrono::steady_clock::now();
    // No match is status 0 with an empty list.
    const bool ok = bm.run_once(bm_cpu_ms);
    search_ms += ms_since(t);
    if (!ok) {
      state.SkipWithError("bm failed");
      break;
    }
  }
  state.counters["search_ms"] = benchmark::Counter(search_ms, benchmark::Counter::kAvgIterations);
  state.counters["read_ms"] = benchmark::Counter(read_ms, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = read_ms > 0 ? search_ms / read_ms : 0;
  // All threads of the search together: steadier than wall time on a shared machine.
  state.counters["bm_cpu_ms"] = benchmark::Counter(bm_cpu_ms, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_SearchNoMatchVsReadingTheOutputs)->Unit(benchmark::kMillisecond)->Iterations(5);

fs::path large_store_dir() {
  const char* d = std::getenv("BM_SEARCH_LARGE_BENCH_DIR");
  return d && *d ? fs::path(d) : fs::path("/tmp/bm-search-large-bench");
}

constexpr int kLargeCommands = 50;
constexpr int kLargeLines = 200'000;
constexpr const char* kLargeNeedle = "frobnicated";

// `lines` whole log lines; line `marked` (when below `lines`) carries the
// needle before its timing's end.
std::string log_lines(std::mt19937_64& rng, int lines, int marked) {
  std::string out;
  for (int i = 0; i < lines; ++i) {
    std::string line = log_line(rng);
    if (i == marked) line.insert(line.size() - 4, std::string(" ") + kLargeNeedle);
    out += line;
  }
  return out;
}

void build_large_store(const fs::path& dir) {
  auto db = new_store(dir);
  if (!db) return;
  std::mt19937_64 rng(11);
  for (int i = 1; i <= kLargeCommands; ++i) {
    // The two large outputs sit among the newest; the newer one holds the word.
    const bool large = i == kLargeCommands - 3 || i == kLargeCommands - 1;
    const std::string text = large ? log_lines(rng, kLargeLines, i == kLargeCommands - 1 ? kLargeLines / 2 : -1)
                                   : log_lines(rng, 20, -1);
    const blob::Blob b{{blob::BlobEvent{blob::BlobEvent::Bytes{text}}}, 120, 40};
    add_command(*db, i, "make --step " + std::to_string(i), b.encode().value(), text.size());
  }
  std::ofstream(dir / ".complete") << "ok\n";
}

void BM_SearchOneMatchInTwoLargeOutputs(benchmark::State& state) {
  const fs::path dir = large_store_dir();
  build_large_store(dir);
  bench::BmProcess bm({"--json", "search", kLargeNeedle, "-n", "20", "--json"}, dir);
  double bm_cpu_ms = 0;
  for (auto _ : state) {
    if (!bm.run_once(bm_cpu_ms)) {
      state.SkipWithError("bm failed");
      break;
    }
  }
  state.counters["bm_cpu_ms"] = benchmark::Counter(bm_cpu_ms, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_SearchOneMatchInTwoLargeOutputs)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
