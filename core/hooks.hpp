// Hook scripts and the snippets in front of them. Each supported shell has a
// script (core/hook_scripts/, compiled in) that prints the start and end
// markers around every command; the snippet tells it where the `bm` tool is
// and, when no `bm` is reachable, puts the tool's folder on PATH.
//
// On Linux the programs live side by side in one folder (build/bin in a build
// tree, <prefix>/bin when installed): that folder plays the part of an
// application's helpers folder.
//
// Pure functions over their arguments and the file system; thread-safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brumlet_core::hooks {

class Shell {
 public:
  enum Kind : std::uint8_t { Zsh, Bash, Fish, Nushell };

  // Implicit on purpose: Shell::Zsh reads as a Shell wherever one is wanted.
  constexpr Shell(Kind kind) noexcept : kind_(kind) {}

  /// "zsh", "bash", "fish", "nushell" or "nu"; exact and case-sensitive.
  static std::optional<Shell> parse(std::string_view name) noexcept;

  constexpr Kind kind() const noexcept { return kind_; }
  /// "zsh", "bash", "fish", "nushell".
  std::string_view name() const noexcept;
  /// The hook script's text.
  std::string_view script() const noexcept;
  /// The lines that set the `bm` path in the script's state and, with
  /// `add_to_path`, append that folder to PATH. Each line ends in "\n".
  std::string bm_snippet(std::string_view bm,
                         std::optional<std::string_view> add_to_path = std::nullopt) const;
  /// Like `bm_snippet`, for a hook that the shell loads later on: whether
  /// `folder` joins PATH is asked by the shell as it loads the lines,
  /// against the PATH it has by then (no `bm` reachable: appended).
  std::string bm_snippet_deferred(std::string_view bm, std::string_view folder) const;

  friend constexpr bool operator==(Shell, Shell) = default;

 private:
  Kind kind_;
};

/// `text` as one literal word of `shell`, whatever it holds.
std::string quote(Shell shell, std::string_view text);

/// True when `path`, symbolic links followed, is a regular file with at
/// least one execute bit.
bool is_program(const std::filesystem::path& path);

/// The first program named `name` in the ":"-separated `path_value` (empty
/// entries skipped).
std::optional<std::filesystem::path> find_in_path(std::string_view path_value,
                                                  std::string_view name);

/// The `bm` program beside `program`, when there is one.
std::optional<std::filesystem::path> sibling_bm(const std::filesystem::path& program);
/// The `bm` program beside the running program.
std::optional<std::filesystem::path> sibling_bm();

/// True when `dir` is the folder that holds the programs: it holds a
/// `brumlet-shell` program.
bool is_app_helpers(const std::filesystem::path& dir);

/// The folder to add to PATH so that `bm` is reachable at the prompt: `bm`'s
/// folder when it is the programs' folder and no entry of `path_value` (raw
/// bytes; none when PATH is unset) holds a `bm` program already.
std::optional<std::filesystem::path> helpers_to_add(const std::filesystem::path& bm,
                                                    std::optional<std::string_view> path_value);

/// The hook as a file that a starting zsh, bash or fish sources instead of
/// running `brumlet-shell hook`: the same script and the same effect once
/// loaded, with the PATH question left to the shell (see
/// `bm_snippet_deferred`). `bm` is the program beside the recorder, if any.
/// None for nushell, whose hook also carries `bm`'s completions.
std::optional<std::string> hook_file_text(Shell shell, const std::optional<std::filesystem::path>& bm);

}  // namespace brumlet_core::hooks
