/*
 * Starts a program in a child process, feeds it input and collects its exit status and output.
 * run() sets up three pipes, prepares the argument and environment arrays and forks, then polls
 * both output pipes until they close or the deadline passes, and finally reaps the child.
 * environment_with() builds the child's environment from this process's own. Separately,
 * child_waits_on_inotify() looks through /proc for a child of this process that holds an inotify
 * descriptor.
 */
#include "tests/support/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/fd.hpp"

extern char** environ;

namespace brumlet_test {

using brumlet_platform::fd::UniqueFd;

std::vector<std::string> environment_with(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  // Changes apply in order, so the last one for a name wins: {"A=1", "A"} leaves A unset.
  for (const std::string& change : changes) {
    const auto eq = change.find('=');
    const std::string name = change.substr(0, eq);
    // The character after the name has to be '=', so a change to PATH drops "PATH=/bin" but keeps
    // "PATH_X=1".
    std::erase_if(env, [&](const std::string& entry) {
      return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
             entry[name.size()] == '=';
    });
    if (eq != std::string::npos) env.push_back(change);
  }
  return env;
}

namespace {

// The pointers lead into `texts`, which must outlive them and stay unmodified; exec needs the
// closing null.
std::vector<char*> c_strings(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

RunResult run(const std::vector<std::string>& argv, const RunOptions& options) {
  RunResult result;
  int out_pipe[2], err_pipe[2], in_pipe[2];
  // The copies dup2 makes do not inherit close-on-exec, so the program keeps descriptors 0 to 2
  // and loses the original pipe ends. If it kept in_w, it would never see the end of its own
  // input.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return result;
  UniqueFd out_r(out_pipe[0]), out_w(out_pipe[1]);
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) return result;
  UniqueFd err_r(err_pipe[0]), err_w(err_pipe[1]);
  if (::pipe2(in_pipe, O_CLOEXEC) != 0) return result;
  UniqueFd in_r(in_pipe[0]), in_w(in_pipe[1]);

  std::vector<std::string> args = argv;
  std::vector<std::string> env = environment_with(options.env);
  std::vector<char*> c_args = c_strings(args), c_env = c_strings(env);

  // Said on the child's standard error when the program does not start, so a
  // failing test tells why (a program still being written: ETXTBSY).
  const std::string exec_failed = "cannot start " + args[0] + ": errno ";
  const pid_t pid = ::fork();
  if (pid < 0) return result;
  if (pid == 0) {
    ::setpgid(0, 0);
    int in = options.feed_input ? in_r.get() : ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    ::dup2(out_w.get(), 1);
    ::dup2(err_w.get(), 2);
    ::signal(SIGPIPE, SIG_DFL);
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
    ::execvpe(c_args[0], c_args.data(), c_env.data());
    const int error = errno;
    char digits[12];
    int n = 0;
    // Digits come out lowest first and are written backwards: 26 is stored as '6', '2' and printed
    // as "26". The n == 0 test gives zero one digit.
    for (int e = error; n == 0 || e > 0; e /= 10) digits[n++] = static_cast<char>('0' + e % 10);
    (void)!::write(2, exec_failed.data(), exec_failed.size());
    while (n > 0) (void)!::write(2, &digits[--n], 1);
    (void)!::write(2, "\n", 1);
    ::_exit(127);
  }
  ::setpgid(pid, pid);
  // While this process holds a write end, that pipe cannot reach end of file and the loop below
  // would run on to the deadline.
  out_w.reset();
  err_w.reset();
  in_r.reset();
  if (options.feed_input) {
    ::signal(SIGPIPE, SIG_IGN);
    (void)brumlet_platform::fd::write_all(in_w.get(), options.input);
  }
  in_w.reset();

  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  bool out_open = true, err_open = true;
  while (out_open || err_open) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Less than 1 ms left truncates to 0 and counts as expired. Stopping here also keeps a
    // negative timeout, which means no limit, away from poll.
    if (left.count() <= 0) {
      result.timed_out = true;
      break;
    }
    // poll ignores a negative descriptor, so a stream that has ended no longer wakes the loop.
    pollfd fds[2] = {{out_open ? out_r.get() : -1, POLLIN, 0}, {err_open ? err_r.get() : -1, POLLIN, 0}};
    const int n = ::poll(fds, 2, static_cast<int>(left.count()));
    if (n < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[65536];
      const ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
      if (got > 0) {
        (i == 0 ? result.out : result.err).append(buf, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        (i == 0 ? out_open : err_open) = false;
      }
    }
  }
  // Both sides of the fork call setpgid, so the group exists whichever runs first. A child killed
  // here ends with status 128 + 9 = 137.
  if (result.timed_out) ::kill(-pid, SIGKILL);
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  else if (WIFSIGNALED(wstatus)) result.status = 128 + WTERMSIG(wstatus);
  return result;
}

RunResult run(const std::vector<std::string>& argv, std::vector<std::string> env_changes) {
  RunOptions options;
  options.env = std::move(env_changes);
  return run(argv, options);
}

bool child_waits_on_inotify(const std::string& name) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string pid = e.path().filename();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(e.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // A command name may itself contain ')', so the last one ends it: "7 (a) b) S 1" gives the
    // name "a) b".
    const auto open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || line.substr(open + 1, close - open - 1) != name)
      continue;
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    long ppid = 0;
    if (!(rest >> state >> ppid) || ppid != ::getpid()) continue;
    for (const auto& fd : std::filesystem::directory_iterator(e.path() / "fd", ec))
      if (std::filesystem::read_symlink(fd.path(), ec).string() == "anon_inode:inotify") return true;
  }
  return false;
}

}  // namespace brumlet_test
