// CPU cost of recording: the wrapper's process CPU time while 200 MB of one
// command's output stream through the output pump, with the recorder off (its
// queue closed: the pump-only path) and on (capture, store sink with a real
// store, blob written at the end). Compare the CPU columns of the two.
//
//   build/bin/recorder_bench --benchmark_repetitions=3
//
// The output is read from a prepared file (made before the runs are timed,
// the source's own cost is the same on both sides); the terminal side writes
// to /dev/null.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/fd.hpp"
#include "shell/proxy.hpp"
#include "shell/record.hpp"

namespace {

namespace fs = std::filesystem;
using brumlet_platform::fd::UniqueFd;
using namespace std::chrono_literals;

constexpr std::size_t kTotal = 200u << 20;
const std::string kNonce = "0123456789abcdef0123456789abcdef";

std::string marker(const std::string& payload) { return "\x1b]7717;bm;" + kNonce + ";" + payload + "\a"; }

// One command's output as the shell would print it: its start marker,
// kTotal bytes of text lines, its end marker. Kept in a file, so that every
// read of the pump gets a full buffer and both runs see the same reads.
// The file is unlinked at once: nothing is left behind however the run ends.
int source_file() {
  static const UniqueFd file = [] {
    fs::path p = fs::temp_directory_path() / ("brumlet-bench-output-" + std::to_string(::getpid()));
    UniqueFd fd(::open(p.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd) std::abort();
    ::unlink(p.c_str());
    std::string line(99, 'x');
    line += "\n";
    std::string block;
    while (block.size() < (1u << 20)) block += line;
    block.resize(1u << 20);
    (void)brumlet_platform::fd::write_all(fd.get(), marker("start;~cat big;~/tmp;1"));
    for (std::size_t sent = 0; sent < kTotal; sent += block.size()) (void)brumlet_platform::fd::write_all(fd.get(), block);
    (void)brumlet_platform::fd::write_all(fd.get(), marker("end;0;~/tmp"));
    return fd;
  }();
  return file.get();
}

void pump_all(brumlet_shell::record::RecorderHandle handle) {
  int input = source_file();
  ::lseek(input, 0, SEEK_SET);
  UniqueFd null(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  brumlet_shell::proxy::pump_output(input, std::move(handle), null.get());
}

// The byte count of the last stored command.
double recorded_bytes(const std::string& dir) {
  sqlite3* db = nullptr;
  double bytes = 0;
  if (sqlite3_open_v2((dir + "/db.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT bytes FROM commands ORDER BY id DESC LIMIT 1", -1, &st, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      bytes = static_cast<double>(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return bytes;
}

void BM_PumpOnly(benchmark::State& state) {
  source_file();
  for (auto _ : state) {
    auto queue = brumlet_shell::record::make_queue();
    queue.receiver.close();  // recording off: every hand-over finds the queue closed
    pump_all(queue.handle);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotal));
}

void BM_PumpAndRecorder(benchmark::State& state) {
  std::string dir = (fs::temp_directory_path() / "brumlet-bench-XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr) std::abort();
  ::setenv("BRUMLET_HOME", dir.c_str(), 1);
  ::unsetenv("BRUMLET_DEBUG_LOG");
  double recorded = 0;
  for (auto _ : state) {
    auto spawned = brumlet_shell::record::spawn({std::string(32, 'b'), kNonce, std::nullopt, 80, 24, nullptr});
    if (!spawned) std::abort();
    auto& [handle, join] = *spawned;
    pump_all(handle);
    brumlet_shell::record::Msg end{brumlet_shell::record::Msg::End{}};
    while (handle.try_send(end) == brumlet_shell::channel::TrySend::Full) std::this_thread::sleep_for(1ms);
    join.wait_until(std::chrono::steady_clock::now() + 60s);  // the store write and blob included
    state.PauseTiming();
    recorded += recorded_bytes(dir);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotal));
  // Below 1: the recorder could not keep up and output was dropped.
  state.counters["recorded_share"] = recorded / static_cast<double>(state.iterations() * kTotal);
  fs::remove_all(dir);
}

BENCHMARK(BM_PumpOnly)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(3);
BENCHMARK(BM_PumpAndRecorder)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(3);

}  // namespace
