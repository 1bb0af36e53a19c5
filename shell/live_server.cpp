#include "shell/live_server.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "core/config.hpp"
#include "core/live_files.hpp"
#include "core/store.hpp"
#include "platform/text.hpp"
#include "shell/environment.hpp"
#include "shell/live_answer.hpp"
#include "shell/term.hpp"
#include "shell/thread.hpp"

namespace brumlet_shell::live {

namespace fs = std::filesystem;
using brumlet_platform::fd::UniqueFd;

OwnedPath::~OwnedPath() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

namespace {

// sun_path holds 108 bytes; 103 is the portable limit (104 on the BSDs, less
// the NUL), kept so that a data directory works the same everywhere.
constexpr std::size_t kMaxSocketPath = 103;

std::optional<sockaddr_un> unix_address(const fs::path& path) {
  const std::string& s = path.native();
  if (s.empty() || s.size() > kMaxSocketPath || s.find('\0') != std::string::npos)
    return std::nullopt;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, s.data(), s.size());
  return addr;
}

// mkdir -p where every directory made is 0700.
bool make_dirs(const fs::path& path) {
  if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return true;
  if (errno != ENOENT) return false;
  fs::path parent = path.parent_path();
  if (parent.empty() || parent == path || !make_dirs(parent)) return false;
  return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

fs::path with_extension(fs::path path, std::string_view ext) {
  path.replace_extension(ext);
  return path;
}

}  // namespace

std::optional<fs::path> live_dir(const fs::path& dir) {
  if (dir.empty()) return std::nullopt;
  fs::path live = dir / "live";
  if (!make_dirs(live)) return std::nullopt;
  // What is there may have been made by someone else: a symbolic link or a
  // folder of another user would let them see or replace our socket.
  struct stat st{};
  if (::lstat(live.c_str(), &st) != 0) return std::nullopt;
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return std::nullopt;
  if ((st.st_mode & 07777) != 0700 && ::chmod(live.c_str(), 0700) != 0) return std::nullopt;
  return live;
}

namespace {

// `text` in a new file at `path` (0600, never through a symbolic link), owned
// by the caller from then on.
template <typename File>
std::optional<File> write_private(fs::path path, std::string_view text) {
  ::unlink(path.c_str());
  // O_EXCL: a name that reappeared since the unlink (a link planted by
  // someone) is never written through.
  UniqueFd file(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file) return std::nullopt;
  File owned(std::move(path));  // a half-written file is removed again
  if (!brumlet_platform::fd::write_all(file.get(), text)) return std::nullopt;
  return owned;
}

}  // namespace

std::optional<NonceFile> write_nonce_file(const fs::path& dir, std::string_view session_id,
                                          std::string_view nonce, std::uint32_t shell_pid) {
  if (!live_dir(dir)) return std::nullopt;
  std::string text(nonce);
  text += ' ';
  text += std::to_string(shell_pid);
  text += '\n';
  return write_private<NonceFile>(brumlet_core::live::nonce_path(dir, session_id), text);
}

std::optional<HookFile> write_hook_file(const fs::path& dir, std::string_view session_id,
                                        brumlet_core::hooks::Shell shell, std::string_view text) {
  if (!live_dir(dir)) return std::nullopt;
  return write_private<HookFile>(brumlet_core::live::hook_path(dir, session_id, shell.name()), text);
}

void remove_stale_sockets(const fs::path& live) {
  std::error_code ec;
  fs::directory_iterator it(live, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path& path = it->path();
    if (path.extension() != ".sock") continue;
    auto addr = unix_address(path);
    if (!addr) continue;
    UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!probe) continue;
    // Refused means no process listens: its wrapper died without cleaning
    // up. Anything else (connected, a full backlog, no permission) leaves
    // the files alone.
    if (::connect(probe.get(), reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0 &&
        errno == ECONNREFUSED) {
      ::unlink(path.c_str());
      ::unlink(with_extension(path, "nonce").c_str());
      for (std::string_view shell : {"zsh", "bash", "fish"}) ::unlink(with_extension(path, shell).c_str());
    }
  }
}

std::optional<UniqueFd> bind_published(const fs::path& socket_path) {
  fs::path temporary = with_extension(socket_path, "new");
  ::unlink(temporary.c_str());
  auto addr = unix_address(temporary);
  if (!addr || unix_address(socket_path) == std::nullopt) return std::nullopt;
  UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener) return std::nullopt;
  if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0)
    return std::nullopt;
  if (::listen(listener.get(), SOMAXCONN) != 0 || ::chmod(temporary.c_str(), 0600) != 0 ||
      ::rename(temporary.c_str(), socket_path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return std::nullopt;
  }
  return listener;
}

