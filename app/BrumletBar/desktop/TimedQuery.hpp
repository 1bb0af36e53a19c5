// A question to the desktop that must not hold up the copy shortcut: it runs
// on a thread of its own, at most one at a time in the whole application, and
// its caller gets an answer within a time limit. Whatever goes wrong (another
// question still running, the limit passed) gives no answer, never an error.
//
// The work runs on a fresh thread; the caller's answer is delivered on the
// main thread through the main queue, once, and only while the caller's
// context object lives. `run` and `busy` may be called from any thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "BrumletKit/MainQueue.hpp"

namespace BrumletBar {

/// Hands the first of two competing answers (the work's and the time limit's)
/// to the waiting caller; the later one is dropped.
template <class T>
class FirstAnswer {
 public:
  using Resume = std::function<void(std::optional<T>)>;
  explicit FirstAnswer(Resume resume) : resume_(std::move(resume)) {}

  void give(std::optional<T> answer) {
    Resume resume;
    {
      std::lock_guard guard(lock_);
      resume = std::exchange(resume_, nullptr);
    }
    if (resume) resume(std::move(answer));
  }

 private:
  std::mutex lock_;
  Resume resume_;
};

class TimedQuery {
 public:
  explicit TimedQuery(BrumletKit::MainQueue& queue) : queue_(queue) {}

  /// True from the start of a question until its work has returned (not
  /// until its time limit).
  bool busy() const {
    std::lock_guard guard(state_->lock);
    return state_->busy;
  }

  /// Runs `work` unless a question is still running, and answers `done` on
  /// the main thread with the work's answer, or none when another question
  /// was running or `within` passed first. `done` is never called inside
  /// `run`, and not at all once `context` is destroyed.
  template <class T>
  void run(std::chrono::milliseconds within, std::function<std::optional<T>()> work, QObject* context,
           std::function<void(std::optional<T>)> done) {
    QPointer<QObject> alive(context);
    BrumletKit::MainQueue& queue = queue_;
    auto resume = [&queue, alive, done = std::move(done)](std::optional<T> answer) {
      queue.post([alive, done, answer = std::move(answer)] {
        if (alive) done(answer);
      });
    };
    {
      std::lock_guard guard(state_->lock);
      if (state_->busy) {
        resume(std::nullopt);
        return;
      }
      state_->busy = true;
    }
    auto first = std::make_shared<FirstAnswer<T>>(std::move(resume));
    // The thread owns what it needs: a question still running when the
    // application quits is simply abandoned with the process.
    std::thread([state = state_, first, work = std::move(work)] {
      std::optional<T> answer = work();
      {
        std::lock_guard guard(state->lock);
        state->busy = false;
      }
      first->give(std::move(answer));
    }).detach();
    queue_.after(std::chrono::duration<double>(within).count(), nullptr,
                 [first] { first->give(std::nullopt); });
  }

 private:
  // Shared with running threads, which may outlive the query.
  struct State {
    std::mutex lock;
    bool busy = false;
  };

  BrumletKit::MainQueue& queue_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace BrumletBar
