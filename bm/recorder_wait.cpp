#include "bm/recorder_wait.hpp"

#include <algorithm>
#include <thread>

#include "bm/change_watch.hpp"
#include "core/pause.hpp"

namespace brumlet_bm::recorder_wait {
namespace {

using Clock = std::chrono::steady_clock;

// Looked at again at this interval even without a change signal: a stamp
// the wrapper could not make must not cost the whole bound.
constexpr std::chrono::milliseconds kRecheck{200};

enum class Look { Stored, Waiting, NothingComing };

std::expected<Look, BmError> look(queries::Reader& store, const std::string& session, std::int64_t seq) {
  auto row = store.session(session);
  if (!row) return std::unexpected(row.error());
  if (!*row || (*row)->ended_at) return Look::NothingComing;
  const auto now = static_cast<std::uint64_t>(std::max<std::int64_t>(0, store_view::now_ms()));
  if (brumlet_core::pause::covers(store.dir(), session, now)) return Look::NothingComing;
  auto stored = store.stored_before(session, seq);
  if (!stored) return std::unexpected(stored.error());
  return *stored ? Look::Stored : Look::Waiting;
}

}  // namespace

BmError behind() {
  return BmError::failure("the recorder is behind: this terminal's previous command is not stored yet (try again in a moment)");
}

std::expected<void, BmError> until_previous_stored(queries::Reader& store, const store_view::Terminal& here,
                                                   std::chrono::milliseconds limit) {
  if (!here.session || !here.cmd_seq) return {};
  const auto deadline = Clock::now() + limit;
  // Watching starts before the first look. Without a watch (no inotify
  // left), the looks at the re-check interval still see the change.
  auto watch = ChangeWatch::open(store.dir());
  for (;;) {
    auto seen = look(store, *here.session, *here.cmd_seq);
    if (!seen) return std::unexpected(seen.error());
    if (*seen != Look::Waiting) return {};
    const auto now = Clock::now();
    if (now >= deadline) return std::unexpected(behind());
    const auto until = std::min(deadline, now + kRecheck);
    if (watch) {
      if (auto woke = watch->wait_until(until); !woke) return std::unexpected(woke.error());
    } else {
      std::this_thread::sleep_until(until);
    }
  }
}

}  // namespace brumlet_bm::recorder_wait
