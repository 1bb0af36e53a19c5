// A main queue whose clock moves only when a test says so: delayed and
// repeating work runs inside `advance`, posted work inside `runPosted`, both
// on the calling thread. Used by tests of controllers that debounce, expire
// or poll.
//
// Thread-safety: `post` from any thread; the rest on the test's thread.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "BrumletKit/MainQueue.hpp"

namespace BrumletKit {

class FakeMainQueue final : public MainQueue {
 public:
  Handle after(double seconds, QObject* context, std::function<void()> fn) override;
  Handle repeating(double interval, double tolerance, QObject* context,
                   std::function<void()> fn) override;
  void post(std::function<void()> fn) override;

  /// Seconds since the queue was made, moved only by `advance`.
  double now() const { return now_; }
  /// Moves the clock `seconds` ahead, running every item that falls due on
  /// the way in due order (ties in scheduling order) with `now()` at its due
  /// time. Items scheduled meanwhile run too when they fall due in the span.
  void advance(double seconds);
  /// Runs posted work in order, including work posted while it runs; returns
  /// how many ran.
  int runPosted();
  /// Scheduled items that can still run.
  int pendingCount() const;

 private:
  struct Item {
    double due;
    std::uint64_t order;  ///< scheduling order, breaks ties
    double interval;      ///< 0 for a one-shot item
    std::shared_ptr<Work> work;
  };

  Handle schedule(double due, double interval, QObject* context, std::function<void()> fn);

  double now_ = 0;
  std::uint64_t nextOrder_ = 0;
  std::vector<Item> items_;
  mutable std::mutex postedMutex_;
  std::deque<std::function<void()>> posted_;
};

}  // namespace BrumletKit
