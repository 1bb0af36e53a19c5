// `bm config --add-terminal` on a configuration file of 1 MiB against one of
// 10 KB, in the same run: each holds a long `[record] terminals` list, one
// terminal a line, the form the application's settings keep adding to. The
// work (read, edit, read back, write) must grow with the file's size, not
// with its square: the size ratio is about 100, so a ratio near 100 is
// linear and one in the thousands is not.
//
//   build/bin/config_bench
//   scripts/bench config-add-1mib
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bm/config_cmd.hpp"
#include "core/config.hpp"

namespace {

namespace fs = std::filesystem;
using brumlet_bm::config_cmd::Change;

// The documented file with a terminals list of about `size` bytes, room
// left for the terminal the benchmark adds.
std::string configuration(std::size_t size) {
  const std::string doc(brumlet_bm::config_cmd::template_text());
  const std::string setting = "# terminals = []\n";
  const std::size_t at = doc.find(setting);
  std::string list = "terminals = [\n";
  for (int i = 0; doc.size() + list.size() + 64 < size; ++i) list += "  \"terminal-" + std::to_string(i) + "\",\n";
  return doc.substr(0, at) + list + "]\n" + doc.substr(at + setting.size());
}

void write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary | std::ios::trunc) << text; }

void add_terminal(benchmark::State& state, std::size_t size) {
  const fs::path dir = fs::temp_directory_path() / ("brumlet-config-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "config.toml";
  const std::string text = configuration(size);
  for (auto _ : state) {
    state.PauseTiming();
    write(file, text);
    state.ResumeTiming();
    auto added = brumlet_bm::config_cmd::change_terminals(file, Change::Add, "new-terminal");
    if (!added) {
      state.SkipWithError(added.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(added);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  fs::remove_all(dir);
}

// Under the reader's limit, so that the addition is written.
void BM_AddTerminal1MiB(benchmark::State& state) { add_terminal(state, brumlet_core::config::kMaxFileBytes - 64); }
void BM_AddTerminal10KB(benchmark::State& state) { add_terminal(state, 10 * 1024); }

BENCHMARK(BM_AddTerminal1MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddTerminal10KB)->Unit(benchmark::kMillisecond);

}  // namespace
