// Delayed and repeating work on the main thread, and hand-overs to it from
// other threads. Controllers take a `MainQueue&` so tests can swap the real
// timers for `FakeMainQueue` and move time by hand.
//
// Thread-safety: `post` may be called from any thread; everything else
// (`after`, `repeating`, `Handle::cancel`) only on the main thread.
#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QPointer>

namespace BrumletKit {

class MainQueue {
 public:
  /// The shared state of one scheduled item: cancelled by its handle, done
  /// when a one-shot item has run, gone with its context.
  struct Work {
    bool cancelled = false;
    bool done = false;
    bool hasContext = false;
    QPointer<QObject> context;
    std::function<void()> run;       ///< the work itself
    std::function<void()> onCancel;  ///< lets a real timer stop at once

    /// False once the item's context is destroyed.
    bool contextAlive() const { return !hasContext || context; }
  };

  /// Cancels one scheduled item. Copies refer to the same item; dropping every
  /// handle does not cancel it (fire-and-forget stays possible).
  class Handle {
   public:
    Handle() = default;
    explicit Handle(std::shared_ptr<Work> work) : work_(std::move(work)) {}
    /// Stops the item: it never runs again. Harmless when it already ran or
    /// the handle is empty.
    void cancel();
    /// True while the item can still run: not cancelled, context alive, and
    /// not a one-shot item that already ran.
    bool pending() const {
      return work_ && !work_->cancelled && !work_->done && work_->contextAlive();
    }

   private:
    std::shared_ptr<Work> work_;
  };

  virtual ~MainQueue() = default;

  /// Runs `fn` once, `seconds` from now (negative counts as 0). With a
  /// `context`, nothing runs once that object is destroyed.
  virtual Handle after(double seconds, QObject* context, std::function<void()> fn) = 0;
  /// Runs `fn` every `interval` seconds until cancelled or the context is
  /// gone. `tolerance` is how late a run may come, so the system may bundle
  /// wake-ups; intervals below a millisecond count as one millisecond.
  virtual Handle repeating(double interval, double tolerance, QObject* context,
                           std::function<void()> fn) = 0;
  /// Hands `fn` to the main thread, to run after the current event. Any thread.
  virtual void post(std::function<void()> fn) = 0;

  /// The application's queue over Qt timers; the first call must happen on
  /// the main thread after the QCoreApplication exists.
  static MainQueue& main();
};

/// The real queue: one QTimer per item, parented to its context (else to the
/// application) so the timer dies with it; posts go through the main thread's
/// event queue.
class QtMainQueue final : public MainQueue {
 public:
  QtMainQueue();
  ~QtMainQueue() override;

  Handle after(double seconds, QObject* context, std::function<void()> fn) override;
  Handle repeating(double interval, double tolerance, QObject* context,
                   std::function<void()> fn) override;
  void post(std::function<void()> fn) override;

 private:
  Handle start(double seconds, double tolerance, bool repeat, QObject* context,
               std::function<void()> fn);

  /// Lives on the main thread and receives posts.
  std::unique_ptr<QObject> anchor_;
};

}  // namespace BrumletKit
