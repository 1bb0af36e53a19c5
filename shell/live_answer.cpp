/*
 * Turns a live request into reply bytes by way of the recorder's queue. Both kinds of request go
 * through ask, which sends a message carrying a reply slot and waits on that slot. What comes back
 * is checked for privacy before it is encoded, so a private command yields only the private
 * marker.
 */
#include "shell/live_answer.hpp"

#include <cstdint>
#include <limits>
#include <thread>

#include "core/blob.hpp"
#include "core/live.hpp"
#include "core/pause.hpp"

namespace brumlet_shell::live {

using std::chrono::steady_clock;

namespace {

// Puts a question on the recorder queue and waits for its answer. A full
// queue is tried again every 5 ms until the deadline; a closed one (the
// recorder has ended) gives no answer at once.
template <class T, class Question>
std::optional<T> ask(record::RecorderHandle& recorder, steady_clock::time_point deadline) {
  // Shared with the message, so the slot outlives an asker that gave up.
  auto reply = std::make_shared<channel::Reply<std::optional<T>>>();
  record::Msg msg{Question{reply}};
  for (;;) {
    switch (recorder.try_send(msg)) {
      case channel::TrySend::Sent:
        // Flattens two cases into one: a time-out and an answer of "nothing runs" both come out as
        // none.
        return reply->wait_until(deadline).value_or(std::nullopt);
      case channel::TrySend::Closed:
        return std::nullopt;
      case channel::TrySend::Full:
        break;
    }
    auto now = steady_clock::now();
    if (now >= deadline) return std::nullopt;
    // With 2 ms left it sleeps 2 ms, not 5, then tries the queue once more before giving up.
    std::this_thread::sleep_for(std::min<steady_clock::duration>(std::chrono::milliseconds(5), deadline - now));
  }
}

// Unix milliseconds as a live reply carries them: 0 before 1970, at most the
// largest signed 64-bit value.
std::int64_t reply_ms(std::chrono::system_clock::time_point t) {
  std::uint64_t ms = brumlet_core::pause::unix_millis(t);
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // Clamped before the cast, since a larger unsigned value would turn negative.
  return static_cast<std::int64_t>(std::min(ms, kMax));
}

}  // namespace

std::optional<record::RunningCommand> ask_running(record::RecorderHandle& recorder,
                                                  steady_clock::time_point deadline) {
  return ask<record::RunningCommand, record::Msg::Running>(recorder, deadline);
}

std::optional<brumlet_core::capture::CommandRecord> ask_snapshot(record::RecorderHandle& recorder,
                                                                 steady_clock::time_point deadline) {
  return ask<brumlet_core::capture::CommandRecord, record::Msg::Snapshot>(recorder, deadline);
}

bool Answerer::is_private(std::string_view cmd, std::chrono::system_clock::time_point started) const {
  using brumlet_core::pause::unix_millis;
  // The config test comes first, so a match skips the pause lookup. The command is still running,
  // so its span is taken from its start to now.
  return config.is_private(cmd) ||
         brumlet_core::pause::overlaps(data_dir, session_id, unix_millis(started),
                                       unix_millis(std::chrono::system_clock::now()));
}

std::optional<std::string> Answerer::operator()(Request request) {
  namespace core_live = brumlet_core::live;
  // One deadline covers queueing and waiting: 300 ms spent on a full queue leaves 1700 ms for the
  // answer.
  auto deadline = steady_clock::now() + kAskLimit;
  if (request == Request::Running) {
    auto running = ask_running(recorder, deadline);
    if (!running) return core_live::encode_status(core_live::LiveStatus{core_live::LiveStatus::Idle{}});
    if (is_private(running->text, running->started))
      return core_live::encode_status(core_live::LiveStatus{core_live::LiveStatus::Private{}});
    // Carries the start time alone; the command's text serves only the privacy check.
    return core_live::encode_status(
        core_live::LiveStatus{core_live::LiveStatus::Running{reply_ms(running->started)}});
  }

  auto record = ask_snapshot(recorder, deadline);
  std::expected<std::string, brumlet_core::blob::BlobError> reply;
  if (!record)
    reply = core_live::encode_reply(core_live::Reply{core_live::Reply::Idle{}});
  else if (is_private(record->cmd, record->started_at))
    reply = core_live::encode_reply(core_live::Reply{core_live::Reply::Private{}});
  else
    reply = core_live::encode_reply(core_live::Reply{core_live::Reply::Running{
        brumlet_core::blob::Blob::from_record(*record), reply_ms(record->started_at)}});
  // Idle and private are replies too; none here means that encoding failed.
  if (!reply) return std::nullopt;
  return std::move(*reply);
}

}  // namespace brumlet_shell::live
