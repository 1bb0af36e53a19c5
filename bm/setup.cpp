/*
 * Puts marked blocks into shell start-up files so that interactive shells get recorded, and takes
 * them out again. `command` checks the options, `targets` picks the files, `plan` works out each
 * file's whole new content, `describe` words it and `apply` writes it. `split` and `join` keep the
 * user's text apart from the blocks, so a second run replaces blocks instead of stacking them.
 * `plan` only reads, and one file with unpaired markers fails it for all, before anything is
 * written. `inspect` and `facts` read installed blocks back.
 */
#include "bm/setup.hpp"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "bm/dotfile.hpp"
#include "platform/text.hpp"

namespace brumlet_bm::setup {
namespace {

namespace fs = std::filesystem;
using brumlet_core::hooks::Shell;

// Block texts. @SH@ stands for the quoted path of brumlet-shell and @KEY@ for
// the quoted saved-commands key (see `fill`). The early blocks keep the program in one
// variable (`_brumlet_sh`) that `bm doctor` reads back.
//
// Why each step is there:
// - `--nonce $$` first: after `exec bash` in a recorded shell the new shell
//   (same process, same terminal) gets the session's nonce back and keeps
//   recording; any other shell started inside one fails that test and asks
//   `--should-wrap` (a new tmux pane is wrapped again).
// - A missing brumlet-shell (the programs were moved) must not print an error
//   at every shell start: `-x` is asked first.
// - The shell brumlet-shell itself started (its parent is BRUMLET_WRAPPER_PID,
//   and the nonce is still exported) is recorded already: it does not ask
//   `--should-wrap`, a process at every start. Anything it starts has another
//   parent and asks, so a multiplexer started from the start-up file still
//   gets its panes wrapped.
// - BRUMLET_SHELL names the shell that is starting, so that `bash` typed in a
//   terminal whose login shell is zsh is recorded as bash.
// - The terminals' own shell integrations were loaded into the shell being
//   replaced; the variables tell the hook where they are, to load them again.
// - The late blocks source BRUMLET_HOOK, the copy of `brumlet-shell hook`
//   that the recorder wrote for this session, so that loading the hook starts
//   no process; only a regular file of this user's and of this shell is read
//   (an environment passed on by sudo does not make root read it). Anything
//   else, and nushell, asks brumlet-shell.

// bash and zsh share the syntax of these two; @...@ marks where they differ.
constexpr std::string_view kPosixEarly = R"BLOCK(# >>> brumlet >>>
# Brumlet: record the commands of this terminal (written by bm setup; bm setup --remove takes it out).
if @INTERACTIVE@; then
  _brumlet_sh=@SH@
  _brumlet_rn=
  if [[ -n ${BRUMLET-} && -z ${BRUMLET_NONCE-} && -n ${BRUMLET_SESSION-} && -x $_brumlet_sh ]]; then
    _brumlet_rn=$("$_brumlet_sh" --nonce "$$" 2>/dev/null)
  fi
  if [[ -n $_brumlet_rn ]]; then
    export BRUMLET_NONCE=$_brumlet_rn BRUMLET_REEXEC=1
  elif [[ -n ${BRUMLET_NONCE-} && ${BRUMLET_WRAPPER_PID-} == "$PPID" ]]; then
    :
  elif [[ -x $_brumlet_sh ]] && "$_brumlet_sh" --should-wrap 2>/dev/null; then
    if @LOGIN@; then export BRUMLET_LOGIN=1; fi
    @VSCODE@
    if [[ -n ${GHOSTTY_RESOURCES_DIR-} ]]; then export BRUMLET_GHOSTTY=1; fi
    if [[ -n ${KITTY_INSTALLATION_DIR-} && -n ${KITTY_SHELL_INTEGRATION-} ]]; then
      export @KITTY@ KITTY_SHELL_INTEGRATION
    fi
    export BRUMLET_SHELL=@SHELL@
    exec "$_brumlet_sh"
  fi
  unset _brumlet_sh _brumlet_rn
fi
# <<< brumlet <<<
)BLOCK";

// The nonce test leaves shells outside a recording alone. The suffix test is for a shell of
// another kind inside a session: zsh started under bash finds a hook ending in .bash, fails the
// match on *.zsh and asks brumlet-shell for its own.
constexpr std::string_view kPosixLate = R"BLOCK(# >>> brumlet >>>
# Brumlet: the recording hook, in shells that brumlet-shell started.
if [[ -n ${BRUMLET_NONCE-} ]]; then
  export BRUMLET_SAVED_KEY=@KEY@
  if [[ ${BRUMLET_HOOK-} == *.@NAME@ && -f $BRUMLET_HOOK && -O $BRUMLET_HOOK ]]; then
    . "$BRUMLET_HOOK"
  else
    eval "$(@SH@ hook @NAME@)"
  fi
fi
# <<< brumlet <<<
)BLOCK";

