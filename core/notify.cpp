#include "core/notify.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/fd.hpp"
#include "platform/notify.hpp"

namespace brumlet_core::notify {

namespace fd = brumlet_platform::fd;

void signal_change(const std::filesystem::path& data_dir) noexcept {
  const std::filesystem::path file = data_dir / "changed";
  // O_NONBLOCK: a FIFO planted under the name must not hold the recorder.
  constexpr int kFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;
  fd::UniqueFd changed(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | kFlags, 0666));
  if (!changed) changed.reset(::open(file.c_str(), O_RDONLY | kFlags));
  if (changed) {
    // Only the modification time, which needs ownership: a read-only file of
    // ours is stamped as well. A file of another user's that we may write
    // (the shared 0666 file) takes only both times set to now.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    if (::futimens(changed.get(), times) != 0) (void)::futimens(changed.get(), nullptr);
  }
  brumlet_platform::notify::post(kChangedName);
}

}  // namespace brumlet_core::notify
