// Named, payload-free notifications between processes of one user.
//
// On Linux there is no system-wide notification centre that every process
// can post to cheaply, so the store's change signal is the modification time
// of the data directory's `changed` file (see core/notify), which observers
// watch with inotify. `post` is the seam where a platform with such a centre
// would announce the name; here it has nothing left to do. Thread-safe.
#pragma once

#include <string_view>

namespace brumlet_platform::notify {

/// Announces `name` to observers in other processes. Never fails, never blocks.
void post(std::string_view name) noexcept;

}  // namespace brumlet_platform::notify
