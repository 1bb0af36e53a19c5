/*
 * Connects the maintenance subcommands to the modules that do the work, in two phases. While the
 * command line is being set up, each function binds options to shared storage and returns an
 * action that co-owns that storage. After parsing, the action copies the parsed values, adds what
 * it needs from the environment, the global options and the data folder, and calls its module.
 * Most results come back as an Outcome, which deliver() splits into printed text and an error
 * status; failures found before the module runs are returned directly.
 */
#include "bm/admin_cli.hpp"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <memory>

#include "bm/completions.hpp"
#include "bm/config_cmd.hpp"
#include "bm/doctor.hpp"
#include "bm/forget.hpp"
#include "bm/pause_cmd.hpp"
#include "bm/recorder_wait.hpp"
#include "bm/setup.hpp"
#include "bm/store_view.hpp"
#include "core/config.hpp"
#include "core/store.hpp"
#include "platform/proc.hpp"

namespace brumlet_bm {
namespace {

namespace fs = std::filesystem;
using Action = std::function<cli::Result(cli::Context&)>;

// An outcome handed to the dispatcher: its output is printed whatever the
// status (doctor prints its checks and exits with 1).
cli::Result deliver(cli::Context& ctx, Outcome o) {
  ctx.out += o.out;
  if (o.status == 0) return {};
  // The module's own status travels in the error, so the exit code can differ from one failure to
  // another.
  return std::unexpected(BmError{o.status, std::move(o.error)});
}

// A variable set to the empty string counts as unset, so an empty BRUMLET_SESSION means no session
// rather than a session with an empty name.
std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;
  return std::string(v);
}

std::uint64_t now() { return static_cast<std::uint64_t>(store_view::now_ms()); }

}  // namespace

// The parser keeps references to the option targets and writes them after this function has
// returned. They therefore live in shared pointers that the action captures by value; locals would
// dangle, and so would these if the action were dropped before parsing. The other functions with
// options follow the same pattern.
Action define_setup(CLI::App& sub, cli::Context&) {
  sub.description("Write the shell setup: marked blocks in the start-up files that record new terminals");
  auto o = std::make_shared<setup::CommandOptions>();
  auto bin = std::make_shared<std::string>();
  auto key = std::make_shared<std::string>();
  sub.add_flag("--dry-run", o->dry_run, "Show the changes and write nothing");
  sub.add_flag("--yes", o->yes, "Write without asking");
  sub.add_flag("--remove", o->remove, "Take the setup out of the start-up files again");
  CLI::Option* bin_option =
      sub.add_option("--bin", *bin, "The folder of brumlet-shell and bm (default: bm's own)")->type_name("DIR");
  // Accepting zero or one value lets a bare --saved-key parse instead of failing for a missing
  // argument.
  CLI::Option* key_option =
      sub.add_option("--saved-key", *key, "The saved-commands key: ctrl-<letter> or none (asks without a value)")
          ->expected(0, 1)
          ->type_name("KEY");
  return [=](cli::Context& ctx) -> cli::Result {
    setup::CommandOptions options = *o;
    // count() tells an option that was given from one that was left out, which the string alone
    // cannot: it is empty in both cases when no text was given. Options left out keep the module's
    // default.
    if (bin_option->count()) options.bin = *bin;
    if (key_option->count()) options.saved_key = *key;
    auto home = setup::Home::from_env();
    if (!home) return std::unexpected(BmError::failure(home.error()));
    const auto self = brumlet_platform::proc::self_exe();
    // With bm at /opt/tools/bm the default is /opt/tools; when the path of the running program is
    // unknown, an empty path is passed on.
    const fs::path default_bin = self ? self->parent_path() : fs::path();
    TerminalAsker asker;
    return deliver(ctx, setup::command(options, asker, *home, env("PATH").value_or(""), default_bin));
  };
}

// The flag is read from the context given to the action, not from the one given here, because
// --json is only known after parsing.
Action define_doctor(CLI::App& sub, cli::Context&) {
  sub.description("Check the setup, from the start-up files to recorded output");
  return [](cli::Context& ctx) { return deliver(ctx, doctor::command(ctx.globals.json)); };
}

