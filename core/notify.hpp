// The change signal: every change the wrapper makes to the store is
// announced by stamping the data directory's `changed` file with the current
// time (observers watch it) and posting "dev.brumlet.changed". Any number of
// processes signal at once; the last stamp wins. Safe from any thread.
#pragma once

#include <filesystem>
#include <string_view>

namespace brumlet_core::notify {

inline constexpr std::string_view kChangedName = "dev.brumlet.changed";

/// Stamps `<data_dir>/changed` (created 0666 less umask when missing; a
/// read-only file is stamped through a read-only descriptor) and posts the
/// notification. Never fails, never blocks on anything but the file system.
void signal_change(const std::filesystem::path& data_dir) noexcept;

}  // namespace brumlet_core::notify
