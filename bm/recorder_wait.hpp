// The step before bm at the prompt picks "this terminal's previous command":
// the recorder may not have stored it yet (output still being taken in,
// typed-ahead commands, a terminal that has just opened). bm waits, bounded,
// until the store holds it as finished (or bm's own row, which the recorder
// writes only after it), woken by the change signal. It never lets the
// choice fall silently on an older row: after the bound it says the recorder
// is behind. Used by one thread.
#pragma once

#include <chrono>
#include <expected>

#include "bm/error.hpp"
#include "bm/queries.hpp"
#include "bm/store_view.hpp"

namespace brumlet_bm::recorder_wait {

inline constexpr std::chrono::milliseconds kLimit{2000};

/// The failure after the bound.
BmError behind();

/// Returns once the recorder has stored what `here` ran before bm, or at
/// once when nothing will come: no recorded terminal (or no command number),
/// a session the store does not know (its storage is off) or has ended, or a
/// pause covering now (bm's own row is then never written). `behind()` when
/// `limit` passes first.
std::expected<void, BmError> until_previous_stored(queries::Reader& store, const store_view::Terminal& here,
                                                   std::chrono::milliseconds limit = kLimit);

}  // namespace brumlet_bm::recorder_wait