// What differs between bash and zsh in the blocks above.
struct PosixDialect {
  // Each value must fit the syntax of its slot: `interactive` and `login` are conditions after
  // `if`, `vscode` is a whole statement, `kitty` an assignment after `export`. The shell expands
  // them when the start-up file runs; setup does not.
  std::string_view name, interactive, login, vscode, kitty, shell;
};
// BASH_SOURCE[1] is the file that sourced this start-up file, so the `case` matches when the
// editor's integration script is what loaded it.
constexpr PosixDialect kBash{
    "bash", "[[ $- == *i* ]]", "shopt -q login_shell",
    "case ${BASH_SOURCE[1]-} in */shellIntegration-bash.sh) export BRUMLET_VSCODE_BASH=${BASH_SOURCE[1]} ;; esac",
    "BRUMLET_KITTY_BASH=$KITTY_INSTALLATION_DIR/shell-integration/bash/kitty.bash", "$BASH"};
// ZSH_ARGZERO falls back to zsh when unset or empty, and `#-` drops the leading dash of a login
// shell: -zsh becomes zsh.
constexpr PosixDialect kZsh{
    "zsh", "[[ -o interactive ]]", "[[ -o login ]]",
    "if [[ -n ${VSCODE_ZDOTDIR-} ]]; then export BRUMLET_VSCODE_ZDOTDIR=$VSCODE_ZDOTDIR; fi",
    "BRUMLET_KITTY_ZSH=$KITTY_INSTALLATION_DIR/shell-integration/zsh/kitty-integration", "${${ZSH_ARGZERO:-zsh}#-}"};

// The parent's id is cut out of /proc/PID/stat. The greedy `.*\)` runs to the last parenthesis,
// because the program name may hold blanks or parentheses itself; then comes the state, then the
// parent: "12 (fish) S 7 ..." gives 7. When the file cannot be read the variable stays empty and
// --should-wrap decides. The branch with no body is the shell that brumlet-shell started.
constexpr std::string_view kFishEarly = R"BLOCK(# >>> brumlet >>>
# Brumlet: record the commands of this terminal (written by bm setup; bm setup --remove takes it out).
if status is-interactive
    set -l _brumlet_sh @SH@
    set -l _brumlet_rn
    set -l _brumlet_pp
    if set -q BRUMLET_NONCE BRUMLET_WRAPPER_PID; and test -r /proc/$fish_pid/stat
        set _brumlet_pp (string replace -rf '^.*\) \S+ (\d+) .*$' '$1' </proc/$fish_pid/stat)
    end
    if set -q BRUMLET; and not set -q BRUMLET_NONCE; and set -q BRUMLET_SESSION; and test -x $_brumlet_sh
        set _brumlet_rn ($_brumlet_sh --nonce $fish_pid 2>/dev/null)
    end
    if test -n "$_brumlet_rn"
        set -gx BRUMLET_NONCE $_brumlet_rn
        set -gx BRUMLET_REEXEC 1
    else if test -n "$_brumlet_pp" -a "$_brumlet_pp" = "$BRUMLET_WRAPPER_PID"
    else if test -x $_brumlet_sh; and $_brumlet_sh --should-wrap 2>/dev/null
        if status is-login
            set -gx BRUMLET_LOGIN 1
        end
        if set -q GHOSTTY_RESOURCES_DIR
            set -gx BRUMLET_GHOSTTY 1
        end
        if set -q KITTY_INSTALLATION_DIR; and set -q KITTY_SHELL_INTEGRATION
            set -gx BRUMLET_KITTY_FISH $KITTY_INSTALLATION_DIR/shell-integration/fish/vendor_conf.d/kitty-shell-integration.fish
            set -gx KITTY_SHELL_INTEGRATION $KITTY_SHELL_INTEGRATION
        end
        set -gx BRUMLET_SHELL (status fish-path 2>/dev/null; or echo fish)
        exec $_brumlet_sh
    end
end
# <<< brumlet <<<
)BLOCK";

// In quotes, an unset BRUMLET_HOOK is still one empty argument: it fails the match, and the hook
// is piped in from brumlet-shell instead.
constexpr std::string_view kFishLate = R"BLOCK(# >>> brumlet >>>
# Brumlet: the recording hook, in shells that brumlet-shell started.
if set -q BRUMLET_NONCE
    set -gx BRUMLET_SAVED_KEY @KEY@
    if string match -q -- '*.fish' "$BRUMLET_HOOK"; and test -f "$BRUMLET_HOOK" -a -O "$BRUMLET_HOOK"
        source $BRUMLET_HOOK
    else
        @SH@ hook fish | source
    end
end
# <<< brumlet <<<
)BLOCK";

// `complete` turns a failing call into a record with its exit code, so the script can test the
// outcome. The empty string stands for "no nonce" and "no parent found", and is ruled out before
// either value is used. `facts` finds the program by the words `let _brumlet_sh = `, so that line
// and `facts` must change together.
constexpr std::string_view kNuEarly = R"BLOCK(# >>> brumlet >>>
# Brumlet: record the commands of this terminal (written by bm setup; bm setup --remove takes it out).
if $nu.is-interactive {
  let _brumlet_sh = @SH@
  let _brumlet_rn = if ("BRUMLET" in $env) and not ("BRUMLET_NONCE" in $env) and ("BRUMLET_SESSION" in $env) and ($_brumlet_sh | path exists) {
    let r = (do { ^$_brumlet_sh --nonce ($nu.pid | into string) } | complete)
    if $r.exit_code == 0 { $r.stdout | str trim } else { "" }
  } else { "" }
  let _brumlet_pp = if ("BRUMLET_NONCE" in $env) and ("BRUMLET_WRAPPER_PID" in $env) {
    try { open --raw $"/proc/($nu.pid)/stat" | decode utf-8 | parse -r '\) \S+ (?<p>\d+) ' | get p.0 } catch { "" }
  } else { "" }
  if $_brumlet_rn != "" {
    $env.BRUMLET_NONCE = $_brumlet_rn
    $env.BRUMLET_REEXEC = "1"
  } else if $_brumlet_pp != "" and $_brumlet_pp == $env.BRUMLET_WRAPPER_PID? {
  } else if ($_brumlet_sh | path exists) and ((do { ^$_brumlet_sh --should-wrap } | complete).exit_code == 0) {
    if $nu.is-login { $env.BRUMLET_LOGIN = "1" }
    $env.BRUMLET_SHELL = $nu.current-exe
    exec $_brumlet_sh
  }
}
# <<< brumlet <<<
)BLOCK";

