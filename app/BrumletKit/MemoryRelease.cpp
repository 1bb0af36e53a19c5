/*
 * Sets glibc's heap limits and trims the heap once a burst of schedule() calls has settled.
 */
#include "BrumletKit/MemoryRelease.hpp"

#include <malloc.h>

#include <utility>

namespace BrumletKit {

void tuneAllocator() {
  (void)::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kOwnPagesFrom));
  (void)::mallopt(M_TRIM_THRESHOLD, static_cast<int>(kOwnPagesFrom));
  (void)::mallopt(M_ARENA_MAX, 1);
}

void releaseFreeMemory() { (void)::malloc_trim(0); }

MemoryRelease::MemoryRelease(MainQueue& queue, std::function<void()> release)
    : queue_(queue), release_(std::move(release)) {}

MemoryRelease::~MemoryRelease() { pending_.cancel(); }

void MemoryRelease::schedule() {
  // Dropping a handle does not cancel its item, so without this each earlier call would still
  // trigger its own release.
  pending_.cancel();
  pending_ = queue_.after(kSettle, &context_, [this] {
    if (release_) release_();
  });
}

}  // namespace BrumletKit
