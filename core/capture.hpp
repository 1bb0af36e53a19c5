// Command capture: turns one shell session's output stream into commands.
// A Recorder feeds each chunk through the session's MarkerParser, opens a
// command at every accepted start marker, keeps its output in a bounded head
// and tail, and closes it at the end marker into a CommandRecord. Everything
// here is a plain value driven by one thread (the session's recorder): no
// threads, no locks. Memory per command is bounded by head + tail limits.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/marker.hpp"

namespace brumlet_core::capture {

/// Wall-clock times: every time here is what the caller passes in.
using Clock = std::chrono::system_clock;
using TimePoint = Clock::time_point;

/// The bounds the wrapper gives every command: the first 1 MiB and the last 4 MiB.
inline constexpr std::size_t kHeadLimit = std::size_t{1} << 20;
inline constexpr std::size_t kTailLimit = std::size_t{4} << 20;

struct WindowSize {
  std::uint16_t cols = 0;
  std::uint16_t rows = 0;
  bool operator==(const WindowSize&) const = default;
};

/// A window-size change inside a command's output.
struct ResizeMark {
  std::uint64_t offset = 0;  // output bytes of the command before the change
  std::uint16_t cols = 0;
  std::uint16_t rows = 0;
  bool operator==(const ResizeMark&) const = default;
};

/// What a HeadTail hands out: head, contiguous tail and the counts.
struct CapturedOutput {
  std::string head;
  std::string tail;
  std::uint64_t omitted = 0;  // bytes between head and tail that were not kept
  std::uint64_t total = 0;    // every byte pushed
  bool operator==(const CapturedOutput&) const = default;
};

/// The bounded capture of one command's output: the first `head_limit` bytes
/// and the last `tail_limit` bytes after them. The head is full before
/// anything reaches the tail; whatever is in neither lies between the two and
/// is only counted. The tail is a ring that grows up to its limit.
class HeadTail {
 public:
  HeadTail(std::size_t head_limit, std::size_t tail_limit);

  /// Adds output: at most one copy into the head and one into the tail.
  void push(std::string_view bytes);
  /// Copies of what is kept; the capture goes on unchanged.
  CapturedOutput snapshot() const;
  /// Hands out what is kept, making the tail contiguous in place.
  CapturedOutput finish() &&;

  std::uint64_t total() const { return total_; }

 private:
  void append_to_tail(std::string_view bytes);

  std::size_t head_limit_;
  std::size_t tail_limit_;
  std::string head_;
  std::string tail_;             // grows to tail_limit_, then becomes a ring
  std::size_t tail_oldest_ = 0;  // index of the oldest tail byte once the ring is full
  std::uint64_t total_ = 0;
};

/// How a command ended.
struct CommandOutcome {
  /// The end marker came, with the command's exit status.
  struct Completed {
    std::int32_t exit;  // no initializer: it would keep the variant from being default-constructible here
    bool operator==(const Completed&) const = default;
  };
  /// Cut off: a new start came first, the session ended, or this is a
  /// snapshot of a running command.
  struct Unterminated {
    bool operator==(const Unterminated&) const = default;
  };

  std::variant<Completed, Unterminated> value;
  bool operator==(const CommandOutcome&) const = default;
};

/// One finished (or snapshotted) command.
struct CommandRecord {
  std::optional<std::uint64_t> seq;
  std::string cmd;
  std::string cwd;
  std::vector<ResizeMark> resizes;  // in the order the changes happened
  std::string head;
  std::string tail;  // in stream order
  std::uint64_t omitted = 0;
  std::uint64_t bytes = 0;  // all output bytes of the command
  CommandOutcome outcome;
  TimePoint started_at;
  TimePoint ended_at;
  std::uint16_t cols = 0;  // window size when the command started
  std::uint16_t rows = 0;
  bool truncated = false;  // output chunks were lost before reaching the recorder
  bool operator==(const CommandRecord&) const = default;
};

/// The command that is running.
struct InFlight {
  std::optional<std::uint64_t> seq;
  std::string cmd;
  std::string cwd;
  std::vector<ResizeMark> resizes;
  HeadTail output;
  TimePoint started_at;
  WindowSize size;
  bool truncated = false;
  /// Opened by a pending marker and still waiting for its start: nothing
  /// about it has been told, and without its text it is never recorded.
  bool text_pending = false;

  /// Consumes the command into its record.
  CommandRecord finish(CommandOutcome outcome, TimePoint ended_at) &&;
};

/// What the recorder found in a chunk, in stream order.
struct RecorderEvent {
  struct Started {
    std::optional<std::uint64_t> seq;
    std::string cmd;
    std::string cwd;
    TimePoint at;
    bool operator==(const Started&) const = default;
  };
  struct Finished {
    CommandRecord record;
    bool operator==(const Finished&) const = default;
  };
  /// The shell's working directory, reported by an end marker.
  struct Cwd {
    std::string path;
    bool operator==(const Cwd&) const = default;
  };

  std::variant<Started, Finished, Cwd> value;
  bool operator==(const RecorderEvent&) const = default;
};

/// One per session; idle (no command in flight) or running. A command whose
/// text is pending (opened by a pending marker) keeps its output but stays
/// untold until its start arrives: no Started event, no snapshot, and no
/// record if it ends, is cut off or the session ends first.
class Recorder {
 public:
  Recorder(std::string nonce, WindowSize size, std::size_t head_limit = kHeadLimit,
           std::size_t tail_limit = kTailLimit);

  /// Feeds one chunk of terminal output; `now` is the time of the whole chunk.
  /// Output between an end and the next start (the prompt) is not kept.
  std::vector<RecorderEvent> on_output_at(std::string_view bytes, TimePoint now);

  /// A copy of the running command as an unterminated record ended at `now`;
  /// none while idle or while its text is pending. The capture goes on
  /// undisturbed.
  std::optional<CommandRecord> snapshot(TimePoint now) const;

  /// The window changed: remembered for the next command and, while one runs,
  /// marked in its output at the current byte position.
  void resize(WindowSize size);
  /// Output chunks were lost before they reached the recorder.
  void mark_truncated();
  /// The session ended: the running command, if any, as unterminated at `now`.
  std::optional<CommandRecord> finish_session(TimePoint now);

  const std::optional<InFlight>& in_flight() const { return in_flight_; }
  WindowSize size() const { return size_; }

 private:
  void on_start(marker::Marker::Start start, TimePoint now, std::vector<RecorderEvent>& events);
  void on_pending(marker::Marker::Pending pending, TimePoint now, std::vector<RecorderEvent>& events);
  /// Ends the command in flight, if any, as unterminated at `now`; one whose
  /// text is pending is dropped without a trace.
  void cut_off(TimePoint now, std::vector<RecorderEvent>& events);
  void open(std::optional<std::uint64_t> seq, std::string cmd, std::string cwd, TimePoint now,
            bool text_pending);
  void on_end(marker::Marker::End end, TimePoint now, std::vector<RecorderEvent>& events);

  marker::MarkerParser parser_;
  std::optional<InFlight> in_flight_;
  std::size_t head_limit_;
  std::size_t tail_limit_;
  WindowSize size_;
};

}  // namespace brumlet_core::capture
