/*
 * Runs a child program and collects its output, in two halves. start spawns the program on two
 * pipes and packs the pidfd, both read ends and the times into a Child. finish takes these over
 * and polls the three descriptors in one loop, which also sends the timeout signals, until the
 * child is reaped and its pipes are closed or the drain time is up. run does both on one thread. A
 * descriptor of -1 means none throughout, which is how a Child shows that it has been emptied.
 */
#include "BrumletKit/BmProcess.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

namespace BrumletKit::BmProcess {

namespace {

using Clock = std::chrono::steady_clock;

// Sole owner of one descriptor. Moving leaves -1 behind, so a descriptor is closed by one owner
// only.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      reset();
      fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read, write;
};

// Both ends are close-on-exec from the moment they exist: a program spawned meanwhile on another
// thread would otherwise inherit a write end and hold off end of file.
std::expected<Pipe, int> makePipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(errno);
  return Pipe{Fd(fds[0]), Fd(fds[1])};
}

int pidfdOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
void pidfdSignal(int pidfd, int sig) { ::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0); }

/// Owns the spawn attributes and file actions for the length of one start.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
};

// The pointers lead into `texts`, which must stay alive and unchanged until posix_spawn returns.
// The closing null marks the end of the array, also for an empty list.
std::vector<char*> pointers(const std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (const auto& t : texts) out.push_back(const_cast<char*>(t.c_str()));
  out.push_back(nullptr);
  return out;
}

// Rounds up: 0.4 ms left gives 1, where rounding down to 0 would make the loop spin until the time
// came. A time already past gives 0, and no time gives -1, a wait without limit. Longer waits are
// cut to 60 000 ms; the loop then finds nothing due and polls again.
int pollMs(std::optional<Clock::time_point> until) {
  if (!until) return -1;
  auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

}  // namespace

std::expected<Child, StartError> start(const Request& request) {
  auto out = makePipe();
  if (!out) return std::unexpected(StartError{StartError::Step::launch, out.error()});
  auto err = makePipe();
  if (!err) return std::unexpected(StartError{StartError::Step::launch, err.error()});

  SpawnSetup setup;
  posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&setup.actions, out->write.get(), 1);
  posix_spawn_file_actions_adddup2(&setup.actions, err->write.get(), 2);
  // Descriptors some library opened without close-on-exec never reach the tool.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
  // The tool starts with every signal at its default and none blocked, whatever
  // the application ignores (SIGPIPE) or blocks on its threads.
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&setup.attr, &all);
  posix_spawnattr_setsigmask(&setup.attr, &none);
  // Without these flags posix_spawn ignores both signal sets.
  posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> argv{request.executable};
  argv.insert(argv.end(), request.args.begin(), request.args.end());
  auto argvPtrs = pointers(argv);
  auto envPtrs = pointers(request.environment);
  pid_t pid = -1;
  // posix_spawn returns its error number instead of setting errno.
  if (int rc = ::posix_spawn(&pid, request.executable.c_str(), &setup.actions, &setup.attr,
                             argvPtrs.data(), envPtrs.data());
      rc != 0)
    return std::unexpected(StartError{StartError::Step::launch, rc});
  const auto started = Clock::now();

  // The child is ours and not yet reaped, so its pid cannot have been reused here.
  Child child;
  child.pidfd_ = pidfdOpen(pid);
  if (child.pidfd_ < 0) {
    // Saved before kill and waitpid can overwrite errno.
    int e = errno;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return std::unexpected(StartError{StartError::Step::watch, e});
  }
  // Only the read ends leave with the child. The write ends close when this function returns; one
  // left open in this process would keep finish from seeing end of file.
  child.out_ = std::exchange(out->read, Fd()).release();
  child.err_ = std::exchange(err->read, Fd()).release();
  child.deadline_ = started + std::chrono::duration_cast<Clock::duration>(request.timeout);
  child.killGrace_ = request.killGrace;
  child.drainGrace_ = request.drainGrace;
  return child;
}

// The source is left without a pidfd, so its destructor does not kill the child that has moved on.
Child::Child(Child&& other) noexcept
    : pidfd_(std::exchange(other.pidfd_, -1)),
      out_(std::exchange(other.out_, -1)),
      err_(std::exchange(other.err_, -1)),
      deadline_(other.deadline_),
      killGrace_(other.killGrace_),
      drainGrace_(other.drainGrace_) {}

