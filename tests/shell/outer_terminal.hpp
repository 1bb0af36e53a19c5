// A terminal for tests: a pseudo-terminal whose master side the test drives
// like a user at a keyboard, with one program started on its slave side as
// the terminal's session leader. Output is collected by a reader thread; every
// wait has a deadline. The destructor kills and reaps what it started.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/pty.hpp"

namespace brumlet_test {

using namespace std::chrono_literals;

class OuterTerminal {
 public:
  /// Starts `argv` (argv[0] is the program's path) with `env` on a new
  /// terminal of `rows` x `cols`.
  OuterTerminal(std::vector<std::string> argv, std::vector<std::string> env, std::uint16_t rows = 30,
                std::uint16_t cols = 100) {
    auto pair = brumlet_platform::pty::open({rows, cols});
    if (!pair) throw std::system_error(pair.error(), "open pty");
    master_ = std::move(pair->master);
    slave_ = std::move(pair->slave);
    slave_name_ = pair->slave_name;
    ::tcgetattr(slave_.get(), &initial_modes_);
    brumlet_platform::pty::Command command{argv.front(), argv, std::move(env), std::nullopt};
    auto child = brumlet_platform::pty::spawn(slave_, command);
    if (!child) throw std::system_error(child.error(), "spawn");
    pid_ = *child->pid();
    reader_ = std::thread([this] { read_loop(); });
  }

  ~OuterTerminal() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    for (pid_t extra : also_kill_) ::kill(extra, SIGKILL);
    stop_ = true;
    if (reader_.joinable()) reader_.join();
  }

  pid_t pid() const { return pid_; }
  /// The slave side, kept open by the test to read the terminal's modes.
  int slave_fd() const { return slave_.get(); }
  const std::string& slave_name() const { return slave_name_; }
  /// The modes before the program started.
  const struct termios& initial_modes() const { return initial_modes_; }

  /// Types `keys`.
  void send(std::string_view keys) { (void)brumlet_platform::fd::write_all(master_.get(), keys); }

  /// Waits until the output after the last match holds `pattern`: the
  /// whole match and its groups, or none at the deadline.
  std::optional<std::vector<std::string>> expect(const std::string& pattern,
                                                 std::chrono::milliseconds timeout = 10s) {
    std::regex re(pattern);
    std::unique_lock lock(mutex_);
    std::optional<std::vector<std::string>> result;
    // Each wake-up searches what came since the last search, plus an overlap
    // for a match that straddles two reads: no quadratic rescans of long output.
    constexpr std::size_t kOverlap = 4096;
    std::size_t from = consumed_;
    changed_.wait_for(lock, timeout, [&] {
      std::smatch m;
      auto begin = output_.cbegin() + static_cast<std::ptrdiff_t>(from);
      if (!std::regex_search(begin, output_.cend(), m, re)) {
        from = std::max(from, output_.size() > kOverlap ? output_.size() - kOverlap : 0);
        return false;
      }
      consumed_ = from + static_cast<std::size_t>(m.position(0) + m.length(0));
      result.emplace(m.begin(), m.end());
      return true;
    });
    return result;
  }

  /// Everything the terminal has shown so far.
  std::string output() {
    std::lock_guard lock(mutex_);
    return output_;
  }

  /// The program's exit status (code, or 128 + signal), none at the deadline.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout = 10s) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
  }

  /// Resizes the terminal; its foreground process group gets SIGWINCH.
  void resize(std::uint16_t rows, std::uint16_t cols) { (void)brumlet_platform::pty::resize(master_.get(), {rows, cols}); }

  /// Closes the terminal as a closed window does: the master side goes, and
  /// the program, its session leader, gets SIGHUP. Output stops being read.
  void hang_up() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    master_.reset();
  }

  /// Reads the program's output no faster than one read per `pause`, as a
  /// terminal busy drawing does: output then waits in the program's buffers.
  void slow_reading(std::chrono::microseconds pause) { read_pause_us_ = pause.count(); }

  /// Also killed when the test ends (processes that outlive the program).
  void kill_at_end(pid_t pid) { also_kill_.push_back(pid); }

 private:
  void read_loop() {
    char buf[65536];
    while (!stop_) {
      struct pollfd p = {master_.get(), POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      ssize_t n = ::read(master_.get(), buf, sizeof buf);
      if (n <= 0) {
        if (n < 0 && errno == EINTR) continue;
        std::this_thread::sleep_for(10ms);  // EIO while no process holds the slave
        continue;
      }
      {
        std::lock_guard lock(mutex_);
        output_.append(buf, static_cast<std::size_t>(n));
      }
      changed_.notify_all();
      if (auto pause = read_pause_us_.load(); pause > 0) std::this_thread::sleep_for(std::chrono::microseconds(pause));
    }
  }

  brumlet_platform::fd::UniqueFd master_, slave_;
  std::string slave_name_;
  struct termios initial_modes_ = {};
  pid_t pid_ = -1;
  std::vector<pid_t> also_kill_;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::atomic<std::int64_t> read_pause_us_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string output_;
  std::size_t consumed_ = 0;
};

}  // namespace brumlet_test
