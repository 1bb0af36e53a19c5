#include "platform/proc.hpp"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <string>
#include <system_error>

namespace brumlet_platform::proc {

std::optional<Stat> parse_stat(std::string_view text) {
  // Layout: "<pid> (<comm>) <state> <ppid> ...".
  const auto open = text.find('(');
  const auto close = text.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open)
    return std::nullopt;
  Stat out;
  out.comm.assign(text.substr(open + 1, close - open - 1));
  std::string_view rest = text.substr(close + 1);
  // " S 1234 ..." : skip the blank, the one-letter state and the next blank.
  if (rest.size() < 4 || rest[0] != ' ' || rest[2] != ' ') return std::nullopt;
  out.state = rest[1];
  rest.remove_prefix(3);
  // Then parent, process group and session, blank-separated.
  for (pid_t* field : {&out.ppid, &out.pgrp, &out.session}) {
    const char* end = rest.data() + rest.size();
    auto [ptr, ec] = std::from_chars(rest.data(), end, *field);
    if (ec != std::errc{} || ptr == rest.data() || (ptr != end && *ptr != ' ')) return std::nullopt;
    rest.remove_prefix(static_cast<std::size_t>(ptr - rest.data()));
    if (!rest.empty()) rest.remove_prefix(1);
  }
  // The terminal comes next; a line that ends before it keeps "none".
  if (!rest.empty()) {
    const char* end = rest.data() + rest.size();
    auto [ptr, ec] = std::from_chars(rest.data(), end, out.tty_nr);
    if (ec != std::errc{} || (ptr != end && *ptr != ' ' && *ptr != '\n')) return std::nullopt;
  }
  return out;
}

namespace {

// A /proc file of one line into `buf`, in one read: the kernel produces the
// whole line at once, and it is far shorter than the buffer. Empty when it
// cannot be read.
std::string_view read_line(const char* path, std::array<char, 4096>& buf) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  ssize_t n;
  do {
    n = ::read(fd, buf.data(), buf.size());
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  return n <= 0 ? std::string_view() : std::string_view(buf.data(), static_cast<std::size_t>(n));
}

}  // namespace

std::optional<Stat> read_stat(pid_t pid) {
  if (pid < 0) return std::nullopt;
  std::array<char, 4096> buf;
  const std::string_view line = read_line(("/proc/" + std::to_string(pid) + "/stat").c_str(), buf);
  if (line.empty()) return std::nullopt;
  return parse_stat(line);
}

std::optional<std::uint64_t> parse_start_ticks(std::string_view stat) {
  const auto close = stat.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view rest = stat.substr(close + 1);
  // After the name: the state is field 3, so the start is the 20th word.
  for (int word = 0;; ++word) {
    const auto begin = rest.find_first_not_of(" \n");
    if (begin == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(begin);
    const auto end = std::min(rest.find_first_of(" \n"), rest.size());
    if (word == 19) {
      std::uint64_t ticks = 0;
      auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + end, ticks);
      if (ec != std::errc{} || ptr != rest.data() + end) return std::nullopt;
      return ticks;
    }
    rest.remove_prefix(end);
  }
}

namespace {

// The boot time in Unix seconds, from the "btime" line of /proc/stat.
std::optional<std::int64_t> boot_time() {
  std::ifstream in("/proc/stat");
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with("btime ")) continue;
    std::int64_t seconds = 0;
    auto [ptr, ec] = std::from_chars(line.data() + 6, line.data() + line.size(), seconds);
    if (ec != std::errc{}) return std::nullopt;
    return seconds;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> started_at_ms(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  std::array<char, 4096> buf;
  const std::string_view line = read_line(("/proc/" + std::to_string(pid) + "/stat").c_str(), buf);
  auto ticks = parse_start_ticks(line);
  if (!ticks) return std::nullopt;
  static const std::optional<std::int64_t> boot = boot_time();
  static const long per_second = ::sysconf(_SC_CLK_TCK);
  if (!boot || per_second <= 0) return std::nullopt;
  return *boot * 1000 + static_cast<std::int64_t>(*ticks * 1000 / static_cast<std::uint64_t>(per_second));
}

std::string application_name(pid_t pid, std::string_view comm) {
  if (comm.size() < 15 || pid <= 0) return std::string(comm);
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  if (ec) return std::string(comm);
  std::string name = exe.filename().string();
  return name.starts_with(comm) ? name : std::string(comm);
}

std::optional<std::string> application_name(pid_t pid) {
  auto stat = read_stat(pid);
  if (!stat || pid <= 0) return std::nullopt;
  return application_name(pid, stat->comm);
}

std::optional<std::filesystem::path> self_exe() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || path.empty()) return std::nullopt;
  return path;
}

std::optional<unsigned> parse_runnable(std::string_view loadavg) {
  // The fourth field, "running/total", after three averages.
  std::size_t at = 0;
  for (int field = 0; field < 3; ++field) {
    at = loadavg.find(' ', at);
    if (at == std::string_view::npos) return std::nullopt;
    ++at;
  }
  unsigned running = 0;
  const char* end = loadavg.data() + loadavg.size();
  auto [ptr, ec] = std::from_chars(loadavg.data() + at, end, running);
  if (ec != std::errc{} || ptr == loadavg.data() + at || ptr == end || *ptr != '/') return std::nullopt;
  return running;
}

std::optional<unsigned> runnable_now() {
  std::array<char, 4096> buf;
  return parse_runnable(read_line("/proc/loadavg", buf));
}

}  // namespace brumlet_platform::proc
