#include "shell/proxy.hpp"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <thread>

#include "core/claim.hpp"
#include "core/store.hpp"
#include "shell/fatal.hpp"
#include "shell/live_server.hpp"
#include "shell/thread.hpp"

namespace brumlet_shell::proxy {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Waits until `fd` is ready for `events`; used when someone left a standard
// descriptor non-blocking, so EAGAIN means "later", not "broken".
bool wait_ready(int fd, short events) {
  struct pollfd p = {fd, events, 0};
  for (;;) {
    int n = ::poll(&p, 1, -1);
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

// Writes all of `data`, retrying on EINTR, after partial writes and while the
// descriptor would block. False on any other error or a zero-byte write.
bool write_whole(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n > 0) {
      data.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait_ready(fd, POLLOUT)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// True when a zero-time poll says `fd` has input waiting.
bool input_waiting(int fd) {
  struct pollfd p = {fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

}  // namespace

void stdout_writer(channel::Receiver<record::Chunk> queue, int out_fd) {
  while (auto chunk = queue.recv()) {
    if (!write_whole(out_fd, **chunk)) break;
  }
  queue.close();
}

void pump_output(int master_fd, record::RecorderHandle recorder, int out_fd) {
  auto [terminal, terminal_rx] = channel::bounded<record::Chunk>(
      kTerminalQueueCapacity, kTerminalQueueBytes, [](const record::Chunk& chunk) { return chunk->size(); });
  auto writer = thread::spawn("brumlet-stdout", [rx = std::move(terminal_rx), out_fd]() mutable {
    stdout_writer(std::move(rx), out_fd);
  });
  if (!writer) return;

  std::string buffer(kReadSize, '\0');
  std::string pending;
  for (;;) {
    ssize_t n = ::read(master_fd, buffer.data(), kReadSize);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // end of file, or EIO once no process holds the slave
    std::size_t filled = static_cast<std::size_t>(n);

    // Top up without blocking so one burst of output makes one chunk.
    bool drained = filled < kReadSize;
    while (filled < kReadSize) {
      if (!input_waiting(master_fd)) break;
      ssize_t more = ::read(master_fd, buffer.data() + filled, kReadSize - filled);
      if (more < 0 && errno == EINTR) continue;
      if (more <= 0) break;
      filled += static_cast<std::size_t>(more);
      drained = filled < kReadSize;
    }

    auto chunk = std::make_shared<const std::string>(buffer.data(), filled);
    if (!terminal.send(chunk)) break;  // the terminal is gone: stop reading

    if (drained && pending.empty()) {
      recorder.send_chunk(std::move(chunk), std::chrono::system_clock::now());
    } else {
      // Sized once per hand-over: growing from empty would copy a bulk burst several times.
      if (pending.empty()) pending.reserve(kCoalesceSize);
      pending.append(*chunk);
      if (drained || pending.size() >= kCoalesceSize) recorder.send_output(std::exchange(pending, {}));
    }
  }
  if (!pending.empty()) recorder.send_output(std::move(pending));
  terminal.close();
  writer->join();
}

void spawn_input_pump(brumlet_platform::pty::Writer writer, int in_fd) {
  auto thread = thread::spawn("brumlet-input", [writer = std::move(writer), in_fd]() mutable {
    char buf[4096];
    for (;;) {
      ssize_t n = ::read(in_fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (wait_ready(in_fd, POLLIN)) continue;
        break;
      }
      if (n <= 0) break;
      if (!writer.write(std::string_view(buf, static_cast<std::size_t>(n)))) break;
    }
    writer.close();
  });
  if (thread) thread->detach();
}

namespace {

std::atomic<int> sigwinch_write_fd{-1};

void on_sigwinch(int) {
  int saved = errno;
  int fd = sigwinch_write_fd.load();
  if (fd >= 0) {
    char one = 1;
    ssize_t ignored = ::write(fd, &one, 1);  // a full pipe already holds a wake-up
    (void)ignored;
  }
  errno = saved;
}

}  // namespace

std::expected<SignalPipe, std::error_code> SignalPipe::sigwinch() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) < 0) return std::unexpected(std::error_code(errno, std::system_category()));
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  int old = sigwinch_write_fd.exchange(fds[1]);
  if (old >= 0) ::close(old);
  struct sigaction sa = {};
  sa.sa_handler = &on_sigwinch;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  if (::sigaction(SIGWINCH, &sa, nullptr) < 0) {
    int e = errno;
    sigwinch_write_fd.store(-1);
    ::close(fds[0]);
    ::close(fds[1]);
    return std::unexpected(std::error_code(e, std::system_category()));
  }
  return SignalPipe(fds[0]);
}

bool SignalPipe::wait() {
  char buf[64];
  for (;;) {
    ssize_t n = ::read(read_fd_, buf, sizeof buf);
    if (n > 0) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

std::expected<void, std::error_code> spawn_resize_watcher(SignalPipe signals, record::RecorderHandle recorder,
                                                          std::shared_ptr<Master> master, int size_fd) {
  auto thread = thread::spawn("brumlet-winch", [signals, recorder = std::move(recorder),
                                                master = std::move(master), size_fd]() mutable {
    while (signals.wait()) {
      auto size = term::window_size(size_fd);
      if (!size) continue;
      {
        std::lock_guard lock(master->lock);
        (void)brumlet_platform::pty::resize(master->fd.get(), {size->rows, size->cols});
      }
      record::Msg msg{record::Msg::Resize{size->cols, size->rows}};
      (void)recorder.try_send(msg);
    }
  });
  if (!thread) return std::unexpected(thread.error());
  thread->detach();
  return {};
}

std::expected<int, Error> Session::run(SessionConfig config) {
  const std::string nonce = config.nonce;
  const std::string session_id = config.session_id;

  auto recorder = record::spawn(
      record::RecorderSetup{session_id, nonce, config.terminal, config.size.cols, config.size.rows,
                            std::move(config.storage)});
  if (!recorder) fatal::die("spawn recorder thread: " + describe_errno(recorder.error().value()));
  auto& [handle, join] = *recorder;

  // Everything after the recorder has started goes through here on error:
  // nothing is waited for, the terminal gets its modes back.
  std::optional<live::NonceFile> nonce_file;
  std::optional<live::LiveServer> live_server;
  std::optional<brumlet_core::claim::ClaimFile> claim;
  auto fail = [&](std::string_view context, std::error_code code) -> std::expected<int, Error> {
    claim.reset();
    live_server.reset();
    nonce_file.reset();
    join.detach();
    handle.close();
    config.raw_mode.restore();
    return std::unexpected(Error::system(context, code));
  };

  // A shell started inside this session finds its terminal claimed. Claimed
  // before any of the shell's output is passed on, so nothing the session
  // shows can come from before the claim.
  if (config.tty) claim = brumlet_core::claim::register_claim(*config.tty, static_cast<std::uint32_t>(::getpid()));

  auto [done_tx, done_rx] = channel::bounded<record::Done>(1);
  auto output = thread::spawn(
      "brumlet-output", [fd = std::move(config.master_fd), recorder = handle, done = std::move(done_tx)]() mutable {
        pump_output(fd.get(), std::move(recorder));
        fd.reset();
        record::Done message;
        (void)done.try_send(message);
      });
  if (!output) return fail("spawn output thread", output.error());
  output->detach();

  spawn_input_pump(std::move(config.writer));

  // Side facilities: each may be missing, none stops the session.
  if (auto dir = brumlet_core::store::default_dir()) {
    if (auto pid = config.child.pid()) {
      if (auto written = live::write_nonce_file(*dir, session_id, nonce, static_cast<std::uint32_t>(*pid)))
        nonce_file.emplace(std::move(*written));
    }
    if (auto server = live::start(*dir, session_id, handle)) live_server.emplace(std::move(*server));
  }
  auto signals = SignalPipe::sigwinch();
  if (!signals) return fail("register SIGWINCH", signals.error());
  if (auto r = spawn_resize_watcher(*signals, handle, config.master); !r) return fail("spawn resize thread", r.error());

  // The window closing (SIGHUP) or a SIGTERM stops the session like the
  // shell's own exit, and the wrapper leaves as after a signalled shell.
  UniqueFd stop_signals;
  if (auto pid = config.child.pid()) {
    if (auto fd = fatal::route_stop_signals(*pid)) stop_signals.reset(*fd);
  }
  auto status = config.child.wait_unless(stop_signals ? stop_signals.get() : -1);
  if (!status) return fail("wait for shell", status.error());

  // Stop: each wait is bounded, so a stuck recorder or a background job that
  // keeps the slave open cannot keep the wrapper alive for long.
  live_server.reset();  // no new live client can find the session from here on
  nonce_file.reset();
  config.hook_file.reset();
  std::optional<record::Done> ignored;
  (void)done_rx.recv_until(Clock::now() + 300ms, ignored);

  bool recorder_reachable = true;
  const auto end_deadline = Clock::now() + 1s;
  for (;;) {
    record::Msg end{record::Msg::End{}};
    if (handle.try_send(end) != channel::TrySend::Full) break;
    if (Clock::now() >= end_deadline) {
      recorder_reachable = false;
      break;
    }
    std::this_thread::sleep_for(5ms);  // resumed for the time left if a signal cuts it short
  }
  if (recorder_reachable) {
    (void)join.wait_until(Clock::now() + 3s);
  } else {
    join.detach();
  }

  int code = *status ? static_cast<int>(static_cast<std::int32_t>((*status)->code)) : 1;
  if (code < 0) code = 1;
  claim.reset();  // only once the recorder has finished or been given up
  done_rx.close();
  handle.close();
  config.raw_mode.restore();
  return code;
}

}  // namespace brumlet_shell::proxy
