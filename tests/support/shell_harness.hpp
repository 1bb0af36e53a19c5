// A real interactive shell on a pseudo-terminal, for tests of the hook
// scripts and of anything that must see what a shell really prints.
//
// The harness starts zsh, bash, fish or nushell as an interactive shell on a
// fresh pty, with a temporary HOME, a clean environment (no BRUMLET_* from
// the machine) and BRUMLET_NONCE set, loading the hook script from the
// shell's own start-up file the way the start-up lines do. Every byte the
// shell prints goes through the real MarkerParser and Recorder
// (brumlet_core::marker, brumlet_core::capture) with the session's nonce, so
// a test sees what the recorder would see.
//
//   using brumlet_test::ShellHarness;
//   ShellHarness::Options options(brumlet_core::hooks::Shell::Zsh);
//   options.env = {"BRUMLET_REMOTE=web1"};          // extra environment
//   auto sh = ShellHarness::start(options);          // ASSERTs inside on failure
//   auto rec = sh->run("echo hi");                   // types the line, waits for its end marker
//   ASSERT_TRUE(rec);                                // none when the deadline passed
//   EXPECT_EQ(rec->cmd, "echo hi");
//   EXPECT_THAT(sh->starts(), ...);                  // every accepted start marker
//   sh->type("\x07");                                // raw keys
//   ASSERT_TRUE(sh->wait_for_output("picked"));      // marker-free output, deadline-bound
//
// Typing ahead: zsh, bash and fish keep what is typed before their prompt,
// but a line typed while the terminal is still in canonical mode is cut at
// 4095 bytes, and nushell drops it altogether. run() therefore waits until the
// line editor reads (bracketed paste switched on) and, for nushell, until
// output has been quiet for Options::settle.
//
// Waiting: every wait pumps the pty (reads output, writes pending input) until
// its condition holds or its deadline (Options::timeout unless given)
// passes; nothing sleeps blindly. Typed input is written as the shell reads
// it, so long lines cannot deadlock the pty.
//
// Start-up file, in the shell's usual place under HOME (zsh: .zshrc; bash:
// .bashrc, passed with --rcfile; fish: .config/fish/config.fish; nushell:
// .config/nushell/config.nu, passed with --config):
//   Options::before_hook, then the line that loads the hook file (unless
//   load_hook is false), then Options::after_hook. The hook file (HOME/hook.<ext>)
//   holds Options::snippet followed by the script (nushell: the script, a newline
//   and the snippet), the script being Options::script when set, else
//   Shell::script(). zsh, bash and fish source it; nushell appends its text to
//   $env.config.hooks.pre_prompt, as the start-up lines do.
//
// The environment: PATH (Options::path, else the test's), HOME, USER,
// LOGNAME, SHELL, TERM=xterm-256color, LANG=C.UTF-8, XDG_CONFIG_HOME,
// XDG_DATA_HOME, XDG_CACHE_HOME under HOME, BRUMLET=1, BRUMLET_SESSION,
// BRUMLET_NONCE, then Options::env ("NAME=value" sets, "NAME" alone removes).
//
// Cursor-position queries (ESC [ 6 n, which nushell's line editor sends) are
// answered with row 1, column 1.
//
// Ending: the destructor kills every process of the shell's session
// (SIGKILL), closes the pty and reaps them all; the test process is made a
// child subreaper so that even orphaned grandchildren are reaped. exit_shell()
// ends the shell politely and gives its exit status.
//
// Thread-compatible: one harness belongs to one test thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/capture.hpp"
#include "platform/fd.hpp"
#include "core/hooks.hpp"
#include "core/marker.hpp"

namespace brumlet_test {

/// The nushell binary the tests use (git-ignored .tools of the checkout).
std::string nu_binary();

/// True when `shell` can be started here (nushell may be missing).
bool shell_available(brumlet_core::hooks::Shell shell);

class ShellHarness {
 public:
  struct Options {
    explicit Options(brumlet_core::hooks::Shell s)
        : shell(s), settle(s == brumlet_core::hooks::Shell::Nushell ? 250 : 0) {}

    brumlet_core::hooks::Shell shell;
    std::string nonce = "0123456789abcdef0123456789abcdef";
    std::vector<std::string> env;  ///< changes applied last
    std::string before_hook;       ///< start-up lines before the hook loads
    std::string after_hook;        ///< start-up lines after it
    bool load_hook = true;
    std::optional<std::string> script;  ///< instead of Shell::script()
    std::string snippet;                ///< the bm snippet part of the hook text
    std::optional<std::string> path;    ///< PATH; the test's own when unset
    std::vector<std::string> extra_args;  ///< after the harness's own arguments
    std::uint16_t cols = 120;
    std::uint16_t rows = 40;
    /// Default deadline of every wait: generous, since a loaded machine may
    /// start a shell slowly, and a wait that succeeds returns at once.
    std::chrono::milliseconds timeout{30000};
    /// How long output must have been quiet before run() types: nushell's
    /// line editor drops what was typed before its prompt, the others keep it.
    std::chrono::milliseconds settle;
    /// run() types only when the line editor is reading: its last switch of
    /// bracketed paste was on (ESC [ ? 2004 h, which zsh, bash, fish and
    /// nushell print when they start reading a line). Set false for a
    /// start-up that turns bracketed paste off.
    bool wait_for_editor = true;
  };

