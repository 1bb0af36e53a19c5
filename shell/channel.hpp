// Bounded multi-producer, single-consumer channels between the threads of a
// session. Every sender and the receiver share one state behind a mutex; the
// channel closes for senders when its receiver is dropped, and for the
// receiver when its last sender is dropped and the queue is empty. Senders
// may be copied and used from any thread; the receiver belongs to one thread.
// A channel may bound the weight of what it holds as well as the number of
// messages (bytes of output, say): a message always fits an empty queue,
// however heavy it is.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace brumlet_shell::channel {

/// What a non-blocking send made of its message.
enum class TrySend { Sent, Full, Closed };

/// What a bounded wait for a message found.
enum class Wait { Received, Closed, TimedOut };

namespace detail {

template <class T>
struct State {
  explicit State(std::size_t cap, std::size_t max_weight = std::numeric_limits<std::size_t>::max(),
                 std::function<std::size_t(const T&)> weigh = {})
      : capacity(cap), weight_limit(max_weight), weight_of(std::move(weigh)) {}
  std::mutex mutex;
  std::condition_variable readable;  // a message came or the last sender left
  std::condition_variable writable;  // a slot freed or the receiver left
  std::deque<T> items;
  std::size_t capacity;
  std::size_t weight_limit;
  std::function<std::size_t(const T&)> weight_of;  // empty: messages weigh nothing
  std::size_t weight = 0;                          // of the queued messages
  std::size_t senders = 1;
  bool receiver_alive = true;

  std::size_t weigh(const T& item) const { return weight_of ? weight_of(item) : 0; }
  // Whether a message of weight `w` may join the queue now.
  bool has_room(std::size_t w) const {
    return items.size() < capacity && (items.empty() || w <= weight_limit - std::min(weight, weight_limit));
  }
  void push(T item, std::size_t w) {
    items.push_back(std::move(item));
    weight += w;
  }
};

}  // namespace detail

template <class T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<detail::State<T>> state) : state_(std::move(state)) {}
  Sender(const Sender& other) : state_(other.state_) { add_sender(); }
  Sender& operator=(const Sender& other) {
    if (this != &other) {
      Sender copy(other);
      swap(copy);
    }
    return *this;
  }
  Sender(Sender&& other) noexcept : state_(std::exchange(other.state_, nullptr)) {}
  Sender& operator=(Sender&& other) noexcept {
    if (this != &other) {
      Sender moved(std::move(other));
      swap(moved);
    }
    return *this;
  }
  ~Sender() { release(); }

  void swap(Sender& other) noexcept { state_.swap(other.state_); }

  /// Queues `item` unless the queue is full or the receiver is gone; never
  /// blocks. On Full or Closed `item` is left to the caller untouched.
  TrySend try_send(T& item) {
    if (!state_) return TrySend::Closed;
    std::unique_lock lock(state_->mutex);
    if (!state_->receiver_alive) return TrySend::Closed;
    const std::size_t w = state_->weigh(item);
    if (!state_->has_room(w)) return TrySend::Full;
    state_->push(std::move(item), w);
    lock.unlock();
    state_->readable.notify_one();
    return TrySend::Sent;
  }

  /// Queues `item`, waiting while the queue is full. False when the receiver
  /// is gone (then `item` is dropped).
  bool send(T item) {
    if (!state_) return false;
    std::unique_lock lock(state_->mutex);
    const std::size_t w = state_->weigh(item);
    state_->writable.wait(lock, [&] { return !state_->receiver_alive || state_->has_room(w); });
    if (!state_->receiver_alive) return false;
    state_->push(std::move(item), w);
    lock.unlock();
    state_->readable.notify_one();
    return true;
  }

  /// Drops this sending end now (as its destructor would).
  void close() { release(); }

 private:
  void add_sender() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
  void release() {
    if (!state_) return;
    bool last;
    {
      std::lock_guard lock(state_->mutex);
      last = --state_->senders == 0;
    }
    if (last) state_->readable.notify_all();
    state_.reset();
  }

  std::shared_ptr<detail::State<T>> state_;
};

