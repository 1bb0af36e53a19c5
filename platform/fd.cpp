/*
 * Gives each descriptor a single owner and loops over read and write until the data is through or
 * an error stops it. Ownership moves by release, which leaves -1 behind, so the old owner's
 * destructor closes nothing. The loops take plain descriptors and leave them open.
 */
#include "platform/fd.hpp"

#include <cerrno>
#include <unistd.h>

namespace brumlet_platform::fd {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) reset(other.release());
  return *this;
}

UniqueFd::~UniqueFd() { reset(); }

int UniqueFd::release() noexcept {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

void UniqueFd::reset(int fd) noexcept {
  // close() is not retried on EINTR: on Linux the descriptor is gone either way.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

std::error_code last_error() noexcept { return {errno, std::system_category()}; }

std::expected<void, std::error_code> write_all(int fd, std::string_view data) noexcept {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    // A write that takes nothing would make this loop spin forever.
    if (n == 0) return std::unexpected(std::error_code(EIO, std::system_category()));
    // After a write of 3 out of 10 bytes the next round sends the other 7.
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::expected<std::string, std::error_code> read_all(int fd, std::size_t cap) {
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    if (n == 0) return out;
    // Tested before appending, so `out` never exceeds `cap`; exactly `cap` bytes still pass.
    if (out.size() + static_cast<std::size_t>(n) > cap)
      return std::unexpected(std::error_code(EFBIG, std::system_category()));
    out.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace brumlet_platform::fd
