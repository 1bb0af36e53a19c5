// A stand-in for a session's live socket: answers every connection with a
// fixed reply after reading the 9-byte request, on a thread of its own that
// ends (and removes the socket) when the object goes away.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/bm/fixture.hpp"

namespace bm_test {

// Builds reply texts and serves one of them over a Unix socket. The constructor binds and listens
// before it starts the thread, so a client can connect as soon as the object exists. The thread
// handles one connection at a time until the destructor sets the stop flag and joins it; a test
// can read the request count meanwhile.
inline std::string live_reply(std::int64_t started_ms, const std::string& output, std::uint16_t cols = 80,
                              std::uint16_t rows = 24) {
  return "LIVE1 RUNNING " + std::to_string(started_ms) + "\n" + encode_blob(cols, rows, {BytesEv(output)});
}

class LiveServer {
 public:
  LiveServer(const std::filesystem::path& data_dir, const std::string& session, std::string reply)
      : reply_(std::move(reply)) {
    const auto live = data_dir / "live";
    std::filesystem::create_directories(live);
    std::filesystem::permissions(live, std::filesystem::perms::owner_all);
    // Only the first 16 characters of the session name the socket.
    path_ = live / (session.substr(0, 16) + ".sock");
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path_.c_str(), sizeof(addr.sun_path) - 1);
    ::unlink(path_.c_str());
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(fd_, 8) != 0)
      throw std::runtime_error("bind");
    thread_ = std::thread([this] { serve(); });
  }
  ~LiveServer() {
    stop_ = true;
    // Joined before the close, so the thread never polls a descriptor that is gone.
    thread_.join();
    ::close(fd_);
    ::unlink(path_.c_str());
  }
  int served() const { return served_; }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // Gives up after 50 ms, so that stop_ is seen even when no client comes.
      if (::poll(&p, 1, 50) <= 0) continue;
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      char req[9];
      size_t got = 0;
      while (got < sizeof(req)) {
        ssize_t n = ::read(c, req + got, sizeof(req) - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
      if (got == sizeof(req) && std::string(req, 9) == "snapshot\n") {
        size_t off = 0;
        while (off < reply_.size()) {
          // With MSG_NOSIGNAL a client that hung up gives an error here instead of a SIGPIPE that
          // would end the test program.
          ssize_t n = ::send(c, reply_.data() + off, reply_.size() - off, MSG_NOSIGNAL);
          if (n <= 0) break;
          off += static_cast<size_t>(n);
        }
        // Counts complete requests, even if the reply broke off.
        ++served_;
      }
      ::close(c);
    }
  }

  std::string reply_;
  std::filesystem::path path_;
  int fd_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> served_{0};
};

}  // namespace bm_test
