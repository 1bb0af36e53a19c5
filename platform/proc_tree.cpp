/*
 * Answers process questions from procfs. The flat listing scans the numeric names in /proc; the
 * tree walk starts at one pid, reads the children lists of its threads and turns the pids found
 * there into records. Both take the owner from the directory's metadata and the other facts from
 * the parsed stat line, and both skip a process that ends between two reads. The environment
 * search and the terminal number decoding stand alone, and no state outlives a call.
 */
#include "platform/proc_tree.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <deque>
#include <unordered_set>
#include <utility>

#include "platform/fd.hpp"
#include "platform/proc.hpp"

namespace brumlet_platform::proc {

std::vector<Process> list_processes(std::size_t limit) {
  std::vector<Process> out;
  DIR* dir = ::opendir("/proc");
  if (!dir) return out;
  while (out.size() < limit) {
    const dirent* entry = ::readdir(dir);
    if (!entry) break;
    const std::string_view name = entry->d_name;
    pid_t pid = 0;
    auto [ptr, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
    // The whole name must be a number: names such as `self` fail to parse, and the last test drops
    // a zero or negative result.
    if (ec != std::errc{} || ptr != name.data() + name.size() || pid <= 0) continue;
    struct stat info {};
    if (::fstatat(::dirfd(dir), entry->d_name, &info, 0) != 0) continue;
    const auto stat = read_stat(pid);
    if (!stat) continue;
    out.push_back({pid, stat->ppid, info.st_uid, stat->tty_nr});
  }
  ::closedir(dir);
  return out;
}

namespace {

// A small /proc file whole (a stat line, a children list); none when it
// cannot be opened (errno tells why) or read.
std::optional<std::string> read_small(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // A children list holds a few bytes per child: a bound well past any.
  auto text = fd::read_all(fd, std::size_t{1} << 20);
  ::close(fd);
  if (!text) return std::nullopt;
  return std::move(*text);
}

std::optional<Process> process_at(const std::string& proc, pid_t pid) {
  const std::string dir = proc + "/" + std::to_string(pid);
  struct stat info {};
  if (::stat(dir.c_str(), &info) != 0) return std::nullopt;
  const auto text = read_small(dir + "/stat");
  if (!text) return std::nullopt;
  const auto stat = parse_stat(*text);
  if (!stat) return std::nullopt;
  return Process{pid, stat->ppid, info.st_uid, stat->tty_nr};
}

// Tells a finished reading from a kernel without children lists, so that descendants() can answer
// none instead of a tree that merely looks childless.
enum class Listed { yes, unsupported };

// The children of every thread of `pid` into `out` (a process that is gone
// has none). A thread that is there without a children list means a kernel
// that keeps none.
Listed children_of(const std::string& proc, pid_t pid, std::vector<pid_t>& out) {
  const std::string tasks = proc + "/" + std::to_string(pid) + "/task";
  DIR* dir = ::opendir(tasks.c_str());
  if (!dir) return Listed::yes;
  Listed listed = Listed::yes;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.empty() || name.front() < '0' || name.front() > '9') continue;
    const std::string task = tasks + "/" + entry->d_name;
    const auto text = read_small(task + "/children");
    if (!text) {
      struct stat info {};
      // ENOENT alone is ambiguous, since a thread that has just ended loses its files too. The
      // missing list counts as unsupported only when the task directory is still there.
      if (errno == ENOENT && ::stat(task.c_str(), &info) == 0) listed = Listed::unsupported;
      continue;
    }
    std::string_view rest = *text;
    while (!rest.empty()) {
      const auto start = rest.find_first_not_of(' ');
      if (start == std::string_view::npos) break;
      rest.remove_prefix(start);
      pid_t child = 0;
      auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), child);
      // Anything but a number ends the list, and the pids read before it are kept.
      if (ec != std::errc{} || ptr == rest.data()) break;
      if (child > 0) out.push_back(child);
      rest.remove_prefix(static_cast<std::size_t>(ptr - rest.data()));
    }
  }
  ::closedir(dir);
  return listed;
}

}  // namespace

// Breadth-first: `out` is both the result and the store the queue refers to, so parents come
// before their children. `root` is expanded without asking `descend`. An unsupported kernel
// discards the partial result.
std::optional<std::vector<Process>> descendants(pid_t root, std::size_t limit,
                                                const std::function<bool(const Process&)>& descend,
                                                const std::string& proc) {
  std::vector<Process> out;
  if (root <= 0 || limit == 0) return out;
  const auto top = process_at(proc, root);
  if (!top) return out;
  out.push_back(*top);
  // Indexes, not pointers: `out` may move its elements as it grows.
  std::deque<std::size_t> todo{0};
  std::unordered_set<pid_t> seen{root};
  std::vector<pid_t> children;
  while (!todo.empty() && out.size() < limit) {
    const pid_t parent = out[todo.front()].pid;
    todo.pop_front();
    children.clear();
    if (children_of(proc, parent, children) == Listed::unsupported) return std::nullopt;
    for (const pid_t child : children) {
      if (out.size() >= limit) break;
      // A pid can turn up twice while processes change parents during the walk; the set keeps one
      // record of it and rules out a loop.
      if (!seen.insert(child).second) continue;
      const auto process = process_at(proc, child);
      if (!process) continue;  // gone since its parent listed it
      out.push_back(*process);
      // A refused process stays in the result, just without its children.
      if (descend(*process)) todo.push_back(out.size() - 1);
    }
  }
  return out;
}

std::optional<std::string> environment_value(pid_t pid, std::string_view name) {
  if (pid <= 0) return std::nullopt;
  const std::string path = "/proc/" + std::to_string(pid) + "/environ";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // An environment is small, but a hostile one is not bounded: stop reading
  // well past anything a terminal puts there.
  constexpr std::size_t cap = 1 << 20;
  std::string text;
  char buf[8192];
  while (text.size() < cap) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  std::string_view rest = text;
  while (!rest.empty()) {
    const auto end = rest.find('\0');
    const std::string_view item = rest.substr(0, end);
    // The size test comes first and makes the index valid. `HOME` matches `HOME=/x` but not
    // `HOMEDIR=/x`, and the first match wins.
    if (item.size() > name.size() && item.starts_with(name) && item[name.size()] == '=')
      return std::string(item.substr(name.size() + 1));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return std::nullopt;
}

std::optional<std::string> tty_path(int tty_nr) {
  if (tty_nr == 0) return std::nullopt;
  // The major number sits in bits 8 to 19, the minor in bits 0 to 7 and 20 to 31; unsigned shifts
  // keep a set top bit from spreading. For 35075 the major is 137 and the minor 3, which gives
  // /dev/pts/259.
  const unsigned value = static_cast<unsigned>(tty_nr);
  const unsigned major = (value >> 8) & 0xfffu;
  const unsigned minor = (value & 0xffu) | ((value >> 12) & 0xfff00u);
  // Unix 98 pseudo-terminal slaves have majors 136-143, 256 minors each.
  if (major >= 136 && major <= 143) return "/dev/pts/" + std::to_string((major - 136) * 256 + minor);
  if (major == 4 && minor < 64) return "/dev/tty" + std::to_string(minor);
  return std::nullopt;
}

}  // namespace brumlet_platform::proc
