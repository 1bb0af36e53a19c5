// bm as the application runs it: one process per request over a large
// store. The synthetic store (100,000 commands in 50 sessions, an output file
// for every command, ~1 GiB of them by default) is built once under
// $BM_BENCH_DIR (default /tmp/bm-bench-store) and reused. BM_BENCH_BLOB_KIB
// sets the compressed size of each output file (default 10 KiB).
//
//   cmake --build build --target bm_bench bm && build/bin/bm_bench
//
// `bm --version` is the baseline: the cost of starting the program at all.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/blob.hpp"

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

void check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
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

void build_store(const fs::path& dir) {
  const fs::path done = dir / ".complete";
  if (fs::exists(done)) return;
  fs::remove_all(dir);
  fs::create_directories(dir / "blobs");
  sqlite3* db = nullptr;
  check(sqlite3_open((dir / "db.sqlite").c_str(), &db), db);
  check(sqlite3_exec(db, R"(
    PRAGMA journal_mode = WAL;
    CREATE TABLE sessions (id TEXT PRIMARY KEY, pid INTEGER NOT NULL, tty TEXT, terminal TEXT,
      started_at INTEGER NOT NULL, ended_at INTEGER);
    CREATE TABLE commands (id INTEGER PRIMARY KEY AUTOINCREMENT,
      session_id TEXT NOT NULL REFERENCES sessions(id) ON DELETE CASCADE, seq INTEGER NOT NULL,
      cmd TEXT NOT NULL, cwd TEXT NOT NULL, started_at INTEGER NOT NULL, ended_at INTEGER,
      status TEXT NOT NULL CHECK (status IN ('running', 'completed', 'unterminated')), exit_code INTEGER,
      bytes INTEGER NOT NULL DEFAULT 0, omitted INTEGER NOT NULL DEFAULT 0, truncated INTEGER NOT NULL DEFAULT 0,
      partial INTEGER NOT NULL DEFAULT 0, interactive INTEGER NOT NULL DEFAULT 0, cols INTEGER, rows INTEGER,
      blob TEXT, blob_bytes INTEGER NOT NULL DEFAULT 0, hook_seq INTEGER, branch TEXT, UNIQUE (session_id, seq));
    CREATE INDEX idx_commands_session ON commands (session_id, status, ended_at);
    CREATE INDEX idx_commands_ended ON commands (ended_at);
    CREATE INDEX idx_commands_hook_seq ON commands (session_id, hook_seq);
    PRAGMA user_version = 3;
    BEGIN;)",
                     nullptr, nullptr, nullptr),
        db);
  sqlite3_stmt* ses = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO sessions VALUES (?1, 1000, '/dev/pts/1', 'kitty', 1700000000000, NULL)", -1,
                     &ses, nullptr);
  for (int s = 0; s < kSessions; ++s) {
    char id[33];
    std::snprintf(id, sizeof(id), "%032x", s + 1);
    sqlite3_bind_text(ses, 1, id, -1, SQLITE_TRANSIENT);
    check(sqlite3_step(ses), db);
    sqlite3_reset(ses);
  }
  sqlite3_finalize(ses);

  static const char* programs[] = {"make", "cargo build", "npm test", "git status", "ls -la", "pytest -x",
                                   "docker compose up", "go test ./...", "kubectl get pods", "rg TODO"};
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO commands (id, session_id, seq, cmd, cwd, started_at, ended_at, status, exit_code, "
                     "bytes, cols, rows, blob, blob_bytes, hook_seq, branch) VALUES (?1, ?2, ?3, ?4, "
                     "'/home/u/src/project', ?5, ?6, 'completed', ?7, ?8, 120, 40, ?9, ?10, ?3, 'main')",
                     -1, &ins, nullptr);
  std::mt19937_64 rng(42);
  const size_t target = blob_kib() * 1024;
  for (int i = 1; i <= kCommands; ++i) {
    const int session = i % kSessions;
    char sid[33];
    std::snprintf(sid, sizeof(sid), "%032x", session + 1);
    std::string cmd = std::string(programs[i % 10]) + " --case " + std::to_string(i);
    // Random hex compresses to about half its size.
    std::string text = output_text(rng, target * 2);
    brumlet_core::blob::Blob b{{{brumlet_core::blob::BlobEvent::Bytes{text}}}, 120, 40};
    std::string file = b.encode().value();
    const std::string name = std::to_string(i) + ".bmb";
    std::ofstream(dir / "blobs" / name, std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));
    const std::int64_t start = 1'700'000'000'000 + std::int64_t{i} * 60'000;
    sqlite3_bind_int64(ins, 1, i);
    sqlite3_bind_text(ins, 2, sid, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(ins, 3, i / kSessions + 1);
    sqlite3_bind_text(ins, 4, cmd.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(ins, 5, start);
    sqlite3_bind_int64(ins, 6, start + 1234);
    sqlite3_bind_int(ins, 7, i % 7 == 0 ? 1 : 0);
    sqlite3_bind_int64(ins, 8, static_cast<std::int64_t>(text.size()));
    sqlite3_bind_text(ins, 9, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(ins, 10, static_cast<std::int64_t>(file.size()));
    check(sqlite3_step(ins), db);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  check(sqlite3_exec(db, "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr), db);
  sqlite3_close(db);
  std::ofstream(done) << "ok\n";
}

// One run of bm, output to /dev/null; the time is the process's whole life.
void run_bm(benchmark::State& state, std::vector<std::string> args) {
  build_store(store_dir());
  const std::string bm = std::string(BRUMLET_BIN_DIR) + "/bm";
  args.insert(args.begin(), bm);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string home = "BRUMLET_HOME=" + store_dir().string();
  std::string config = "BRUMLET_CONFIG=/nonexistent";
  char* envp[] = {home.data(), config.data(), nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid;
    if (posix_spawn(&pid, bm.c_str(), &fa, nullptr, argv.data(), envp) != 0) {
      state.SkipWithError("spawn failed");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("bm failed");
      break;
    }
  }
  posix_spawn_file_actions_destroy(&fa);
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
