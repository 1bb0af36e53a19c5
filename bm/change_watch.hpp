// Waiting for the change signal without busy polling: an inotify watch on the
// data directory, where the wrapper stamps `changed` after every write (and
// pause files are replaced). A wake-up says only that something may have
// changed: the caller looks again. Owned by one thread; a stop token may be
// stopped from any other.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <stop_token>

#include "bm/error.hpp"
#include "platform/fd.hpp"

namespace brumlet_bm {

class ChangeWatch {
 public:
  /// Watches `dir`. Made before the caller's first look, so that a change
  /// between that look and the wait is not missed.
  static std::expected<ChangeWatch, BmError> open(const std::filesystem::path& dir);

  /// Waits for a change until `deadline` (steady clock) or until `stop` is
  /// stopped: true when a change came (every event waiting is taken), false
  /// at the deadline or once stopped.
  std::expected<bool, BmError> wait_until(std::chrono::steady_clock::time_point deadline, std::stop_token stop = {});

 private:
  explicit ChangeWatch(brumlet_platform::fd::UniqueFd fd) : fd_(std::move(fd)) {}
  brumlet_platform::fd::UniqueFd fd_;
  brumlet_platform::fd::UniqueFd wake_;  // an eventfd a stop writes to, made on the first wait that can stop
};

}  // namespace brumlet_bm
