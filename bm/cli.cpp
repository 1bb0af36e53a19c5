// The dispatcher.
//
// Adding a command: write bm/<name>_cmd.hpp/.cpp with a function
//
//     std::function<cli::Result(cli::Context&)> define_<name>(CLI::App& sub, cli::Context& ctx);
//
// that adds the subcommand's own options to `sub` (its description and the
// fallthrough of global options are set here) and returns the action to run;
// then add one row to `kCommands` below. Global options (`--json`, `--mode`,
// `--id`, ...) are parsed before the action runs and are in `ctx.globals`.
// Errors are values: return `std::unexpected(BmError::failure("..."))`; the
// dispatcher prints "bm: " + the message and exits with its status.
// Give an option that takes a value a `type_name` from `kValueKinds` (or
// "INT" for any number) so that a missing or wrong value is named plainly.
//
// CLI11 binds the options to their variables, with every global option
// allowed in any position (the application runs `--json search QUERY -n 20
// --json`). No message of CLI11 reaches the user: `scan` reads the words
// first, with the options CLI11 was given, and says in plain words what is
// missing or wrong. It also takes the word after a `verbatim_first_operand`
// command out of the line (`Context::operand`), so a query such as "-rf" or
// "" is never taken for an option. `-N` (count back) reaches CLI11 as the
// positional "N" (CLI11 takes a dash and digits for a value, not an option).
// A command is set up in CLI11 only when its name is one of the words (see
// `run`), so `define_<name>` runs only then.
#include "bm/cli.hpp"

#include <CLI/CLI.hpp>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <functional>
#include <system_error>

#include "bm/admin_cli.hpp"
#include "bm/copy_cmd.hpp"
#include "bm/mcp_cmd.hpp"
#include "bm/peek.hpp"
#include "bm/saved_cmd.hpp"
#include "bm/search_cmd.hpp"
#include "bm/sessions_cmd.hpp"
#include "bm/wait_cmd.hpp"
#include "platform/fd.hpp"

namespace brumlet_bm::cli {
namespace {

const Command kCommands[] = {
    {"search", true, &define_search},
    {"sessions", false, &define_sessions},
    {"wait", false, &define_wait},
    {"setup", false, &define_setup},
    {"doctor", false, &define_doctor},
    {"pause", false, &define_pause},
    {"resume", false, &define_resume},
    {"forget", false, &define_forget},
    {"config", false, &define_config},
    {"completions", false, &define_completions},
    {"mcp", false, &define_mcp},
    {"save", false, &define_save, true},
    {"saved", false, &define_saved, true},
};

// What a value of each kind is, for "--id needs a command id (a number)".
struct ValueKind {
  std::string_view type_name;
  std::string_view what;
  bool number;
};
constexpr ValueKind kValueKinds[] = {
    {"ID", "a command id (a number)", true},
    {"COUNT", "a number", true},
    {"INT", "a number", true},
    {"MODE", "smart, full or errors", false},
    {"DIR", "a folder", false},
    {"KEY", "ctrl-<letter> or none", false},
    {"DURATION", "a length such as 30m or 1h30m", false},
    {"TERMINAL", "a terminal id", false},
    {"SHELL", "a shell: bash, zsh, fish or nushell", false},
    {"NOTE", "a note saying what the command is for (bm save \"builds the docs\")", false},
    {"TEXT", "a text", false},
};

ValueKind kind_of(const CLI::Option* opt) {
  std::string type = opt->get_type_name();
  if (type.size() > 2 && type.front() == '[' && type.back() == ']') type = type.substr(1, type.size() - 2);
  for (const ValueKind& k : kValueKinds)
    if (type == k.type_name) return k;
  return {type, "a value", false};
}

const Command* command_named(std::string_view word) {
  for (const Command& c : kCommands)
    if (word == c.name) return &c;
  return nullptr;
}

bool is_number(std::string_view word) {
  std::int64_t n = 0;
  const char* end = word.data() + word.size();
  auto [ptr, ec] = std::from_chars(word.data(), end, n);
  return !word.empty() && ec == std::errc() && ptr == end;
}

// "-" and digits: a count back (`bm -2`), whatever its value.
bool dash_digits(std::string_view word) {
  return word.size() >= 2 && word[0] == '-' &&
         std::all_of(word.begin() + 1, word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "-N" with N a count of at least 1.
std::optional<std::int64_t> count_back(std::string_view word) {
  if (!dash_digits(word) || word.size() > 10) return std::nullopt;
  std::int64_t n = 0;
  for (char c : word.substr(1)) n = n * 10 + (c - '0');
  if (n < 1) return std::nullopt;
  return n;
}

// The one usage line of `app`, the same in its help and in its errors.
std::string usage_line(const CLI::App* app) {
  if (!app || !app->get_parent()) return "usage: bm [OPTIONS] [-N]  or  bm COMMAND ...  (bm --help, bm COMMAND --help)";
  const std::string name = app->get_name();
  std::string line = "usage: bm " + name;
  if (const Command* c = command_named(name); c && c->verbatim_first_operand) line += " QUERY";
  bool options = false;
  for (const CLI::Option* opt : app->get_options()) {
    if (opt == app->get_help_ptr()) continue;
    if (opt->get_positional()) {
      std::string word = opt->get_name(true);
      std::transform(word.begin(), word.end(), word.begin(), [](unsigned char ch) { return std::toupper(ch); });
      line += " " + word;
    } else {
      options = true;
    }
  }
  if (options) line += " [OPTIONS]";
  return line;
}

class Formatter : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App* app, std::string) const override { return "\n" + usage_line(app) + "\n"; }
};

// The command line read before CLI11 sees it.
struct Scan {
  std::vector<std::string> words;    // for CLI11
  std::optional<std::string> operand;
  std::optional<std::vector<std::string>> rest;
  const CLI::App* help = nullptr;    // -h/--help was asked of this one
  std::optional<std::string> error;  // a usage error, said plainly
  const CLI::App* usage_of = nullptr;
};

// A command of the line being parsed, set up in CLI11.
struct Built {
  const Command* command;
  CLI::App* app;
  std::function<Result(Context&)> action;
};

class Scanner {
 public:
  Scanner(CLI::App& root, const std::vector<Built>& built) : root_(root), built_(built), current_(&root) {}

