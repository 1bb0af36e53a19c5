// The body of thread "brumlet-recorder": everything a session records is
// worked out here. Set-up builds the capture and the sinks (directory
// following, the store when storage starts, the debug log when asked for);
// the loop takes one queue message at a time, feeds output to the capture and
// passes every resulting event, in order, to every sink; the end cuts off a
// command still running as unterminated and lets each sink finish. All of it
// lives on the recorder thread alone: no locks, no shared state but the
// queue and the `dropped` flag.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "core/capture.hpp"
#include "shell/channel.hpp"
#include "shell/record.hpp"
#include "shell/sink.hpp"

namespace brumlet_shell::record {

using Sinks = std::vector<std::unique_ptr<Sink>>;

/// The capture and its sinks, driven one message at a time.
class RecorderLoop {
 public:
  RecorderLoop(brumlet_core::capture::Recorder recorder, Sinks sinks);

  /// Acts on one message. `dropped`: output was lost before this message
  /// (the flag the recorder swapped back), which marks the running command
  /// truncated. False once the session is over.
  bool on_message(Msg& msg, bool dropped);

  /// The earliest time a sink wants to be called without an event.
  std::optional<std::chrono::steady_clock::time_point> retry_at() const;
  /// Lets every sink whose time has come try again.
  void retry();

  /// The end of the session: a running command is finished as unterminated
  /// at `now` and handed to the sinks, then every sink finishes, in order.
  void end(WallTime now);

  const brumlet_core::capture::Recorder& recorder() const { return recorder_; }

 private:
  void dispatch(brumlet_core::capture::RecorderEvent event);

  brumlet_core::capture::Recorder recorder_;
  Sinks sinks_;
};

/// The sinks of a session, in their fixed order, with the set-up's messages
/// ("config: …", "storage disabled: …") written to `debug_log`.
Sinks make_sinks(const RecorderSetup& setup, const std::optional<std::filesystem::path>& debug_log);

/// The whole thread body: set-up, the loop until End or until every sender is
/// gone, the end. Closes `receiver` before the sinks finish.
void run_recorder(const RecorderSetup& setup, channel::Receiver<Msg>& receiver,
                  std::atomic<bool>& dropped);

}  // namespace brumlet_shell::record
