// The benchmarks' outer terminal: a pseudo-terminal whose slave side runs one
// program, read by the benchmark as fast as it can. The program is killed and
// reaped when the terminal goes. One thread at a time.
#pragma once

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pty.hpp"

namespace brumlet_bench {

namespace pty = brumlet_platform::pty;

struct OuterTerminal {
  pty::Pair pair;
  pty::Child child{-1};
  bool started = false;

  OuterTerminal(const std::vector<std::string>& argv, std::vector<std::string> env) {
    auto opened = pty::open({40, 120});
    if (!opened) return;
    pair = std::move(*opened);
    auto c = pty::spawn(pair.slave, {argv.front(), argv, std::move(env), std::nullopt});
    if (!c) return;
    child = std::move(*c);
    pair.slave.reset();
    started = true;
  }
  OuterTerminal(const OuterTerminal&) = delete;
  OuterTerminal& operator=(const OuterTerminal&) = delete;
  ~OuterTerminal() {
    if (auto pid = child.pid()) {
      ::kill(*pid, SIGKILL);
      (void)child.wait();
    }
  }

  std::optional<pid_t> pid() const { return child.pid(); }

  bool send(std::string_view keys) {
    while (!keys.empty()) {
      ssize_t n = ::write(pair.master.get(), keys.data(), keys.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      keys.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // Reads until the program is gone and its terminal empty, then reaps it;
  // the bytes read.
  std::size_t drain() {
    static char buf[1 << 16];
    std::size_t total = 0;
    for (;;) {
      ssize_t n = ::read(pair.master.get(), buf, sizeof buf);
      if (n > 0) {
        total += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      break;  // EIO: no process holds the slave any more
    }
    (void)child.wait();
    return total;
  }

  // Reads until `text` has come (in output read by this call), within
  // `limit`; false on a timeout or the end of the output.
  bool await(std::string_view text, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    static char buf[1 << 16];
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string window;  // the last bytes, so a text split between reads is found
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      struct pollfd p = {pair.master.get(), POLLIN, 0};
      int ready = ::poll(&p, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return false;
      ssize_t n = ::read(pair.master.get(), buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      window.append(buf, static_cast<std::size_t>(n));
      if (window.find(text) != std::string::npos) return true;
      window.erase(0, window.size() - std::min(window.size(), text.size()));
    }
  }
};

}  // namespace brumlet_bench
