// One blocking run of a child program for the bm client: started with
// posix_spawn (no shell), standard input from /dev/null, standard output and
// error on two close-on-exec pipes that are read while the child runs, and
// no other descriptor of ours. A steady-clock deadline ends an overdue child
// with SIGTERM once, then SIGKILL after a grace period; signals go through a
// pidfd, so a recycled pid is never hit. After the exit, the pipes are read
// for at most `drainGrace` in all (a grandchild may keep them open).
//
// Thread-safety: `run` and `finish` block their calling thread and share
// nothing; any number of runs may go on at once on different threads, and a
// child may be started on one thread and finished on another.
#pragma once

#include <QByteArray>

#include <chrono>
#include <expected>
#include <functional>
#include <string>
#include <vector>

namespace BrumletKit::BmProcess {

struct Request {
  std::string executable;             ///< a path: no PATH search
  std::vector<std::string> args;      ///< what follows the program name
  std::vector<std::string> environment;  ///< "NAME=value" entries, exactly the child's
  std::chrono::duration<double> timeout{10.0};
  /// How long a child that ignores SIGTERM keeps running before SIGKILL.
  std::chrono::duration<double> killGrace{2.0};
  /// How long the pipes are read after the exit, in all.
  std::chrono::duration<double> drainGrace{2.0};
};

struct Outcome {
  bool signalled = false;  ///< ended by a signal; `status` is then its number
  int status = 0;          ///< exit status, or the signal's number
  bool timedOut = false;   ///< the deadline passed while the child ran
  QByteArray out;
  QByteArray err;
};

/// Why a child could not be run: the errno of the step that failed.
struct StartError {
  enum class Step {
    launch,  ///< the pipes or the spawn: the program did not start
    watch,   ///< the child started but no pidfd could be had for it; it was killed
  };
  Step step = Step::launch;
  int error = 0;
  friend bool operator==(const StartError&, const StartError&) = default;
};

/// A started child not yet run to its end. Dropped unfinished, it is
/// killed and reaped: no child outlives it unwatched and none is left a
/// zombie. Move-only; one thread at a time.
class Child {
 public:
  Child(Child&& other) noexcept;
  Child& operator=(Child&&) = delete;
  ~Child();

 private:
  friend std::expected<Child, StartError> start(const Request& request);
  friend Outcome finish(Child child, const std::function<void(const QByteArray&)>& paused);
  Child() = default;

  int pidfd_ = -1;
  int out_ = -1;  ///< read ends of the pipes
  int err_ = -1;
  std::chrono::steady_clock::time_point deadline_;
  std::chrono::duration<double> killGrace_{};
  std::chrono::duration<double> drainGrace_{};
};

/// Starts the child; it runs while the caller goes on. A start costs the
/// spawn alone: a caller that hands the waiting to another thread lets the
/// tool run while that thread is still being scheduled.
std::expected<Child, StartError> start(const Request& request);
/// Called with the standard output read so far whenever a read left it at
/// the end of a line: the tool may have written all it will, and what is
/// done here overlaps its exit. Nothing may be assumed complete until the
/// outcome comes.
using Paused = std::function<void(const QByteArray& out)>;

/// Reads the child's pipes and waits for its end, under the request's times
/// counted from its start.
Outcome finish(Child child, const Paused& paused = {});
/// Starts the child and runs it to its end.
std::expected<Outcome, StartError> run(const Request& request);

}  // namespace BrumletKit::BmProcess