  /// Starts the shell; fails the current test (gtest ADD_FAILURE) and gives
  /// null when it cannot.
  static std::unique_ptr<ShellHarness> start(Options options);
  ~ShellHarness();
  ShellHarness(const ShellHarness&) = delete;
  ShellHarness& operator=(const ShellHarness&) = delete;

  // --- input ---
  /// Queues raw bytes for the shell (written while pumping).
  void type(std::string_view bytes);
  /// Types `text` and Return.
  void line(std::string_view text) { type(std::string(text) + "\r"); }

  // --- waiting; each gives false when the deadline passed ---
  bool wait_until(const std::function<bool()>& done, std::optional<std::chrono::milliseconds> timeout = {});
  /// Marker-free output (since start) contains `needle`.
  bool wait_for_output(std::string_view needle, std::optional<std::chrono::milliseconds> timeout = {});
  /// Marker-free output after the given offset into output() contains `needle`.
  bool wait_for_output_after(std::size_t offset, std::string_view needle,
                             std::optional<std::chrono::milliseconds> timeout = {});
  /// At least `count` commands have finished (end markers the Recorder took).
  bool wait_for_commands(std::size_t count, std::optional<std::chrono::milliseconds> timeout = {});
  /// Waits for the first prompt: output has settled after start-up (the
  /// shell printed something and then nothing for `quiet`).
  bool wait_for_quiet(std::chrono::milliseconds quiet = std::chrono::milliseconds(300),
                      std::optional<std::chrono::milliseconds> timeout = {});
  /// The line editor is reading (see Options::wait_for_editor).
  bool at_prompt() const { return editor_on_; }
  bool wait_for_prompt(std::optional<std::chrono::milliseconds> timeout = {});
  /// Reads whatever is there now without waiting.
  void pump();

  /// Waits for the prompt (and Options::settle of quiet), types `line` and
  /// waits for the next finished command; gives its record.
  std::optional<brumlet_core::capture::CommandRecord> run(
      std::string_view line, std::optional<std::chrono::milliseconds> timeout = {});

  /// Sends "exit" and waits for the shell to end; its exit status (128 +
  /// signal after a signal), or none at the deadline.
  std::optional<int> exit_shell(std::optional<std::chrono::milliseconds> timeout = {});

  // --- what was seen ---
  const std::string& raw() const { return raw_; }        ///< every byte the shell printed
  const std::string& output() const { return output_; }  ///< the same with markers removed
  /// Accepted markers (right nonce, well formed), in order.
  const std::vector<brumlet_core::marker::Marker>& markers() const { return markers_; }
  std::vector<brumlet_core::marker::Marker::Start> starts() const;
  std::vector<brumlet_core::marker::Marker::End> ends() const;
  /// Commands the Recorder finished, in order.
  const std::vector<brumlet_core::capture::CommandRecord>& commands() const { return commands_; }

  pid_t pid() const { return pid_; }
  const std::filesystem::path& home() const { return home_; }
  const Options& options() const { return options_; }

 private:
  explicit ShellHarness(Options options);
  bool launch();
  bool step(std::chrono::steady_clock::time_point deadline);
  void feed(std::string_view bytes);
  void kill_all();

  Options options_;
  std::filesystem::path home_;
  brumlet_platform::fd::UniqueFd master_;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int exit_status_ = -1;
  bool eof_ = false;
  std::string pending_input_;
  std::string raw_, output_;
  std::string query_carry_;  // tail of the last chunk, for split ESC [ 6 n
  brumlet_core::marker::MarkerParser parser_;
  brumlet_core::capture::Recorder recorder_;
  std::vector<brumlet_core::marker::Marker> markers_;
  std::vector<brumlet_core::capture::CommandRecord> commands_;
  std::chrono::steady_clock::time_point last_output_;
  bool editor_on_ = false;
};

}  // namespace brumlet_test

// Readable gtest messages for markers and command records.
namespace brumlet_core::marker {
void PrintTo(const Marker::Start& start, std::ostream* os);
void PrintTo(const Marker::End& end, std::ostream* os);
void PrintTo(const Marker::Pending& pending, std::ostream* os);
void PrintTo(const Marker& marker, std::ostream* os);
}  // namespace brumlet_core::marker
