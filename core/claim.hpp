// Tty claims: a wrapper that records a terminal leaves one small file per
// terminal in a shared directory, so that a second wrapper started on the same
// terminal (from inside the recorded shell, with its environment cleaned) sees
// that the terminal is recorded already and leaves it alone.
//
// File format: the directory is /tmp/brumlet-tty (mode 01777, a real
// directory, never a symbolic link). A claim file is named after the tty
// without "/dev/", with "/" turned into "-", then "." and the wrapper's pid
// ("pts-3.4242"); it holds "<tty> <pid>\n" and has mode 0644. The name carries
// everything; the content is for people.
//
// Liveness is never taken from the files: a claim counts only while its pid
// runs under the command name "brumlet-shell". Trust is not taken from them
// either: the directory is shared by all users, so a claim is believed only
// when its file belongs to the effective user or to the owner of the tty.
//
// All functions are stateless and may be called from any thread; claims are
// shared between processes without locks (names carry the pid, creation is
// exclusive). Every failure is silent and gives "no claim".
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brumlet_core::claim {

inline constexpr std::string_view kDir = "/tmp/brumlet-tty";
inline constexpr std::string_view kWrapperName = "brumlet-shell";

/// One entry of the claim directory.
struct Claim {
  std::string tty;    ///< the file name before its last "."
  std::uint32_t pid;  ///< the part after it
  std::uint32_t uid;  ///< the file's owner
  friend bool operator==(const Claim&, const Claim&) = default;
};

/// The wrapper that holds a terminal.
struct Holder {
  std::uint32_t pid;
  bool same_user;  ///< the claim file belongs to the effective user
  friend bool operator==(const Holder&, const Holder&) = default;
};

/// A claim file this process wrote. Move-only; destroying it removes the file
/// (errors ignored).
class ClaimFile {
 public:
  explicit ClaimFile(std::filesystem::path path) : path_(std::move(path)) {}
  ClaimFile(ClaimFile&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  ClaimFile& operator=(ClaimFile&& other) noexcept;
  ClaimFile(const ClaimFile&) = delete;
  ClaimFile& operator=(const ClaimFile&) = delete;
  ~ClaimFile();

  const std::filesystem::path& path() const noexcept { return path_; }

 private:
  void remove() noexcept;
  std::filesystem::path path_;
};

/// Makes sure `at` is a real directory: creates it with mode 01777 when it
/// is missing. None when it is a symbolic link, not a directory, or cannot
/// be made. An existing directory is used whatever its mode.
std::optional<std::filesystem::path> dir(const std::filesystem::path& at);
/// dir() of the shared claim directory.
std::optional<std::filesystem::path> dir();

/// "/dev/pts/3", 4242 → "pts-3.4242".
std::string file_name(std::string_view tty, std::uint32_t pid);

/// Writes the claim of `tty` by `pid` into `dir`, replacing a file of the same
/// name. None when the file cannot be created.
std::optional<ClaimFile> write(const std::filesystem::path& dir, std::string_view tty,
                               std::uint32_t pid);

/// The claims in `dir`, in the directory's own order. Entries that are not
/// regular files (symbolic links included) or whose names do not parse are
/// skipped; an unreadable directory gives none.
std::vector<Claim> list(const std::filesystem::path& dir);

/// True when `pid` runs under the wrapper's command name.
bool is_live_wrapper(std::uint32_t pid);

/// Whether the terminal of a session recorded by wrapper `pid` at
/// `session_started_ms` (Unix ms) still runs: `pid` is a live wrapper that
/// started before the session did. A pid is reused after its process is
/// gone, so a process of that pid started later is another one; a file the
/// wrapper left behind proves nothing.
bool session_alive(std::int64_t pid, std::int64_t session_started_ms);

/// Removes the stale claims in `dir` (those whose pid is not a live wrapper;
/// another user's stale claim stays where the sticky bit refuses) and writes
/// this claim.
std::optional<ClaimFile> register_claim(const std::filesystem::path& dir, std::string_view tty,
                                        std::uint32_t pid);
/// register_claim() in the shared directory; none when it is unusable.
std::optional<ClaimFile> register_claim(std::string_view tty, std::uint32_t pid);

/// The live wrapper that claims the terminal `tty` (the tty name of standard
/// input, when it has one), looked up in `dir`. A claim counts when its name
/// matches the tty, its pid is a live wrapper and its file belongs to the
/// effective user or to the tty's owner. When none does and SUDO_USER is set
/// (sudo may have given the shell another terminal), the process's ancestors,
/// up to 32, are looked up by pid instead.
std::optional<Holder> tty_claimed(const std::filesystem::path& dir,
                                  std::optional<std::string_view> tty);
/// tty_claimed() in the shared directory.
std::optional<Holder> tty_claimed(std::optional<std::string_view> tty);

}  // namespace brumlet_core::claim
