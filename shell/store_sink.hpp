// The store sink: writes a wrapped session into the recording store. A row is
// inserted when a command starts and completed (with its output file) when it
// ends; the session row is ended at `finish`. Whether anything is stored is
// decided per command: nothing for a command that starts while recording is
// paused; the row without output for a private command, one whose run meets a
// pause, or one whose output had to be dropped here.
//
// The terminal never waits on the store, and neither does the recorder for
// long: a write waits at most a few milliseconds for another process's lock.
// Events that cannot be written wait in a queue (only events that write
// something), in order, and are written from the front at the next event and
// on a timer once the store answers, a few milliseconds of writes at a time.
// Output files live beside the database, so a waiting command's output is
// written to blobs/ at once under a spooled name and leaves memory; only its
// small row waits. Past `kMaxQueued` events the oldest waiting commands are
// left out whole, each named in the debug log and in the data directory's
// `dropped` file (core/dropped), which `bm doctor` reads. A store that could
// not be opened when the session began (locked, its file not reachable yet)
// is waited for the same way: the sink opens it and writes the session's row
// at a later turn, and the queue is written behind it. Lives on the
// recorder thread alone.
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
  /// Events waiting at most, after every `handle`: two per command, so
  /// minutes of the busiest typing (a command every few milliseconds would
  /// be a script, not typing), at a few hundred bytes each without output.
  static constexpr std::size_t kMaxQueued = 20000;
  /// Finished commands between two clean-ups.
  static constexpr std::uint32_t kWritesPerGc = 50;
  /// The longest a write waits for another process's lock while the session
  /// runs: the recorder must stay free to take the shell's output.
  static constexpr int kLockWaitMs = 5;
  /// At the end of the session nothing waits on the recorder but the stop.
  static constexpr int kFinishLockWaitMs = 1000;
  /// Writes that failed are tried again this long after, without an event.
  static constexpr std::chrono::milliseconds kRetryEvery{250};
  /// One round of writing queued events stops after this long and goes on
  /// at the next turn, so the recorder keeps taking output while a long
  /// queue drains.
  static constexpr std::chrono::milliseconds kDrainSlice{20};

  StoreSink(brumlet_core::store::Store store, std::string session,
            brumlet_core::config::Config config, std::optional<std::filesystem::path> debug_log,
            std::size_t max_queued = kMaxQueued);

  /// A store the session could not start in yet: `dir`'s store, or `open`
  /// when it is open but the session's row is not written.
  struct Unstarted {
    std::filesystem::path dir;
    brumlet_core::store::NewSession session;
    std::optional<brumlet_core::store::Store> open = std::nullopt;
  };
  /// A sink that opens the store and starts the session at its first turn
  /// the store allows; events wait until then.
  StoreSink(Unstarted unstarted, brumlet_core::config::Config config,
            std::optional<std::filesystem::path> debug_log, std::size_t max_queued = kMaxQueued);

  void handle(brumlet_core::capture::RecorderEvent event) override;
  /// Writes what is still queued, then ends the session row. What the store
  /// still refuses is left out and named.
  void finish() override;
  /// While writes are failing: the last failure plus `kRetryEvery`; while a
  /// long queue drains: when the last round stopped.
  std::optional<std::chrono::steady_clock::time_point> retry_at() const override;
  /// Tries the queue again (the timer's turn: failures are not logged again).
  void retry() override;

  /// Writes queued events from the front until the queue is empty, a write
  /// fails (the failed event stays first) or the round's time is up.
  void drain();
  /// The clean-up with the wrapper's retention policy.
  void gc();

  std::size_t queued() const { return queue_.size(); }
  /// Whether the store is open and the session's row written.
  bool started() const { return store_ && !to_start_; }
  /// Queued events that still hold output in memory (none once spooled).
  std::size_t holding_output() const;

 private:
  struct Queued {
    brumlet_core::capture::RecorderEvent event;
    // A Finished whose output waits in blobs/ under this name.
    std::optional<std::filesystem::path> spooled = std::nullopt;
    std::uint64_t spooled_size = 0;
    // A Finished whose output was compressed (its head and tail given up)
    // for a write that failed.
    std::optional<std::string> encoded = std::nullopt;
  };

  void drain_queue(bool log_failure);
  // Opens the store and writes the session's row, where not done yet.
  std::expected<void, brumlet_core::store::StoreError> start();
  // A store this program must not write (a newer one's): nothing more is
  // kept, and what waits is let go.
  void give_up(const brumlet_core::store::StoreError& error);
  // Writes one event.
  std::expected<void, brumlet_core::store::StoreError> write(Queued& queued);
  // Whether the store takes a write now: a lock taken and given back at once.
  std::expected<void, brumlet_core::store::StoreError> writable();
  // Moves the output of every waiting Finished out of memory into blobs/.
  void spool_waiting();
  void spool(Queued& queued);
  // Leaves out the oldest command whose row is not written yet, naming it.
  void drop_oldest();
  void say_dropped(const brumlet_core::capture::RecorderEvent::Started& started);
  void log(std::string_view line) const;
  // One line per damaged database the store moved aside since the last look.
  void log_recoveries();
  // Whether a queued Finished still holds its output in memory.
  bool has_output(const Queued& queued) const;

  std::optional<std::int64_t> current_row_;
  std::optional<brumlet_core::store::Store> store_;  // none until it could be opened
  std::filesystem::path dir_;
  std::optional<brumlet_core::store::NewSession> to_start_;  // the session's row, until written
  std::string session_;
  brumlet_core::config::Config config_;
  std::deque<Queued> queue_;
  std::size_t max_queued_;
  std::optional<std::filesystem::path> debug_log_;
  std::uint32_t writes_ = 0;
  std::uint64_t spooled_count_ = 0;
  bool skip_ = false;
  bool gave_up_ = false;
  // The Started of the command running now was left out: so is its Finished.
  bool drop_next_finished_ = false;
  // When the last write failed; none while writes succeed.
  std::optional<std::chrono::steady_clock::time_point> failed_at_;
  // When a round stopped for time with events left: the next turn goes on.
  std::optional<std::chrono::steady_clock::time_point> more_at_;
  int lock_wait_ms_ = kLockWaitMs;  // how long a write waits for another process's lock
};

}  // namespace brumlet_shell::sink
