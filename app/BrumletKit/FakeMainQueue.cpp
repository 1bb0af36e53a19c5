/*
 * Simulates the main queue on a clock that tests move by hand. Timed work waits in items_ until
 * advance reaches its due time; posted work waits in its own locked queue until runPosted, and
 * advance does not touch it. Each callback runs on the thread that calls one of these two.
 */
#include "BrumletKit/FakeMainQueue.hpp"

#include <algorithm>

namespace BrumletKit {

MainQueue::Handle FakeMainQueue::schedule(double due, double interval, QObject* context,
                                          std::function<void()> fn) {
  auto work = std::make_shared<Work>();
  work->hasContext = context != nullptr;
  work->context = context;
  work->run = std::move(fn);
  // The item and the returned handle share one Work, so advance sees its flags at the next sweep.
  items_.push_back({due, nextOrder_++, interval, work});
  return Handle(std::move(work));
}

MainQueue::Handle FakeMainQueue::after(double seconds, QObject* context, std::function<void()> fn) {
  // A zero or negative delay is due now, yet runs only at the next advance, for which advance(0)
  // is enough.
  return schedule(now_ + std::max(seconds, 0.0), 0, context, std::move(fn));
}

MainQueue::Handle FakeMainQueue::repeating(double interval, double /*tolerance*/, QObject* context,
                                           std::function<void()> fn) {
  // The same floor as the real queue; it also keeps `advance` finite.
  interval = std::max(interval, 0.001);
  return schedule(now_ + interval, interval, context, std::move(fn));
}

void FakeMainQueue::post(std::function<void()> fn) {
  std::lock_guard lock(postedMutex_);
  posted_.push_back(std::move(fn));
}

void FakeMainQueue::advance(double seconds) {
  const double target = now_ + std::max(seconds, 0.0);
  for (;;) {
    // Swept on every round, since the callback just run may have cancelled other items or
    // destroyed their context.
    std::erase_if(items_, [](const Item& item) {
      return item.work->cancelled || item.work->done || !item.work->contextAlive();
    });
    auto next = std::min_element(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
      return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    if (next == items_.end() || next->due > target) break;
    auto work = next->work;
    now_ = std::max(now_, next->due);
    if (next->interval > 0) {
      // Rescheduled before it runs, so the item can cancel itself.
      next->due += next->interval;
      // A fresh order puts the repeat behind items already scheduled for the same time. With an
      // interval of 2, advance(5) from 0 runs at 2 and 4 and leaves the next at 6.
      next->order = nextOrder_++;
    } else {
      work->done = true;
    }
    work->run();  // may schedule or cancel: `next` is not used after this
  }
  now_ = target;
}

int FakeMainQueue::runPosted() {
  int ran = 0;
  for (;;) {
    std::function<void()> fn;
    {
      std::lock_guard lock(postedMutex_);
      if (posted_.empty()) return ran;
      fn = std::move(posted_.front());
      posted_.pop_front();
    }
    // Runs with the mutex released, so the callback can post again without deadlock; work that
    // keeps reposting itself would keep this loop from ending.
    fn();
    ++ran;
  }
}

int FakeMainQueue::pendingCount() const {
  return static_cast<int>(std::count_if(items_.begin(), items_.end(), [](const Item& item) {
    return !item.work->cancelled && !item.work->done && item.work->contextAlive();
  }));
}

}  // namespace BrumletKit
