// A program on a fresh pseudo-terminal, started exactly as a terminal
// application starts a shell: the program, a chosen environment, and nothing
// else, so that the user's start-up files decide what happens (whether
// `brumlet-shell` takes over), or a person's answers (`bm setup`). The test types keys and waits
// on conditions with deadlines; the destructor kills and reaps the shell and
// everything it started, the wrapped shell on its own terminal included (the
// test process is made a child subreaper so orphans come back to it).
// One thread.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/fd.hpp"
#include "platform/proc.hpp"

namespace brumlet_test {

class PtyShell {
 public:
  PtyShell(const std::vector<std::string>& argv, const std::vector<std::string>& env,
           const std::filesystem::path& cwd) {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    struct winsize ws {};
    ws.ws_col = 100;
    ws.ws_row = 30;
    int master = -1;
    pid_ = ::forkpty(&master, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      if (::chdir(cwd.c_str()) != 0) ::_exit(126);
      std::vector<char*> args, vars;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      for (const auto& v : env) vars.push_back(const_cast<char*>(v.c_str()));
      args.push_back(nullptr);
      vars.push_back(nullptr);
      ::execvpe(args[0], args.data(), vars.data());
      ::_exit(127);
    }
    master_.reset(master);
  }

  ~PtyShell() { kill_all(); }
  PtyShell(const PtyShell&) = delete;
  PtyShell& operator=(const PtyShell&) = delete;

  bool started() const { return pid_ > 0 && master_.valid(); }
  void type(std::string_view keys) { pending_ += keys; }
  const std::string& output() const { return output_; }

  /// Pumps the terminal until `done` holds or `timeout` passes.
  bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (done()) return true;
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) return false;
      pump(std::min<std::chrono::milliseconds>(std::chrono::milliseconds(50),
                                               std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now)));
    }
  }
  bool wait_for_output(std::string_view needle, std::size_t after = 0) {
    return wait_until([&] { return output_.find(needle, after) != std::string::npos; });
  }

 private:
  void pump(std::chrono::milliseconds wait) {
    if (!master_) return;
    pollfd p{master_.get(), static_cast<short>(POLLIN | (pending_.empty() ? 0 : POLLOUT)), 0};
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return;
    if (p.revents & (POLLIN | POLLHUP)) {
      char buf[4096];
      const ssize_t n = ::read(master_.get(), buf, sizeof buf);
      if (n > 0) output_.append(buf, static_cast<std::size_t>(n));
      else if (n == 0 || errno != EINTR) master_.reset();  // EIO: the shell is gone
    }
    if (master_ && (p.revents & POLLOUT) && !pending_.empty()) {
      const ssize_t n = ::write(master_.get(), pending_.data(), pending_.size());
      if (n > 0) pending_.erase(0, static_cast<std::size_t>(n));
    }
  }

  // The shell and every process below it, deepest first.
  std::vector<pid_t> descendants() const {
    std::vector<pid_t> out{pid_};
    for (std::size_t i = 0; i < out.size(); ++i) {
      std::error_code ec;
      for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t p = static_cast<pid_t>(std::stol(name));
        auto st = brumlet_platform::proc::read_stat(p);
        if (st && st->ppid == out[i]) out.push_back(p);
      }
    }
    return out;
  }

  void kill_all() {
    if (pid_ <= 0) return;
    const std::vector<pid_t> all = descendants();
    for (pid_t p : all) ::kill(p, SIGKILL);
    master_.reset();
    for (pid_t p : all)
      while (::waitpid(p, nullptr, 0) < 0 && errno == EINTR) {
      }
    pid_ = -1;
  }

  pid_t pid_ = -1;
  brumlet_platform::fd::UniqueFd master_;
  std::string pending_, output_;
};

}  // namespace brumlet_test
