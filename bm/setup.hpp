// `bm setup`: the marked blocks in the user's shell start-up files that start
// every new interactive shell under `brumlet-shell` and load the recording
// hook in the shell it starts.
//
// Per shell, two blocks between the lines "# >>> brumlet >>>" and
// "# <<< brumlet <<<": the early block, first in the file, asks
// `<bin>/brumlet-shell --should-wrap` and replaces the shell with
// `<bin>/brumlet-shell` (passing on the login flag, the terminals' own shell
// integrations and the shell to run), or gets the session's nonce back after
// `exec bash` inside a recorded shell; the late block, last in the file,
// loads `brumlet-shell hook <shell>` when BRUMLET_NONCE is set. bash login
// shells read ~/.bash_profile, ~/.bash_login or ~/.profile instead of
// ~/.bashrc: unless that file already loads ~/.bashrc, it gets a block that
// does. Files: bash ~/.bashrc; zsh ${ZDOTDIR:-~}/.zshrc; fish
// $XDG_CONFIG_HOME/fish/conf.d/brumlet.fish (a file of its own); nushell
// $XDG_CONFIG_HOME/nushell/config.nu when it exists.
//
// Only the marked blocks change: a file's text is its blocks taken out, then
// the wanted blocks put back at the top and the end, so setting up twice
// changes nothing and removing gives the user's text back. Every path in a
// block is quoted with `brumlet_core::hooks::quote`. Plain functions; the
// file-system parts read the environment they are given.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bm/outcome.hpp"
#include "core/hooks.hpp"

namespace brumlet_bm::setup {

inline constexpr std::string_view kBegin = "# >>> brumlet >>>";
inline constexpr std::string_view kEnd = "# <<< brumlet <<<";
inline constexpr std::string_view kDefaultSavedKey = "ctrl-g";
inline constexpr std::string_view kDryRunLine = "(dry run: nothing written)";

/// Where the user's start-up files are.
struct Home {
  std::filesystem::path home;
  std::filesystem::path zdotdir;      ///< ZDOTDIR when absolute, else home
  std::filesystem::path config_home;  ///< XDG_CONFIG_HOME when absolute, else home/.config

