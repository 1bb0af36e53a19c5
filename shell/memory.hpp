// How the wrapper uses the C library's allocator. A recorded command keeps
// megabytes of output while it runs and hands them to the store when it ends;
// left alone, glibc keeps such freed blocks in the malloc arena of the thread
// that used them, and a wrapper that once recorded a large command would stay
// that large for the rest of the session.
//
// `tune_allocator` is called once on the main thread before any other thread
// starts; `release_free_memory` is safe on any thread.
#pragma once

#include <cstddef>

namespace brumlet_shell::memory {

/// Blocks from this size up get pages of their own, returned to the system
/// when freed: the capture's head and tail, compressed outputs, the
/// compressor's tables. Smaller ones (the output pump's chunks and its
/// 256 KiB hand-overs) stay in the arenas, where they are reused at no cost.
inline constexpr std::size_t kOwnPagesFrom = std::size_t{512} << 10;

/// A finished command with at least this much output is followed by
/// `release_free_memory`.
inline constexpr std::size_t kReleaseAfter = std::size_t{256} << 10;

/// Fixes the allocator's thresholds (glibc would otherwise raise them after
/// the first large block is freed, and keep the next ones in its arenas).
void tune_allocator();

/// Gives the free pages of every arena back to the system.
void release_free_memory();

}  // namespace brumlet_shell::memory
