// Store write and clean-up throughput.
//
//   cmake --build build -j4 --target store_bench && build/bin/store_bench
//
// BM_RawSqlite* is the floor in the same run: the same two statements per
// command (an insert, an update) on a bare connection with the store's
// pragmas, each committed on its own, without the store's transaction, seq
// sub-select, git lookup or output file. BM_StoreInsertFinish* is what the
// recorder thread pays per command. BM_StoreGc* are clean-ups over 100k rows:
// one that deletes almost all of them, and the steady state every 50 commands
// where nothing is due.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/store.hpp"

namespace {

namespace fs = std::filesystem;
using brumlet_core::store::Clock;
using brumlet_core::store::CommandEnd;
using brumlet_core::store::RetentionPolicy;
using brumlet_core::store::Store;

constexpr int kCommands = 100'000;
constexpr const char* kSession = "0123456789abcdef0123456789abcdef";
const RetentionPolicy kWrapperPolicy{200, 524288000, std::chrono::seconds(2592000)};

struct TempDir {
  fs::path path;
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "brumlet-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    path = pattern;
  }
  ~TempDir() { fs::remove_all(path); }
};

Store open_or_die(const fs::path& dir) {
  auto store = Store::open(dir);
  if (!store) std::abort();
  return std::move(*store);
}

void check(bool ok) {
  if (!ok) std::abort();
}

// `commands` rows in `sessions` sessions, each finished with a small output file.
void fill(Store& store, int sessions, int commands, bool with_output) {
  const std::string output(200, 'o');
  const std::string cwd = store.dir().string();
  for (int s = 0; s < sessions; ++s) {
    std::string id = std::to_string(s);
    id.insert(0, 32 - id.size(), '0');
    check(store.start_session({id, static_cast<std::uint32_t>(::getpid()), std::nullopt, std::nullopt}).has_value());
    for (int c = 0; c < commands / sessions; ++c) {
      auto row = store.insert_running(id, "make -j4", cwd, Clock::now(), c);
      check(row.has_value());
      CommandEnd end{.ended_at = Clock::now(), .exit_code = 0, .bytes = 4096, .cols = 80, .rows = 24};
      check(store.finish_encoded(*row, end, {}, with_output ? std::optional<std::string_view>(output) : std::nullopt)
                .has_value());
    }
  }
}

void BM_RawSqliteInsertUpdate(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    TempDir tmp;
    { Store created = open_or_die(tmp.path); }  // same schema and file
    sqlite3* db = nullptr;
    check(sqlite3_open((tmp.path / "db.sqlite").c_str(), &db) == SQLITE_OK);
    sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON;", nullptr,
                 nullptr, nullptr);
    sqlite3_exec(db, "INSERT INTO sessions (id, pid, started_at) VALUES ('s', 1, 0)", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr, *update = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO commands (session_id, seq, cmd, cwd, started_at, status) "
                       "VALUES ('s', ?1, 'make -j4', '/tmp', ?2, 'running')",
                       -1, &insert, nullptr);
    sqlite3_prepare_v2(db, "UPDATE commands SET status = 'completed', ended_at = ?2, exit_code = 0 WHERE id = ?1", -1,
                       &update, nullptr);
    state.ResumeTiming();
    for (int i = 1; i <= kCommands; ++i) {
      sqlite3_bind_int64(insert, 1, i);
      sqlite3_bind_int64(insert, 2, i);
      check(sqlite3_step(insert) == SQLITE_DONE);
      sqlite3_reset(insert);
      sqlite3_bind_int64(update, 1, sqlite3_last_insert_rowid(db));
      sqlite3_bind_int64(update, 2, i);
      check(sqlite3_step(update) == SQLITE_DONE);
      sqlite3_reset(update);
    }
    state.PauseTiming();
    sqlite3_finalize(insert);
    sqlite3_finalize(update);
    sqlite3_close(db);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kCommands);
}
BENCHMARK(BM_RawSqliteInsertUpdate)->Iterations(1)->Unit(benchmark::kMillisecond);

void StoreInsertFinish(benchmark::State& state, bool with_output) {
  for (auto _ : state) {
    state.PauseTiming();
    TempDir tmp;
    Store store = open_or_die(tmp.path);
    state.ResumeTiming();
    fill(store, 1, kCommands, with_output);
  }
  state.SetItemsProcessed(state.iterations() * kCommands);
}
void BM_StoreInsertFinishNoOutput(benchmark::State& state) { StoreInsertFinish(state, false); }
void BM_StoreInsertFinishWithOutputFile(benchmark::State& state) { StoreInsertFinish(state, true); }
BENCHMARK(BM_StoreInsertFinishNoOutput)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreInsertFinishWithOutputFile)->Iterations(1)->Unit(benchmark::kMillisecond);

// 100k finished commands with output files in one session: gc keeps 200.
void BM_StoreGcDeletes100k(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    TempDir tmp;
    Store store = open_or_die(tmp.path);
    fill(store, 1, kCommands, true);
    state.ResumeTiming();
    check(store.gc(kWrapperPolicy, [](std::uint32_t) { return true; }).has_value());
  }
  state.SetItemsProcessed(state.iterations() * kCommands);
}
BENCHMARK(BM_StoreGcDeletes100k)->Iterations(1)->Unit(benchmark::kMillisecond);

// 500 sessions of 200 commands: nothing is due.
void BM_StoreGcSteadyState100k(benchmark::State& state) {
  TempDir tmp;
  Store store = open_or_die(tmp.path);
  fill(store, 500, kCommands, false);
  // The store's first clean-up is not the steady state: it reads every row.
  check(store.gc(kWrapperPolicy, [](std::uint32_t) { return true; }).has_value());
  for (auto _ : state) {
    check(store.gc(kWrapperPolicy, [](std::uint32_t) { return true; }).has_value());
  }
}
BENCHMARK(BM_StoreGcSteadyState100k)->Iterations(20)->Unit(benchmark::kMillisecond);

// 500 sessions of 200 commands, each with an output file; then, per
// iteration, 50 more commands in one session (not timed) and the clean-up,
// which deletes that session's 50 oldest rows and their files.
void BM_StoreGcEvery50Commands100k(benchmark::State& state) {
  TempDir tmp;
  Store store = open_or_die(tmp.path);
  fill(store, 500, kCommands, true);
  check(store.gc(kWrapperPolicy, [](std::uint32_t) { return true; }).has_value());
  const std::string session(32, '0');
  const std::string output(200, 'o');
  for (auto _ : state) {
    state.PauseTiming();
    for (int c = 0; c < 50; ++c) {
      auto row = store.insert_running(session, "make -j4", "/tmp", Clock::now(), std::nullopt);
      check(row.has_value());
      CommandEnd end{.ended_at = Clock::now(), .exit_code = 0, .bytes = 4096, .cols = 80, .rows = 24};
      check(store.finish_encoded(*row, end, {}, output).has_value());
    }
    state.ResumeTiming();
    check(store.gc(kWrapperPolicy, [](std::uint32_t) { return true; }).has_value());
  }
}
BENCHMARK(BM_StoreGcEvery50Commands100k)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
