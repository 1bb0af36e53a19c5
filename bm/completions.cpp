/*
 * Generates the Tab completion script of four shells from two tables, globals() and commands().
 * command() parses the shell's name, script() picks the generator, and the generator walks the
 * tables in order, appending shell source to one string. An option's `Value` kind decides what is
 * offered after it, with the fixed lists coming from values_of(). The tables are built on first
 * use and not changed afterwards. Names are pasted into the scripts unquoted in places, so a new
 * one must not hold characters special to a shell.
 */
#include "bm/completions.hpp"

#include <span>
#include <string_view>
#include <vector>

#include "bm/mcp_config.hpp"

namespace brumlet_bm::completions {
namespace {

using brumlet_core::hooks::quote;
using brumlet_core::hooks::Shell;

// What follows an option.
enum class Value { None, Any, Mode, Key, Dir, Client };

// The dashes belong to the name: fish_option() reads them to tell a long option from a short one.
// The views point at string literals; text built at run time would need an owner that lives as
// long as the table.
struct Option {
  std::string_view name;  // "--json", "-n"
  Value value;
  std::string_view help;
};

// `operands` are alternatives for one position, not a sequence. In zsh a command that has them
// offers them in place of its options.
struct Command {
  std::string_view name;
  std::string_view help;
  std::vector<Option> options;
  std::vector<std::string_view> operands;  // fixed words it takes, if any
};

const std::vector<Option>& globals() {
  static const std::vector<Option> g = {
      {"--json", Value::None, "print JSON records"},
      {"--global", Value::None, "the newest command of any terminal"},
      {"--running", Value::None, "the output so far of a command still running"},
      {"--print", Value::None, "print instead of copying"},
      {"--mode", Value::Mode, "output kept: smart, full or errors"},
      {"--id", Value::Any, "that command"},
      {"--last", Value::Any, "the last N commands in one paste"},
      {"--list", Value::None, "recent commands with their ids"},
      {"--version", Value::None, "print the version"},
      {"--help", Value::None, "list every option"},
  };
  return g;
}

// An option name may stand under several commands, as --all and --yes do, but needs the same kind
// of value everywhere: options_pattern() goes by name alone, and the bash and zsh scans would
// otherwise skip the word after an option that takes none.
const std::vector<Command>& commands() {
  static const std::vector<Command> c = {
      {"search", "find a command by its text or output", {{"-n", Value::Any, "how many to list"}}, {}},
      {"sessions", "the recorded terminals", {{"--all", Value::None, "closed ones too"}}, {}},
      {"wait", "wait for a running command to finish, then print it", {}, {}},
      {"save", "keep the command you just ran with a note", {}, {}},
      {"saved", "search the saved commands and copy one",
       {{"--pick", Value::None, "put the pick on the command line"},
        {"--list", Value::None, "list them"},
        {"--edit", Value::Any, "change one"},
        {"--rm", Value::Any, "delete one"},
        {"--note", Value::Any, "the new note, with --edit"},
        {"--command", Value::Any, "the new command text, with --edit"},
        {"--path", Value::None, "where saved.toml is"}},
       {}},
      {"pause", "stop recording",
       {{"--for", Value::Any, "for how long: 30m, 1h, 1h30m"}, {"--here", Value::None, "in this terminal only"}},
       {}},
      {"resume", "start recording again", {}, {}},
      {"forget", "delete commands for good",
       {{"--all", Value::None, "every command"}, {"--yes", Value::None, "without asking"}},
       {}},
      {"doctor", "check the setup, from the start-up files to recorded output", {}, {}},
      {"setup", "write the shell setup",
       {{"--dry-run", Value::None, "show the changes, write nothing"},
        {"--yes", Value::None, "write without asking"},
        {"--bin", Value::Dir, "the folder of brumlet-shell and bm"},
        {"--saved-key", Value::Key, "the saved-commands key: ctrl-<letter> or none"},
        {"--remove", Value::None, "take the setup out again"}},
       {}},
      {"config", "the configuration file",
       {{"--init", Value::None, "create the documented file"},
        {"--terminals", Value::None, "the extra recorded terminals"},
        {"--add-terminal", Value::Any, "record the shells of this terminal"},
        {"--remove-terminal", Value::Any, "stop recording this terminal"}},
       {}},
      {"completions", "Tab completion for a shell", {}, {"bash", "zsh", "fish", "nushell"}},
      {"mcp", "the tool server for coding agents",
       {{"--print-config", Value::Client, "the snippet that registers it with a client"}},
       {}},
  };
  return c;
}

// Words parted by single spaces, or an empty view for a kind without a fixed list. The client ids
// are joined once, into a static, because the returned view points into that string.
std::string_view values_of(Value v) {
  switch (v) {
    case Value::Mode: return "smart full errors";
    case Value::Key: return "ctrl-g none";
    case Value::Client: {
      static const std::string ids = [] {
        std::string out;
        for (const auto& c : mcp_config::clients()) out += (out.empty() ? "" : " ") + std::string(c.id);
        return out;
      }();
      return ids;
    }
    default: return "";
  }
}

// The options whose value is of a kind `wanted` accepts, "|"-separated (a
// case pattern), each once.
template <class Wanted>
std::string options_pattern(Wanted wanted) {
  std::string out;
  auto add = [&](const Option& o) {
    if (!wanted(o.value)) return;
    const std::string name(o.name);
    // The bars on both sides make this a whole-name test; without them "-n" would count as present
    // once "--note" is.
    if (("|" + out + "|").find("|" + name + "|") != std::string::npos) return;
    out += (out.empty() ? "" : "|") + name;
  };
  for (const Option& o : globals()) add(o);
  for (const Command& c : commands())
    for (const Option& o : c.options) add(o);
  return out;
}

// Every option that takes a value.
std::string value_options_pattern() {
  return options_pattern([](Value v) { return v != Value::None; });
}

// The options whose values are one of the fixed lists.
std::string options_of(Value kind) {
  // Each kind asked for needs at least one option in the tables, since an empty pattern would
  // leave a case arm that bash cannot parse.
  return options_pattern([kind](Value v) { return v == kind; });
}

// Joined with "|" this is a case pattern, with " " a word list for compgen.
std::string command_names(std::string_view separator) {
  std::string out;
  for (const Command& c : commands()) {
    if (!out.empty()) out += separator;
    out += c.name;
  }
  return out;
}

std::string words_of(std::span<const Option> options) {
  std::string out;
  for (const Option& o : options) {
    if (!out.empty()) out += ' ';
    out += o.name;
  }
  return out;
}

std::string bash() {
  std::string s = "# bm completion for bash\n_bm() {\n";
  // IFS is set locally because the unquoted $(compgen ...) results are split by it, and the user's
  // value may differ.
  s += "  local IFS=$' \\t\\n' cur=${COMP_WORDS[COMP_CWORD]-} prev= cmd= i\n";
  s += "  (( COMP_CWORD > 0 )) && prev=${COMP_WORDS[COMP_CWORD-1]}\n";
  s += "  for (( i = 1; i < COMP_CWORD; i++ )); do\n    case ${COMP_WORDS[i]} in\n";
  // Steps over an option's value while looking for the command word. In "bm --mode full save", i =
  // 1 matches --mode and moves on to 2, the loop goes to 3, and "save" becomes cmd.
  s += "      " + value_options_pattern() + ") (( i++ )) ;;\n";
  s += "      " + command_names("|") + ") cmd=${COMP_WORDS[i]}; break ;;\n    esac\n  done\n";
  s += "  COMPREPLY=()\n  case $prev in\n";
  // These arms and the one for --bin must precede the general value arm, whose pattern names the
  // same options again: case takes the first match.
  for (Value v : {Value::Mode, Value::Key, Value::Client}) {
    s += "    " + options_of(v) + ") COMPREPLY=($(compgen -W " + quote(Shell::Bash, values_of(v)) +
         " -- \"$cur\")); return 0 ;;\n";
  }
  s += "    --bin) COMPREPLY=($(compgen -d -- \"$cur\")); return 0 ;;\n";
  // A number or a free text comes next: no file names either.
  s += "    " + value_options_pattern() + ") compopt +o bashdefault +o default 2>/dev/null; return 0 ;;\n";
  s += "  esac\n  local words\n  case $cmd in\n";
  // With no command word found yet, command names and global options are offered together.
  s += "    '') words=" + quote(Shell::Bash, command_names(" ") + " " + words_of(globals())) + " ;;\n";
  for (const Command& c : commands()) {
    std::string w = words_of(c.options);
    for (std::string_view op : c.operands) w += (w.empty() ? "" : " ") + std::string(op);
    // Added for every command here, as the table lists only a command's own options.
    w += (w.empty() ? "" : " ") + std::string("--json --help");
    s += "    " + std::string(c.name) + ") words=" + quote(Shell::Bash, w) + " ;;\n";
  }
  s += "  esac\n  COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n  return 0\n}\n";
  // The two -o options let bash fall back to its own completion, file names included, when nothing
  // matched; compopt in the value arm switches that off for a single completion.
  s += "complete -o bashdefault -o default -F _bm bm\n";
  return s;
}

std::string zsh() {
  std::string s = "# bm completion for zsh\n_bm() {\n  local -a described\n  local cmd= i\n";
  // zsh arrays count from 1, so words[1] is bm itself and the scan starts at 2, where the bash one
  // starts at 1.
  s += "  for (( i = 2; i < CURRENT; i++ )); do\n    case $words[i] in\n";
  s += "      (" + value_options_pattern() + ") (( i++ )) ;;\n";
  s += "      (" + command_names("|") + ") cmd=$words[i]; break ;;\n    esac\n  done\n";
  s += "  case $words[CURRENT-1] in\n";
  for (Value v : {Value::Mode, Value::Key, Value::Client}) {
    // The list is pasted without quotes so that each word becomes a match of its own.
    s += "    (" + options_of(v) + ") compadd -- " + std::string(values_of(v)) + "; return ;;\n";
  }
  s += "    (--bin) _files -/; return ;;\n";
  // _message shows a hint and adds no match, so no file names appear where a number or free text
  // is due.
  s += "    (" + value_options_pattern() + ") _message value; return ;;\n  esac\n";
  // _describe splits each entry at its first colon, as in "--json:print JSON records". Help text
  // may hold further colons, but a name may not.
  auto described = [](std::span<const Option> options) {
    std::string out;
    for (const Option& o : options) out += " " + quote(Shell::Zsh, std::string(o.name) + ":" + std::string(o.help));
    return out;
  };
  // PREFIX is the part of the word already typed: a leading dash brings the global options,
  // anything else the command names.
  s += "  case $cmd in\n    ('')\n      if [[ $PREFIX == -* ]]; then\n";
  s += "        described=(" + described(globals()) + " )\n        _describe -t options 'bm option' described\n";
  s += "      else\n        described=(";
  for (const Command& c : commands()) s += " " + quote(Shell::Zsh, std::string(c.name) + ":" + std::string(c.help));
  s += " )\n        _describe -t commands 'bm command' described\n      fi ;;\n";
  for (const Command& c : commands()) {
    s += "    (" + std::string(c.name) + ")\n";
    if (!c.operands.empty()) {
      s += "      compadd --";
      for (std::string_view op : c.operands) s += " " + std::string(op);
      s += " ;;\n";
      // The ";;" just written has closed this arm, so the option part below must not be added to
      // it.
      continue;
    }
    // Works on a copy, because the table is shared and --json is not among its per-command
    // entries.
    std::vector<Option> options = c.options;
    options.push_back({"--json", Value::None, "print JSON records"});
    s += "      described=(" + described(options) + " )\n      _describe -t options 'bm " + std::string(c.name) +
         " option' described ;;\n";
  }
  // compdef exists only once zsh's completion system has been started; the test lets the script be
  // sourced without an error before that.
  s += "  esac\n}\nif (( ${+functions[compdef]} )); then compdef _bm bm; fi\n";
  return s;
}

// One "complete" line for one option. An empty `condition` offers it anywhere on the line.
std::string fish_option(const Option& o, std::string_view condition) {
  std::string s = "complete -c bm";
  if (!condition.empty()) s += " -n " + quote(Shell::Fish, condition);
  // fish takes names without dashes: "--json" becomes "-l json" and "-n" becomes "-s n".
  s += o.name.starts_with("--") ? " -l " + std::string(o.name.substr(2)) : " -s " + std::string(o.name.substr(1));
  switch (o.value) {
    case Value::None: break;
    // -x says that the option needs a value and that file names are not offered for it.
    case Value::Any: s += " -x"; break;
    // The parentheses reach fish inside single quotes, so the directories are listed at completion
    // time and not when the script is loaded.
    case Value::Dir: s += " -x -a '(__fish_complete_directories)'"; break;
    default: s += " -x -a " + quote(Shell::Fish, values_of(o.value)); break;
  }
  return s + " -d " + quote(Shell::Fish, o.help) + "\n";
}

std::string fish() {
  // Erasing first keeps a second load from piling up on the first; -f then turns file names off
  // for bm as a whole.
  std::string s = "# bm completion for fish\ncomplete -c bm -e\ncomplete -c bm -f\n";
  for (const Command& c : commands())
    s += "complete -c bm -n __fish_use_subcommand -a " + std::string(c.name) + " -d " + quote(Shell::Fish, c.help) +
         "\n";
  for (const Option& o : globals()) s += fish_option(o, "");
  for (const Command& c : commands()) {
    // Limits a command's options and operands to lines where its word has already been typed.
    const std::string condition = "__fish_seen_subcommand_from " + std::string(c.name);
    for (const Option& o : c.options) s += fish_option(o, condition);
    for (std::string_view op : c.operands)
      s += "complete -c bm -n " + quote(Shell::Fish, condition) + " -a " + std::string(op) + "\n";
  }
  return s;
}

// One parameter line of an extern. The help follows a "#", so it has to stay on one line. The
// names after "string@" must match the definitions that nushell() writes.
std::string nu_flag(const Option& o) {
  std::string s = "  " + std::string(o.name);
  switch (o.value) {
    case Value::None: break;
    case Value::Any: s += ": string"; break;
    case Value::Dir: s += ": path"; break;
    case Value::Mode: s += ": string@\"nu-complete bm mode\""; break;
    case Value::Key: s += ": string@\"nu-complete bm key\""; break;
    case Value::Client: s += ": string@\"nu-complete bm client\""; break;
  }
  return s + "  # " + std::string(o.help) + "\n";
}

std::string nushell() {
  // Turns "smart full errors" into a nushell list: the first space is at 5, so "smart" is cut out
  // and the next word starts at 6. Two spaces in a row would give an empty element.
  auto list = [](std::string_view words) {
    std::string out;
    std::size_t at = 0;
    while (at < words.size()) {
      std::size_t sp = words.find(' ', at);
      if (sp == std::string_view::npos) sp = words.size();
      out += (out.empty() ? "" : " ") + quote(Shell::Nushell, words.substr(at, sp - at));
      at = sp + 1;
    }
    return "[" + out + "]";
  };
  std::string s = "# bm completion for nushell\n";
  s += "def \"nu-complete bm mode\" [] { " + list(values_of(Value::Mode)) + " }\n";
  s += "def \"nu-complete bm key\" [] { " + list(values_of(Value::Key)) + " }\n";
  s += "def \"nu-complete bm client\" [] { " + list(values_of(Value::Client)) + " }\n";
  // Every extern keeps a rest parameter: bm reads what nushell would refuse
  // (-2, a query that begins with "-", options in any position).
  s += "extern \"bm\" [\n";
  for (const Option& o : globals()) s += nu_flag(o);
  s += "  ...rest: string\n]\n";
  for (const Command& c : commands()) {
    s += "# " + std::string(c.help) + "\nextern \"bm " + std::string(c.name) + "\" [\n";
    if (!c.operands.empty()) {
      std::string words;
      for (std::string_view op : c.operands) words += (words.empty() ? "" : " ") + std::string(op);
      s += "  shell?: string@\"nu-complete bm " + std::string(c.name) + "\"\n";
      // The operands' completer is inserted ahead of the help comment, which has to stay directly
      // above its extern for nushell to take it as the description. Searching from the end finds
      // the copy just written, not an equal text earlier in the script.
      s.insert(s.rfind("# " + std::string(c.help)),
               "def \"nu-complete bm " + std::string(c.name) + "\" [] { " + list(words) + " }\n");
    }
    for (const Option& o : c.options) s += nu_flag(o);
    s += nu_flag({"--json", Value::None, "print JSON records"});
    s += "  ...rest: string\n]\n";
  }
  return s;
}

}  // namespace

// Each kind named here returns its script; the empty string after the switch is left for a value
// outside them.
std::string script(Shell shell) {
  switch (shell.kind()) {
    case Shell::Bash: return bash();
    case Shell::Zsh: return zsh();
    case Shell::Fish: return fish();
    case Shell::Nushell: return nushell();
  }
  return {};
}

// An unknown shell name ends as a usage outcome before any script is generated.
Outcome command(std::string_view shell) {
  const auto parsed = Shell::parse(shell);
  if (!parsed) return Outcome::usage("completions takes bash, zsh, fish or nushell");
  return Outcome::ok(script(*parsed));
}

}  // namespace brumlet_bm::completions
