// Test fixtures for bm: a private temporary data directory, a store written
// with plain SQL in the recording schema, output files in the blob format,
// and a way to run the built `bm` program with a chosen environment.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "core/blob.hpp"

// Fixtures are written with designated initializers that leave the other
// members at their defaults, which is what -Wextra warns about in g++ 12.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace bm_test {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "bm-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

using Event = brumlet_core::blob::BlobEvent;
inline Event BytesEv(std::string data) { return Event{Event::Bytes{std::move(data)}}; }
inline Event ResizeEv(std::uint16_t cols, std::uint16_t rows) { return Event{Event::Resize{cols, rows}}; }
inline Event GapEv(std::uint64_t count) { return Event{Event::Gap{count}}; }

inline std::string encode_blob(std::uint16_t cols, std::uint16_t rows, const std::vector<Event>& events) {
  brumlet_core::blob::Blob b{events, cols, rows};
  return b.encode().value();
}

struct Cmd {
  std::string session;
  std::string cmd;
  std::string cwd = "/home/u/project";
  std::string status = "completed";
  std::optional<int> exit_code = 0;
  std::int64_t started_at = 1'700'000'000'000;
  std::optional<std::int64_t> ended_at;  // default: started + 1500
  std::optional<std::string> output;     // bytes of a single-event blob
  std::vector<Event> events;             // or explicit events
  std::uint16_t cols = 80, rows = 24;
  std::optional<std::int64_t> hook_seq;
  std::optional<std::string> branch;
  std::uint64_t bytes = 0;  // default: size of output
  bool truncated = false;
};

// A store in the recording schema (version 3), filled with plain SQL.
class Store {
 public:
  explicit Store(const fs::path& dir) : dir_(dir) {
    fs::create_directories(dir / "blobs");
    if (sqlite3_open((dir / "db.sqlite").c_str(), &db_) != SQLITE_OK) throw std::runtime_error("open");
    exec(R"(
      PRAGMA journal_mode = WAL;
      CREATE TABLE sessions (id TEXT PRIMARY KEY, pid INTEGER NOT NULL, tty TEXT, terminal TEXT,
        started_at INTEGER NOT NULL, ended_at INTEGER);
      CREATE TABLE commands (id INTEGER PRIMARY KEY AUTOINCREMENT,
        session_id TEXT NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
        seq INTEGER NOT NULL, cmd TEXT NOT NULL, cwd TEXT NOT NULL, started_at INTEGER NOT NULL,
        ended_at INTEGER,
        status TEXT NOT NULL CHECK (status IN ('running', 'completed', 'unterminated')),
        exit_code INTEGER, bytes INTEGER NOT NULL DEFAULT 0, omitted INTEGER NOT NULL DEFAULT 0,
        truncated INTEGER NOT NULL DEFAULT 0, partial INTEGER NOT NULL DEFAULT 0,
        interactive INTEGER NOT NULL DEFAULT 0, cols INTEGER, rows INTEGER, blob TEXT,
        blob_bytes INTEGER NOT NULL DEFAULT 0, hook_seq INTEGER, branch TEXT,
        UNIQUE (session_id, seq));
      CREATE INDEX idx_commands_session ON commands (session_id, status, ended_at);
      CREATE INDEX idx_commands_ended ON commands (ended_at);
      CREATE INDEX idx_commands_hook_seq ON commands (session_id, hook_seq);
      PRAGMA user_version = 3;)");
  }
  ~Store() { sqlite3_close(db_); }

