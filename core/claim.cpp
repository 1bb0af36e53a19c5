#include "core/claim.hpp"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <limits>

#include "platform/fd.hpp"
#include "platform/proc.hpp"
#include "core/procinfo.hpp"
#include "platform/text.hpp"

namespace brumlet_core::claim {

namespace fd = brumlet_platform::fd;
namespace text = brumlet_platform::text;

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDevPrefix = "/dev/";
// How far up the ancestor walk goes: far enough for sudo inside a few nested
// shells, short enough that a cycle or a deep tree costs nothing.
constexpr int kMaxAncestors = 32;

// The claim key of a tty: no "/dev/", every "/" turned into "-".
std::string tty_key(std::string_view tty) {
  if (tty.starts_with(kDevPrefix)) tty.remove_prefix(kDevPrefix.size());
  std::string key(tty);
  for (char& c : key)
    if (c == '/') c = '-';
  return key;
}

// An unsigned 32-bit decimal with an optional leading "+", nothing else.
std::optional<std::uint32_t> parse_pid(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc{} || ptr != end) return std::nullopt;
  return value;
}

// The owner of the tty device, when it can be learnt.
std::optional<uid_t> tty_owner(std::string_view tty) {
  std::string path = tty.starts_with('/') ? std::string(tty) : std::string(kDevPrefix) + std::string(tty);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return st.st_uid;
}

std::optional<std::int32_t> parent_of(std::int32_t pid) {
  auto i = procinfo::info(pid);
  if (!i) return std::nullopt;
  return i->parent;
}

}  // namespace

ClaimFile& ClaimFile::operator=(ClaimFile&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

ClaimFile::~ClaimFile() { remove(); }

void ClaimFile::remove() noexcept {
  if (!path_.empty()) ::unlink(path_.c_str());
}

std::optional<fs::path> dir(const fs::path& at) {
  struct stat st {};
  if (::lstat(at.c_str(), &st) != 0) {
    if (::mkdir(at.c_str(), 01777) == 0) {
      // mkdir's mode passed through the umask; the directory must be
      // writable by everyone.
      while (::chmod(at.c_str(), 01777) != 0 && errno == EINTR) {
      }
    }
  }
  if (::lstat(at.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return at;
}

std::optional<fs::path> dir() { return dir(fs::path(kDir)); }

std::string file_name(std::string_view tty, std::uint32_t pid) {
  return tty_key(tty) + "." + std::to_string(pid);
}

std::optional<ClaimFile> write(const fs::path& dir, std::string_view tty, std::uint32_t pid) {
  const fs::path path = dir / file_name(tty, pid);
  ::unlink(path.c_str());
  // O_EXCL: a file someone else put there in the meantime (or a link planted
  // under our name) makes the claim fail instead of being written through.
  fd::UniqueFd file(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!file) return std::nullopt;
  std::string content(tty);
  content += ' ';
  content += std::to_string(pid);
  content += '\n';
  (void)fd::write_all(file.get(), content);  // the name is the claim; content is a courtesy
  return ClaimFile(path);
}

std::vector<Claim> list(const fs::path& dir) {
  std::vector<Claim> out;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return out;
  const int dfd = ::dirfd(d);
  while (const dirent* entry = ::readdir(d)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(dfd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
      continue;
    if (!text::is_valid_utf8(name)) continue;
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) continue;
    auto pid = parse_pid(name.substr(dot + 1));
    if (!pid) continue;
    out.push_back(Claim{std::string(name.substr(0, dot)), *pid, st.st_uid});
  }
  ::closedir(d);
  return out;
}

bool is_live_wrapper(std::uint32_t pid) {
  if (pid > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) return false;
  auto i = procinfo::info(static_cast<std::int32_t>(pid));
  return i && i->name == kWrapperName;
}

bool session_alive(std::int64_t pid, std::int64_t session_started_ms) {
  // The start time read back may be a second early (boot time in whole
  // seconds); the slack on the other side absorbs a small forward step of
  // the wall clock since. A reused pid would have to go to another wrapper
  // within that slack to pass.
  constexpr std::int64_t kSlackMs = 2000;
  if (pid <= 0 || pid > std::numeric_limits<std::int32_t>::max()) return false;
  // An exited process keeps its entry until its parent reaps it: it is gone all the same.
  auto stat = brumlet_platform::proc::read_stat(static_cast<pid_t>(pid));
  if (!stat || stat->state == 'Z' || stat->state == 'X' || stat->comm != kWrapperName) return false;
  auto started = brumlet_platform::proc::started_at_ms(static_cast<pid_t>(pid));
  return started && *started <= session_started_ms + kSlackMs;
}

std::optional<ClaimFile> register_claim(const fs::path& dir, std::string_view tty,
                                        std::uint32_t pid) {
  for (const Claim& c : list(dir)) {
    if (!is_live_wrapper(c.pid)) {
      const fs::path stale = dir / (c.tty + "." + std::to_string(c.pid));
      ::unlink(stale.c_str());
    }
  }
  return write(dir, tty, pid);
}

std::optional<ClaimFile> register_claim(std::string_view tty, std::uint32_t pid) {
  auto d = dir();
  if (!d) return std::nullopt;
  return register_claim(*d, tty, pid);
}

std::optional<Holder> tty_claimed(const fs::path& dir, std::optional<std::string_view> tty) {
  const std::vector<Claim> claims = list(dir);
  if (claims.empty()) return std::nullopt;
  const uid_t euid = ::geteuid();

  if (tty) {
    const std::string key = tty_key(*tty);
    const std::optional<uid_t> owner = tty_owner(*tty);
    for (const Claim& c : claims) {
      // The directory is world-writable: a claim by anyone else could switch
      // another user's recording off, so only ours and the tty owner's count.
      const bool trusted = c.uid == euid || (owner && c.uid == *owner);
      if (c.tty == key && trusted && is_live_wrapper(c.pid)) return Holder{c.pid, c.uid == euid};
    }
  }

  // sudo may run the shell on a terminal of its own. A wrapper among this
  // process's ancestors holds it all the same; being an ancestor is the proof,
  // so the file's owner does not matter here.
  if (std::getenv("SUDO_USER") != nullptr && text::is_valid_utf8(std::getenv("SUDO_USER"))) {
    std::optional<std::int32_t> p = parent_of(static_cast<std::int32_t>(::getpid()));
    for (int looked = 0; p && *p > 1 && looked < kMaxAncestors; ++looked) {
      for (const Claim& c : claims) {
        if (static_cast<std::int64_t>(c.pid) == *p && is_live_wrapper(c.pid)) {
          return Holder{c.pid, c.uid == euid};
        }
      }
      p = parent_of(*p);
    }
  }
  return std::nullopt;
}

std::optional<Holder> tty_claimed(std::optional<std::string_view> tty) {
  auto d = dir();
  if (!d) return std::nullopt;
  return tty_claimed(*d, tty);
}

}  // namespace brumlet_core::claim
