#include "shell/record_loop.hpp"

#include <variant>

#include "core/redact.hpp"
#include "core/overloaded.hpp"
#include "shell/debug_log.hpp"
#include "shell/memory.hpp"
#include "shell/storage.hpp"
#include "shell/store_sink.hpp"

namespace brumlet_shell::record {

using brumlet_core::Overloaded;
using brumlet_core::capture::RecorderEvent;

RecorderLoop::RecorderLoop(brumlet_core::capture::Recorder recorder, Sinks sinks)
    : recorder_(std::move(recorder)), sinks_(std::move(sinks)) {}

namespace {

// A copy of the event in which a finished command's output is left empty
// (its counts stay).
RecorderEvent without_output(RecorderEvent& event) {
  auto* finished = std::get_if<RecorderEvent::Finished>(&event.value);
  if (!finished) return event;
  auto& record = finished->record;
  std::string head = std::move(record.head), tail = std::move(record.tail);
  RecorderEvent copy = event;
  record.head = std::move(head);
  record.tail = std::move(tail);
  return copy;
}

}  // namespace

void RecorderLoop::dispatch(RecorderEvent event) {
  const auto* finished = std::get_if<RecorderEvent::Finished>(&event.value);
  const bool large = finished && finished->record.bytes >= memory::kReleaseAfter;
  // The chunks of a large command's output were freed on several threads:
  // that memory goes back before the store's compressor takes its own.
  if (large) memory::release_free_memory();
  // Every sink but the last gets its own copy; the last takes the event.
  for (std::size_t i = 0; i + 1 < sinks_.size(); ++i)
    sinks_[i]->handle(sinks_[i]->reads_output() ? event : without_output(event));
  if (!sinks_.empty()) sinks_.back()->handle(std::move(event));
  // Its buffers were just freed (or are queued for a store that is locked):
  // what is free goes back now, not at some later command's end.
  if (large) memory::release_free_memory();
}

bool RecorderLoop::on_message(Msg& msg, bool dropped) {
  // One raised flag marks at most the command in flight now: output lost at
  // the prompt belongs to no command.
  if (dropped && recorder_.in_flight()) recorder_.mark_truncated();
  return std::visit(
      Overloaded{
          [&](Msg::Output& m) {
            if (m.bytes)
              for (auto& event : recorder_.on_output_at(*m.bytes, m.at)) dispatch(std::move(event));
            m.bytes.reset();
            return true;
          },
          [&](Msg::Resize& m) {
            recorder_.resize({m.cols, m.rows});
            return true;
          },
          [&](Msg::Snapshot& m) {
            if (m.reply) m.reply->set(recorder_.snapshot(std::chrono::system_clock::now()));
            return true;
          },
          [&](Msg::Running& m) {
            if (!m.reply) return true;
            const auto& running = recorder_.in_flight();
            // Until its text comes, a command is not known to be one to show.
            if (running && !running->text_pending)
              m.reply->set(RunningCommand{running->cmd, running->started_at});
            else
              m.reply->set(std::nullopt);
            return true;
          },
          [&](Msg::End&) { return false; },
      },
      msg.value);
}

std::optional<std::chrono::steady_clock::time_point> RecorderLoop::retry_at() const {
  std::optional<std::chrono::steady_clock::time_point> earliest;
  for (const auto& sink : sinks_)
    if (auto at = sink->retry_at(); at && (!earliest || *at < *earliest)) earliest = at;
  return earliest;
}

void RecorderLoop::retry() {
  const auto now = std::chrono::steady_clock::now();
  for (auto& sink : sinks_)
    if (auto at = sink->retry_at(); at && *at <= now) sink->retry();
}

void RecorderLoop::end(WallTime now) {
  if (auto record = recorder_.finish_session(now))
    dispatch(RecorderEvent{RecorderEvent::Finished{std::move(*record)}});
  for (auto& sink : sinks_) sink->finish();
}

Sinks make_sinks(const RecorderSetup& setup, const std::optional<std::filesystem::path>& debug_log) {
  auto log = [&](std::string_view line) {
    if (debug_log) sink::append_line(*debug_log, line);
  };

  Storage storage = setup.storage ? std::move(*setup.storage) : start_storage(setup.session_id, setup.terminal);
  if (storage.config_warning) log("config: " + *storage.config_warning);

  Sinks sinks;
  sinks.push_back(std::make_unique<sink::FollowDirectory>());

  if (storage.store) {
    auto store_sink = std::make_unique<sink::StoreSink>(std::move(*storage.store), setup.session_id,
                                                         storage.config, debug_log);
    store_sink->gc();
    sinks.push_back(std::move(store_sink));
  } else if (storage.may_come && storage.dir) {
    // A lock at the start is waited out like a lock later on.
    log("store not ready (will retry): " + storage.disabled.value_or(""));
    sinks.push_back(std::make_unique<sink::StoreSink>(
        sink::StoreSink::Unstarted{*storage.dir, new_session(setup.session_id, setup.terminal),
                                   std::move(storage.unstarted)},
        storage.config, debug_log));
  } else if (storage.disabled) {
    log("storage disabled: " + *storage.disabled);
  }

  // Whatever in this process redacts uses the user's patterns too; their
  // warnings were the configuration reader's to give.
  (void)brumlet_core::redact::set_custom_patterns(storage.config.patterns);
  if (debug_log) {
    sinks.push_back(std::make_unique<sink::DebugLog>(
        *debug_log, sink::EventRules{.config = std::move(storage.config),
                                     .data_dir = storage.dir.value_or(std::filesystem::path()),
                                     .session_id = setup.session_id}));
  }
  return sinks;
}

void run_recorder(const RecorderSetup& setup, channel::Receiver<Msg>& receiver,
                  std::atomic<bool>& dropped) {
  brumlet_core::capture::Recorder recorder(setup.nonce, {setup.cols, setup.rows});
  RecorderLoop loop(std::move(recorder), make_sinks(setup, sink::debug_log_path()));
  for (;;) {
    // A sink with writes to retry is called at its time whether the shell
    // is idle or streams output without a command starting or ending;
    // otherwise the wait has no limit.
    std::optional<Msg> msg;
    if (auto due = loop.retry_at()) {
      if (receiver.recv_until(*due, msg) == channel::Wait::Closed) break;
    } else {
      msg = receiver.recv();
      if (!msg) break;
    }
    if (msg && !loop.on_message(*msg, dropped.exchange(false))) break;
    loop.retry();
  }
  // Later sends see the queue closed; questions still queued go unanswered
  // and their askers stop at their deadlines.
  receiver.close();
  loop.end(std::chrono::system_clock::now());
}

}  // namespace brumlet_shell::record
