// A live-socket client for tests: one request per connection, the reply read
// to the end with a deadline, optionally from a child process running as
// another user.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fd.hpp"

namespace brumlet_test {

/// A connection to the Unix socket at `path`; invalid when connecting fails.
inline brumlet_platform::fd::UniqueFd connect_to(const std::filesystem::path& path) {
  brumlet_platform::fd::UniqueFd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  if (::connect(s.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return {};
  return s;
}

/// Everything read from `fd` until end of file; "<timed out>" appended when
/// `limit` passed first.
inline std::string read_to_end(int fd, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  std::string out;
  char buf[65536];
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return out + "<timed out>";
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return out;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

/// One request and the whole reply; "<no connection>" when connecting fails.
inline std::string ask(const std::filesystem::path& socket, std::string_view request) {
  auto s = connect_to(socket);
  if (!s) return "<no connection>";
  // The server may close before the request is written (a refused peer):
  // no SIGPIPE for the test.
  (void)::send(s.get(), request.data(), request.size(), MSG_NOSIGNAL);
  return read_to_end(s.get());
}

/// `ask` from a child process running as `uid`/`gid` (the caller must be
/// root). None when the child could not change user or did not exit cleanly.
inline std::optional<std::string> ask_as(uid_t uid, gid_t gid, const std::filesystem::path& socket,
                                         std::string_view request) {
  int pipefd[2];
  if (::pipe2(pipefd, O_CLOEXEC) != 0) return std::nullopt;
  pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    if (::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0) _exit(2);
    std::string reply = ask(socket, request);
    (void)!::write(pipefd[1], reply.data(), reply.size());
    _exit(0);
  }
  ::close(pipefd[1]);
  brumlet_platform::fd::UniqueFd from_child(pipefd[0]);
  std::string reply = read_to_end(from_child.get());
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return reply;
}

}  // namespace brumlet_test
