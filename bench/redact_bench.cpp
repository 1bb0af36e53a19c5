// Redaction throughput on 1 MiB of ordinary build output, against one plain
// RE2 scan of the same text measured in the same run.
//
//   build/bin/redact_bench --benchmark_counters_tabular=true
//
// Target: redact_with at 50 MB/s or more, so that copying a full 5 MiB output
// never waits on redaction.
#include <benchmark/benchmark.h>
#include <re2/re2.h>

#include <string>
#include <vector>

#include "core/redact.hpp"

namespace {

constexpr std::size_t kSize = 1 << 20;

// Compiler progress, warnings, a test log, download lines: what a terminal
// shows during a build. `secrets` puts a few secrets of different kinds in.
std::string build_output(bool secrets) {
  const char* lines[] = {
      "[ 12%] Building CXX object core/CMakeFiles/brumlet_core.dir/store.cpp.o\n",
      "/usr/bin/c++ -DBRUMLET_VERSION=\\\"0.1.0\\\" -I/work/main -O2 -g -Wall -Wextra "
      "-std=c++2b -MD -MT core/CMakeFiles/brumlet_core.dir/blob.cpp.o -c "
      "/work/main/core/blob.cpp\n",
      "/work/main/core/capture.cpp:214:17: warning: unused variable 'tail_size' "
      "[-Wunused-variable]\n",
      "  214 |     std::size_t tail_size = tail.size();\n",
      "      |                 ^~~~~~~~~\n",
      "[ RUN      ] Store.FinishesARunningCommand\n",
      "[       OK ] Store.FinishesARunningCommand (3 ms)\n",
      "Downloading https://registry.npmjs.org/typescript/-/typescript-5.4.5.tgz (5.8 MB)\n",
      "npm WARN deprecated inflight@1.0.6: This module is not supported, and leaks memory.\n",
      "    Finished `release` profile [optimized] target(s) in 42.17s\n",
      "ld: warning: -z noexecstack ignored for key=value in section .note.GNU-stack\n",
      "test result: ok. 128 passed; 0 failed; 3 ignored; 0 measured; 0 filtered out\n",
  };
  const std::string secret_lines[] = {
      "export GITHUB_TOKEN=ghp_aB3dE5gH7jK9mN1pQ2sT4vW6yZ8aB3dE5gH7\n",
      "curl -u deploy:s3cr3t-pa55 https://artifacts.example.com/upload\n",
      "Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0.dozjgNryP4J3jVmNHl0w5N\n",
      "DATABASE_URL=postgres://app:hunter2@db.internal:5432/app\n",
  };
  std::string out;
  out.reserve(kSize + 256);
  std::size_t i = 0;
  std::size_t next_secret = 0;
  while (out.size() < kSize) {
    // One secret every quarter of the text.
    if (secrets && out.size() >= next_secret * kSize / 4 + kSize / 8 && next_secret < 4) {
      out += secret_lines[next_secret++];
    }
    out += lines[i++ % std::size(lines)];
  }
  return out;
}

void redact(benchmark::State& state, bool secrets) {
  const std::string text = build_output(secrets);
  brumlet_core::redact::redact_with("warm-up", {});  // compile the rules outside the timing
  std::size_t hits = 0;
  for (auto _ : state) {
    auto r = brumlet_core::redact::redact_with(text, {});
    hits = 0;
    for (const auto& [rule, n] : r.counts) hits += n;
    benchmark::DoNotOptimize(r.text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["hits"] = static_cast<double>(hits);
}

void BM_RedactBuildOutputWithSecrets(benchmark::State& state) { redact(state, true); }
void BM_RedactBuildOutputClean(benchmark::State& state) { redact(state, false); }

// Two user patterns of the kind a configuration holds, compiled with the
// user patterns' 1 MiB limit, before the built-in rules.
void BM_RedactWithUserPatterns(benchmark::State& state) {
  const std::string text = build_output(true);
  const std::vector<std::string> sources = {R"(corp-[0-9a-f]{16})",
                                            R"((?i)\binternal_token\s*=\s*\S+)"};
  const auto compiled = brumlet_core::redact::compile_custom(sources);
  for (auto _ : state) {
    auto r = brumlet_core::redact::redact_with(text, compiled.patterns);
    benchmark::DoNotOptimize(r.text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Baseline: one unanchored RE2 search for a single rule (a bearer token) over
// the same text, which finds nothing.
void BM_BaselineOneRe2Scan(benchmark::State& state) {
  const std::string text = build_output(false);
  RE2::Options options;
  options.set_log_errors(false);
  const RE2 re(R"((?i)\bbearer[ \t]+[A-Za-z0-9._~+/=-]{16,})", options);
  for (auto _ : state) {
    bool found = RE2::PartialMatch(text, re);
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_BaselineOneRe2Scan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedactBuildOutputClean)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedactBuildOutputWithSecrets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedactWithUserPatterns)->Unit(benchmark::kMillisecond);

}  // namespace
