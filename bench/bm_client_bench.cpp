// The bm client's cost over the process start itself: `bm --version` run
// through BmClient::runBlocking (spawn, both pipes drained, pidfd wait,
// verdict) against a bare posix_spawn + waitpid of the same command line.
// The ratio ClientVersion / BareSpawn is the figure to watch (target ≤ 1.3).
//
//   cmake --build build --target bm_client_bench && build/bin/bm_client_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "BrumletKit/BmClient.hpp"

extern char** environ;

namespace {

const std::string kBm = std::string(BRUMLET_BIN_DIR) + "/bm";

void BareSpawn(benchmark::State& state) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(kBm.c_str()), const_cast<char*>("--version"), nullptr};
  for (auto _ : state) {
    pid_t pid;
    if (::posix_spawn(&pid, kBm.c_str(), &actions, nullptr, argv, environ) != 0) {
      state.SkipWithError("spawn failed");
      break;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    benchmark::DoNotOptimize(status);
  }
  posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(BareSpawn)->Unit(benchmark::kMicrosecond);

void ClientVersion(benchmark::State& state) {
  const QString tool = QString::fromStdString(kBm);
  for (auto _ : state) {
    auto out = BrumletKit::BmClient::runBlocking(tool, {QStringLiteral("--version")}, std::nullopt, 10.0, {0},
                                                 std::nullopt);
    if (!out) {
      state.SkipWithError("bm --version failed");
      break;
    }
    benchmark::DoNotOptimize(out->size());
  }
}
BENCHMARK(ClientVersion)->Unit(benchmark::kMicrosecond);

}  // namespace