// The hook's code is appended as a string, after the pre_prompt entries already there; `default
// []` supplies a list when none is set. The caret runs the quoted path as a program, and `facts`
// looks for it to find that path again.
constexpr std::string_view kNuLate = R"BLOCK(# >>> brumlet >>>
# Brumlet: the recording hook, in shells that brumlet-shell started.
if "BRUMLET_NONCE" in $env {
  $env.BRUMLET_SAVED_KEY = @KEY@
  $env.config.hooks.pre_prompt = ($env.config.hooks.pre_prompt? | default [] | append (^@SH@ hook nushell | str join))
}
# <<< brumlet <<<
)BLOCK";

// POSIX sh: ~/.profile is also read by sh and dash.
constexpr std::string_view kBashLogin = R"BLOCK(# >>> brumlet >>>
# Brumlet: bash login shells (ssh, the console) read this file, not ~/.bashrc; load it for interactive ones.
if [ -n "${BASH_VERSION-}" ]; then
  case $- in *i*) if [ -f "$HOME/.bashrc" ]; then . "$HOME/.bashrc"; fi ;; esac
fi
# <<< brumlet <<<
)BLOCK";

// `pattern` with each "@NAME@" replaced by its value.
std::string fill(std::string_view pattern, std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  std::string out;
  out.reserve(pattern.size() + 64);
  // One pass from left to right. Inserted values go to `out` and are not scanned again, so a
  // folder with @KEY@ in its name stays as it is. An @ that opens no known name is copied like any
  // other character.
  for (std::size_t i = 0; i < pattern.size();) {
    bool replaced = false;
    if (pattern[i] == '@') {
      for (const auto& [name, value] : values) {
        // The closing @ must follow the name directly. Otherwise SH would match the start of
        // @SHELL@, whose next character is E.
        if (pattern.substr(i + 1).starts_with(name) && pattern.substr(i + 1 + name.size()).starts_with('@')) {
          out += value;
          // Skips the name and both signs: 4 characters for @SH@.
          i += name.size() + 2;
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += pattern[i++];
  }
  return out;
}

// `sh` must arrive quoted for the shell, since `fill` inserts it as it is.
std::string posix_early(const PosixDialect& d, std::string_view sh) {
  return fill(kPosixEarly, {{"INTERACTIVE", d.interactive}, {"SH", sh}, {"LOGIN", d.login}, {"VSCODE", d.vscode},
                            {"KITTY", d.kitty}, {"SHELL", d.shell}});
}

std::string program(const fs::path& bin) { return (bin / "brumlet-shell").string(); }

// Lines of `text`, each with its newline (the last may lack one).
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into `text`, which must outlive them. Joined, they give `text` back byte for
  // byte, and `split` relies on that to keep the user's lines intact: "a\nb" gives "a\n" and "b",
  // an empty text gives no lines.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    const std::size_t len = lf == std::string_view::npos ? text.size() : lf + 1;
    lines.push_back(text.substr(0, len));
    text.remove_prefix(len);
  }
  return lines;
}

// The line without its line ending and trailing blanks: how markers are told.
std::string_view bare(std::string_view line) {
  // Dropping the carriage return lets markers be found in a file with CRLF endings. Leading blanks
  // stay, so an indented marker is not taken for one.
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
    line.remove_suffix(1);
  return line;
}

// /etc/shells is the second source, for a shell that lies outside this PATH: a line
// /usr/local/bin/fish counts for fish. When that file cannot be opened the loop does not run and
// the answer is no.
bool is_installed(std::string_view name, std::string_view path_value) {
  if (brumlet_core::hooks::find_in_path(path_value, name)) return true;
  std::ifstream shells("/etc/shells");
  std::string line;
  while (std::getline(shells, line)) {
    if (line.starts_with('#')) continue;
    if (fs::path(std::string(brumlet_platform::text::trim(line))).filename() == name) return true;
  }
  return false;
}

// The words of a block line after `prefix`, when the line begins with it.
std::optional<std::string_view> after_prefix(std::string_view block, std::string_view prefix) {
  // The first matching line wins, indented or not. The result is a view into `block`.
  for (std::string_view line : lines_of(block)) {
    std::string_view t = brumlet_platform::text::trim(line);
    if (t.starts_with(prefix)) return brumlet_platform::text::trim(t.substr(prefix.size()));
  }
  return std::nullopt;
}

}  // namespace

