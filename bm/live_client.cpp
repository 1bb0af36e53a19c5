/*
 * Fetches the output so far of a session's running command over a Unix socket. snapshot() checks
 * who owns the socket, connects without blocking, checks the peer's user, sends one request and
 * reads until the server closes; parse_reply() then decodes the bytes. Each wait goes through
 * wait_for() with one shared deadline, so the limit covers the exchange as a whole and not each
 * step.
 */
#include "bm/live_client.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fd.hpp"
#include "core/live.hpp"

namespace brumlet_bm::live_client {
namespace {

using brumlet_platform::fd::UniqueFd;
using Clock = std::chrono::steady_clock;

// A status line and one compressed blob of at most the decoder's bound.
constexpr std::size_t kMaxReply = brumlet_core::blob::kMaxDecodedSize + 64;

bool owned_by_us(const std::filesystem::path& p, bool want_socket) {
  struct stat st{};
  // lstat does not follow a symbolic link, so a link in the place of the socket or directory is
  // refused, whoever owns its target.
  if (::lstat(p.c_str(), &st) != 0) return false;
  if (st.st_uid != ::geteuid()) return false;
  return want_socket ? S_ISSOCK(st.st_mode) : S_ISDIR(st.st_mode);
}

// Waits for `events` until the deadline; false on time-out or error.
bool wait_for(int fd, short events, Clock::time_point deadline) {
  while (true) {
    // Worked out again on each pass, so a signal that interrupts poll does not extend the wait.
    // Less than a whole millisecond left rounds to 0 and counts as a time-out.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    const int rc = ::poll(&p, 1, static_cast<int>(left));
    // poll also returns above 0 for an error or a hang-up; the caller's next socket call finds out
    // which.
    if (rc > 0) return true;
    if (rc == 0) return false;
    if (errno != EINTR) return false;
  }
}

}  // namespace

std::expected<Snapshot, Failure> parse_reply(std::string_view reply) {
  namespace live = brumlet_core::live;
  auto decoded = live::decode_reply(reply);
  if (!decoded) return std::unexpected(Failure::BadReply);
  if (std::holds_alternative<live::Reply::Idle>(decoded->value)) return std::unexpected(Failure::Idle);
  if (std::holds_alternative<live::Reply::Private>(decoded->value)) return std::unexpected(Failure::Private);
  // Idle and Private are ruled out above; std::get would throw if the value held anything but
  // Running.
  auto& running = std::get<live::Reply::Running>(decoded->value);
  return Snapshot{running.started_ms, std::move(running.blob)};
}

std::expected<Snapshot, Failure> snapshot(const std::filesystem::path& socket, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  std::error_code ec;
  if (!std::filesystem::exists(socket, ec)) return std::unexpected(Failure::NoSocket);
  // A failed lstat also ends here, for example when the socket vanishes after the check above.
  if (!owned_by_us(socket.parent_path(), false) || !owned_by_us(socket, true))
    return std::unexpected(Failure::NotOurs);

  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = socket.string();
  // The path and its closing NUL must both fit: with the 108 bytes Linux gives sun_path, 107 is
  // the longest path.
  if (path.size() >= sizeof(addr.sun_path)) return std::unexpected(Failure::NoSocket);
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);

  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return std::unexpected(Failure::NoAnswer);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    if (errno != EINPROGRESS && errno != EAGAIN) return std::unexpected(Failure::NoSocket);
    if (!wait_for(fd.get(), POLLOUT, deadline)) return std::unexpected(Failure::NoAnswer);
    int err = 0;
    socklen_t len = sizeof(err);
    // A socket turns writable when connecting ends, even if it failed; SO_ERROR holds the outcome.
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0)
      return std::unexpected(Failure::NoSocket);
  }
  // The server checks our uid; we check the server's before trusting bytes.
  ucred peer{};
  socklen_t plen = sizeof(peer);
  if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &plen) != 0 || peer.uid != ::geteuid())
    return std::unexpected(Failure::NotOurs);

  constexpr std::string_view kRequest = "snapshot\n";
  size_t sent = 0;
  while (sent < kRequest.size()) {
    // With MSG_NOSIGNAL a server that has gone away gives an error here, not a SIGPIPE that would
    // end the program. A short send continues from sent.
    const ssize_t n = ::send(fd.get(), kRequest.data() + sent, kRequest.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait_for(fd.get(), POLLOUT, deadline)) return std::unexpected(Failure::NoAnswer);
    } else {
      return std::unexpected(Failure::NoAnswer);
    }
  }

  std::string reply;
  char buf[65536];
  while (true) {
    const ssize_t n = ::recv(fd.get(), buf, sizeof(buf), 0);
    if (n > 0) {
      // Checked before appending, so reply never grows beyond the cap.
      if (reply.size() + static_cast<size_t>(n) > kMaxReply) return std::unexpected(Failure::BadReply);
      reply.append(buf, static_cast<size_t>(n));
    } else if (n == 0) {
      // The server's close is what marks the end of the reply; no length is read from it.
      break;
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!wait_for(fd.get(), POLLIN, deadline)) return std::unexpected(Failure::NoAnswer);
    } else {
      return std::unexpected(Failure::NoAnswer);
    }
  }
  // A close without a single byte is reported as no answer, not as a malformed one.
  if (reply.empty()) return std::unexpected(Failure::NoAnswer);
  return parse_reply(reply);
}

}  // namespace brumlet_bm::live_client
