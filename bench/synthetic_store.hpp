// The synthetic store of the bm benchmarks: 100,000 finished commands in 50
// open kitty sessions, an output file for every command (~1 GiB of them by
// default), made through the core store API as the wrapper makes it. Built
// once under $BM_BENCH_DIR (default /tmp/bm-bench-store) and reused;
// BM_BENCH_BLOB_KIB sets the compressed size of each output file (default
// 10 KiB). One thread.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/blob.hpp"
#include "core/store.hpp"

namespace bench {

namespace fs = std::filesystem;

constexpr int kCommands = 100'000;
constexpr int kSessions = 50;

inline fs::path store_dir() {
  const char* d = std::getenv("BM_BENCH_DIR");
  return d && *d ? fs::path(d) : fs::path("/tmp/bm-bench-store");
}

inline size_t blob_kib() {
  const char* v = std::getenv("BM_BENCH_BLOB_KIB");
  return v && *v ? static_cast<size_t>(std::atoi(v)) : 10;
}

// Output that compresses about as well as real build logs with hashes and
// timings in them: words from a small vocabulary plus random hex.
inline std::string output_text(std::mt19937_64& rng, size_t raw_bytes) {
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
inline void build_store(const fs::path& dir) {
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

}  // namespace bench