std::expected<Home, std::string> Home::from_env(const EnvLookup& env) {
  Home h;
  auto home = env("HOME");
  if (home && !home->empty()) {
    h.home = *home;
  } else if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && *pw->pw_dir) {
    // getpwuid returns a pointer to static storage that a later call may overwrite, so the path is
    // copied at once.
    h.home = pw->pw_dir;
  } else {
    return std::unexpected("no home folder (HOME is not set)");
  }
  auto zdotdir = env("ZDOTDIR");
  // Here and for XDG_CONFIG_HOME only an absolute path counts; a relative one would name a
  // different folder depending on where setup is run.
  h.zdotdir = zdotdir && zdotdir->starts_with('/') ? fs::path(*zdotdir) : h.home;
  auto xdg = env("XDG_CONFIG_HOME");
  h.config_home = xdg && xdg->starts_with('/') ? fs::path(*xdg) : h.home / ".config";
  return h;
}

std::expected<Home, std::string> Home::from_env() {
  return from_env([](std::string_view name) -> std::optional<std::string> {
    // getenv needs a terminated string, which a string_view does not promise, hence the copy.
    const char* v = std::getenv(std::string(name).c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  });
}

bool valid_saved_key(std::string_view key) {
  if (key == "none") return true;
  // Exactly one lower-case ASCII letter after "ctrl-": ctrl-s passes, ctrl-S and ctrl-1 do not.
  // The size test comes first and makes key[5] a valid index.
  return key.size() == 6 && key.starts_with("ctrl-") && key[5] >= 'a' && key[5] <= 'z';
}

// Quoting follows the shell that will read the block, not the one setup runs under, so the same
// folder may be spelt differently in each file.
std::string early_block(Shell shell, const fs::path& bin) {
  const std::string sh = brumlet_core::hooks::quote(shell, program(bin));
  switch (shell.kind()) {
    case Shell::Bash: return posix_early(kBash, sh);
    case Shell::Zsh: return posix_early(kZsh, sh);
    case Shell::Fish: return fill(kFishEarly, {{"SH", sh}});
    case Shell::Nushell: return fill(kNuEarly, {{"SH", sh}});
  }
  return {};
}

std::string late_block(Shell shell, const fs::path& bin, std::string_view saved_key) {
  const std::string sh = brumlet_core::hooks::quote(shell, program(bin));
  const std::string key = brumlet_core::hooks::quote(shell, saved_key);
  switch (shell.kind()) {
    case Shell::Bash:
    // NAME serves twice in this block: as the suffix the hook file must have, and as the argument
    // of the fallback call.
    case Shell::Zsh: return fill(kPosixLate, {{"KEY", key}, {"SH", sh}, {"NAME", shell.name()}});
    case Shell::Fish: return fill(kFishLate, {{"KEY", key}, {"SH", sh}});
    case Shell::Nushell: return fill(kNuLate, {{"KEY", key}, {"SH", sh}});
  }
  return {};
}

std::string bash_login_block() { return std::string(kBashLogin); }

// Parts a file into the user's text, bytes and order kept, and the blocks with their markers. An
// unpaired marker is an error because the block's extent is then unknown, and replacing it could
// take the user's lines with it.
std::expected<Split, std::string> split(std::string_view text) {
  Split out;
  std::optional<std::string> open;  // the block being read
  for (std::string_view line : lines_of(text)) {
    const std::string_view b = bare(line);
    if (b == kBegin) {
      if (open) return std::unexpected(std::string("a \"") + std::string(kBegin) + "\" line before the \"" +
                                       std::string(kEnd) + "\" of the block above it");
      open = std::string(line);
    } else if (b == kEnd) {
      if (!open) return std::unexpected(std::string("a \"") + std::string(kEnd) + "\" line without its \"" +
                                        std::string(kBegin) + "\"");
      *open += line;
      // The file's last line may lack a newline; a finished block ends in one either way.
      if (!open->ends_with('\n')) *open += '\n';
      out.blocks.push_back(std::move(*open));
      open.reset();
    } else if (open) {
      *open += line;
    } else {
      out.text += line;
    }
  }
  // The text ran out inside a block.
  if (open) return std::unexpected(std::string("a \"") + std::string(kBegin) + "\" line without its \"" +
                                   std::string(kEnd) + "\"");
  return out;
}

// Puts a file together in the order setup uses: early block, user's text, late block. Without the
// added newline the begin marker would continue the user's last line, and `split` could not find
// it next time. With an empty `end` nothing is added, so the text keeps its own ending.
std::string join(std::string_view top, std::string_view text, std::string_view end) {
  std::string out(top);
  out += text;
  if (!end.empty()) {
    if (!out.empty() && !out.ends_with('\n')) out += '\n';
    out += end;
  }
  return out;
}

// Reads one word back without running a shell. It gives nothing when the text alone does not
// settle the value, as with "$HOME/bin" in a line edited by hand.
std::optional<std::string> unquote(Shell shell, std::string_view word) {
  std::string out;
  switch (shell.kind()) {
    case Shell::Bash:
    case Shell::Zsh:
      // 'a'\''b' and bare words; nothing else is ours.
      for (std::size_t i = 0; i < word.size();) {
        // The pieces of a word are joined: 'a'\''b' is a quoted a, an escaped quote and a quoted
        // b, which makes a'b. Between single quotes a backslash is an ordinary character.
        if (word[i] == '\'') {
          const std::size_t close = word.find('\'', i + 1);
          if (close == std::string_view::npos) return std::nullopt;
          out += word.substr(i + 1, close - i - 1);
          i = close + 1;
        } else if (word[i] == '\\' && i + 1 < word.size()) {
          out += word[i + 1];
          i += 2;
        } else if (word[i] == '"' || word[i] == '$' || word[i] == '`' || word[i] == ' ' || word[i] == '\\') {
          // An expansion, a double quote, a blank or a backslash at the very end: the word is
          // refused, not half read.
          return std::nullopt;
        } else {
          out += word[i++];
        }
      }
      return out;
    case Shell::Fish:
    case Shell::Nushell: {
      // Fish words are read in single quotes, nushell words in double quotes. In both, a backslash
      // may escape itself or the quote.
      const char q = shell == Shell::Fish ? '\'' : '"';
      if (word.empty() || word.front() != q) {
        // An unquoted word is taken as it stands, provided it holds nothing the shell would treat
        // specially here.
        if (word.find_first_of("'\"\\$ ") != std::string_view::npos) return std::nullopt;
        return std::string(word);
      }
      if (word.size() < 2 || word.back() != q) return std::nullopt;
      for (std::size_t i = 1; i + 1 < word.size(); ++i) {
        if (word[i] == '\\') {
          // A backslash just before the closing quote escapes that quote, so the word never ends:
          // 'a\' is refused.
          if (i + 2 >= word.size()) return std::nullopt;
          const char next = word[++i];
          // Another escape, such as \n in a nushell string, is refused; taking it for a plain n
          // would give a wrong path.
          if (next != '\\' && next != q) return std::nullopt;
          out += next;
        } else if (word[i] == q) {
          return std::nullopt;
        } else {
          out += word[i];
        }
      }
      return out;
    }
  }
  return std::nullopt;
}

// Finds the values by the literal line beginnings used in the block texts above, so rewording one
// of those lines means changing it here as well. An early block yields the program. A late block
// yields the key, and the program by way of its hook line. A value that cannot be unquoted stays
// empty.
BlockFacts facts(Shell shell, std::string_view block) {
  BlockFacts f;
  std::optional<std::string_view> sh;
  std::optional<std::string_view> key;
  switch (shell.kind()) {
    case Shell::Bash:
    case Shell::Zsh:
      sh = after_prefix(block, "_brumlet_sh=");
      key = after_prefix(block, "export BRUMLET_SAVED_KEY=");
      break;
    case Shell::Fish:
      sh = after_prefix(block, "set -l _brumlet_sh ");
      key = after_prefix(block, "set -gx BRUMLET_SAVED_KEY ");
      break;
    case Shell::Nushell:
      sh = after_prefix(block, "let _brumlet_sh = ");
      key = after_prefix(block, "$env.BRUMLET_SAVED_KEY = ");
      break;
  }
  if (sh) f.shell_program = unquote(shell, *sh);
  if (key) f.saved_key = unquote(shell, *key);
  // A late block names the program where it loads the hook.
  if (!f.shell_program) {
    for (std::string_view line : lines_of(block)) {
      std::string_view t = brumlet_platform::text::trim(line);
      if (t.starts_with('#')) continue;
      const std::size_t hook = t.find(" hook ");
      if (hook == std::string_view::npos) continue;
      // In `eval "$('/opt/b/brumlet-shell' hook bash)"` the head ends before " hook "; cutting
      // through the lead leaves the quoted path for `unquote`. A nushell line is cut after its
      // caret, while a fish line starts with the path and needs no cut.
      std::string_view head = t.substr(0, hook);
      for (std::string_view lead : {"eval \"$(", "^"}) {
        const std::size_t at = head.find(lead);
        if (at != std::string_view::npos) head = head.substr(at + lead.size());
      }
      f.shell_program = unquote(shell, head);
      break;
    }
  }
  return f;
}

// A bash login shell reads just the first of these it finds, so the block has to go there. Making
// a .bash_profile next to an existing .profile would stop bash from reading the user's .profile.
// That name is therefore used only when none of the three exists.
fs::path bash_login_file(const Home& home) {
  for (const char* name : {".bash_profile", ".bash_login", ".profile"}) {
    std::error_code ec;
    // symlink_status does not follow the link, so a link whose target is missing still counts as
    // the user's file.
    if (fs::exists(fs::symlink_status(home.home / name, ec))) return home.home / name;
  }
  return home.home / ".bash_profile";
}

fs::path rc_file(const Home& home, Shell shell) {
  switch (shell.kind()) {
    case Shell::Bash: return home.home / ".bashrc";
    case Shell::Zsh: return home.zdotdir / ".zshrc";
    // Fish loads the .fish files in conf.d by itself, so Brumlet gets a file of its own here, and
    // removal can delete it whole.
    case Shell::Fish: return home.config_home / "fish" / "conf.d" / "brumlet.fish";
    case Shell::Nushell: return home.config_home / "nushell" / "config.nu";
  }
  return {};
}

bool sources_bashrc(std::string_view text) {
  for (std::string_view line : lines_of(text)) {
    std::string_view t = brumlet_platform::text::trim(line);
    if (t.starts_with('#')) continue;
    // ". ~/.bashrc", "source $HOME/.bashrc", '. "$HOME/.bashrc"' and the
    // like: a "." or "source" word, then one word that names .bashrc.
    for (std::size_t at = t.find(".bashrc"); at != std::string_view::npos; at = t.find(".bashrc", at + 1)) {
      // In `[ -f ~/.bashrc ] && . "$HOME/.bashrc"` the word before the first .bashrc is -f, which
      // loads nothing, so the search moves on; before the second it is the dot, and the answer is
      // yes.
      std::string_view before = t.substr(0, at);
      const std::size_t space = before.find_last_of(" \t");
      if (space == std::string_view::npos) continue;
      std::string_view word = before.substr(0, space);
      while (!word.empty() && (word.back() == ' ' || word.back() == '\t')) word.remove_suffix(1);
      // Separators end a word as blanks do: in `true;. ~/.bashrc` the word found is the dot.
      const std::size_t start = word.find_last_of(" \t;&|({");
      word = start == std::string_view::npos ? word : word.substr(start + 1);
      if (word == "." || word == "source") return true;
    }
  }
  return false;
}

std::vector<Shell> shells_to_set_up(const Home& home, std::string_view path_value) {
  std::vector<Shell> out;
  for (Shell s : {Shell::Bash, Shell::Zsh, Shell::Fish}) {
    std::error_code ec;
    // For fish the folder is tested, because brumlet.fish is setup's own file and is missing
    // before the first run.
    const fs::path rc = s == Shell::Fish ? home.config_home / "fish" : rc_file(home, s);
    if (is_installed(s.name(), path_value) || fs::exists(rc, ec)) out.push_back(s);
  }
  std::error_code ec;
  // Nushell is set up only where its config.nu exists; being installed is not enough.
  if (fs::exists(rc_file(home, Shell::Nushell), ec)) out.push_back(Shell::Nushell);
  // Keeps the list from being empty, so setup has at least the bash files to work on.
  if (out.empty()) out.push_back(Shell::Bash);
  return out;
}

// Bash gives two targets: .bashrc, which carries the blocks, and the login file, which has to load
// .bashrc because a login shell does not read it unasked. Fish's file is marked as Brumlet's own.
std::vector<Target> targets(const Home& home, const std::vector<Shell>& shells) {
  std::vector<Target> out;
  for (Shell s : shells) {
    out.push_back({rc_file(home, s), s, false, s == Shell::Fish});
    if (s == Shell::Bash) out.push_back({bash_login_file(home), s, true, false});
  }
  return out;
}

// The first valid key wins, in the order of the targets. A value that fails the test is passed
// over, so a mistyped key in a block is not copied into new ones. Files that cannot be read or
// split contribute no blocks.
std::optional<std::string> current_saved_key(const Home& home, const std::vector<Target>& targets) {
  for (const Found& f : inspect(home, targets))
    for (const std::string& block : f.blocks)
      if (auto key = facts(f.target.shell, block).saved_key; key && valid_saved_key(*key)) return key;
  return std::nullopt;
}

std::expected<std::vector<Change>, std::string> plan(const Home& home, const std::vector<Target>& targets,
                                                     const Request& request) {
  // With no key in the request, the one already installed is kept, so running setup again does not
  // put a chosen key back to the default.
  std::string key = request.saved_key;
  if (key.empty()) key = current_saved_key(home, targets).value_or(std::string(kDefaultSavedKey));

  std::vector<Change> changes;
  for (const Target& t : targets) {
    // Starts with no content on either side. An empty `after` means that no file is to be left at
    // the path, which is not the same as an empty file.
    Change c{t, {}, {}, {}, {}, {}, false, false, home.home};
    auto file = dotfile::resolve(t.path);
    if (!file) return std::unexpected(file.error());
    c.file = *file;
    auto before = dotfile::read(c.file);
    if (!before) return std::unexpected(before.error());
    c.before = *before;
    // A missing file is treated as empty text, so new and existing files take the same path from
    // here.
    auto parts = split(c.before.value_or(""));
    if (!parts)
      return std::unexpected(dotfile::shown(t.path, home.home) + " has " + parts.error() +
                             ": mend the file by hand, then run bm setup again");
    if (!request.remove) {
      if (t.login_file) {
        // Tested on the text outside the blocks: an earlier login block also names .bashrc and
        // would otherwise pass for the user's own line, and the next run would drop it. Where the
        // user does load .bashrc, a block would load it a second time.
        if (!sources_bashrc(parts->text)) c.end = bash_login_block();
      } else {
        c.top = early_block(t.shell, request.bin);
        c.end = late_block(t.shell, request.bin, key);
      }
    }
    c.had_blocks = !parts->blocks.empty();
    // True on removal, and for a login file that loads .bashrc already.
    const bool nothing = c.top.empty() && c.end.empty();
    std::optional<std::string> backup;
    if (request.remove && c.before) {
      fs::path b = c.file;
      b += ".brumlet-backup";
      auto read = dotfile::read(b);
      if (!read) return std::unexpected(read.error());
      backup = *read;
    }
    // The user's text is what it was before setup, so the backup's exact bytes come back. A file
    // "x" without a final newline became "x\n" when `join` added the end block; comparing with the
    // backup plus "\n" recognises that case.
    if (backup && (parts->text == *backup || parts->text == *backup + "\n")) {
      c.after = *backup;  // also without the newline that setup put before its end block
      c.drop_backup = true;
    } else if (request.remove && c.before && !backup && parts->text.empty() && c.had_blocks) {
      c.after.reset();  // setup made this file: nothing of the user's in it
    } else if (nothing && !c.before) {
      c.after.reset();  // nothing to keep and no file: none is made
    } else if (nothing && t.own_file && brumlet_platform::text::trim(parts->text).empty()) {
      c.after.reset();  // our own file, with nothing of the user's in it
    } else {
      // Removal arrives here as well when the text differs from the backup or there is none: both
      // blocks are empty, so the user's current text is kept and the backup is not dropped.
      c.after = join(c.top, parts->text, c.end);
    }
    changes.push_back(std::move(c));
  }
  return changes;
}

// Reports in the tense of a finished job, since the same text serves as preview and as the report
// of --yes. The cases go from narrow to wide: unchanged, file gone, lines taken out, lines
// written. Each relies on the earlier ones having been ruled out.
std::string describe(const Home& home, const std::vector<Change>& changes, bool remove) {
  std::string out;
  auto indent = [](std::string_view block) {
    std::string s;
    for (std::string_view line : lines_of(block)) {
      s += "    ";
      s += line;
    }
    return s;
  };
  for (const Change& c : changes) {
    const std::string name = dotfile::shown(c.target.path, home.home);
    std::string via;
    if (c.file != c.target.path) via = " (the link's target " + dotfile::shown(c.file, home.home) + ")";
    if (!c.changes()) {
      // A file that is absent and stays absent is passed over in silence.
      if (c.before) out += name + via + ": " + (remove ? "no Brumlet lines" : "already set up") + "\n";
      continue;
    }
    if (!c.after) {
      out += name + via + ": removed (it held only Brumlet's lines)\n";
      continue;
    }
    if (remove) {
      out += name + via + ": Brumlet's lines taken out" + (c.drop_backup ? ", its backup removed" : "") + "\n";
      continue;
    }
    out += name + via + (!c.before ? ": new file with\n" : c.had_blocks ? ": Brumlet's lines replaced in it\n" : ": Brumlet's lines added to it\n");
    if (!c.top.empty()) out += "  at the top:\n" + indent(c.top);
    if (!c.end.empty()) out += "  at the end:\n" + indent(c.end);
  }
  return out;
}

namespace {

// The folders above a removed file that are left empty, below the home
// folder: setup made them (~/.config/fish/conf.d on a fresh home).
void remove_empty_parents(const Change& c) {
  if (c.file != c.target.path || c.home.empty()) return;  // through a link: the folders are the user's
  const fs::path home = c.home.lexically_normal();
  std::error_code ec;
  // Climbs until the home folder, the root or a folder that must stay. For
  // ~/.config/fish/conf.d/brumlet.fish it tries conf.d, then fish, then .config.
  for (fs::path dir = c.file.parent_path().lexically_normal(); dir != home && dir.has_relative_path();
       dir = dir.parent_path()) {
    const auto rel = dir.lexically_relative(home);
    // A folder outside home is left alone: /etc/zsh seen from /home/u is ../../etc/zsh, which
    // begins with "..".
    if (rel.empty() || *rel.begin() == "..") return;
    // `remove` refuses a folder that is not empty, so a file created just after the is_empty test
    // is not lost.
    if (!fs::is_directory(dir, ec) || !fs::is_empty(dir, ec) || !fs::remove(dir, ec)) return;
  }
}

}  // namespace

// Works through the changes in order and stops at the first error. Files already handled stay
// changed; there is no rollback across files.
std::expected<void, std::string> apply(const std::vector<Change>& changes) {
  for (const Change& c : changes) {
    if (!c.changes()) continue;
    // A file that goes held only Brumlet's lines: nothing worth a backup.
    if (c.before && c.after && !c.drop_backup) {
      fs::path backup = c.file;
      backup += ".brumlet-backup";
      // Comes before the write: when the backup fails, the file has not been touched.
      if (auto b = dotfile::backup_once(backup, *c.before); !b) return std::unexpected(b.error());
    }
    if (!c.after) {
      if (auto r = dotfile::remove(c.file); !r) return r;
      remove_empty_parents(c);
      continue;
    }
    // Content that is right already is not written again, though its backup may still have to go
    // below.
    if (c.before != c.after)
      if (auto w = dotfile::write_atomic(c.file, *c.after); !w) return w;
    // The backup goes last, so a failed write leaves it in place.
    if (c.drop_backup) {
      fs::path backup = c.file;
      backup += ".brumlet-backup";
      if (auto r = dotfile::remove(backup); !r) return r;
    }
  }
  return {};
}

// Unlike `plan`, this carries on past a file that cannot be resolved, read or split: each target
// yields one entry with the reason in `error`, so one bad file does not hide the others. A missing
// file is no error; its `exists` stays false.
std::vector<Found> inspect(const Home& home, const std::vector<Target>& targets) {
  std::vector<Found> out;
  for (const Target& t : targets) {
    Found f{t, t.path, false, {}, {}, {}};
    auto file = dotfile::resolve(t.path);
    if (!file) {
      f.error = file.error();
      out.push_back(std::move(f));
      continue;
    }
    f.file = *file;
    auto text = dotfile::read(f.file);
    if (!text) {
      f.error = text.error();
    } else if (*text) {
      // Set before the split, so a file with unpaired markers still counts as existing, with an
      // error and no blocks.
      f.exists = true;
      auto parts = split(**text);
      if (!parts) {
        f.error = dotfile::shown(t.path, home.home) + " has " + parts.error();
      } else {
        f.blocks = std::move(parts->blocks);
        f.text = std::move(parts->text);
      }
    }
    out.push_back(std::move(f));
  }
  return out;
}

namespace {

constexpr std::string_view kDone =
    "Done: open a new terminal, or run exec bash (zsh: exec zsh, fish: exec fish) in one that is open.\n"
    "bm doctor checks the setup.\n";
constexpr std::string_view kRemoved =
    "Brumlet's lines are out of your start-up files: new terminals are not recorded.\n";

// The key asked for at the terminal: empty keeps `current`.
std::optional<std::string> ask_key(Asker& asker, const std::string& current) {
  // Three tries, then nothing, which the caller reports as "nothing written". An input that ends
  // gives up at once instead of using the remaining tries.
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto answer = asker.ask("Key for saved commands at the prompt (ctrl-<letter> or none) [" + current + "]: ");
    if (!answer) return std::nullopt;
    const std::string key(brumlet_platform::text::trim(*answer));
    if (key.empty()) return current;
    if (valid_saved_key(key)) return key;
    asker.show("\"" + key + "\" is neither ctrl-<letter> nor none.\n");
  }
  return std::nullopt;
}

}  // namespace