template <class T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<detail::State<T>> state) : state_(std::move(state)) {}
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  Receiver(Receiver&& other) noexcept : state_(std::exchange(other.state_, nullptr)) {}
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::exchange(other.state_, nullptr);
    }
    return *this;
  }
  ~Receiver() { close(); }

  /// Waits for the next message; none once every sender is gone and the
  /// queue is empty.
  std::optional<T> recv() {
    if (!state_) return std::nullopt;
    std::unique_lock lock(state_->mutex);
    state_->readable.wait(lock, [&] { return !state_->items.empty() || state_->senders == 0; });
    return pop(lock);
  }

  /// Waits at most until `deadline` (steady clock). A message is stored in
  /// `out` when one came.
  Wait recv_until(std::chrono::steady_clock::time_point deadline, std::optional<T>& out) {
    out.reset();
    if (!state_) return Wait::Closed;
    std::unique_lock lock(state_->mutex);
    bool ready = state_->readable.wait_until(
        lock, deadline, [&] { return !state_->items.empty() || state_->senders == 0; });
    if (!ready) return Wait::TimedOut;
    out = pop(lock);
    return out ? Wait::Received : Wait::Closed;
  }

  /// Number of messages waiting (for tests and diagnostics).
  std::size_t size() const {
    if (!state_) return 0;
    std::lock_guard lock(state_->mutex);
    return state_->items.size();
  }

  /// Drops the receiving end: queued messages are destroyed and later sends
  /// report Closed; a sender blocked in `send` wakes up.
  void close() {
    if (!state_) return;
    std::deque<T> doomed;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_alive = false;
      doomed.swap(state_->items);
      state_->weight = 0;
    }
    state_->writable.notify_all();
    state_.reset();
  }

 private:
// g++ 12 reports moving a variant of shared pointers out of the deque as
// "may be used uninitialized" (a known false positive of its optimiser).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
  std::optional<T> pop(std::unique_lock<std::mutex>& lock) {
    if (state_->items.empty()) return std::nullopt;
    state_->weight -= state_->weigh(state_->items.front());
    std::optional<T> item(std::move(state_->items.front()));
    state_->items.pop_front();
    const bool weighed = static_cast<bool>(state_->weight_of);
    lock.unlock();
    // A freed weight may let in any of several waiting senders, not only
    // the first to wake.
    if (weighed)
      state_->writable.notify_all();
    else
      state_->writable.notify_one();
    return item;
  }
#pragma GCC diagnostic pop

  std::shared_ptr<detail::State<T>> state_;
};

/// A channel holding at most `capacity` messages (at least one).
template <class T>
std::pair<Sender<T>, Receiver<T>> bounded(std::size_t capacity) {
  auto state = std::make_shared<detail::State<T>>(capacity == 0 ? 1 : capacity);
  return {Sender<T>(state), Receiver<T>(state)};
}

/// A channel holding at most `capacity` messages (at least one) and, past
/// its first message, at most `max_weight` as `weigh` counts them. `weigh`
/// runs under the channel's lock and must give a message the same weight
/// every time.
template <class T>
std::pair<Sender<T>, Receiver<T>> bounded(std::size_t capacity, std::size_t max_weight,
                                          std::function<std::size_t(const T&)> weigh) {
  auto state = std::make_shared<detail::State<T>>(capacity == 0 ? 1 : capacity, max_weight, std::move(weigh));
  return {Sender<T>(state), Receiver<T>(state)};
}

/// One answer handed from one thread to another. The asker keeps one copy of
/// the shared pointer and waits; the question carries a ReplyTo, through
/// which the answering thread sets the value once. An answer nobody waits
/// for any more is simply dropped; a question dropped unanswered (a queue
/// closed with it inside) ends the wait at once.
template <class T>
class Reply {
 public:
  void set(T value) {
    {
      std::lock_guard lock(mutex_);
      if (value_) return;
      value_.emplace(std::move(value));
    }
    ready_.notify_all();
  }

  /// No answer will come.
  void abandon() {
    {
      std::lock_guard lock(mutex_);
      abandoned_ = true;
    }
    ready_.notify_all();
  }

  /// The answer; none when `deadline` (steady clock) passed first or when
  /// the question went unanswered.
  std::optional<T> wait_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    if (!ready_.wait_until(lock, deadline, [&] { return value_.has_value() || abandoned_; })) return std::nullopt;
    return std::move(value_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::optional<T> value_;
  bool abandoned_ = false;
};

/// The answering side of a Reply, carried inside a question. Copies share
/// one guard: when the last of them goes, an answer that was never set is
/// abandoned, so the asker stops waiting.
template <class T>
class ReplyTo {
 public:
  ReplyTo() = default;
  ReplyTo(std::nullptr_t) noexcept {}  // NOLINT(google-explicit-constructor): no one asks
  ReplyTo(std::shared_ptr<Reply<T>> reply)  // NOLINT(google-explicit-constructor): made from the asker's reply
      : guard_(reply ? std::make_shared<Guard>(std::move(reply)) : nullptr) {}

  explicit operator bool() const noexcept { return guard_ != nullptr; }
  Reply<T>* operator->() const noexcept { return guard_->reply.get(); }

 private:
  struct Guard {
    explicit Guard(std::shared_ptr<Reply<T>> r) : reply(std::move(r)) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { reply->abandon(); }
    std::shared_ptr<Reply<T>> reply;
  };
  std::shared_ptr<Guard> guard_;
};

}  // namespace brumlet_shell::channel
