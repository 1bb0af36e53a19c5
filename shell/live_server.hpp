// The per-session live query socket and nonce file in `<data dir>/live/`.
// Thread "brumlet-live" accepts one connection at a time, reads one 9-byte
// request ("snapshot\n" or "running?\n"), answers it and closes; it asks the
// recorder thread for the running command through the recorder queue only,
// never touches the store, and lives until the process exits. The two owner
// types below belong to the session thread; dropping them unlinks the files.
// Access control: the folder is 0700 and must be a real directory of ours, the
// socket 0600, and every peer is checked with SO_PEERCRED (same user only).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/fd.hpp"
#include "core/hooks.hpp"
#include "shell/record.hpp"

namespace brumlet_shell::live {

/// Owns a published path (the socket or the nonce file): the destructor
/// unlinks it, ignoring errors. Move-only.
class OwnedPath {
 public:
  explicit OwnedPath(std::filesystem::path path) : path_(std::move(path)) {}
  OwnedPath(OwnedPath&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  OwnedPath& operator=(OwnedPath&&) = delete;
  OwnedPath(const OwnedPath&) = delete;
  ~OwnedPath();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

/// The socket path of a running live server.
class LiveServer : public OwnedPath {
  using OwnedPath::OwnedPath;
};

/// The session's nonce file.
class NonceFile : public OwnedPath {
  using OwnedPath::OwnedPath;
};

/// The session's hook file, which its shell sources at start.
class HookFile : public OwnedPath {
  using OwnedPath::OwnedPath;
};

/// `<dir>/live`, created 0700 with missing parents. None when it cannot be
/// made, or when what is there is not a directory owned by this user (a
/// symbolic link included); a directory of ours with a wider mode is made 0700.
std::optional<std::filesystem::path> live_dir(const std::filesystem::path& dir);

/// Writes `<nonce> <shell pid>\n` to the session's nonce file, created new
/// (0600, never through a symbolic link). None on any failure.
std::optional<NonceFile> write_nonce_file(const std::filesystem::path& dir,
                                          std::string_view session_id, std::string_view nonce,
                                          std::uint32_t shell_pid);

/// Writes the hook `text` for `shell` to the session's hook file, created new
/// (0600, never through a symbolic link). None on any failure.
std::optional<HookFile> write_hook_file(const std::filesystem::path& dir, std::string_view session_id,
                                        brumlet_core::hooks::Shell shell, std::string_view text);

/// Removes every `*.sock` in `live` that nobody listens on (connect gives
/// ECONNREFUSED), with the nonce and hook files of the same key.
void remove_stale_sockets(const std::filesystem::path& live);

/// Binds a listening socket under `<key>.new`, makes it 0600 and renames it to
/// `socket_path`, so the final name is only ever seen listening and private.
std::optional<brumlet_platform::fd::UniqueFd> bind_published(const std::filesystem::path& socket_path);

enum class Request { Snapshot, Running };

/// Answers one request: the reply bytes, or none to close without a reply.
using Responder = std::function<std::optional<std::string>(Request)>;

/// Limits of one connection: each single receive and send waits at most `io`.
struct Limits {
  std::chrono::milliseconds io{2000};
};

/// Serves one accepted connection: checks the peer is this user, reads the
/// request, writes the reply. Never throws; the caller closes `conn`.
void serve_connection(int conn, const Responder& respond, Limits limits = {});

/// Accepts and serves connections one at a time until the listener is shut
/// down or closed. Transient accept failures (a client that went away, no
/// descriptors left) never end it.
void serve(int listener, const Responder& respond, Limits limits = {});

/// The session's live server: the `live` folder, the stale-socket sweep, the
/// socket published at `socket_path(dir, session_id)`, and "brumlet-live"
/// started (detached) on it. None when any step fails; nothing is reported.
std::optional<LiveServer> start(const std::filesystem::path& dir, std::string_view session_id,
                                record::RecorderHandle recorder);

/// `brumlet-shell --nonce <pid>`: the nonce of this terminal's session when
/// its shell is process `pid` (given as decimal, an optional "+" in front);
/// none when the argument, the environment, the terminal or the nonce file
/// does not match.
std::optional<std::string> session_nonce(std::optional<std::string_view> pid_arg);

}  // namespace brumlet_shell::live
