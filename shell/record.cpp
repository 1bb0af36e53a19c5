/*
 * Connects senders to the recorder thread and reports its end. Output becomes a message that is
 * queued or dropped at once; the thread runs until its loop returns, then closes the done channel,
 * which ends a waiting RecorderJoin's wait.
 */
#include "shell/record.hpp"

#include "shell/record_loop.hpp"
#include "shell/thread.hpp"

namespace brumlet_shell::record {

void RecorderHandle::send_output(std::string bytes) {
  send_chunk(std::make_shared<const std::string>(std::move(bytes)), std::chrono::system_clock::now());
}

void RecorderHandle::send_chunk(Chunk chunk, WallTime at) {
  Msg msg{Msg::Output{std::move(chunk), at}};
  // Relaxed is enough: the flag publishes no other data, and the recorder's exchange clears it.
  if (sender_.try_send(msg) == channel::TrySend::Full) dropped_->store(true, std::memory_order_relaxed);
}

bool RecorderJoin::wait_until(std::chrono::steady_clock::time_point deadline) {
  std::optional<Done> ignored;
  // Closed counts as finished, since no Done value is ever sent; only a timeout gives up.
  if (done_.recv_until(deadline, ignored) == channel::Wait::TimedOut) {
    detach();
    return false;
  }
  if (thread_.joinable()) thread_.join();
  return true;
}

void RecorderJoin::detach() {
  // Detaching twice, or after a join, would throw without this check; the destructor relies on it.
  if (thread_.joinable()) thread_.detach();
}

Queue make_queue(std::size_t capacity) {
  auto [sender, receiver] = channel::bounded<Msg>(capacity);
  auto [done_sender, done_receiver] = channel::bounded<Done>(1);
  return Queue{RecorderHandle(std::move(sender), std::make_shared<std::atomic<bool>>(false)),
               std::move(receiver), std::move(done_sender), std::move(done_receiver)};
}

std::expected<std::pair<RecorderHandle, RecorderJoin>, std::error_code> spawn(RecorderSetup setup) {
  Queue q = make_queue();
  // Shared ownership keeps the flag alive for a detached recorder after the handles are gone.
  auto flag = q.handle.dropped_flag();
  auto thread = thread::spawn(
      "brumlet-recorder",
      [setup = std::move(setup), receiver = std::move(q.receiver), done = std::move(q.done_sender),
       flag]() mutable {
        run_recorder(setup, receiver, *flag);
        receiver.close();
        done.close();  // last act: the session sees the done channel closed
      });
  if (!thread) return std::unexpected(thread.error());
  return std::pair{std::move(q.handle), RecorderJoin(std::move(q.done_receiver), std::move(*thread))};
}

}  // namespace brumlet_shell::record
