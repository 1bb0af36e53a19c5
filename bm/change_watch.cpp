#include "bm/change_watch.hpp"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace brumlet_bm {

std::expected<ChangeWatch, BmError> ChangeWatch::open(const std::filesystem::path& dir) {
  brumlet_platform::fd::UniqueFd fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
  if (!fd || ::inotify_add_watch(fd.get(), dir.c_str(), IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE) < 0)
    return std::unexpected(BmError::failure(std::string("cannot watch the store: ") + std::strerror(errno)));
  return ChangeWatch(std::move(fd));
}

std::expected<bool, BmError> ChangeWatch::wait_until(std::chrono::steady_clock::time_point deadline) {
  using namespace std::chrono;
  for (;;) {
    const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
    pollfd p{fd_.get(), POLLIN, 0};
    // Rounded up: a wait that ends early only to find the deadline not yet
    // passed would spin.
    const int rc = ::poll(&p, 1, static_cast<int>(std::clamp<long long>(left + 1, 0, 60'000)));
    if (rc < 0 && errno == EINTR) continue;
    if (rc < 0) return std::unexpected(BmError::failure(std::strerror(errno)));
    if (rc == 0) {
      if (steady_clock::now() >= deadline) return false;
      continue;
    }
    alignas(inotify_event) char buf[4096];
    while (::read(fd_.get(), buf, sizeof(buf)) > 0) {
    }
    return true;
  }
}

}  // namespace brumlet_bm
