// How the application gives memory back to the system. The picker works in
// bursts: its window's backing image, bm's JSON of sessions, recent commands
// and the previewed output, the rows laid out. glibc keeps what such a burst
// frees inside its heap, between blocks that stay, and would hand none of it
// back, so an application that once showed the picker would stay that large
// while it rests in the tray.
//
// `tuneAllocator` runs once on the main thread before any other thread
// starts; `releaseFreeMemory` is safe on any thread. MemoryRelease: main
// thread only.
#pragma once

#include <cstddef>
#include <functional>

#include <QObject>

#include "BrumletKit/MainQueue.hpp"

namespace BrumletKit {

/// Blocks from this size up get pages of their own, returned when freed
/// (window images, large outputs from bm); smaller ones stay in the heap.
inline constexpr std::size_t kOwnPagesFrom = std::size_t{128} << 10;

/// Fixes the allocator's thresholds: glibc would otherwise raise them after
/// the first large block is freed, and keep the next ones in its heap. One
/// heap for every thread: glibc would give each thread that allocates (the
/// bus, the X event reader, bm's readers) an arena of its own, whose free
/// pages no trim of the main heap returns and which the few allocations of
/// those threads never fill.
void tuneAllocator();

/// Gives the free pages of every arena back to the system.
void releaseFreeMemory();

/// One release a little after a surface closed: what the closing leaves
/// under way (a preview or a copy's bm run landing, widgets deleted later)
/// is freed first. A new schedule() restarts the wait.
class MemoryRelease {
 public:
  /// Seconds between the last schedule() and the release.
  static constexpr double kSettle = 2.0;

  explicit MemoryRelease(MainQueue& queue, std::function<void()> release = releaseFreeMemory);
  ~MemoryRelease();

  void schedule();
  /// A release is waiting.
  bool pending() const { return pending_.pending(); }

 private:
  MainQueue& queue_;
  std::function<void()> release_;
  QObject context_;  ///< nothing runs once this is gone
  MainQueue::Handle pending_;
};

}  // namespace BrumletKit
