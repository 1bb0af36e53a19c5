#include "bm/change_watch.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace brumlet_bm {

std::expected<ChangeWatch, BmError> ChangeWatch::open(const std::filesystem::path& dir) {
  brumlet_platform::fd::UniqueFd fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
  if (!fd || ::inotify_add_watch(fd.get(), dir.c_str(), IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE) < 0)
    return std::unexpected(BmError::failure(std::string("cannot watch the store: ") + std::strerror(errno)));
  return ChangeWatch(std::move(fd));
}

std::expected<bool, BmError> ChangeWatch::wait_until(std::chrono::steady_clock::time_point deadline,
                                                     std::stop_token stop) {
  using namespace std::chrono;
  if (stop.stop_possible() && !wake_) {
    wake_.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake_) return std::unexpected(BmError::failure(std::string("cannot wait: ") + std::strerror(errno)));
  }
  // Registered before the first look at the token: a stop in between still
  // wakes the poll. The eventfd stays readable once written, so a stop is
  // seen by every later wait too.
  std::stop_callback on_stop(stop, [this] {
    const std::uint64_t one = 1;
    (void)!::write(wake_.get(), &one, sizeof one);
  });
  for (;;) {
    if (stop.stop_requested()) return false;
    const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
    pollfd p[2] = {{fd_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
    // Rounded up: a wait that ends early only to find the deadline not yet
    // passed would spin.
    const int rc = ::poll(p, wake_ ? 2 : 1, static_cast<int>(std::clamp<long long>(left + 1, 0, 60'000)));
    if (rc < 0 && errno == EINTR) continue;
    if (rc < 0) return std::unexpected(BmError::failure(std::strerror(errno)));
    if (rc == 0) {
      if (steady_clock::now() >= deadline) return false;
      continue;
    }
    if (!(p[0].revents & POLLIN)) continue;  // the stop, seen at the top
    alignas(inotify_event) char buf[4096];
    while (::read(fd_.get(), buf, sizeof(buf)) > 0) {
    }
    return true;
  }
}

}  // namespace brumlet_bm
