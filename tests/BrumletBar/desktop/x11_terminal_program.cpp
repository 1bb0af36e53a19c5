// A stand-in terminal emulator for the exact-window tests: one process that
// owns two X windows (named after its own file, _NET_WM_PID its pid) and runs
// the program given on its command line once per window, each on a
// pseudo-terminal of its own with that window's id in WINDOWID, as terminals
// with one process for all their windows do. The tests copy it under the name
// of a real terminal.
//
// It prints one line "<window id> <tty>" per window once both programs run,
// then reads lines "<window index> <keys>" from standard input and types the
// keys and a carriage return into that window's terminal. What the programs
// print goes to standard error. At the end of standard input, on SIGTERM,
// SIGINT or SIGHUP, or when the X server goes, it hangs up both terminals (the
// programs get SIGHUP, as from a closed window), waits up to 10 s for them,
// kills what is left and exits. Single-threaded.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/pty.hpp"
#include "tests/BrumletBar/desktop/x11_test_window.hpp"

extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace pty = brumlet_platform::pty;

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int) { stopRequested = 1; }

struct Tab {
  xcb_window_t window = 0;
  pty::UniqueFd master;
  std::string tty;
  pid_t pid = -1;
  bool open = true;  ///< its output is still read
};

std::vector<std::string> environmentWith(const std::string& extra) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    const std::string line = *entry;
    if (!line.starts_with("WINDOWID=")) env.push_back(line);
  }
  env.push_back(extra);
  return env;
}

void typeInto(const std::string& line, std::vector<Tab>& tabs) {
  const auto space = line.find(' ');
  if (space == std::string::npos) return;
  std::size_t index = 0;
  const auto [end, error] = std::from_chars(line.data(), line.data() + space, index);
  if (error != std::errc{} || end != line.data() + space || index >= tabs.size()) return;
  const std::string keys = line.substr(space + 1) + "\r";
  (void)brumlet_platform::fd::write_all(tabs[index].master.get(), keys);
}

/// Hangs up every terminal and ends every program started here.
void endTabs(std::vector<Tab>& tabs) {
  for (Tab& tab : tabs) tab.master.reset();
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  for (Tab& tab : tabs) {
    while (tab.pid > 0 && std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(tab.pid, nullptr, WNOHANG) == tab.pid) tab.pid = -1;
      else std::this_thread::sleep_for(10ms);
    }
    if (tab.pid > 0) {
      ::kill(tab.pid, SIGKILL);
      ::waitpid(tab.pid, nullptr, 0);
      tab.pid = -1;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s program [argument...]\n", argv[0]);
    return 2;
  }
  struct sigaction action = {};
  action.sa_handler = requestStop;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return 2;
  const std::string name = brumlet_test::programName(argv[0]);

  std::vector<Tab> tabs(2);
  int status = 0;
  for (Tab& tab : tabs) {
    tab.window = brumlet_test::openAppWindow(c, name, true);
    auto pair = pty::open({30, 100});
    if (!pair) {
      status = 3;
      break;
    }
    pty::Command command{argv[1], std::vector<std::string>(argv + 1, argv + argc),
                         environmentWith("WINDOWID=" + std::to_string(tab.window)), std::nullopt};
    auto child = pty::spawn(pair->slave, command);
    if (!child) {
      status = 3;
      break;
    }
    tab.pid = *child->pid();
    tab.master = std::move(pair->master);
    tab.tty = pair->slave_name;
  }
  if (status != 0) {
    endTabs(tabs);
    return status;
  }
  for (const Tab& tab : tabs) std::printf("%u %s\n", tab.window, tab.tty.c_str());
  std::fflush(stdout);

  std::string input;
  bool inputOpen = true;
  while (!stopRequested && inputOpen && !xcb_connection_has_error(c)) {
    std::vector<pollfd> fds = {{STDIN_FILENO, POLLIN, 0}, {xcb_get_file_descriptor(c), POLLIN, 0}};
    for (const Tab& tab : tabs) fds.push_back({tab.open ? tab.master.get() : -1, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), 200) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) std::free(event);
    if (fds[0].revents) {
      std::array<char, 4096> buffer;
      const ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
      if (n <= 0 && !(n < 0 && errno == EINTR)) {
        inputOpen = false;
      } else if (n > 0) {
        input.append(buffer.data(), static_cast<std::size_t>(n));
        for (auto end = input.find('\n'); end != std::string::npos; end = input.find('\n')) {
          typeInto(input.substr(0, end), tabs);
          input.erase(0, end + 1);
        }
      }
    }
    for (std::size_t i = 0; i < tabs.size(); ++i) {
      if (!fds[2 + i].revents) continue;
      std::array<char, 65536> buffer;
      const ssize_t n = ::read(tabs[i].master.get(), buffer.data(), buffer.size());
      if (n > 0) {
        (void)brumlet_platform::fd::write_all(STDERR_FILENO, std::string_view(buffer.data(), static_cast<std::size_t>(n)));
      } else if (!(n < 0 && errno == EINTR)) {
        tabs[i].open = false;  // the program has ended and no one holds its terminal
      }
    }
  }
  endTabs(tabs);
  xcb_disconnect(c);
  return 0;
}