  void exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string m = err ? err : "?";
      sqlite3_free(err);
      throw std::runtime_error(m);
    }
  }

  void session(const std::string& id, std::int64_t started_at = 1'699'000'000'000,
               std::optional<std::int64_t> ended_at = {}, std::optional<std::string> tty = "/dev/pts/3",
               std::optional<std::string> terminal = "kitty") {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, "INSERT INTO sessions VALUES (?1, 4242, ?2, ?3, ?4, ?5)", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    tty ? (void)sqlite3_bind_text(st, 2, tty->c_str(), -1, SQLITE_TRANSIENT) : (void)sqlite3_bind_null(st, 2);
    terminal ? (void)sqlite3_bind_text(st, 3, terminal->c_str(), -1, SQLITE_TRANSIENT)
             : (void)sqlite3_bind_null(st, 3);
    sqlite3_bind_int64(st, 4, started_at);
    ended_at ? (void)sqlite3_bind_int64(st, 5, *ended_at) : (void)sqlite3_bind_null(st, 5);
    step_done(st);
  }

  std::int64_t add(const Cmd& c) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_,
                       "INSERT INTO commands (session_id, seq, cmd, cwd, started_at, ended_at, status, "
                       "exit_code, bytes, truncated, cols, rows, hook_seq, branch) VALUES (?1, "
                       "(SELECT COALESCE(MAX(seq), 0) + 1 FROM commands WHERE session_id = ?1), "
                       "?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)",
                       -1, &st, nullptr);
    const bool running = c.status == "running";
    std::vector<Event> events = c.events;
    if (c.output) events.insert(events.begin(), BytesEv(*c.output));
    std::uint64_t bytes = c.bytes;
    if (bytes == 0)
      for (const auto& e : events)
        if (auto* b = std::get_if<Event::Bytes>(&e.value)) bytes += b->data.size();
    sqlite3_bind_text(st, 1, c.session.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, c.cmd.c_str(), static_cast<int>(c.cmd.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, c.cwd.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 4, c.started_at);
    if (running) sqlite3_bind_null(st, 5);
    else sqlite3_bind_int64(st, 5, c.ended_at.value_or(c.started_at + 1500));
    sqlite3_bind_text(st, 6, c.status.c_str(), -1, SQLITE_TRANSIENT);
    if (c.exit_code && c.status == "completed") sqlite3_bind_int(st, 7, *c.exit_code);
    else sqlite3_bind_null(st, 7);
    sqlite3_bind_int64(st, 8, static_cast<std::int64_t>(bytes));
    sqlite3_bind_int(st, 9, c.truncated);
    sqlite3_bind_int(st, 10, c.cols);
    sqlite3_bind_int(st, 11, c.rows);
    c.hook_seq ? (void)sqlite3_bind_int64(st, 12, *c.hook_seq) : (void)sqlite3_bind_null(st, 12);
    c.branch ? (void)sqlite3_bind_text(st, 13, c.branch->c_str(), -1, SQLITE_TRANSIENT)
             : (void)sqlite3_bind_null(st, 13);
    step_done(st);
    const std::int64_t id = sqlite3_last_insert_rowid(db_);
    if (!events.empty() && !running) {
      const std::string name = std::to_string(id) + ".bmb";
      const std::string blob = encode_blob(c.cols, c.rows, events);
      write_file(dir_ / "blobs" / name, blob);
      exec("UPDATE commands SET blob = '" + name + "', blob_bytes = " + std::to_string(blob.size()) +
           " WHERE id = " + std::to_string(id));
    }
    return id;
  }

  static void write_file(const fs::path& p, const std::string& data) {
    FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
  }

 private:
  void step_done(sqlite3_stmt* st) {
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
  }
  fs::path dir_;
  sqlite3* db_ = nullptr;
};

struct RunResult {
  int status = -1;
  std::string out, err;
};

// Runs the built bm with exactly `env` (plus PATH) and `args`; stdin is
// /dev/null. Waits at most `limit`, then kills it.
inline RunResult run_bm(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                        std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  std::vector<std::string> argv_s = {std::string(BRUMLET_BIN_DIR) + "/bm"};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<std::string> env_s;
  bool has_path = false;
  for (const auto& [k, v] : env) {
    env_s.push_back(k + "=" + v);
    has_path |= k == "PATH";
  }
  if (!has_path) env_s.push_back("PATH=/usr/bin:/bin");
  std::vector<char*> argv, envp;
  for (auto& s : argv_s) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (auto& s : env_s) envp.push_back(s.data());
  envp.push_back(nullptr);

  int out_pipe[2], err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) || ::pipe2(err_pipe, O_CLOEXEC)) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err_pipe[1], 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A new session: no controlling terminal, so OSC 52 cannot reach ours.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &fa, &attr, argv.data(), envp.data()) != 0) throw std::runtime_error("spawn");
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);

  RunResult r;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_fds = 2;
  while (open_fds > 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      ::kill(pid, SIGKILL);
      break;
    }
    if (::poll(fds, 2, static_cast<int>(left)) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[65536];
      const ssize_t n = ::read(fds[i].fd, buf, sizeof(buf));
      if (n > 0) {
        (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) ::close(f.fd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

}  // namespace bm_test
