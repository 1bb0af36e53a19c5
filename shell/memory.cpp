/*
 * Applies one 512 KiB limit to glibc's mmap and trim thresholds, ignoring failures, and trims on
 * request.
 */
#include "shell/memory.hpp"

#include <malloc.h>

namespace brumlet_shell::memory {

void tune_allocator() {
  (void)::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kOwnPagesFrom));
  (void)::mallopt(M_TRIM_THRESHOLD, static_cast<int>(kOwnPagesFrom));
}

void release_free_memory() { (void)::malloc_trim(0); }

}  // namespace brumlet_shell::memory
