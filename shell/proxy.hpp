// One wrapped session: the real shell runs on a pseudo-terminal and four
// threads move its bytes. "brumlet-output" reads the master side in reads of
// up to 64 KiB and hands each chunk to "brumlet-stdout" (through the terminal
// queue of at most 64 chunks and 1 MiB, the only queue the terminal path may
// block on) and,
// without ever blocking, to the recorder; "brumlet-input" copies keystrokes
// into the master side; "brumlet-winch" follows the window size. Session::run
// runs on the main thread, starts them, waits for the shell and stops the
// session within fixed time limits. Only the recorder is ever joined.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>

#include "platform/fd.hpp"
#include "platform/pty.hpp"
#include "shell/channel.hpp"
#include "shell/error.hpp"
#include "shell/live_server.hpp"
#include "shell/record.hpp"
#include "shell/term.hpp"

namespace brumlet_shell::proxy {

using brumlet_platform::fd::UniqueFd;

/// Chunks waiting for the terminal writer at most.
inline constexpr std::size_t kTerminalQueueCapacity = 64;
/// Bytes waiting for the terminal writer at most (a first chunk always fits).
/// Sixteen full reads keep a terminal that reads in bursts busy; more would
/// only be memory held while a slow terminal catches up, on top of the
/// command's capture and, at its end, the compressor.
inline constexpr std::size_t kTerminalQueueBytes = std::size_t{1} << 20;
/// Size of one read of the master side.
inline constexpr std::size_t kReadSize = 65536;
/// Streamed output is handed to the recorder in messages of this size.
inline constexpr std::size_t kCoalesceSize = 262144;

/// The master side, shared behind its lock (the window-size watcher resizes
/// it while the session runs).
struct Master {
  explicit Master(UniqueFd descriptor) : fd(std::move(descriptor)) {}
  std::mutex lock;
  UniqueFd fd;
};

/// Everything start-up hands to the session; the session owns all of it.
struct SessionConfig {
  std::string nonce;
  std::string session_id;
  std::optional<std::string> tty;       // the slave's device path
  std::optional<std::string> terminal;  // the recognised terminal's name
  brumlet_platform::pty::Child child;
  std::shared_ptr<Master> master;
  brumlet_platform::pty::Writer writer;
  UniqueFd master_fd;  // a second close-on-exec descriptor, for the output pump
  term::Size size;
  term::RawModeGuard raw_mode;
  std::shared_ptr<record::Storage> storage;  // started before the shell; handed to the recorder
  std::optional<live::HookFile> hook_file;    // written before the shell; removed at the stop
};

class Session {
 public:
  /// Runs the session to its end: the shell's exit code (1 when a signal
  /// ended it, or when SIGHUP or SIGTERM stopped the session before the
  /// shell exited), or an error with the step that failed as its context.
  static std::expected<int, Error> run(SessionConfig config);
};

/// Body of "brumlet-output": reads `master_fd` until end of file or error
/// (or until the terminal writer stops) and passes every byte to `out_fd`
/// through "brumlet-stdout" and, when the queue has room, to the recorder.
/// Does not close `master_fd`.
void pump_output(int master_fd, record::RecorderHandle recorder, int out_fd = STDOUT_FILENO);

/// Body of "brumlet-stdout": writes every chunk whole to `out_fd` until the
/// queue is closed and empty, or until a write fails (then it drops the
/// queue, and the pump's next send fails).
void stdout_writer(channel::Receiver<record::Chunk> queue, int out_fd = STDOUT_FILENO);

/// Starts "brumlet-input", detached: copies `in_fd` into `writer` until end
/// of file or an error, then closes the writer (which sends the end of
/// input). A failure to start is ignored.
void spawn_input_pump(brumlet_platform::pty::Writer writer, int in_fd = STDIN_FILENO);

/// SIGWINCH deliveries as a readable descriptor: the handler writes one byte
/// per delivery to a pipe, and a reader takes every byte waiting at once, so
/// deliveries that pile up are handled once. One per process.
class SignalPipe {
 public:
  static std::expected<SignalPipe, std::error_code> sigwinch();
  /// Blocks until at least one delivery came; false when the pipe failed.
  bool wait();

 private:
  explicit SignalPipe(int read_fd) : read_fd_(read_fd) {}
  int read_fd_;
};

/// Starts "brumlet-winch", detached: for each delivery, reads the window size
/// of `size_fd` and, when neither side is zero, resizes the master and tells
/// the recorder.
std::expected<void, std::error_code> spawn_resize_watcher(SignalPipe signals, record::RecorderHandle recorder,
                                                          std::shared_ptr<Master> master,
                                                          int size_fd = STDOUT_FILENO);

}  // namespace brumlet_shell::proxy