  Scan scan(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size() && !done(); ++i) {
      const std::string& word = args[i];
      if (word == "--" && command_ && command_->takes_rest) {
        out_.rest.emplace(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
        break;
      }
      if (word == "--") {
        for (++i; i < args.size() && !done(); ++i) positional(args[i]);
        break;
      }
      if (word == "-h" || word == "--help") {
        out_.help = current_;
      } else if (dash_digits(word)) {
        back(word);
      } else if (word.size() > 1 && word[0] == '-') {
        i = option(args, i);
      } else if (!command_ && command_named(word)) {
        i = command(args, i);
      } else {
        positional(word);
      }
    }
    if (!done() && command_) required_positionals();
    out_.usage_of = current_;
    return std::move(out_);
  }

 private:
  bool done() const { return out_.help || out_.error; }

  void fail(std::string message) {
    if (!out_.error) out_.error = std::move(message);
  }

  const CLI::Option* find(std::string_view name) const {
    const std::string n(name);
    if (const CLI::Option* o = current_->get_option_no_throw(n); o && !o->get_positional()) return o;
    if (const CLI::Option* o = root_.get_option_no_throw(n); o && !o->get_positional()) return o;
    return nullptr;
  }

  void back(const std::string& word) {
    if (!count_back(word)) {
      fail("-N counts back from 1 (bm -2 is the one before the previous command), not \"" + word + "\"");
    } else if (back_) {
      fail("one -N at a time (got " + *back_ + " and " + word + ")");
    } else {
      back_ = word;
      out_.words.push_back(word);
    }
  }

  // The option at args[i] and its value; returns the index of the last word used.
  std::size_t option(const std::vector<std::string>& args, std::size_t i) {
    const std::string& word = args[i];
    const std::size_t eq = word.starts_with("--") ? word.find('=') : std::string::npos;
    const std::string name = word.substr(0, eq);
    const CLI::Option* opt = find(name);
    if (!opt) {
      for (const Built& b : built_) {
        if (b.app != current_ && b.app->get_option_no_throw(name)) {
          fail(name + " is an option of bm " + b.command->name + ": " + usage_line(b.app).substr(7));
          return i;
        }
      }
      fail("unknown option \"" + name + "\"");
      return i;
    }
    if (opt->get_items_expected_max() == 0) {
      if (eq != std::string::npos) fail(name + " takes no value");
      out_.words.push_back(name);
      return i;
    }
    const ValueKind kind = kind_of(opt);
    std::optional<std::string> value;
    if (eq != std::string::npos) {
      value = word.substr(eq + 1);
    } else if (i + 1 < args.size() && (opt->get_expected_min() > 0 || takes_as_value(args[i + 1]))) {
      value = args[++i];
    } else if (opt->get_expected_min() > 0) {
      fail(name + " needs " + std::string(kind.what));
      return i;
    }
    if (!value) {
      out_.words.push_back(name);
      return i;
    }
    // CLI11 would take "--mode=" for "--mode" and the next word for its
    // value; no option of bm has a use for an empty one.
    if (value->empty()) {
      fail(name + " needs " + std::string(kind.what) + ", not an empty value");
      return i;
    }
    if (kind.number && !is_number(*value)) {
      fail(name + " takes " + std::string(kind.what) + ", not \"" + *value + "\"");
      return i;
    }
    if (name.starts_with("--")) {
      out_.words.push_back(name + "=" + *value);
    } else {
      out_.words.push_back(name + *value);
    }
    return i;
  }

