#include "shell/store_sink.hpp"

#include <signal.h>
#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <variant>

#include "core/notify.hpp"
#include "core/pause.hpp"
#include "core/store/sql.hpp"
#include "shell/debug_log.hpp"

namespace brumlet_shell::sink {

using brumlet_core::capture::RecorderEvent;
using brumlet_core::pause::unix_millis;

bool pid_alive(std::uint32_t pid) {
  if (pid > 0x7FFFFFFFu) return false;  // negative as a pid_t: a process group
  if (::kill(static_cast<pid_t>(pid), 0) == 0) return true;
  return errno == EPERM;
}

StoreSink::StoreSink(brumlet_core::store::Store store, std::string session,
                     brumlet_core::config::Config config,
                     std::optional<std::filesystem::path> debug_log)
    : store_(std::move(store)),
      session_(std::move(session)),
      config_(std::move(config)),
      debug_log_(std::move(debug_log)) {
  sqlite3_busy_timeout(store_.connection(), lock_wait_ms_);
  log_recoveries();
}

void StoreSink::log(std::string_view line) const {
  if (debug_log_) append_line(*debug_log_, line);
}

void StoreSink::log_recoveries() {
  for (const auto& moved : store_.take_recovered())
    log("store damaged: moved aside into " + moved.string() + ", recording goes on in a new store");
}

bool StoreSink::has_output(const RecorderEvent& event) const {
  const auto* finished = std::get_if<RecorderEvent::Finished>(&event.value);
  return finished && (!finished->record.head.empty() || !finished->record.tail.empty());
}

void StoreSink::handle(RecorderEvent event) {
  // A directory report writes nothing: it must not take a place in the
  // queue that a command's row needs while the store is locked.
  if (std::holds_alternative<RecorderEvent::Cwd>(event.value)) {
    drain();
    return;
  }
  queue_.push_back(std::move(event));

  // While writes fail, memory stays bounded: the newest four records keep
  // their output, older ones keep only their counts.
  std::size_t with_output = 0;
  for (const auto& e : queue_) with_output += has_output(e) ? 1 : 0;
  for (auto it = queue_.begin(); it != queue_.end() && with_output > kMaxWithOutput; ++it) {
    if (!has_output(*it)) continue;
    auto& record = std::get<RecorderEvent::Finished>(it->value).record;
    record.head = {};
    record.tail = {};
    --with_output;
    log("store write failing: output dropped");
  }

  while (queue_.size() > kMaxQueued) {
    // A dropped Finished leaves its row running; the next insert or the end
    // of the session marks it unterminated.
    if (std::holds_alternative<RecorderEvent::Finished>(queue_.front().value)) current_row_.reset();
    queue_.pop_front();
    log("store write dropped: too many unwritten events");
  }

  drain();
}

void StoreSink::drain() { drain_queue(true); }

void StoreSink::retry() {
  if (auto due = retry_at(); due && std::chrono::steady_clock::now() >= *due) drain_queue(false);
}

std::optional<std::chrono::steady_clock::time_point> StoreSink::retry_at() const {
  if (!failed_at_ || queue_.empty()) return std::nullopt;
  return *failed_at_ + kRetryEvery;
}

void StoreSink::drain_queue(bool log_failure) {
  auto failed = [&](const brumlet_core::store::StoreError& error) {
    failed_at_ = std::chrono::steady_clock::now();
    if (log_failure) log("store write failed (will retry): " + error.text());
  };
  if (queue_.empty()) {
    failed_at_.reset();
    return;
  }
  // After a failure the lock is looked for first: a record's output is not
  // encoded and written again only to be refused.
  if (failed_at_) {
    if (auto free = writable(); !free) return failed(free.error());
  }
  // A damaged store is replaced by a new connection, which starts with the
  // library's own lock wait: ours is set again before every round.
  sqlite3_busy_timeout(store_.connection(), lock_wait_ms_);
  while (!queue_.empty()) {
    auto written = write(queue_.front());
    log_recoveries();
    if (!written) return failed(written.error());
    queue_.pop_front();
  }
  failed_at_.reset();
}

std::expected<void, brumlet_core::store::StoreError> StoreSink::writable() {
  auto tx = brumlet_core::store::sql::ImmediateTransaction::begin(store_.connection());
  if (!tx) return std::unexpected(tx.error());
  return {};  // rolled back as it goes
}

std::expected<void, brumlet_core::store::StoreError> StoreSink::write(const RecorderEvent& event) {
  const auto& dir = store_.dir();

  if (const auto* started = std::get_if<RecorderEvent::Started>(&event.value)) {
    skip_ = brumlet_core::pause::covers(dir, session_, unix_millis(started->at));
    if (skip_) return {};
    auto row = store_.insert_running(session_, started->cmd, started->cwd, started->at,
                                     started->seq);
    if (!row) return std::unexpected(row.error());
    current_row_ = *row;
    brumlet_core::notify::signal_change(dir);
    return {};
  }

  if (const auto* finished = std::get_if<RecorderEvent::Finished>(&event.value)) {
    if (skip_) {
      skip_ = false;
      return {};
    }
    const auto& record = finished->record;
    if (!current_row_) {
      // Its Started was dropped from the queue (or never came): the row is
      // inserted now, silently, and completed below.
      auto row = store_.insert_running(session_, record.cmd, record.cwd, record.started_at,
                                       record.seq);
      if (!row) return std::unexpected(row.error());
      current_row_ = *row;
    }
    bool no_output =
        config_.is_private(record.cmd) ||
        brumlet_core::pause::overlaps(dir, session_, unix_millis(record.started_at),
                                      unix_millis(record.ended_at)) ||
        (record.bytes != 0 && record.head.empty() && record.tail.empty());
    auto done = store_.finish_command(*current_row_, record,
                                      brumlet_core::store::FinishFlags{.no_output = no_output});
    if (!done) return std::unexpected(done.error());
    current_row_.reset();
    brumlet_core::notify::signal_change(dir);
    if (++writes_ >= kWritesPerGc) {
      writes_ = 0;
      gc();
    }
    return {};
  }

  return {};  // a directory report stores nothing
}

void StoreSink::gc() {
  using namespace std::chrono_literals;
  const brumlet_core::store::RetentionPolicy policy{
      .per_session = 200,
      .max_bytes = 500LL * 1024 * 1024,
      .max_age = std::chrono::seconds(30LL * 24 * 3600),
  };
  auto done = store_.gc(policy, pid_alive);
  log_recoveries();
  if (!done) log("gc failed: " + done.error().text());
}

void StoreSink::finish() {
  // The shell is gone: a lock may be waited for, within the session's stop.
  lock_wait_ms_ = kFinishLockWaitMs;
  sqlite3_busy_timeout(store_.connection(), lock_wait_ms_);
  failed_at_.reset();
  drain();
  auto ended = store_.end_session(session_);
  log_recoveries();
  if (ended)
    brumlet_core::notify::signal_change(store_.dir());
  else
    log("end session failed: " + ended.error().text());
}

}  // namespace brumlet_shell::sink
