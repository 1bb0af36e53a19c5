// Keeps one overlay panel on the current desktop: at every desktop change it
// rejoins the panel when it was left behind, and a moment later, when the
// panel is then in view, tells its owner. The owner keeps the object; the
// observation and any pending check end with it. The panel is reached through
// the owner's function and held only weakly by the pending check, so neither
// keeps the other alive.
//
// Thread-safety: made, used and destroyed on the main thread; the change
// signal may come from any thread (it is delivered on the main thread).
#pragma once

#include <QObject>
#include <QPointer>
#include <concepts>
#include <functional>
#include <memory>

#include "BrumletKit/MainQueue.hpp"
#include "BrumletKit/OverlayWindow.hpp"

namespace BrumletKit {

template <class W>
  requires OverlayWindow<W> && std::derived_from<W, QObject>
class SpaceRepair {
 public:
  /// Observes `signal` of `center` (the desktop-change signal of the window
  /// system layer). `confirmAfter` is how long after a repair the panel is
  /// checked; `window` gives the panel to watch, or null.
  template <class Center, class Signal>
  SpaceRepair(const Center* center, Signal signal, double confirmAfter, std::function<W*()> window,
              std::function<void()> onRepair, MainQueue& queue = MainQueue::main())
      : confirmAfter_(confirmAfter),
        window_(std::move(window)),
        onRepair_(std::move(onRepair)),
        queue_(queue),
        context_(std::make_unique<QObject>()) {
    // The receiving context lives on this thread: a signal sent elsewhere is
    // queued here, and the connection ends with the context.
    QObject::connect(center, signal, context_.get(), [this] { spacesChanged(); });
  }

  SpaceRepair(const SpaceRepair&) = delete;
  SpaceRepair& operator=(const SpaceRepair&) = delete;

  ~SpaceRepair() = default;

 private:
  void spacesChanged() {
    W* panel = window_ ? window_() : nullptr;
    if (!panel || !repairSpaces(*panel)) return;
    queue_.after(confirmAfter_, context_.get(), [this, weak = QPointer<W>(panel)] {
      if (weak && weak->isOnActiveSpace() && onRepair_) onRepair_();
    });
  }

  double confirmAfter_;
  std::function<W*()> window_;
  std::function<void()> onRepair_;
  MainQueue& queue_;
  /// The connection's and the pending checks' lifetime; destroyed first.
  std::unique_ptr<QObject> context_;
};

}  // namespace BrumletKit
