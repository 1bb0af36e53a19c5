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
#include "core/store.hpp"
#include "tests/support/named_process.hpp"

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

// A process that stands for a live wrapper for the whole test program.
inline std::uint32_t live_wrapper_pid() {
  static brumlet_test::NamedProcess wrapper("brumlet-shell");
  return static_cast<std::uint32_t>(wrapper.pid());
}

// A store made by the core store API, as the wrapper makes it.
class Store {
 public:
  explicit Store(const fs::path& dir) : store_(brumlet_core::store::Store::open(dir).value()) {}

  // Direct SQL for what the recorder's API has no say in (a branch, a
  // crafted row state).
  void exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(store_.connection(), sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string m = err ? err : "?";
      sqlite3_free(err);
      throw std::runtime_error(m);
    }
  }

  // The session is recorded by `pid`, by default a live process under the
  // wrapper's name: readers take a session whose wrapper is gone as ended.
  void session(const std::string& id, bool ended = false, std::optional<std::string> tty = "/dev/pts/3",
               std::optional<std::string> terminal = "kitty", std::optional<std::uint32_t> pid = std::nullopt) {
    store_.start_session({id, pid.value_or(live_wrapper_pid()), tty, terminal}).value();
    if (ended) store_.end_session(id).value();
  }

  std::int64_t add(const Cmd& c) {
    using brumlet_core::store::Clock;
    auto at = [](std::int64_t ms) { return Clock::time_point(std::chrono::milliseconds(ms)); };
    const std::optional<std::uint64_t> seq =
        c.hook_seq ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(*c.hook_seq)) : std::nullopt;
    const std::int64_t id = store_.insert_running(c.session, c.cmd, c.cwd, at(c.started_at), seq).value();
    if (c.branch) exec("UPDATE commands SET branch = '" + *c.branch + "' WHERE id = " + std::to_string(id));
    if (c.status == "running") return id;
    std::vector<Event> events = c.events;
    if (c.output) events.insert(events.begin(), BytesEv(*c.output));
    brumlet_core::store::CommandEnd end;
    end.ended_at = at(c.ended_at.value_or(c.started_at + 1500));
    if (c.status == "completed") end.exit_code = c.exit_code;
    end.bytes = c.bytes;
    if (end.bytes == 0)
      for (const auto& e : events)
        if (auto* b = std::get_if<Event::Bytes>(&e.value)) end.bytes += b->data.size();
    end.truncated = c.truncated;
    end.cols = c.cols;
    end.rows = c.rows;
    std::optional<std::string> file;
    if (!events.empty()) file = encode_blob(c.cols, c.rows, events);
    store_.finish_encoded(id, end, {}, file).value();
    return id;
  }

  static void write_file(const fs::path& p, const std::string& data) {
    FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
  }

 private:
  brumlet_core::store::Store store_;
};

struct RunResult {
  int status = -1;
  std::string out, err;
};

// Runs the built bm with exactly `env` (plus PATH) and `args`; stdin is
// `input` (/dev/null unless given). Standard output is read, or goes to
// `stdout_to` when given (an empty path: closed). Waits at most `limit`,
// then kills it.
inline RunResult run_bm(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                        std::chrono::milliseconds limit = std::chrono::seconds(20),
                        const fs::path& input = "/dev/null", const std::optional<fs::path>& stdout_to = {}) {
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
  posix_spawn_file_actions_addopen(&fa, 0, input.c_str(), O_RDONLY, 0);
  if (!stdout_to) posix_spawn_file_actions_adddup2(&fa, out_pipe[1], 1);
  else if (stdout_to->empty()) posix_spawn_file_actions_addclose(&fa, 1);
  else posix_spawn_file_actions_addopen(&fa, 1, stdout_to->c_str(), O_WRONLY, 0);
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
