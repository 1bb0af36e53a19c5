// Owned file descriptors and the read/write loops every module needs.
// UniqueFd is move-only; it closes on destruction and `release()` hands the
// descriptor back. The free functions retry on EINTR and handle partial writes.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <system_error>

namespace brumlet_platform::fd {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  ~UniqueFd();

  int get() const noexcept { return fd_; }
  bool valid() const noexcept { return fd_ >= 0; }
  explicit operator bool() const noexcept { return valid(); }
  /// Gives up ownership without closing.
  int release() noexcept;
  /// Closes now (if open) and takes `fd`.
  void reset(int fd = -1) noexcept;

 private:
  int fd_ = -1;
};

/// The current errno as an error code.
std::error_code last_error() noexcept;

/// Writes all of `data`, retrying on EINTR and after partial writes.
std::expected<void, std::error_code> write_all(int fd, std::string_view data) noexcept;

/// Reads until end of file, failing with EFBIG when more than `cap` bytes come.
std::expected<std::string, std::error_code> read_all(int fd, std::size_t cap);

}  // namespace brumlet_platform::fd
