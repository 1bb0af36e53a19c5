#include "platform/proc_tree.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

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
    if (item.size() > name.size() && item.starts_with(name) && item[name.size()] == '=')
      return std::string(item.substr(name.size() + 1));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return std::nullopt;
}

std::optional<std::string> tty_path(int tty_nr) {
  if (tty_nr == 0) return std::nullopt;
  const unsigned value = static_cast<unsigned>(tty_nr);
  const unsigned major = (value >> 8) & 0xfffu;
  const unsigned minor = (value & 0xffu) | ((value >> 12) & 0xfff00u);
  // Unix 98 pseudo-terminal slaves have majors 136-143, 256 minors each.
  if (major >= 136 && major <= 143) return "/dev/pts/" + std::to_string((major - 136) * 256 + minor);
  if (major == 4 && minor < 64) return "/dev/tty" + std::to_string(minor);
  return std::nullopt;
}

}  // namespace brumlet_platform::proc