// Does nothing to a child that was moved from or finished. Otherwise it blocks until the killed
// child is reaped, trying again when a signal interrupts the wait.
Child::~Child() {
  Fd out(out_), err(err_), pidfd(pidfd_);
  if (pidfd.get() < 0) return;
  pidfdSignal(pidfd.get(), SIGKILL);
  siginfo_t info{};
  while (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd.get()), &info, WEXITED) != 0 &&
         errno == EINTR) {
  }
}

// Emptying the child first makes this function responsible for the process, as the parameter's
// destructor then finds no pidfd to kill.
Outcome finish(Child child, const Paused& paused) {
  Fd pidfd(std::exchange(child.pidfd_, -1));
  Fd outRead(std::exchange(child.out_, -1));
  Fd errRead(std::exchange(child.err_, -1));
  const auto deadline = child.deadline_;

  Outcome outcome;
  std::optional<Clock::time_point> killAt, drainEnd;
  bool exited = false;
  Fd* pipes[2] = {&outRead, &errRead};
  QByteArray* sinks[2] = {&outcome.out, &outcome.err};
  std::vector<char> buffer(64 * 1024);

  for (;;) {
    const bool pipesOpen = pipes[0]->get() >= 0 || pipes[1]->get() >= 0;
    // drainEnd is set together with `exited`, so it holds a value here. Closed pipes alone do not
    // end the loop: a child may close its output and run on.
    if (exited && (!pipesOpen || Clock::now() >= *drainEnd)) break;
    if (!exited) {
      const auto now = Clock::now();
      // With a timeout of 10 s and a grace of 2 s, SIGTERM goes out at 10 s and SIGKILL at about
      // 12 s. Setting timedOut and clearing killAt keep each from being sent twice.
      if (!outcome.timedOut && now >= deadline) {
        outcome.timedOut = true;
        pidfdSignal(pidfd.get(), SIGTERM);
        killAt = now + std::chrono::duration_cast<Clock::duration>(child.killGrace_);
      } else if (killAt && now >= *killAt) {
        pidfdSignal(pidfd.get(), SIGKILL);
        killAt.reset();
      }
    }
    // The next moment at which something is due. After SIGKILL killAt is empty, so poll waits for
    // the exit without limit.
    std::optional<Clock::time_point> wake =
        exited ? drainEnd : (outcome.timedOut ? killAt : std::optional(deadline));

    // poll skips negative descriptors, so closed pipes and a reaped child drop out. A pidfd
    // becomes readable when its process ends.
    pollfd fds[3] = {{pipes[0]->get(), POLLIN, 0},
                     {pipes[1]->get(), POLLIN, 0},
                     {exited ? -1 : pidfd.get(), POLLIN, 0}};
    int n = ::poll(fds, 3, pollMs(wake));
    if (n < 0 && errno != EINTR) break;
    if (n <= 0) continue;
    bool more = false;
    for (int i = 0; i < 2; ++i) {
      // POLLHUP may arrive with data still in the pipe, so it leads to a read as well; a read of 0
      // is what marks the end.
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t got = ::read(pipes[i]->get(), buffer.data(), buffer.size());
      if (got > 0) {
        sinks[i]->append(buffer.data(), got);
        more = more || i == 0;
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        pipes[i]->reset();
      }
    }
    // Runs inside the loop: while the callback works, no pipe is read and no timeout signal is
    // sent.
    if (paused && more && !exited && outcome.out.endsWith('\n')) paused(outcome.out);
    if (fds[2].revents & POLLIN) {
      siginfo_t info{};
      if (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd.get()), &info, WEXITED) == 0) {
        exited = true;
        // An exit with code 3 gives false and 3; a death by SIGTERM gives true and 15.
        outcome.signalled = info.si_code != CLD_EXITED;
        outcome.status = info.si_status;
        drainEnd = Clock::now() + std::chrono::duration_cast<Clock::duration>(child.drainGrace_);
      }
    }
  }
  if (!exited) {
    // Only a failing poll gets here: never leave the child running or unreaped.
    pidfdSignal(pidfd.get(), SIGKILL);
    siginfo_t info{};
    while (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd.get()), &info, WEXITED) != 0 &&
           errno == EINTR) {
    }
    outcome.signalled = true;
    outcome.status = SIGKILL;
  }
  return outcome;
}

std::expected<Outcome, StartError> run(const Request& request) {
  auto child = start(request);
  if (!child) return std::unexpected(child.error());
  return finish(std::move(*child));
}

}  // namespace BrumletKit::BmProcess