namespace {

constexpr std::string_view kSnapshot = "snapshot\n";
constexpr std::string_view kRunning = "running?\n";
constexpr std::size_t kRequestSize = 9;
static_assert(kSnapshot.size() == kRequestSize && kRunning.size() == kRequestSize);

bool set_timeout(int conn, int option, std::chrono::milliseconds limit) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(limit.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((limit.count() % 1000) * 1000);
  return ::setsockopt(conn, SOL_SOCKET, option, &tv, sizeof tv) == 0;
}

bool same_user(int conn) {
  ucred peer{};
  socklen_t len = sizeof peer;
  return ::getsockopt(conn, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0 &&
         len == sizeof peer && peer.uid == ::geteuid();
}

// Reads exactly the request's bytes; none on end of file, time-out or error.
std::optional<std::string> read_request(int conn) {
  std::string buf(kRequestSize, '\0');
  std::size_t got = 0;
  while (got < kRequestSize) {
    ssize_t n = ::recv(conn, buf.data() + got, kRequestSize - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    got += static_cast<std::size_t>(n);
  }
  return buf;
}

// MSG_NOSIGNAL: a client that hung up must not kill the wrapper with SIGPIPE.
void send_all(int conn, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::send(conn, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

void serve_connection(int conn, const Responder& respond, Limits limits) {
  if (!same_user(conn)) return;
  if (!set_timeout(conn, SO_RCVTIMEO, limits.io) || !set_timeout(conn, SO_SNDTIMEO, limits.io))
    return;
  auto request = read_request(conn);
  if (!request) return;
  std::optional<std::string> reply;
  try {
    if (*request == kSnapshot)
      reply = respond(Request::Snapshot);
    else if (*request == kRunning)
      reply = respond(Request::Running);
  } catch (...) {
    // An answer that could not be made (out of memory) is no answer.
    return;
  }
  if (reply) send_all(conn, *reply);
}

void serve(int listener, const Responder& respond, Limits limits) {
  for (;;) {
    UniqueFd conn(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
    if (conn) {
      serve_connection(conn.get(), respond, limits);
      continue;
    }
    switch (errno) {
      case EBADF:
      case EINVAL:
      case ENOTSOCK:
      case EOPNOTSUPP:
        // The listener itself is gone or shut down: nothing will ever be
        // accepted again.
        return;
      case EMFILE:
      case ENFILE:
      case ENOBUFS:
      case ENOMEM:
        // Out of resources: retrying at once would spin the CPU until some
        // are freed.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        break;
      default:
        break;  // the client went away before it was accepted
    }
  }
}

std::optional<LiveServer> start(const fs::path& dir, std::string_view session_id,
                                record::RecorderHandle recorder) {
  auto live = live_dir(dir);
  if (!live) return std::nullopt;
  // Before our own socket exists, so the sweep never takes it for stale.
  remove_stale_sockets(*live);
  fs::path path = brumlet_core::live::socket_path(dir, session_id);
  auto listener = bind_published(path);
  if (!listener) return std::nullopt;
  LiveServer published(path);
  auto thread = thread::spawn(
      "brumlet-live", [listener = std::move(*listener), recorder = std::move(recorder),
                       dir = dir, session = std::string(session_id)]() mutable {
        Answerer answer{std::move(recorder), std::move(dir), std::move(session),
                        brumlet_core::config::load(brumlet_core::config::default_path()).config};
        serve(listener.get(), [&](Request r) { return answer(r); });
      });
  if (!thread) return std::nullopt;  // `published` unlinks the socket
  thread->detach();
  return published;
}

std::optional<std::string> session_nonce(std::optional<std::string_view> pid_arg) {
  auto env = Environment::current();
  auto pid = pid_arg ? parse_u32(*pid_arg) : std::nullopt;
  auto session = env.get("BRUMLET_SESSION");
  auto tty = env.get("BRUMLET_TTY");
  if (!pid || !session || !tty) return std::nullopt;
  // The asker must sit on the session's own terminal.
  if (term::tty_name() != tty) return std::nullopt;
  auto dir = brumlet_core::store::default_dir();
  if (!dir) return std::nullopt;
  auto text = brumlet_platform::text::read_utf8_file(brumlet_core::live::nonce_path(*dir, *session), 4096);
  if (!text) return std::nullopt;
  auto nonce = brumlet_core::live::decode_nonce(*text, *pid);
  if (!nonce) return std::nullopt;
  return std::string(*nonce);
}

}  // namespace brumlet_shell::live
