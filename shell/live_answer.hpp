// The answers of the live socket: what runs in this session, asked of the
// recorder thread through its queue (never of the store) and turned into the
// reply bytes of core/live. A question waits at most two seconds, queueing
// included; no answer in time reads as idle. A command that is private, or
// whose run meets a pause window, is answered as private. Runs on the live
// server's thread; the recorder answers without ever blocking on the asker.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "core/capture.hpp"
#include "core/config.hpp"
#include "shell/live_server.hpp"
#include "shell/record.hpp"

namespace brumlet_shell::live {

/// How long a question to the recorder may take, its queueing included.
inline constexpr std::chrono::milliseconds kAskLimit{2000};

/// The recorder's answer to "what runs?"; none when nothing runs or no answer
/// came before `deadline` (steady clock).
std::optional<record::RunningCommand> ask_running(record::RecorderHandle& recorder,
                                                  std::chrono::steady_clock::time_point deadline);

/// A copy of the running command with its output so far; none as above.
std::optional<brumlet_core::capture::CommandRecord> ask_snapshot(
    record::RecorderHandle& recorder, std::chrono::steady_clock::time_point deadline);

/// What the live server needs to answer for one session.
struct Answerer {
  record::RecorderHandle recorder;
  std::filesystem::path data_dir;
  std::string session_id;
  brumlet_core::config::Config config;

  /// The reply bytes for `request`; none when a snapshot cannot be encoded.
  std::optional<std::string> operator()(Request request);

 private:
  bool is_private(std::string_view cmd, std::chrono::system_clock::time_point started) const;
};

}  // namespace brumlet_shell::live
