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
//
// The command line is parsed by CLI11 with every global option allowed in
// any position (the application runs `--json search QUERY -n 20 --json`).
// `-N` (count back) reaches us as the positional "N" (CLI11 takes a dash and
// digits for a value, not an option). One adjustment happens before CLI11
// sees the words: the first operand of a `verbatim_first_operand` command is
// passed as `--<name>-operand=WORD`, so a query such as "-v" is never taken
// for an option; such a command names its operand option that way, e.g.
// `sub.add_option("query,--search-operand", ...)`. Options of a command that
// take a value and may be followed by a command word belong in `takes_value`.
#include "bm/cli.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <csignal>
#include <functional>

#include "bm/admin_cli.hpp"
#include "bm/copy_cmd.hpp"
#include "bm/mcp_cmd.hpp"
#include "bm/search_cmd.hpp"
#include "bm/sessions_cmd.hpp"
#include "bm/wait_cmd.hpp"
#include "core/fd.hpp"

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
};

constexpr const char* kUsage = "usage: bm [OPTIONS] [COMMAND]  (bm --help lists every option)";

// Global options that take a value: their value is never a command word.
bool takes_value(std::string_view word) {
  return word == "--id" || word == "--mode" || word == "--last" || word == "-n";
}

std::vector<std::string> prepare(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  out.reserve(args.size());
  bool value_next = false;
  bool command_seen = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    out.push_back(word);
    if (value_next) {
      value_next = false;
      continue;
    }
    if (word == "--") {
      out.insert(out.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    if (takes_value(word)) {
      value_next = true;
      continue;
    }
    if (command_seen || word.starts_with('-')) continue;
    for (const Command& c : kCommands) {
      if (word != c.name) continue;
      command_seen = true;
      if (c.verbatim_first_operand && i + 1 < args.size()) {
        out.push_back(std::string("--") + c.name + "-operand=" + args[++i]);
      }
    }
  }
  return out;
}

// "-N" with N a count of at least 1.
std::optional<std::int64_t> count_back(std::string_view word) {
  if (word.size() < 2 || word.size() > 10 || word[0] != '-') return std::nullopt;
  std::int64_t n = 0;
  for (char c : word.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1) return std::nullopt;
  return n;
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

int run(const std::vector<std::string>& args, Context& ctx) {
  Globals& g = ctx.globals;
  CLI::App app{"Copy recorded terminal commands with their output.\n"
               "Without options: copy the previous command of this terminal.",
               "bm"};
  app.set_help_flag("-h,--help", "Show every option and command");

  std::string mode_word;
  std::vector<std::string> back;
  app.add_flag("--json", g.json, "Print JSON records (for the application)");
  app.add_flag("--global", g.global, "The newest command of any terminal");
  app.add_flag("--running", g.running, "The output so far of a command still running");
  app.add_flag("--print", g.print, "Print instead of copying");
  app.add_flag("--version", g.version, "Print the version");
  app.add_option("--mode", mode_word, "Output kept: smart (default), full or errors");
  app.add_option("--id", g.ids, "That command (repeatable)");
  app.add_option("--last", g.last, "The last N commands in one paste, oldest first");
  auto* list = app.add_option("--list", g.list_limit, "Recent commands with their ids (default 20)")->expected(0, 1);
  app.add_option("N", back, "-N: the Nth previous command (-2 is the one before the last)")->expected(0, 1);

  std::vector<std::pair<CLI::App*, std::function<Result(Context&)>>> actions;
  for (const Command& c : kCommands) {
    CLI::App* sub = app.add_subcommand(c.name);
    sub->fallthrough();
    actions.emplace_back(sub, c.define(*sub, ctx));
  }
  std::function<Result(Context&)> fallback = define_copy(app, ctx);

  try {
    std::vector<std::string> words = prepare(args);
    std::reverse(words.begin(), words.end());  // CLI11 takes them in reverse
    app.parse(words);
  } catch (const CLI::CallForHelp&) {
    ctx.out += app.help();
    return 0;
  } catch (const CLI::ParseError& e) {
    ctx.error_line(e.what());
    ctx.err += kUsage;
    ctx.err += '\n';
    return 2;
  }

  g.list = list->count() > 0;
  if (!mode_word.empty()) {
    g.mode = cut::parse_mode(mode_word);
    if (!g.mode) {
      ctx.error_line("--mode must be smart, full or errors (got \"" + mode_word + "\")");
      ctx.err += kUsage;
      ctx.err += '\n';
      return 2;
    }
  }
  if (!back.empty()) {
    g.back = count_back(back.front());
    if (!g.back) {
      ctx.error_line("unknown command \"" + back.front() + "\"");
      ctx.err += kUsage;
      ctx.err += '\n';
      return 2;
    }
  }

  std::function<Result(Context&)>* chosen = &fallback;
  for (auto& [sub, action] : actions)
    if (sub->parsed()) chosen = &action;
  Result r = (*chosen)(ctx);
  if (!r) {
    // A failure may have nothing to add to its output (doctor's checks).
    if (!r.error().message.empty()) ctx.error_line(r.error().message);
    if (r.error().status == 2) {
      ctx.err += kUsage;
      ctx.err += '\n';
    }
    return r.error().status;
  }
  return 0;
}

int main(int argc, char** argv) {
  // A reader that goes away early (`bm --list | head`) is no reason to die.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  Context ctx;
  const int status = run(args, ctx);
  (void)brumlet_core::fd::write_all(1, ctx.out);
  (void)brumlet_core::fd::write_all(2, ctx.err);
  return status;
}

}  // namespace brumlet_bm::cli
