#include "core/capture.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace brumlet_core::capture {
namespace {

// Grows geometrically but never past `limit`, so a buffer never holds more
// memory than its bound however its capacity policy rounds.
void reserve_bounded(std::string& buffer, std::size_t needed, std::size_t limit) {
  if (buffer.capacity() >= needed) return;
  buffer.reserve(std::min(limit, std::max(needed, buffer.capacity() * 2)));
}

// A record of the command's fields and its captured output. Copies from a
// running command (snapshot) and moves from a finishing one.
template <class Command>
CommandRecord make_record(Command&& command, CapturedOutput captured, CommandOutcome outcome,
                          TimePoint ended_at) {
  return CommandRecord{
      .seq = command.seq,
      .cmd = std::forward<Command>(command).cmd,
      .cwd = std::forward<Command>(command).cwd,
      .resizes = std::forward<Command>(command).resizes,
      .head = std::move(captured.head),
      .tail = std::move(captured.tail),
      .omitted = captured.omitted,
      .bytes = captured.total,
      .outcome = outcome,
      .started_at = command.started_at,
      .ended_at = ended_at,
      .cols = command.size.cols,
      .rows = command.size.rows,
      .truncated = command.truncated,
  };
}

}  // namespace

HeadTail::HeadTail(std::size_t head_limit, std::size_t tail_limit)
    : head_limit_(head_limit), tail_limit_(tail_limit) {}

void HeadTail::push(std::string_view bytes) {
  total_ += bytes.size();
  if (head_.size() < head_limit_) {
    const std::size_t take = std::min(bytes.size(), head_limit_ - head_.size());
    reserve_bounded(head_, head_.size() + take, head_limit_);
    head_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
  }
  if (bytes.empty() || tail_limit_ == 0) return;  // dropped bytes stay counted in total_
  if (bytes.size() > tail_limit_) bytes.remove_prefix(bytes.size() - tail_limit_);
  append_to_tail(bytes);
}

void HeadTail::append_to_tail(std::string_view bytes) {
  if (tail_.size() < tail_limit_) {
    const std::size_t take = std::min(bytes.size(), tail_limit_ - tail_.size());
    // The tail starts only once the head is full: the command is a large
    // one, and its tail is reserved whole at once. Growing it by doubling
    // would hold the old and the new buffer together at every step; pages
    // of a reservation that are never written cost no memory.
    if (tail_.capacity() < tail_limit_) tail_.reserve(tail_limit_);
    tail_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
  }
  // The ring is full: overwrite the oldest bytes. At most two copies, as
  // bytes.size() <= tail_limit_ here.
  while (!bytes.empty()) {
    const std::size_t n = std::min(bytes.size(), tail_limit_ - tail_oldest_);
    std::memcpy(tail_.data() + tail_oldest_, bytes.data(), n);
    tail_oldest_ += n;
    if (tail_oldest_ == tail_limit_) tail_oldest_ = 0;
    bytes.remove_prefix(n);
  }
}

CapturedOutput HeadTail::snapshot() const {
  CapturedOutput out;
  out.head = head_;
  out.tail.reserve(tail_.size());
  out.tail.append(tail_, tail_oldest_);
  out.tail.append(tail_, 0, tail_oldest_);
  out.total = total_;
  out.omitted = total_ - out.head.size() - out.tail.size();
  return out;
}

CapturedOutput HeadTail::finish() && {
  std::rotate(tail_.begin(), tail_.begin() + static_cast<std::ptrdiff_t>(tail_oldest_), tail_.end());
  tail_oldest_ = 0;
  CapturedOutput out;
  out.omitted = total_ - head_.size() - tail_.size();
  out.total = total_;
  out.head = std::move(head_);
  out.tail = std::move(tail_);
  return out;
}

CommandRecord InFlight::finish(CommandOutcome outcome, TimePoint ended_at) && {
  CapturedOutput captured = std::move(output).finish();
  return make_record(std::move(*this), std::move(captured), outcome, ended_at);
}

Recorder::Recorder(std::string nonce, WindowSize size, std::size_t head_limit, std::size_t tail_limit)
    : parser_(std::move(nonce)), head_limit_(head_limit), tail_limit_(tail_limit), size_(size) {}