  using EnvLookup = std::function<std::optional<std::string>(std::string_view)>;
  /// From HOME (else the passwd entry), ZDOTDIR and XDG_CONFIG_HOME.
  static std::expected<Home, std::string> from_env(const EnvLookup& env);
  static std::expected<Home, std::string> from_env();
};

/// "ctrl-<lowercase letter>" or "none".
bool valid_saved_key(std::string_view key);

/// The blocks, each from its begin line to its end line, with a final newline.
std::string early_block(brumlet_core::hooks::Shell shell, const std::filesystem::path& bin);
std::string late_block(brumlet_core::hooks::Shell shell, const std::filesystem::path& bin, std::string_view saved_key);
std::string bash_login_block();

/// A text taken apart: the user's text and the blocks that were in it.
struct Split {
  std::string text;
  std::vector<std::string> blocks;
};
/// Takes every marked block out. A begin line without its end line (or an
/// end line without a begin) is an error: the file is left to the user.
std::expected<Split, std::string> split(std::string_view text);
/// `text` with `top` before it and `end` after it (each may be empty).
std::string join(std::string_view top, std::string_view text, std::string_view end);

/// A word of the shell as `quote` writes it, read back; none for any other
/// form (a bare word is returned as it stands).
std::optional<std::string> unquote(brumlet_core::hooks::Shell shell, std::string_view word);

/// What a block records: the `brumlet-shell` it runs (early and late
/// blocks) and the saved-commands key (late block).
struct BlockFacts {
  std::optional<std::string> shell_program;
  std::optional<std::string> saved_key;
};
BlockFacts facts(brumlet_core::hooks::Shell shell, std::string_view block);

/// One start-up file and what setup keeps in it.
struct Target {
  std::filesystem::path path;   ///< as the user names it
  brumlet_core::hooks::Shell shell;
  bool login_file = false;      ///< bash's login file
  bool own_file = false;        ///< the whole file is ours (removed when empty)
};

/// bash's login file: the first of ~/.bash_profile, ~/.bash_login,
/// ~/.profile that exists, else ~/.bash_profile.
std::filesystem::path bash_login_file(const Home& home);

/// The start-up file of a shell (bash: ~/.bashrc).
std::filesystem::path rc_file(const Home& home, brumlet_core::hooks::Shell shell);

/// Whether bash's login file `text` (blocks taken out) loads ~/.bashrc itself.
bool sources_bashrc(std::string_view text);

/// The shells to set up: bash, zsh and fish when installed (on `path_value`
/// or in /etc/shells) or when their start-up file exists; nushell when its
/// config.nu exists.
std::vector<brumlet_core::hooks::Shell> shells_to_set_up(const Home& home, std::string_view path_value);

/// The files of `shells`, in order (bash's login file right after ~/.bashrc).
std::vector<Target> targets(const Home& home, const std::vector<brumlet_core::hooks::Shell>& shells);

/// One planned change of one file.
struct Change {
  Target target;
  std::filesystem::path file;          ///< the real file (links followed)
  std::optional<std::string> before;   ///< none: the file does not exist
  std::optional<std::string> after;    ///< none: the file is removed
  std::string top, end;                ///< the blocks that go in (for the listing)
  bool had_blocks = false;             ///< `before` holds Brumlet lines
  /// Removing: the backup holds nothing the file does not hold again, so it
  /// goes (and the file gets its exact bytes back).
  bool drop_backup = false;
  std::filesystem::path home;          ///< folders are removed only below it
  bool changes() const { return before != after || drop_backup; }
};

struct Request {
  std::filesystem::path bin;     ///< folder of brumlet-shell and bm
  std::string saved_key;         ///< empty: keep the key of the current setup, else ctrl-g
  bool remove = false;           ///< take the blocks out
};

/// The changes `request` makes to `targets`; reads the files, writes nothing.
/// Removing gives back what setup found: a file setup made (no backup, only
/// Brumlet lines) is removed, a backup equal to the file without the blocks
/// is restored byte for byte and removed.
std::expected<std::vector<Change>, std::string> plan(const Home& home, const std::vector<Target>& targets,
                                                     const Request& request);

/// The saved-commands key of the current setup (the first late block that
/// names one), if any.
std::optional<std::string> current_saved_key(const Home& home, const std::vector<Target>& targets);

/// What the changes do, for people and for the setup window's preview.
std::string describe(const Home& home, const std::vector<Change>& changes, bool remove);

/// Writes the changes: per file a backup (`<file>.brumlet-backup`, 0600, only
/// the first time), then the new text atomically. A file removed takes with
/// it the folders above it that are left empty (up to the home folder):
/// setup made them. Stops at the first error.
std::expected<void, std::string> apply(const std::vector<Change>& changes);

/// The marked blocks found in each start-up file that setup knows, for the
/// checks of `bm doctor`.
struct Found {
  Target target;
  std::filesystem::path file;
  bool exists = false;
  std::vector<std::string> blocks;
  std::optional<std::string> error;  ///< unreadable, or markers out of order
  std::string text;                  ///< the user's text, blocks taken out
};
std::vector<Found> inspect(const Home& home, const std::vector<Target>& targets);

/// `bm setup` as typed.
struct CommandOptions {
  bool dry_run = false;
  bool yes = false;
  bool remove = false;
  std::optional<std::string> bin;        ///< --bin DIR; none: `default_bin`
  std::optional<std::string> saved_key;  ///< --saved-key KEY; "" when given without a value (ask)
};

/// Runs `bm setup`: the dry run prints the plan and the dry-run line; --yes
/// writes; without either, a person at a terminal is shown the plan, asked
/// for the saved-commands key and asked to confirm; without a terminal it is
/// a usage error. `path_value` is PATH (which shells are installed).
Outcome command(const CommandOptions& options, Asker& asker, const Home& home, std::string_view path_value,
                const std::filesystem::path& default_bin);

}  // namespace brumlet_bm::setup