  // An optional value: a word that is neither an option nor a command.
  bool takes_as_value(const std::string& next) const {
    return !next.starts_with('-') && !(!command_ && command_named(next));
  }

  std::size_t command(const std::vector<std::string>& args, std::size_t i) {
    command_ = command_named(args[i]);
    current_ = std::ranges::find(built_, command_, &Built::command)->app;
    out_.words.push_back(args[i]);
    if (!command_->verbatim_first_operand || i + 1 >= args.size()) return i;
    const std::string& next = args[i + 1];
    if (next == "-h" || next == "--help") {
      out_.help = current_;
      return i + 1;
    }
    // `bm search -n 3 tick`: an option and its number, then the query.
    const CLI::Option* opt = current_->get_option_no_throw(next);
    if (opt && !opt->get_positional() && opt->get_items_expected_max() > 0 && i + 3 < args.size() &&
        is_number(args[i + 2])) {
      option(args, i + 1);
      out_.operand = args[i + 3];
      return i + 3;
    }
    out_.operand = next;
    return i + 1;
  }

  void positional(const std::string& word) {
    if (!command_) {
      fail("unknown command \"" + word + "\"");
      return;
    }
    if (command_->verbatim_first_operand) {
      if (!out_.operand) {
        out_.operand = word;
      } else {
        fail(std::string(command_->name) + " takes one query; quote it to find several words together: bm " +
             command_->name + " '" + *out_.operand + " " + word + "'");
      }
      return;
    }
    const auto positionals = current_->get_options([](const CLI::Option* o) { return o->get_positional(); });
    if (positional_count_ < positionals.size()) {
      ++positional_count_;
      out_.words.push_back(word);
      return;
    }
    if (!positionals.empty() && positionals.back()->get_items_expected_max() > 1) {
      out_.words.push_back(word);
      return;
    }
    fail(std::string(command_->name) + " takes no word \"" + word + "\"");
  }

  void required_positionals() {
    const auto positionals = current_->get_options([](const CLI::Option* o) { return o->get_positional(); });
    for (std::size_t k = positional_count_; k < positionals.size(); ++k) {
      if (!positionals[k]->get_required()) continue;
      fail(std::string(command_->name) + " needs " + std::string(kind_of(positionals[k]).what));
      return;
    }
  }