Action define_pause(CLI::App& sub, cli::Context&) {
  sub.description("Stop recording, in every terminal or only this one");
  auto o = std::make_shared<pause_cmd::PauseOptions>();
  auto length = std::make_shared<std::string>();
  CLI::Option* for_option = sub.add_option("--for", *length, "For how long: 30s, 15m, 1h, 2d or 1h30m")->type_name("DURATION");
  sub.add_flag("--here", o->here, "Only this terminal");
  return [=](cli::Context& ctx) {
    pause_cmd::PauseOptions options = *o;
    // The duration goes on as typed; the parser checks only that a value is there, so its format
    // is left to pause_command.
    if (for_option->count()) options.duration = *length;
    return deliver(ctx, pause_cmd::pause_command(options, store_view::data_dir(), env("BRUMLET_SESSION"), now()));
  };
}

// Uses the same data folder and session lookup as pause, so that both act on the same state.
Action define_resume(CLI::App& sub, cli::Context&) {
  sub.description("Start recording again");
  return [](cli::Context& ctx) {
    return deliver(ctx, pause_cmd::resume_command(store_view::data_dir(), env("BRUMLET_SESSION"), now()));
  };
}

Action define_forget(CLI::App& sub, cli::Context&) {
  sub.description("Delete the previous command (or --id N, or --all) for good");
  auto o = std::make_shared<forget::CommandOptions>();
  sub.add_flag("--all", o->all, "Every command and its output");
  sub.add_flag("--yes", o->yes, "Do not ask (needed for --all without a terminal)");
  return [=](cli::Context& ctx) -> cli::Result {
    forget::CommandOptions options = *o;
    // The ids come from the global --id option, so they are not among the options added above.
    options.ids = ctx.globals.ids;
    (void)store_view::load_settings();  // the user's redaction patterns for what is printed
    if (!options.all && options.ids.empty()) {
      // The previous command of this terminal, as `bm` would copy it.
      auto store = store_view::open_store();
      if (!store) return std::unexpected(store.error());
      // The recorder may still be storing the last command. Without this wait the newest row could
      // be the one before it, and the wrong command would be deleted. A global lookup is not tied
      // to this terminal and skips the wait.
      if (!ctx.globals.global) {
        if (auto caught_up = recorder_wait::until_previous_stored(*store, store_view::this_terminal()); !caught_up)
          return std::unexpected(caught_up.error());
      }
      // back counts from 1 and the lookup from 0: without a value it passes 0 for the newest
      // command, and 3 passes 2. One row is asked for.
      auto rows = store_view::previous(*store, store_view::this_terminal(), ctx.globals.global,
                                       static_cast<std::size_t>(ctx.globals.back.value_or(1) - 1), 1);
      if (!rows) return std::unexpected(rows.error());
      if (rows->empty()) return std::unexpected(nothing_recorded());
      // From here on there is at least one id unless --all was given; the failed and empty lookups
      // have already returned.
      options.ids.push_back(rows->front().id);
    }
    TerminalAsker asker;
    return deliver(ctx, forget::command(options, asker, store_view::data_dir()));
  };
}

Action define_config(CLI::App& sub, cli::Context&) {
  sub.description("The configuration file: create it, list or change the extra recorded terminals");
  auto o = std::make_shared<config_cmd::CommandOptions>();
  auto add = std::make_shared<std::string>();
  auto remove = std::make_shared<std::string>();
  sub.add_flag("--init", o->init, "Create the documented file when it is missing; print its path");
  sub.add_flag("--terminals", o->terminals, "The extra recorded terminals ([record] terminals)");
  CLI::Option* add_option = sub.add_option("--add-terminal", *add, "Record the shells of this terminal too")->type_name("TERMINAL");
  CLI::Option* remove_option = sub.add_option("--remove-terminal", *remove, "Stop recording this terminal")->type_name("TERMINAL");
  return [=](cli::Context& ctx) {
    config_cmd::CommandOptions options = *o;
    // Set only when given, so that an empty name typed by the user still reaches the module as a
    // request.
    if (add_option->count()) options.add = *add;
    if (remove_option->count()) options.remove = *remove;
    return deliver(ctx, config_cmd::command(options, ctx.globals.json, brumlet_core::config::default_path()));
  };
}

Action define_completions(CLI::App& sub, cli::Context&) {
  sub.description("Tab completion for bash, zsh, fish or nushell");
  auto shell = std::make_shared<std::string>();
  // The parser rejects a missing shell, but an unknown name passes through to
  // completions::command.
  sub.add_option("shell", *shell, "bash, zsh, fish or nushell")->required()->type_name("SHELL");
  return [=](cli::Context& ctx) { return deliver(ctx, completions::command(*shell)); };
}

}  // namespace brumlet_bm
