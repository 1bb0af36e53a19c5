// The store sink: writes a wrapped session into the recording store. A row is
// inserted when a command starts and completed (with its output file) when it
// ends; the session row is ended at `finish`. Whether anything is stored is
// decided per command: nothing for a command that starts while recording is
// paused; the row without output for a private command, one whose run meets a
// pause, or one whose output had to be dropped here.
//
// The terminal never waits on the store, and neither does the recorder for
// long: a write waits at most a few milliseconds for another process's lock.
// Events wait in a queue of at most 1000 (only events that write something),
// of which only the four newest finished records keep their output; a write
// that fails (a locked or broken database) is retried from the front of the
// queue at the next event and on a timer, so an idle terminal's last command
// is written soon after the lock goes. Problems go to the debug log only.
// Lives on the recorder thread alone.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/capture.hpp"
#include "core/config.hpp"
#include "core/store.hpp"
#include "shell/sink.hpp"

namespace brumlet_shell::sink {

/// Whether the session recorded with process id `pid` may still be running:
/// the null signal reaches it, or it exists under another user.
bool pid_alive(std::uint32_t pid);

class StoreSink final : public record::Sink {
 public:
  /// Events waiting at most, after every `handle`.
  static constexpr std::size_t kMaxQueued = 1000;
  /// Queued finished records that keep their output at most.
  static constexpr std::size_t kMaxWithOutput = 4;
  /// Finished commands between two clean-ups.
  static constexpr std::uint32_t kWritesPerGc = 50;
  /// The longest a write waits for another process's lock while the session
  /// runs: the recorder must stay free to take the shell's output.
  static constexpr int kLockWaitMs = 5;
  /// At the end of the session nothing waits on the recorder but the stop.
  static constexpr int kFinishLockWaitMs = 1000;
  /// Writes that failed are tried again this long after, without an event.
  static constexpr std::chrono::milliseconds kRetryEvery{250};

  StoreSink(brumlet_core::store::Store store, std::string session,
            brumlet_core::config::Config config, std::optional<std::filesystem::path> debug_log);

  void handle(brumlet_core::capture::RecorderEvent event) override;
  /// Writes what is still queued, then ends the session row.
  void finish() override;
  /// While writes are failing: the last failure plus `kRetryEvery`.
  std::optional<std::chrono::steady_clock::time_point> retry_at() const override;
  /// Tries the queue again (the timer's turn: failures are not logged again).
  void retry() override;

  /// Writes queued events from the front until the queue is empty or a write
  /// fails (the failed event stays first).
  void drain();
  /// The clean-up with the wrapper's retention policy.
  void gc();

  std::size_t queued() const { return queue_.size(); }

 private:
  void drain_queue(bool log_failure);
  // Writes one event.
  std::expected<void, brumlet_core::store::StoreError> write(const brumlet_core::capture::RecorderEvent& event);
  // Whether the store takes a write now: a lock taken and given back at once.
  std::expected<void, brumlet_core::store::StoreError> writable();
  void log(std::string_view line) const;
  // One line per damaged database the store moved aside since the last look.
  void log_recoveries();
  bool has_output(const brumlet_core::capture::RecorderEvent& event) const;

  std::optional<std::int64_t> current_row_;
  brumlet_core::store::Store store_;
  std::string session_;
  brumlet_core::config::Config config_;
  std::deque<brumlet_core::capture::RecorderEvent> queue_;
  std::optional<std::filesystem::path> debug_log_;
  std::uint32_t writes_ = 0;
  bool skip_ = false;
  // When the last write failed; none while writes succeed.
  std::optional<std::chrono::steady_clock::time_point> failed_at_;
  int lock_wait_ms_ = kLockWaitMs;  // how long a write waits for another process's lock
};

}  // namespace brumlet_shell::sink