// Runs in one of three ways: --dry-run prints the listing, --yes writes without asking, and
// otherwise a terminal is required for the questions. Options are checked before any start-up file
// is read.
Outcome command(const CommandOptions& options, Asker& asker, const Home& home, std::string_view path_value,
                const fs::path& default_bin) {
  if (options.dry_run && options.yes) return Outcome::usage("--dry-run and --yes do not go together");
  Request request;
  request.remove = options.remove;
  // The path ends up in start-up files that run from whatever folder a shell starts in, so a
  // relative --bin is made absolute first.
  request.bin = options.bin ? fs::absolute(fs::path(*options.bin)).lexically_normal() : default_bin;
  // Normalising keeps a trailing slash, and "/opt/b/" then has an empty file name with "/opt/b" as
  // its parent. The root is its own parent, so without the last test the loop would not end.
  while (request.bin.has_filename() == false && request.bin.has_parent_path() && request.bin != request.bin.root_path())
    request.bin = request.bin.parent_path();  // "dir/" names the same folder as "dir"
  // Removal skips this test, so the lines can be taken out after the programs themselves are gone.
  if (!options.remove && !brumlet_core::hooks::is_program(request.bin / "brumlet-shell"))
    return Outcome::failure("no brumlet-shell program in " + request.bin.string() +
                            " (--bin names the folder that holds brumlet-shell and bm)");

  const bool interactive = !options.dry_run && !options.yes && asker.interactive();
  if (!options.dry_run && !options.yes && !interactive)
    return Outcome::usage("not on a terminal: add --yes to write the setup, or --dry-run to see it");
  if (options.saved_key && !options.saved_key->empty()) {
    if (!valid_saved_key(*options.saved_key))
      return Outcome::usage("--saved-key must be ctrl-<letter> or none (got \"" + *options.saved_key + "\")");
    request.saved_key = *options.saved_key;
  } else if (options.saved_key && !interactive) {
    // An empty --saved-key means "ask me", which needs someone at a terminal.
    return Outcome::usage("--saved-key needs a key (ctrl-<letter> or none) when not on a terminal");
  }

  const std::vector<Target> files = targets(home, shells_to_set_up(home, path_value));
  // When the question is skipped and no key was given, `plan` picks the installed key or the
  // default.
  if (interactive && !options.remove && request.saved_key.empty()) {
    auto key = ask_key(asker, current_saved_key(home, files).value_or(std::string(kDefaultSavedKey)));
    if (!key) return Outcome::failure("nothing written");
    request.saved_key = *key;
  }
  auto changes = plan(home, files, request);
  if (!changes) return Outcome::failure(changes.error());
  const std::string listing = describe(home, *changes, options.remove);
  if (options.dry_run) return Outcome::ok(listing + std::string(kDryRunLine) + "\n");

  const bool any = std::ranges::any_of(*changes, [](const Change& c) { return c.changes(); });
  if (interactive) {
    asker.show(listing);
    if (!any) return Outcome::ok("Nothing to change.\n");
    auto answer = asker.ask("Write these changes? [y/N] ");
    // Input that ends without an answer counts as no.
    if (!answer || !said_yes(*answer)) return Outcome::ok("Nothing written.\n");
  }
  // Reached with nothing to change under --yes too; `apply` then skips every entry.
  if (auto applied = apply(*changes); !applied) return Outcome::failure(applied.error());
  // At a terminal the listing was shown before the question, so it is not repeated.
  std::string out = interactive ? std::string() : listing;
  if (!any) return Outcome::ok(out + "Nothing to change.\n");
  return Outcome::ok(out + std::string(options.remove ? kRemoved : kDone));
}

}  // namespace brumlet_bm::setup
