#include "shell/store_sink.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iterator>
#include <variant>

#include "core/blob.hpp"
#include "core/dropped.hpp"
#include "core/notify.hpp"
#include "core/pause.hpp"
#include "core/store/sql.hpp"
#include "platform/fd.hpp"
#include "shell/debug_log.hpp"

namespace brumlet_shell::sink {

namespace fd = brumlet_platform::fd;
using brumlet_core::capture::RecorderEvent;
using brumlet_core::pause::unix_millis;

bool pid_alive(std::uint32_t pid) {
  if (pid > 0x7FFFFFFFu) return false;  // negative as a pid_t: a process group
  if (::kill(static_cast<pid_t>(pid), 0) == 0) return true;
  return errno == EPERM;
}

StoreSink::StoreSink(brumlet_core::store::Store store, std::string session,
                     brumlet_core::config::Config config,
                     std::optional<std::filesystem::path> debug_log, std::size_t max_queued)
    : store_(std::move(store)),
      dir_(store_->dir()),
      session_(std::move(session)),
      config_(std::move(config)),
      max_queued_(max_queued),
      debug_log_(std::move(debug_log)) {
  sqlite3_busy_timeout(store_->connection(), lock_wait_ms_);
  log_recoveries();
}

StoreSink::StoreSink(Unstarted unstarted, brumlet_core::config::Config config,
                     std::optional<std::filesystem::path> debug_log, std::size_t max_queued)
    : store_(std::move(unstarted.open)),
      dir_(std::move(unstarted.dir)),
      to_start_(std::move(unstarted.session)),
      session_(to_start_->id),
      config_(std::move(config)),
      max_queued_(max_queued),
      debug_log_(std::move(debug_log)),
      // Starting just failed: the next try is a turn away, event or not.
      failed_at_(std::chrono::steady_clock::now()) {
  log_recoveries();
}

void StoreSink::log(std::string_view line) const {
  if (debug_log_) append_line(*debug_log_, line);
}

void StoreSink::log_recoveries() {
  if (!store_) return;
  for (const auto& moved : store_->take_recovered())
    log("store damaged: moved aside into " + moved.string() + ", recording goes on in a new store");
}

bool StoreSink::has_output(const Queued& queued) const {
  const auto* finished = std::get_if<RecorderEvent::Finished>(&queued.event.value);
  return finished && (!finished->record.head.empty() || !finished->record.tail.empty() || queued.encoded);
}

std::size_t StoreSink::holding_output() const {
  std::size_t n = 0;
  for (const auto& q : queue_) n += has_output(q) ? 1 : 0;
  return n;
}

void StoreSink::handle(RecorderEvent event) {
  if (gave_up_) return;
  // A directory report writes nothing: it must not take a place in the
  // queue that a command's row needs while the store is locked.
  if (std::holds_alternative<RecorderEvent::Cwd>(event.value)) {
    drain();
    return;
  }
  if (drop_next_finished_ && std::holds_alternative<RecorderEvent::Finished>(event.value)) {
    drop_next_finished_ = false;  // its start was left out: so is the rest
    return;
  }
  queue_.push_back(Queued{std::move(event)});
  drain();
  // What still waits keeps no output in memory: the files can be written
  // while the database cannot.
  spool_waiting();
  while (queue_.size() > max_queued_) drop_oldest();
}

void StoreSink::spool_waiting() {
  for (auto& q : queue_)
    if (has_output(q)) spool(q);
}

void StoreSink::spool(Queued& q) {
  auto& record = std::get<RecorderEvent::Finished>(q.event.value).record;
  const auto& dir = dir_;
  // Output that will not be kept never reaches the disk.
  const bool kept = !config_.is_private(record.cmd) &&
                    !brumlet_core::pause::overlaps(dir, session_, unix_millis(record.started_at),
                                                   unix_millis(record.ended_at));
  if (kept) {
    const std::string name = session_ + "-" + std::to_string(++spooled_count_) + "." +
                             std::string(brumlet_core::store::retention::kSpooledExtension);
    const std::filesystem::path path = dir_ / "blobs" / name;
    auto written = [&]() -> std::expected<std::uint64_t, std::string> {
      auto encoded = q.encoded ? std::expected<std::string, brumlet_core::blob::BlobError>(std::move(*q.encoded))
                               : brumlet_core::blob::encode_and_release(record);
      if (!encoded) return std::unexpected(std::string(brumlet_core::blob::message(encoded.error())));
      fd::UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
      if (!file) return std::unexpected(fd::last_error().message());
      if (auto w = fd::write_all(file.get(), *encoded); !w) {
        ::unlink(path.c_str());
        return std::unexpected(w.error().message());
      }
      return encoded->size();
    }();
    if (written) {
      q.spooled = path;
      q.spooled_size = *written;
    } else {
      log("store write failing: output of a waiting command dropped (" + written.error() + ")");
    }
  }
  record.head = {};
  record.tail = {};
  q.encoded.reset();
}

void StoreSink::say_dropped(const RecorderEvent::Started& started) {
  const std::int64_t at = unix_millis(started.at);
  log("store locked too long: command " + (started.seq ? std::to_string(*started.seq) : std::string("?")) +
      " started at " + std::to_string(at) + " (Unix ms) left out, with its output");
  (void)brumlet_core::dropped::append(dir_, {at, session_, started.seq});
}

void StoreSink::drop_oldest() {
  const auto started = std::find_if(queue_.begin(), queue_.end(), [](const Queued& q) {
    return std::holds_alternative<RecorderEvent::Started>(q.event.value);
  });
  if (started == queue_.end()) {
    // Only the end of a command whose row is written: the row stays, and
    // the next start or the end of the session marks it unterminated.
    if (queue_.front().spooled) ::unlink(queue_.front().spooled->c_str());
    queue_.pop_front();
    current_row_.reset();
    log("store locked too long: the end of a command left out");
    return;
  }
  say_dropped(std::get<RecorderEvent::Started>(started->event.value));
  auto last = std::next(started);
  if (last == queue_.end()) {
    drop_next_finished_ = true;  // still running
  } else if (std::holds_alternative<RecorderEvent::Finished>(last->event.value)) {
    if (last->spooled) ::unlink(last->spooled->c_str());
    ++last;
  }
  queue_.erase(started, last);  // one erase: a deque's erase moves the others
}

void StoreSink::drain() { drain_queue(true); }

void StoreSink::retry() {
  if (auto due = retry_at(); due && std::chrono::steady_clock::now() >= *due) drain_queue(false);
}

std::optional<std::chrono::steady_clock::time_point> StoreSink::retry_at() const {
  if (gave_up_ || (queue_.empty() && started())) return std::nullopt;
  if (failed_at_) return *failed_at_ + kRetryEvery;
  return more_at_;
}

void StoreSink::drain_queue(bool log_failure) {
  auto failed = [&](const brumlet_core::store::StoreError& error) {
    failed_at_ = std::chrono::steady_clock::now();
    more_at_.reset();
    if (log_failure) log("store write failed (will retry): " + error.text());
  };
  more_at_.reset();
  if (gave_up_) return;
  if (!started()) {
    auto begun = start();
    if (!begun && begun.error().is<brumlet_core::store::StoreError::TooNew>()) return give_up(begun.error());
    if (!begun) return failed(begun.error());
  }
  if (queue_.empty()) {
    failed_at_.reset();
    return;
  }
  // After a failure the lock is looked for first: a write is not prepared
  // again only to be refused.
  if (failed_at_) {
    if (auto free = writable(); !free) return failed(free.error());
  }
  // A damaged store is replaced by a new connection, which starts with the
  // library's own lock wait: ours is set again before every round.
  sqlite3_busy_timeout(store_->connection(), lock_wait_ms_);
  const auto until = std::chrono::steady_clock::now() + kDrainSlice;
  while (!queue_.empty()) {
    auto written = write(queue_.front());
    log_recoveries();
    if (!written) return failed(written.error());
    queue_.pop_front();
    if (const auto now = std::chrono::steady_clock::now();
        lock_wait_ms_ == kLockWaitMs && !queue_.empty() && now >= until) {
      more_at_ = now;
      break;
    }
  }
  failed_at_.reset();
}

std::expected<void, brumlet_core::store::StoreError> StoreSink::start() {
  if (!store_) {
    // No longer than a write waits: the recorder must stay free.
    auto opened = brumlet_core::store::Store::open(dir_, std::chrono::milliseconds(lock_wait_ms_));
    if (!opened) return std::unexpected(opened.error());
    store_.emplace(std::move(*opened));
    log_recoveries();
  }
  sqlite3_busy_timeout(store_->connection(), lock_wait_ms_);
  auto begun = store_->start_session(*to_start_);
  log_recoveries();
  if (!begun) return std::unexpected(begun.error());
  to_start_.reset();
  log("store open: the session is recorded from here, with the commands that waited");
  brumlet_core::notify::signal_change(dir_);
  gc();
  return {};
}

void StoreSink::give_up(const brumlet_core::store::StoreError& error) {
  gave_up_ = true;
  log("storage disabled: " + error.text());
  for (auto& q : queue_)
    if (q.spooled) ::unlink(q.spooled->c_str());
  queue_.clear();
  failed_at_.reset();
}

std::expected<void, brumlet_core::store::StoreError> StoreSink::writable() {
  auto tx = brumlet_core::store::sql::ImmediateTransaction::begin(store_->connection());
  if (!tx) return std::unexpected(tx.error());
  return {};  // rolled back as it goes
}

std::expected<void, brumlet_core::store::StoreError> StoreSink::write(Queued& queued) {
  const auto& dir = dir_;

  if (const auto* started = std::get_if<RecorderEvent::Started>(&queued.event.value)) {
    skip_ = brumlet_core::pause::covers(dir, session_, unix_millis(started->at));
    if (skip_) return {};
    auto row = store_->insert_running(session_, started->cmd, started->cwd, started->at,
                                     started->seq);
    if (!row) return std::unexpected(row.error());
    current_row_ = *row;
    brumlet_core::notify::signal_change(dir);
    return {};
  }

  if (auto* finished = std::get_if<RecorderEvent::Finished>(&queued.event.value)) {
    if (skip_) {
      skip_ = false;
      if (queued.spooled) ::unlink(queued.spooled->c_str());
      return {};
    }
    auto& record = finished->record;
    if (!current_row_) {
      // Its Started was dropped from the queue (or never came): the row is
      // inserted now, silently, and completed below.
      auto row = store_->insert_running(session_, record.cmd, record.cwd, record.started_at,
                                       record.seq);
      if (!row) return std::unexpected(row.error());
      current_row_ = *row;
    }
    bool no_output =
        config_.is_private(record.cmd) ||
        brumlet_core::pause::overlaps(dir, session_, unix_millis(record.started_at),
                                      unix_millis(record.ended_at)) ||
        (record.bytes != 0 && !has_output(queued) && !queued.spooled);
    if (!no_output && !queued.spooled && !queued.encoded && record.bytes != 0) {
      // The output leaves memory as it is compressed, before the compressor
      // has taken all of its own; a write that fails keeps the compressed
      // bytes for the next try.
      auto encoded = brumlet_core::blob::encode_and_release(record);
      if (encoded) {
        queued.encoded = std::move(*encoded);
      } else {
        log("store write failing: output dropped (" + std::string(brumlet_core::blob::message(encoded.error())) + ")");
        no_output = true;
      }
    }
    const brumlet_core::store::FinishFlags flags{.no_output = no_output};
    const auto end = brumlet_core::store::CommandEnd::of(record);
    auto done = queued.spooled ? store_->finish_spooled(*current_row_, end, flags, *queued.spooled, queued.spooled_size)
                : queued.encoded ? store_->finish_encoded(*current_row_, end, flags, *queued.encoded)
                                 : store_->finish_encoded(*current_row_, end, flags, std::nullopt);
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
  if (!started()) return;
  auto done = store_->gc(policy, pid_alive);
  log_recoveries();
  if (!done) log("gc failed: " + done.error().text());
}

void StoreSink::finish() {
  // The shell is gone: a lock may be waited for, within the session's stop.
  lock_wait_ms_ = kFinishLockWaitMs;
  if (store_) sqlite3_busy_timeout(store_->connection(), lock_wait_ms_);
  failed_at_.reset();
  drain();
  if (gave_up_) return;
  // The store still refuses: what waits is lost, and said so.
  for (auto& q : queue_) {
    if (const auto* started = std::get_if<RecorderEvent::Started>(&q.event.value)) say_dropped(*started);
    if (q.spooled) ::unlink(q.spooled->c_str());
  }
  queue_.clear();
  if (!started()) return;  // the store never let the session in: said above
  auto ended = store_->end_session(session_);
  log_recoveries();
  if (ended)
    brumlet_core::notify::signal_change(dir_);
  else
    log("end session failed: " + ended.error().text());
}

}  // namespace brumlet_shell::sink
