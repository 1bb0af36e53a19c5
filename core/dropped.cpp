/*
 * Keeps a plain text log of left-out commands, one space-separated line each. `append` formats an
 * entry and adds it at the end; `read` takes the file's tail, cuts it into complete lines and
 * passes each through `parse_line`. The closing newline marks an entry as complete, so a reader
 * running beside a writer skips an unfinished last line.
 */
#include "core/dropped.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "platform/fd.hpp"

namespace brumlet_core::dropped {

namespace fd = brumlet_platform::fd;

namespace {

constexpr off_t kMaxRead = 64 * 1024;

template <class T>
std::optional<T> number(std::string_view s) {
  T n{};
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return n;
}

// Cuts at the first two spaces, so "1700 ab -" gives time 1700, session "ab" and no number.
// Everything after the second space must be the number: "5 s 7 x" is refused.
std::optional<Dropped> parse_line(std::string_view line) {
  const auto a = line.find(' ');
  if (a == std::string_view::npos) return std::nullopt;
  const auto b = line.find(' ', a + 1);
  if (b == std::string_view::npos) return std::nullopt;
  Dropped d;
  auto at = number<std::int64_t>(line.substr(0, a));
  if (!at) return std::nullopt;
  d.at_ms = *at;
  d.session = std::string(line.substr(a + 1, b - a - 1));
  if (d.session.empty()) return std::nullopt;
  const std::string_view seq = line.substr(b + 1);
  if (seq != "-") {
    d.seq = number<std::uint64_t>(seq);
    if (!d.seq) return std::nullopt;
  }
  return d;
}

}  // namespace

// The session must be non-empty and hold no space or newline, or `parse_line` will not get the
// entry back.
bool append(const std::filesystem::path& data_dir, const Dropped& d) {
  fd::UniqueFd file(::open((data_dir / kFileName).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!file) return false;
  const std::string line = std::to_string(d.at_ms) + " " + d.session + " " +
                           (d.seq ? std::to_string(*d.seq) : std::string("-")) + "\n";
  return fd::write_all(file.get(), line).has_value();
}

std::vector<Dropped> read(const std::filesystem::path& data_dir) {
  std::vector<Dropped> out;
  // O_NONBLOCK keeps the open from waiting for a writer on a FIFO, which fstat then refuses.
  fd::UniqueFd file(::open((data_dir / kFileName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!file) return out;
  struct stat st {};
  if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return out;
  // A file of 70000 bytes is read from offset 4464, which leaves 65536.
  const off_t from = st.st_size > kMaxRead ? st.st_size - kMaxRead : 0;
  std::string text(static_cast<std::size_t>(st.st_size - from), '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::pread(file.get(), text.data() + got, text.size() - got, from + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    // The file shrank or failed since fstat; what was read still counts.
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  std::string_view rest = text;
  // A read from the middle starts inside a line: that part is no line.
  if (from > 0) {
    const auto nl = rest.find('\n');
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
  }
  while (!rest.empty()) {
    const auto nl = rest.find('\n');
    if (nl == std::string_view::npos) break;  // a line still being written
    if (auto d = parse_line(rest.substr(0, nl))) out.push_back(std::move(*d));
    rest.remove_prefix(nl + 1);
  }
  return out;
}

}  // namespace brumlet_core::dropped
