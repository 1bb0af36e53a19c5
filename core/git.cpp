#include "core/git.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/fd.hpp"
#include "platform/text.hpp"

namespace brumlet_core::git {

namespace fd = brumlet_platform::fd;
namespace text = brumlet_platform::text;

namespace {

// How many directories (the given one and its parents) are examined.
constexpr int kMaxDepth = 32;
// HEAD and a .git file hold one short line; anything larger is not git's.
constexpr std::size_t kReadCap = 64 * 1024;

// The trimmed text of a small regular file, or none. Opened non-blocking so
// that a FIFO does not wait for a writer; fstat then refuses anything but a
// regular file before a single byte is read (text::read_utf8_file also reads
// character devices, which have no business in a git directory).
std::optional<std::string> read_small_text(const std::string& path) {
  fd::UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!file) return std::nullopt;
  struct stat st;
  if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  auto content = fd::read_all(file.get(), kReadCap);
  if (!content || !text::is_valid_utf8(*content)) return std::nullopt;
  return std::string(text::trim(*content));
}

bool is_hex(std::string_view s) {
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

std::optional<std::string> branch_of_head(std::string_view head) {
  if (head.starts_with("ref: ")) {
    std::string_view ref = head.substr(5);
    constexpr std::string_view kHeads = "refs/heads/";
    if (ref.starts_with(kHeads)) ref.remove_prefix(kHeads.size());
    return std::string(ref);
  }
  if (head.size() >= 7 && is_hex(head)) return std::string(head.substr(0, 7));
  return std::nullopt;
}

// "/a/b" → "/a", "/a" → "/", "/" → none. Repeated and trailing slashes are
// one separator.
std::optional<std::string_view> parent(std::string_view dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
  if (dir == "/") return std::nullopt;
  auto slash = dir.find_last_of('/');
  dir = dir.substr(0, slash);
  while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
  return dir.empty() ? std::string_view("/") : dir;
}

std::string join(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

}  // namespace

std::optional<std::string> branch(std::string_view dir) {
  // Remote directories ("host:/path") and relative ones never have a branch.
  if (dir.empty() || dir.front() != '/') return std::nullopt;

  std::optional<std::string_view> current = dir;
  for (int depth = 0; current && depth < kMaxDepth; ++depth, current = parent(*current)) {
    const std::string dot_git = join(*current, ".git");
    struct stat st;
    if (::stat(dot_git.c_str(), &st) != 0) continue;  // missing or unreadable: look further up

    std::string git_dir;
    if (S_ISDIR(st.st_mode)) {
      git_dir = dot_git;
    } else if (S_ISREG(st.st_mode)) {
      // A linked worktree or submodule: "gitdir: <path>", relative to here.
      auto text = read_small_text(dot_git);
      if (!text || !text->starts_with("gitdir: ")) return std::nullopt;
      std::string_view target = std::string_view(*text).substr(8);
      git_dir = target.starts_with('/') ? std::string(target) : join(*current, target);
    } else {
      continue;
    }
    // The first usable .git decides, whatever its HEAD says.
    auto head = read_small_text(join(git_dir, "HEAD"));
    if (!head) return std::nullopt;
    return branch_of_head(*head);
  }
  return std::nullopt;
}

std::optional<std::string> root(std::string_view dir) {
  if (dir.empty() || dir.front() != '/') return std::nullopt;
  std::optional<std::string_view> current = dir;
  for (int depth = 0; current && depth < kMaxDepth; ++depth, current = parent(*current)) {
    struct stat st;
    if (::stat(join(*current, ".git").c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)))
      return std::string(*current);
  }
  return std::nullopt;
}

}  // namespace brumlet_core::git