std::vector<RecorderEvent> Recorder::on_output_at(std::string_view bytes, TimePoint now) {
  std::vector<RecorderEvent> events;
  for (marker::Event& event : parser_.feed(bytes)) {
    if (auto* output = std::get_if<marker::Event::Output>(&event.value)) {
      if (in_flight_) in_flight_->output.push(output->bytes);
      continue;
    }
    auto& found = std::get<marker::Marker>(event.value);
    if (auto* start = std::get_if<marker::Marker::Start>(&found.value)) {
      on_start(std::move(*start), now, events);
    } else if (auto* pending = std::get_if<marker::Marker::Pending>(&found.value)) {
      on_pending(*pending, now, events);
    } else {
      on_end(std::move(std::get<marker::Marker::End>(found.value)), now, events);
    }
  }
  return events;
}

// g++ 12 warns that the optional counter of a Started event "may be used
// uninitialized" when the event vector reallocates: a false positive of its
// flow analysis through moves of a std::optional inside a std::variant.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

void Recorder::on_start(marker::Marker::Start start, TimePoint now, std::vector<RecorderEvent>& events) {
  // A command that began before the shell knew its text gets it now; it
  // started when it began, and its output so far is its own.
  if (in_flight_ && in_flight_->text_pending && start.seq && in_flight_->seq == start.seq) {
    in_flight_->text_pending = false;
    in_flight_->cmd = std::move(start.cmd);
    in_flight_->cwd = std::move(start.cwd);
    events.emplace_back(RecorderEvent{
        RecorderEvent::Started{in_flight_->seq, in_flight_->cmd, in_flight_->cwd, in_flight_->started_at}});
    return;
  }
  // bash announces the line of a subshell twice with the same counter and
  // text; the second announcement is not a new command.
  if (start.seq && in_flight_ && !in_flight_->text_pending && in_flight_->seq == start.seq &&
      in_flight_->cmd == start.cmd)
    return;

  cut_off(now, events);
  events.emplace_back(RecorderEvent{RecorderEvent::Started{start.seq, start.cmd, start.cwd, now}});
  open(start.seq, std::move(start.cmd), std::move(start.cwd), now, false);
}

void Recorder::on_pending(marker::Marker::Pending pending, TimePoint now,
                          std::vector<RecorderEvent>& events) {
  cut_off(now, events);
  open(pending.seq, {}, {}, now, true);
}

void Recorder::cut_off(TimePoint now, std::vector<RecorderEvent>& events) {
  if (!in_flight_) return;
  if (!in_flight_->text_pending)
    events.emplace_back(RecorderEvent{RecorderEvent::Finished{
        std::move(*in_flight_).finish({CommandOutcome::Unterminated{}}, now)}});
  in_flight_.reset();
}

void Recorder::open(std::optional<std::uint64_t> seq, std::string cmd, std::string cwd, TimePoint now,
                    bool text_pending) {
  in_flight_.emplace(InFlight{
      .seq = seq,
      .cmd = std::move(cmd),
      .cwd = std::move(cwd),
      .resizes = {},
      .output = HeadTail(head_limit_, tail_limit_),
      .started_at = now,
      .size = size_,
      .truncated = false,
      .text_pending = text_pending,
  });
}

void Recorder::on_end(marker::Marker::End end, TimePoint now, std::vector<RecorderEvent>& events) {
  // A command whose text never came (a line history left out that the
  // shell could not name) ends untold.
  if (in_flight_ && !in_flight_->text_pending)
    events.emplace_back(RecorderEvent{RecorderEvent::Finished{
        std::move(*in_flight_).finish({CommandOutcome::Completed{end.exit}}, now)}});
  in_flight_.reset();
  // Reported even while idle: a re-started shell announces its directory.
  if (end.cwd) events.emplace_back(RecorderEvent{RecorderEvent::Cwd{std::move(*end.cwd)}});
}

#pragma GCC diagnostic pop

std::optional<CommandRecord> Recorder::snapshot(TimePoint now) const {
  if (!in_flight_ || in_flight_->text_pending) return std::nullopt;
  return make_record(*in_flight_, in_flight_->output.snapshot(), {CommandOutcome::Unterminated{}}, now);
}

void Recorder::resize(WindowSize size) {
  size_ = size;
  if (in_flight_) in_flight_->resizes.push_back({in_flight_->output.total(), size.cols, size.rows});
}

void Recorder::mark_truncated() {
  if (in_flight_) in_flight_->truncated = true;
}

std::optional<CommandRecord> Recorder::finish_session(TimePoint now) {
  if (!in_flight_ || in_flight_->text_pending) {
    in_flight_.reset();
    return std::nullopt;
  }
  CommandRecord record = std::move(*in_flight_).finish({CommandOutcome::Unterminated{}}, now);
  in_flight_.reset();
  return record;
}

}  // namespace brumlet_core::capture