  CLI::App& root_;
  const std::vector<Built>& built_;
  CLI::App* current_;
  const Command* command_ = nullptr;
  std::optional<std::string> back_;
  std::size_t positional_count_ = 0;
  Scan out_;
};

void usage_error(Context& ctx, const std::string& message, const CLI::App* app) {
  ctx.error_line(message);
  ctx.err += usage_line(app);
  ctx.err += '\n';
}

}  // namespace

void Context::error_line(const std::string& message) {
  // The application deletes every "bm: " from what we print, so none may
  // stand inside a message (a query or a path can hold one).
  std::string text = message;
  for (size_t at = text.find("bm: "); at != std::string::npos; at = text.find("bm: ", at + 5)) text.insert(at + 2, 1, ' ');
  err += "bm: ";
  err += text;
  err += '\n';
}

namespace {

// Parses `args` with the commands whose names stand among them set up in
// CLI11, or with every command (`every`), and runs the action. Without
// `every`, none when the line asks for help, has a usage error or is refused
// by CLI11: those are said with every command in place.
std::optional<int> parse_and_run(const std::vector<std::string>& args, Context& ctx, bool every) {
  Globals& g = ctx.globals;
  CLI::App app{"Copy recorded terminal commands with their output.\n"
               "Without options: copy the previous command of this terminal.",
               "bm"};
  app.formatter(std::make_shared<Formatter>());
  app.set_help_flag("-h,--help", "Show every option and command");

  std::string mode_word;
  std::vector<std::string> back;
  app.add_flag("--json", g.json, "Print JSON records (for the application)");
  app.add_flag("--global", g.global, "The newest command of any terminal");
  app.add_flag("--running", g.running, "The output so far of a command still running");
  app.add_flag("--print", g.print, "Print instead of copying");
  app.add_flag("--version", g.version, "Print the version");
  CLI::Option* mode = app.add_option("--mode", mode_word, "Output kept: smart (default), full or errors")->type_name("MODE");
  app.add_option("--id", g.ids, "That command (repeatable)")->type_name("ID");
  app.add_option("--last", g.last, "The last N commands in one paste, oldest first")->type_name("COUNT");
  auto* list = app.add_option("--list", g.list_limit, "Recent commands with their ids (default 20)")
                   ->expected(0, 1)
                   ->type_name("[COUNT]");
  app.add_option("N", back, "-N: the Nth previous command (-2 is the one before the last)")->expected(0, 1)->type_name("");

  std::vector<Built> built;
  for (const Command& c : kCommands) {
    if (!every && std::ranges::find(args, std::string_view(c.name)) == args.end()) continue;
    CLI::App* sub = app.add_subcommand(c.name);
    sub->fallthrough();
    built.push_back({&c, sub, c.define(*sub, ctx)});
  }
  std::function<Result(Context&)> fallback = define_copy(app, ctx);

  Scan scan = Scanner(app, built).scan(args);
  if (!every && (scan.help || scan.error)) return std::nullopt;
  if (scan.help) {
    ctx.out += scan.help->help();
    return 0;
  }
  if (scan.error) {
    usage_error(ctx, *scan.error, scan.usage_of);
    return 2;
  }
  ctx.operand = std::move(scan.operand);
  ctx.rest = std::move(scan.rest);
  try {
    std::reverse(scan.words.begin(), scan.words.end());  // CLI11 takes them in reverse
    app.parse(scan.words);
  } catch (const CLI::CallForHelp&) {
    if (!every) return std::nullopt;
    ctx.out += app.help();
    return 0;
  } catch (const CLI::ParseError&) {
    if (!every) return std::nullopt;
    // The scan reads every line CLI11 refuses; this is the last resort.
    usage_error(ctx, "this command line is not one bm understands", scan.usage_of);
    return 2;
  }

  g.list = list->count() > 0;
  // Given empty, it is still given: said, not taken for the default.
  if (mode->count() > 0) {
    g.mode = cut::parse_mode(mode_word);
    if (!g.mode) {
      usage_error(ctx, "--mode takes smart, full or errors, not \"" + mode_word + "\"", scan.usage_of);
      return 2;
    }
  }
  if (!back.empty()) g.back = count_back(back.front());

  std::function<Result(Context&)>* chosen = &fallback;
  for (Built& b : built)
    if (b.app->parsed()) chosen = &b.action;
  Result r = (*chosen)(ctx);
  if (!r) {
    // A failure may have nothing to add to its output (doctor's checks).
    if (!r.error().message.empty()) ctx.error_line(r.error().message);
    if (r.error().status == 2 && r.error().with_usage) {
      ctx.err += usage_line(scan.usage_of);
      ctx.err += '\n';
    }
    return r.error().status;
  }
  return 0;
}

}  // namespace

// CLI11 looks at a command only where a word is its name, and setting up
// every command costs more than the rest of a short run: a line is parsed
// with the commands it names. What it cannot settle that way is done again
// with all of them, as the help and the usage errors name any command.
int run(const std::vector<std::string>& args, Context& ctx) {
  if (std::optional<int> status = parse_and_run(args, ctx, false)) return *status;
  ctx.globals = {};
  ctx.operand.reset();
  ctx.rest.reset();
  return *parse_and_run(args, ctx, true);
}

namespace {

// A standard descriptor that was closed when bm started is held by
// /dev/null for the run, so no file bm opens (the database) takes its
// number and receives the output. Returns whether it was closed.
bool hold_if_closed(int fd, int flags) {
  if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) return false;
  const int held = ::open("/dev/null", flags | O_CLOEXEC);
  if (held >= 0 && held != fd) {
    ::dup2(held, fd);
    ::close(held);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that goes away early (`bm --list | head`) is no reason to die.
  std::signal(SIGPIPE, SIG_IGN);
  peek::cache_pages_as_read();
  const bool out_closed = hold_if_closed(1, O_WRONLY);
  (void)hold_if_closed(2, O_WRONLY);
  std::vector<std::string> args(argv + 1, argv + argc);
  Context ctx;
  ctx.ends_process = true;
  int status = run(args, ctx);
  std::expected<void, std::error_code> written;
  if (out_closed && !ctx.out.empty())
    written = std::unexpected(std::error_code(EBADF, std::system_category()));
  else
    written = brumlet_platform::fd::write_all(1, ctx.out);
  // A reader that left early stays quiet, as other tools do; any other
  // failure means the output is lost, and that is never a success.
  if (!written && written.error().value() != EPIPE) {
    ctx.error_line("cannot write the output: " + written.error().message());
    if (status == 0) status = 1;
  }
  (void)brumlet_platform::fd::write_all(2, ctx.err);
  return status;
}

}  // namespace brumlet_bm::cli
