/*
 * Reads, replaces, backs up and removes small text files by plain POSIX calls, reporting each
 * failure as a sentence in `std::expected`. `write_atomic` renames over the exact name it is
 * given, so a path that may be a symbolic link has to go through `resolve` first, or the link
 * itself is replaced by a regular file. The functions share no state; what they hand on are paths
 * and text.
 */
#include "bm/dotfile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fd.hpp"

namespace brumlet_bm::dotfile {
namespace {

namespace fs = std::filesystem;
using brumlet_platform::fd::UniqueFd;

// Start-up and configuration files are small; anything larger is not one.
constexpr std::size_t kMaxBytes = 16 << 20;
// The same limit as the kernel's for one path lookup.
constexpr int kMaxLinks = 40;

std::string failed(std::string_view what, const fs::path& file, std::error_code ec) {
  return std::string(what) + " " + file.string() + ": " + ec.message();
}

// Takes the error from `errno`, so it must run before any other call that could change it.
std::string failed_errno(std::string_view what, const fs::path& file) {
  return failed(what, file, brumlet_platform::fd::last_error());
}

}  // namespace

// Only the last component is examined at each hop; links among the parent folders are left to the
// kernel.
std::expected<fs::path, std::string> resolve(const fs::path& path) {
  fs::path current = path;
  for (int hops = 0; hops < kMaxLinks; ++hops) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0) {
      // Reached for a missing first path and for a dangling link alike, since `current` is by then
      // the link's target.
      if (errno == ENOENT) return current;
      return std::unexpected(failed_errno("cannot read", current));
    }
    if (!S_ISLNK(st.st_mode)) return current;
    std::error_code ec;
    fs::path target = fs::read_symlink(current, ec);
    if (ec) return std::unexpected(failed("cannot read the link", current, ec));
    // A relative target counts from the link's own folder: `/home/u/.zshrc` pointing to
    // `dots/zshrc` gives `/home/u/dots/zshrc`.
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  return std::unexpected("cannot follow " + path.string() + ": too many symbolic links");
}

std::expected<std::optional<std::string>, std::string> read(const fs::path& file) {
  // Without `O_NONBLOCK`, opening a FIFO that has no writer would hang here, before the file type
  // check below can refuse it.
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd) {
    if (errno == ENOENT) return std::nullopt;
    return std::unexpected(failed_errno("cannot read", file));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(failed_errno("cannot read", file));
  if (!S_ISREG(st.st_mode)) return std::unexpected("cannot read " + file.string() + ": not a regular file");
  auto text = brumlet_platform::fd::read_all(fd.get(), kMaxBytes);
  if (!text) return std::unexpected(failed("cannot read", file, text.error()));
  return std::optional<std::string>(std::move(*text));
}

std::expected<void, std::string> write_atomic(const fs::path& file, std::string_view text, mode_t new_mode) {
  const fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return std::unexpected(failed("cannot create", dir, ec));

  // The mask can only be read by setting it, hence the second call that puts it back. With a mask
  // of 077, 0644 becomes 0600.
  mode_t mode = new_mode & ~[] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
  }();
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return std::unexpected("cannot write " + file.string() + ": not a regular file");
    // Drops the file type bits and keeps the permissions with setuid, setgid and sticky.
    mode = st.st_mode & 07777;
  }

  std::string temp = (dir / ("." + file.filename().string() + ".brumlet-XXXXXX")).string();
  UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (!fd) return std::unexpected(failed_errno("cannot write in", dir));
  // The message is built before this runs, so `unlink` cannot disturb the `errno` it reports.
  auto discard = [&](std::string message) {
    ::unlink(temp.c_str());
    return std::unexpected(std::move(message));
  };
  // `mkostemp` creates the file as 0600, and `fchmod` ignores the umask, which is why the mask was
  // taken off by hand above.
  if (::fchmod(fd.get(), mode) != 0) return discard(failed_errno("cannot write", file));
  if (auto w = brumlet_platform::fd::write_all(fd.get(), text); !w) return discard(failed("cannot write", file, w.error()));
  // The new text must be on disk before the name points at it, or a crash
  // could leave the user with an empty start-up file.
  if (::fsync(fd.get()) != 0) return discard(failed_errno("cannot write", file));
  // `release` gives up ownership so the descriptor is not closed twice, and a late write error
  // reported by `close` still stops the rename.
  if (::close(fd.release()) != 0) return discard(failed_errno("cannot write", file));
  if (::rename(temp.c_str(), file.c_str()) != 0) return discard(failed_errno("cannot replace", file));
  return {};
}

std::expected<bool, std::string> backup_once(const fs::path& backup, std::string_view text) {
  // `O_EXCL` makes the existence test and the creation one step; an existing link, even a dangling
  // one, also counts as existing.
  UniqueFd fd(::open(backup.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) {
    if (errno == EEXIST) return false;
    return std::unexpected(failed_errno("cannot write the backup", backup));
  }
  // A partial backup left behind would make the next call return false, as if a good one existed.
  auto fail = [&](std::error_code ec) {
    ::unlink(backup.c_str());
    return std::unexpected(failed("cannot write the backup", backup, ec));
  };
  if (auto w = brumlet_platform::fd::write_all(fd.get(), text); !w) return fail(w.error());
  if (::fsync(fd.get()) != 0) return fail(brumlet_platform::fd::last_error());
  return true;
}

std::expected<void, std::string> remove(const fs::path& file) {
  // `unlink` removes a symbolic link itself, not its target.
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) return std::unexpected(failed_errno("cannot remove", file));
  return {};
}

std::string shown(const fs::path& path, const fs::path& home) {
  const std::string p = path.string();
  std::string h = home.string();
  while (h.size() > 1 && h.ends_with('/')) h.pop_back();
  // The character after the home folder must be a slash: with home `/home/ann`, `/home/ann/.zshrc`
  // becomes `~/.zshrc`, but `/home/anna/x` stays whole.
  if (!h.empty() && h != "/" && p.starts_with(h) && (p.size() == h.size() || p[h.size()] == '/'))
    return "~" + p.substr(h.size());
  return p;
}

}  // namespace brumlet_bm::dotfile
