// Running the real program in the background from a test: one start, killed
// and reaped when the test leaves it running, and a wait on a condition with
// a generous deadline (the machine may be loaded) instead of a bare sleep.
// Main thread only.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process.hpp"

extern char** environ;

namespace brumlet_test {

/// Polls `done` until it holds (true) or `limit` passes (false).
template <class Pred>
bool waitFor(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

class Background {
 public:
  /// Starts `argv` with the test's environment plus `envChanges` (the rules
  /// of brumlet_test::run).
  explicit Background(std::vector<std::string> argv, const std::vector<std::string>& envChanges = {})
      : argv_(std::move(argv)), env_(environment_with(envChanges)) {
    std::vector<char*> args;
    for (std::string& a : argv_) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env_) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (const int error = ::posix_spawn(&pid_, argv_.front().c_str(), nullptr, nullptr, args.data(), envp.data());
        error != 0) {
      // The test then fails on the pid; this says why (a program still being
      // written: "Text file busy").
      std::fprintf(stderr, "cannot start %s: %s\n", argv_.front().c_str(), std::strerror(error));
      pid_ = -1;
    }
  }
  ~Background() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  pid_t pid() const { return pid_; }

 private:
  std::vector<std::string> argv_;
  std::vector<std::string> env_;
  pid_t pid_ = -1;
};

}  // namespace brumlet_test
