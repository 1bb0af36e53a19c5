/*
 * Builds the text a shell runs to install the hook, and finds the `bm` program that text points
 * to. `hook_file_text` joins the parts: `helpers_to_add` decides whether a folder may go on PATH,
 * `bm_snippet` or `bm_snippet_deferred` writes the setup lines, and the embedded script follows
 * them. Paths enter shell code only through `quote`, and `is_program` is the one test of what
 * counts as a program.
 */
#include "core/hooks.hpp"

#include <sys/stat.h>

#include "embedded/hook_bash.hpp"
#include "embedded/hook_fish.hpp"
#include "embedded/hook_nushell.hpp"
#include "embedded/hook_zsh.hpp"
#include "platform/text.hpp"
#include "platform/proc.hpp"

namespace brumlet_core::hooks {

namespace text = brumlet_platform::text;

namespace fs = std::filesystem;

namespace {

// Calls `each` with every non-empty entry of a PATH value until it says stop.
template <typename F>
void for_each_path_entry(std::string_view path_value, F&& each) {
  // The last entry has no colon after it: substr then takes the whole rest, and the loop ends once
  // it is handled. "/a::/b" gives "/a" and "/b".
  while (true) {
    const auto colon = path_value.find(':');
    const std::string_view entry = path_value.substr(0, colon);
    if (!entry.empty() && !each(entry)) return;
    if (colon == std::string_view::npos) return;
    path_value.remove_prefix(colon + 1);
  }
}

// The search resumes behind the inserted text, because a replacement may contain `from` itself, as
// the shell quote's does; starting over would never end. `from` must not be empty.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

std::optional<Shell> Shell::parse(std::string_view name) noexcept {
  if (name == "zsh") return Shell::Zsh;
  if (name == "bash") return Shell::Bash;
  if (name == "fish") return Shell::Fish;
  if (name == "nushell" || name == "nu") return Shell::Nushell;
  return std::nullopt;
}

std::string_view Shell::name() const noexcept {
  switch (kind_) {
    case Zsh: return "zsh";
    case Bash: return "bash";
    case Fish: return "fish";
    case Nushell: return "nushell";
  }
  return {};
}

std::string_view Shell::script() const noexcept {
  switch (kind_) {
    case Zsh: return brumlet_embedded::hook_zsh;
    case Bash: return brumlet_embedded::hook_bash;
    case Fish: return brumlet_embedded::hook_fish;
    case Nushell: return brumlet_embedded::hook_nushell;
  }
  return {};
}

std::string Shell::bm_snippet(std::string_view bm, std::optional<std::string_view> add_to_path) const {
  const std::string path = quote(*this, bm);
  std::string out;
  switch (kind_) {
    case Zsh: out = "typeset -g _brumlet_bm=" + path + "\n"; break;
    case Bash: out = "_brumlet_bm=" + path + "\n"; break;
    case Fish: out = "set -g _brumlet_bm " + path + "\n"; break;
    case Nushell:
      // Nushell keeps the path in a record in the environment; without that record the line does
      // nothing.
      out = "if \"BRUMLET_NU\" in $env { $env.BRUMLET_NU = ($env.BRUMLET_NU | upsert bm " + path +
            ") }\n";
      break;
  }
  if (!add_to_path) return out;
  const std::string dir = quote(*this, *add_to_path);
  switch (kind_) {
    case Zsh:
    // ${PATH:+$PATH:} expands to nothing when PATH is unset or empty. A plain $PATH: would then
    // leave an empty entry, which the shell takes as the current directory.
    case Bash: out += "export PATH=${PATH:+$PATH:}" + dir + "\n"; break;
    case Fish: out += "set -gx PATH $PATH " + dir + "\n"; break;
    case Nushell:
      // PATH may be missing, a string or a list here. A missing one becomes an empty list, a
      // string is split, and the single empty entry that an empty string yields is removed before
      // the folder is appended.
      out += "$env.PATH = ($env.PATH? | default [] | split row (char esep) | if $in == [\"\"] { [] } "
             "else { $in } | append " + dir + ")\n";
      break;
  }
  return out;
}

std::string Shell::bm_snippet_deferred(std::string_view bm, std::string_view folder) const {
  std::string out = bm_snippet(bm);
  const std::string dir = quote(*this, folder);
  // Each asks for a program on PATH without starting a process, as
  // `find_in_path` would.
  switch (kind_) {
    // whence -p, like type -P in bash, looks at PATH alone, so an alias or function called bm does
    // not count as the program.
    case Zsh: out += "if ! whence -p bm >/dev/null 2>&1; then export PATH=${PATH:+$PATH:}" + dir + "; fi\n"; break;
    case Bash: out += "if ! type -P bm >/dev/null 2>&1; then export PATH=${PATH:+$PATH:}" + dir + "; fi\n"; break;
    case Fish: out += "if not command -q bm; set -gx PATH $PATH " + dir + "; end\n"; break;
    // Nushell gets only the `bm` path, and `folder` goes unused.
    case Nushell: break;
  }
  return out;
}

std::string quote(Shell shell, std::string_view text) {
  std::string body(text);
  switch (shell.kind()) {
    case Shell::Zsh:
    case Shell::Bash:
      // Nothing is special inside single quotes but the quote itself.
      replace_all(body, "'", "'\\''");
      return "'" + body + "'";
    case Shell::Fish:
      // fish single quotes know two escapes: \\ and \'.
      replace_all(body, "\\", "\\\\");
      // Must come after the backslashes are doubled. The other way round, the backslash put before
      // a quote would be doubled too, and the quote would end the word early.
      replace_all(body, "'", "\\'");
      return "'" + body + "'";
    case Shell::Nushell:
      // Every backslash doubled first, so no other escape can form.
      replace_all(body, "\\", "\\\\");
      replace_all(body, "\"", "\\\"");
      return "\"" + body + "\"";
  }
  return body;
}

bool is_program(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  // Directories usually carry execute bits as well, hence the test for a regular file. The bits
  // are read without asking whether this user may run the file.
  return S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

std::optional<fs::path> find_in_path(std::string_view path_value, std::string_view name) {
  std::optional<fs::path> found;
  for_each_path_entry(path_value, [&](std::string_view entry) {
    fs::path candidate = fs::path(entry) / name;
    if (is_program(candidate)) found = std::move(candidate);
    // False stops the walk, so the earliest entry wins, as in a shell's own lookup.
    return !found;
  });
  return found;
}

std::optional<fs::path> sibling_bm(const fs::path& program) {
  // A bare name has an empty parent, and the lookup would otherwise turn to a `bm` in the working
  // directory.
  if (!program.has_parent_path()) return std::nullopt;
  fs::path bm = program.parent_path() / "bm";
  if (!is_program(bm)) return std::nullopt;
  return bm;
}

std::optional<fs::path> sibling_bm() {
  auto self = brumlet_platform::proc::self_exe();
  if (!self) return std::nullopt;
  return sibling_bm(*self);
}

bool is_app_helpers(const fs::path& dir) { return is_program(dir / "brumlet-shell"); }

// With no `bm`, or one whose path is not valid UTF-8, the result is the bare script without setup
// lines.
std::optional<std::string> hook_file_text(Shell shell, const std::optional<fs::path>& bm) {
  if (shell.kind() == Shell::Nushell) return std::nullopt;
  std::string text;
  if (bm && text::is_valid_utf8(bm->string())) {
    // The folder that may join PATH, whatever PATH holds now: the shell asks.
    const auto folder = helpers_to_add(*bm, std::nullopt);
    text = folder && text::is_valid_utf8(folder->string()) ? shell.bm_snippet_deferred(bm->string(), folder->string())
                                                           : shell.bm_snippet(bm->string());
  }
  return text + std::string(shell.script());
}

std::optional<fs::path> helpers_to_add(const fs::path& bm, std::optional<std::string_view> path_value) {
  if (!bm.has_parent_path()) return std::nullopt;
  fs::path dir = bm.parent_path();
  if (!is_app_helpers(dir)) return std::nullopt;
  // An unset PATH cannot hold a `bm`. `hook_file_text` also passes none to learn only whether this
  // is the programs' folder, leaving the PATH test to the shell.
  if (!path_value) return dir;
  if (find_in_path(*path_value, "bm")) return std::nullopt;  // a `bm` is reachable already
  return dir;
}

}  // namespace brumlet_core::hooks
