// The recorder thread's consumers. Every event the capture yields goes, in
// this fixed order, to FollowDirectory (the wrapper's working directory
// follows the shell's), the store sink (when storage started) and DebugLog
// (when BRUMLET_DEBUG_LOG is set). Sinks are made, called and destroyed on
// the recorder thread only, so none of them locks anything; each handles its
// own failures, and none may reach the terminal.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/capture.hpp"
#include "core/config.hpp"

namespace brumlet_shell::record {

/// A consumer of recorder events.
class Sink {
 public:
  virtual ~Sink() = default;
  /// One event, in stream order.
  virtual void handle(brumlet_core::capture::RecorderEvent event) = 0;
  /// False when the sink never looks at a finished command's output: it is
  /// handed the event without it, so megabytes are not copied for nothing.
  virtual bool reads_output() const { return true; }
  /// Called once at the end of the session, after the last event.
  virtual void finish() {}
  /// When the sink wants `retry` called although no event came (steady
  /// clock); none: it does not.
  virtual std::optional<std::chrono::steady_clock::time_point> retry_at() const { return std::nullopt; }
  /// Called between events once `retry_at` has passed.
  virtual void retry() {}
};

}  // namespace brumlet_shell::record

namespace brumlet_shell::sink {

/// Changes the wrapper's working directory to the shell's, so that what the
/// wrapper does (and what other programs see of it in /proc) happens where
/// the user is. Remote directories ("host:/path") and failures are ignored.
class FollowDirectory final : public record::Sink {
 public:
  void handle(brumlet_core::capture::RecorderEvent event) override;
  bool reads_output() const override { return false; }
};

/// What the debug log needs to judge and show an event.
struct EventRules {
  brumlet_core::config::Config config;
  std::filesystem::path data_dir;  // empty when there is none
  std::string session_id;

  /// `text` redacted with the user's and the built-in rules, then quoted.
  std::string shown(std::string_view text) const;
  /// Private by the configuration's rules, or run while paused between
  /// `from` and `to` (Unix ms).
  bool masked(std::string_view cmd, std::uint64_t from, std::uint64_t to) const;
};

/// One line per event in the debug log; private and paused commands show as
/// "<private>" without their output.
class DebugLog final : public record::Sink {
 public:
  DebugLog(std::filesystem::path path, EventRules rules)
      : path_(std::move(path)), rules_(std::move(rules)) {}
  void handle(brumlet_core::capture::RecorderEvent event) override;

  /// The line `handle` writes for `event`.
  std::string line(const brumlet_core::capture::RecorderEvent& event) const;

 private:
  std::filesystem::path path_;
  EventRules rules_;
};

}  // namespace brumlet_shell::sink
