// The user's configuration file: one TOML file with the sections [record]
// (private-command rules, extra recorded terminals), [redact] (extra secret
// patterns) and [output] (how much output a copy of `bm` takes).
//
// Reading never fails: a missing file gives the defaults; every problem
// becomes a warning, the offending setting keeps its default and the rest of
// the file still counts. A file that is not valid TOML is salvaged line by
// line. `Config::is_private` answers, from a command line alone, whether the
// command's output must never be stored or shown.
//
// Everything here is a pure function or a value type, except that `load`
// reads a file and `default_path` the process environment; safe on any
// thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brumlet_core::config {

/// How much of a command's output a copy takes.
enum class OutputMode { Full, Smart, Errors };

/// The built-in private-command rules, each split into words when used.
inline constexpr std::array<std::string_view, 30> DEFAULT_IGNORE = {
    "op",
    "pass",
    "gopass",
    "aws configure",
    "gcloud auth",
    "az login",
    "ssh-keygen",
    "gpg --export-secret-keys",
    "security find-generic-password",
    "security find-internet-password",
    "vault read",
    "vault kv get",
    "vault login",
    "vault token",
    "kubectl get secret",
    "kubectl describe secret",
    "kubectl config view",
    "gh auth token",
    "aws sts",
    "aws ecr get-login-password",
    "az account get-access-token",
    "heroku auth:token",
    "npm token",
    "bw",
    "lpass",
    "doppler secrets",
    "openssl genrsa",
    "openssl genpkey",
    "age-keygen",
    "wg genkey",
};

/// [record] as read from the file, before defaults apply.
struct RecordSection {
  std::vector<std::string> ignore;
  std::vector<std::string> allow;
  std::vector<std::string> terminals;
  std::optional<bool> default_ignore;
};

/// [redact] as read from the file.
struct RedactSection {
  std::vector<std::string> patterns;
};

/// [output] as read from the file.
struct OutputSection {
  std::optional<std::size_t> max_chars;
  std::optional<std::size_t> head_lines;
  std::optional<std::size_t> tail_lines;
  std::optional<std::size_t> context_lines;
  std::optional<std::string> mode;
};

/// Everything read from the file, per section.
struct FileValues {
  RecordSection record;
  RedactSection redact;
  OutputSection output;
};

/// The configuration in effect. A default-constructed `Config` is the
/// configuration without a file: the built-in rules and default limits.
struct Config {
  /// Private-command rules, each a list of words.
  std::vector<std::vector<std::string>> ignore = builtin_rules();
  /// User redaction patterns, as written (compiled by the redaction engine).
  std::vector<std::string> patterns;
  /// Identifiers of extra terminal applications whose shells are recorded.
  std::vector<std::string> terminals;
  std::size_t max_chars = 20000;
  std::size_t head_lines = 40;
  std::size_t tail_lines = 150;
  std::size_t context_lines = 5;
  /// Where `bm` cuts one long line of copied output; no key sets it.
  std::size_t line_chars = 2000;
  OutputMode mode = OutputMode::Smart;

  /// Defaults applied to what was read, rules built.
  static Config from_file(const FileValues& read);

  /// True when the command's output must never be stored or shown: the line
  /// begins with a space, runs `bm` itself, or one of its simple commands
  /// (after ; && | and inside $( ) or back quotes) matches a rule, with
  /// assignments and wrapper words such as sudo skipped before the program
  /// and options with their values allowed between the rule's words.
  bool is_private(std::string_view command_line) const;

  /// The 30 built-in rows split into words.
  static std::vector<std::vector<std::string>> builtin_rules();
};

/// A parsed file: the configuration and its warnings in order, each ending
/// in " (ignored)" or describing a salvaged line.
struct Parsed {
  Config config;
  std::vector<std::string> warnings;
};

/// Parses the file's text. The error is the TOML reader's message, given only
/// when no line of an invalid file could be used.
std::expected<Parsed, std::string> parse(std::string_view text);

/// The most of a file `load` reads: a configuration file is a few hundred
/// bytes, and this stops a runaway read of something that is not one. A
/// larger file gives the defaults and a warning.
inline constexpr std::size_t kMaxFileBytes = 1 << 20;

/// A loaded configuration and, when anything was wrong, one warning text
/// beginning with the file's path.
struct Loaded {
  Config config;
  std::optional<std::string> warning;
};

/// Reads the file at `path`; never fails. No path or a missing file gives
/// the defaults without a warning. The `[redact] patterns` are compiled only
/// to append the redaction engine's warnings about them.
Loaded load(const std::optional<std::filesystem::path>& path);

/// Gives a variable's raw value, none when unset.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

/// Where the configuration file is: BRUMLET_CONFIG when set (a relative value
/// taken against `start_dir`, an empty one kept empty so it names no file),
/// else $XDG_CONFIG_HOME/brumlet/config.toml when XDG_CONFIG_HOME is
/// absolute, else $HOME/.config/brumlet/config.toml; none without HOME.
std::optional<std::filesystem::path> default_path(const EnvLookup& env,
                                                  const std::filesystem::path& start_dir);
/// The same over the process environment, a relative BRUMLET_CONFIG taken
/// against the working directory the process started in (the wrapper later
/// moves its own to follow the shell).
std::optional<std::filesystem::path> default_path();

/// The words of `text`, split at Unicode white space.
std::vector<std::string_view> words(std::string_view text);

/// A word of the form NAME=..., NAME made of ASCII letters, digits and "_".
bool is_env_assignment(std::string_view word);

/// `text` in double quotes, with backslash escapes for backslash, double
/// quote and control characters: how warnings show a string value.
std::string quoted(std::string_view text);

}  // namespace brumlet_core::config
