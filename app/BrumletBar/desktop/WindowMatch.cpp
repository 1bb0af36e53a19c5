/*
 * Finds a terminal window's tty by walking the process tree under the window's owner. frontTTY
 * checks the setting and its arguments and hands the probe to a TimedQuery; probe takes a snapshot
 * of processes on the query's thread, and match applies the rule to it. Apart from the shared
 * query no state is kept. match takes its processes, WINDOWID reader and uid as arguments, though
 * it still asks the platform for the tty's path.
 */
#include "BrumletBar/desktop/WindowMatch.hpp"

#include <unistd.h>

#include <charconv>
#include <deque>
#include <set>
#include <unordered_map>

#include "BrumletKit/AppSettings.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/MainQueue.hpp"

namespace BrumletBar::WindowMatch {

TimedQuery& query() {
  static TimedQuery shared(BrumletKit::MainQueue::main());
  return shared;
}

bool isOn(const BrumletKit::Defaults& defaults) { return defaults.get(BrumletKit::preciseWindows); }

void frontTTY(const QString& terminal, pid_t pid, std::uint32_t window, const BrumletKit::Defaults& defaults,
              QObject* context, std::function<void(std::optional<QString>)> done, Probe probe_,
              TimedQuery* timed, std::chrono::milliseconds within) {
  if (!isOn(defaults) || terminal.isEmpty() || pid <= 0 || window == 0) {
    // Same delivery as an answer: never inside the call.
    QPointer<QObject> alive(context);
    BrumletKit::MainQueue::main().post([alive, done = std::move(done)] {
      if (alive) done(std::nullopt);
    });
    return;
  }
  if (!probe_) probe_ = probe;
  TimedQuery& q = timed ? *timed : query();
  // The lambda holds pid and window by value: the work may go on past the time limit, when this
  // call is long over.
  q.run<QString>(within, [probe_ = std::move(probe_), pid, window] { return probe_(pid, window); }, context,
                 std::move(done));
}

namespace {

std::optional<std::uint64_t> number(const std::string& text) {
  std::uint64_t value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a decimal number: "123" gives 123, while "123x", "-1" and an empty text
  // give none.
  if (ec != std::errc{} || ptr != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<QString> match(const std::vector<brumlet_platform::proc::Process>& processes,
                             const std::function<std::optional<std::string>(pid_t)>& windowIdOf, pid_t pid,
                             std::uint32_t window, uid_t uid) {
  std::unordered_map<pid_t, std::vector<const brumlet_platform::proc::Process*>> children;
  bool found = false;
  for (const auto& process : processes) {
    if (process.pid == pid) found = true;
    children[process.ppid].push_back(&process);
  }
  if (!found) return std::nullopt;  // the window's process has exited

  struct Head {
    pid_t pid;
    int tty;
  };
  std::vector<Head> heads;
  std::deque<pid_t> todo{pid};
  // Holding the starting pid too, this keeps each process to one visit, so the walk ends even if
  // the parent links form a loop.
  std::set<pid_t> seen{pid};
  while (!todo.empty()) {
    const pid_t parent = todo.front();
    todo.pop_front();
    const auto it = children.find(parent);
    if (it == children.end()) continue;
    for (const auto* child : it->second) {
      // Another user's process (a root shell started with sudo, say) and
      // what it started are not this user's windows.
      if (child->uid != uid || !seen.insert(child->pid).second) continue;
      // A branch ends at its first process with a terminal: if a shell on one tty starts a wrapper
      // with a pty of its own, only the shell's tty counts.
      if (child->tty_nr != 0) {
        heads.push_back({child->pid, child->tty_nr});
      } else {
        todo.push_back(child->pid);
      }
    }
  }
  if (heads.empty()) return std::nullopt;

  std::vector<Head> ofWindow;
  for (const Head& head : heads) {
    const auto id = windowIdOf(head.pid);
    if (id && number(*id) == window) ofWindow.push_back(head);
  }
  // Heads on two ttys, one of them carrying this window's id, give that one's tty; with no match
  // both stay, and two ttys mean no answer. Several heads on one tty still count as one.
  const std::vector<Head>& chosen = ofWindow.empty() ? heads : ofWindow;
  std::set<int> ttys;
  for (const Head& head : chosen) ttys.insert(head.tty);
  if (ttys.size() != 1) return std::nullopt;
  const auto path = brumlet_platform::proc::tty_path(*ttys.begin());
  if (!path) return std::nullopt;
  return QString::fromStdString(*path);
}

std::optional<QString> probe(pid_t pid, std::uint32_t window) {
  namespace proc = brumlet_platform::proc;
  const uid_t uid = ::geteuid();
  // Only the branches the rule goes down are read: this user's processes
  // without a terminal, below the window's process. Without children lists
  // in this kernel, the whole table.
  auto below = proc::descendants(pid, maxProcesses,
                                 [uid](const proc::Process& p) { return p.uid == uid && p.tty_nr == 0; });
  return match(below ? *below : proc::list_processes(maxProcesses),
               [](pid_t p) { return proc::environment_value(p, "WINDOWID"); }, pid, window, uid);
}

}  // namespace BrumletBar::WindowMatch
