// The recorder's queue: the only way into the thread "brumlet-recorder".
// Any number of threads send through clones of a RecorderHandle into one
// bounded queue of 1024 messages; the recorder is its only receiver. Output
// is never waited for: when the queue is full it is dropped and the shared
// `dropped` flag is raised, which the recorder turns into a truncated mark on
// the command in flight. RecorderJoin lets the session wait, with a bound,
// for the recorder to finish.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

#include "shell/channel.hpp"

namespace brumlet_core::capture {
struct CommandRecord;
}

namespace brumlet_shell::record {

struct Storage;

/// Messages waiting for the recorder at most.
inline constexpr std::size_t kQueueCapacity = 1024;

/// A piece of the shell's output, shared without copying between the
/// terminal writer, the queue and the capture.
using Chunk = std::shared_ptr<const std::string>;

/// Wall-clock time, taken when a message is made.
using WallTime = std::chrono::system_clock::time_point;

/// The running command's text and start, as the live server asks for it.
struct RunningCommand {
  std::string text;
  WallTime started;
};

template <class T>
using ReplyTo = channel::ReplyTo<T>;

struct Msg {
  /// Output of the shell.
  struct Output {
    Chunk bytes;
    WallTime at;
  };
  /// The terminal window now has this size.
  struct Resize {
    std::uint16_t cols = 0;
    std::uint16_t rows = 0;
  };
  /// Asks for a copy of the running command with its output so far.
  struct Snapshot {
    ReplyTo<std::optional<brumlet_core::capture::CommandRecord>> reply;
  };
  /// Asks for the running command's text and start time.
  struct Running {
    ReplyTo<std::optional<RunningCommand>> reply;
  };
  /// The session is over.
  struct End {};

  std::variant<Output, Resize, Snapshot, Running, End> value;
};

/// Nothing is ever sent on a done channel: closing it is the signal.
using Done = std::monostate;

/// The sending side of the recorder queue. Copies share the queue and the
/// `dropped` flag; each may be used from its own thread.
class RecorderHandle {
 public:
  RecorderHandle(channel::Sender<Msg> sender, std::shared_ptr<std::atomic<bool>> dropped)
      : sender_(std::move(sender)), dropped_(std::move(dropped)) {}

  /// Hands an owned buffer to the recorder without blocking: on a full
  /// queue the bytes are dropped and `dropped` is raised, on a closed one
  /// they are dropped silently.
  void send_output(std::string bytes);

  /// The same rules for a chunk the terminal writer already holds.
  void send_chunk(Chunk chunk, WallTime at);

  /// Queues any message without blocking; the flag is left alone.
  channel::TrySend try_send(Msg& msg) { return sender_.try_send(msg); }

  /// Raised by a sender that dropped output; swapped back by the recorder.
  std::atomic<bool>& dropped() const noexcept { return *dropped_; }
  const std::shared_ptr<std::atomic<bool>>& dropped_flag() const noexcept { return dropped_; }

  /// Drops this sending end now.
  void close() { sender_.close(); }

 private:
  channel::Sender<Msg> sender_;
  std::shared_ptr<std::atomic<bool>> dropped_;
};

/// The recorder thread's done signal and its join handle.
class RecorderJoin {
 public:
  RecorderJoin(channel::Receiver<Done> done, std::thread thread)
      : done_(std::move(done)), thread_(std::move(thread)) {}
  RecorderJoin(RecorderJoin&&) = default;
  RecorderJoin& operator=(RecorderJoin&&) = delete;
  /// A recorder never waited for is left running.
  ~RecorderJoin() { detach(); }

  /// Waits until the recorder has finished or `deadline` (steady clock)
  /// passed. True, with the thread joined, when it finished; false leaves it
  /// running and detached.
  bool wait_until(std::chrono::steady_clock::time_point deadline);

  /// Gives the recorder up without waiting.
  void detach();

 private:
  channel::Receiver<Done> done_;
  std::thread thread_;
};

/// What the recorder needs to know of its session.
struct RecorderSetup {
  std::string session_id;
  std::string nonce;
  std::optional<std::string> terminal;  // the recognised terminal's name
  std::uint16_t cols = 80;
  std::uint16_t rows = 24;
  /// Storage started before the shell, handed over to the recorder once;
  /// none: the recorder starts it itself.
  std::shared_ptr<Storage> storage;
};

/// The pieces of a recorder queue before its thread runs: the sending
/// handle, the receiving end, the done channel.
struct Queue {
  RecorderHandle handle;
  channel::Receiver<Msg> receiver;
  channel::Sender<Done> done_sender;
  channel::Receiver<Done> done_receiver;
};

/// A fresh queue of `kQueueCapacity` messages with its flag and done channel.
Queue make_queue(std::size_t capacity = kQueueCapacity);

/// Starts "brumlet-recorder" on a new queue. The error is the system's reason
/// when the thread could not be created (the caller treats it as fatal).
std::expected<std::pair<RecorderHandle, RecorderJoin>, std::error_code> spawn(RecorderSetup setup);

}  // namespace brumlet_shell::record
