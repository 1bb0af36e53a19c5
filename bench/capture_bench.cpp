// Throughput of the recording hot path: the marker parser alone and the whole
// capture (parser + head/tail) on 64 KiB reads, the size the output pump
// hands over, for plain text and for output dense with escape sequences.
// BM_Memcpy copies the same reads and is the baseline to compare against.
//
//   build/bin/capture_bench --benchmark_min_time=1
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>

#include "core/capture.hpp"
#include "core/marker.hpp"

namespace {

using brumlet_core::capture::Recorder;
using brumlet_core::marker::MarkerParser;

constexpr std::size_t kRead = 64 * 1024;
constexpr std::size_t kCorpus = 16 << 20;
const std::string kNonce = "0123456789abcdef0123456789abcdef";

// Build log lines: printable text and newlines, no escape byte.
std::string plain_corpus() {
  std::mt19937 rng(1);
  std::string out;
  out.reserve(kCorpus);
  while (out.size() < kCorpus) {
    out += "[" + std::to_string(rng() % 100000) + "] compiling src/module_" + std::to_string(rng() % 977) +
           ".cpp -O2 -Wall -Wextra\r\n";
  }
  out.resize(kCorpus);
  return out;
}

// Coloured listing: an SGR sequence every few bytes, a window title now and then.
std::string escape_corpus() {
  std::mt19937 rng(2);
  std::string out;
  out.reserve(kCorpus);
  while (out.size() < kCorpus) {
    out += "\x1b[01;3" + std::to_string(rng() % 8) + "mfile" + std::to_string(rng() % 1000) + "\x1b[0m  ";
    if (rng() % 16 == 0) out += "\x1b]0;user@host: ~/src\a\x1b[K\r\n";
  }
  out.resize(kCorpus);
  return out;
}

const std::string& corpus(bool escapes) {
  static const std::string plain = plain_corpus();
  static const std::string dense = escape_corpus();
  return escapes ? dense : plain;
}

std::string_view read_at(const std::string& data, std::size_t& pos) {
  if (pos + kRead > data.size()) pos = 0;
  std::string_view read(data.data() + pos, kRead);
  pos += kRead;
  return read;
}

void BM_Memcpy(benchmark::State& state) {
  const std::string& data = corpus(state.range(0) != 0);
  std::string destination(kRead, '\0');
  std::size_t pos = 0;
  for (auto _ : state) {
    const std::string_view read = read_at(data, pos);
    std::memcpy(destination.data(), read.data(), read.size());
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRead));
}

void BM_Parser(benchmark::State& state) {
  const std::string& data = corpus(state.range(0) != 0);
  MarkerParser parser(kNonce);
  std::size_t pos = 0;
  for (auto _ : state) {
    auto events = parser.feed(read_at(data, pos));
    benchmark::DoNotOptimize(events.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRead));
}

// A command in flight with the wrapper's limits: after the first 5 MiB every
// read goes through the parser and into the tail ring.
void BM_Recorder(benchmark::State& state) {
  const std::string& data = corpus(state.range(0) != 0);
  Recorder recorder(kNonce, {80, 24});
  const auto now = brumlet_core::capture::Clock::now();
  recorder.on_output_at("\x1b]7717;bm;" + kNonce + ";start;~make;~/src;1\a", now);
  std::size_t pos = 0;
  for (auto _ : state) {
    auto events = recorder.on_output_at(read_at(data, pos), now);
    benchmark::DoNotOptimize(events.data());
  }
  if (recorder.in_flight()->output.total() == 0) state.SkipWithError("nothing was captured");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRead));
}

BENCHMARK(BM_Memcpy)->ArgName("escapes")->Arg(0)->Arg(1);
BENCHMARK(BM_Parser)->ArgName("escapes")->Arg(0)->Arg(1);
BENCHMARK(BM_Recorder)->ArgName("escapes")->Arg(0)->Arg(1);

}  // namespace
