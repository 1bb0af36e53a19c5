/*
 * Lists the recorded sessions, asking the store for each one's running commands and newest
 * command, and renders them as JSON or text. Results gather in local variables and reach ctx.out
 * after the loop, so a query that fails halfway leaves no partial listing.
 */
#include "bm/sessions_cmd.hpp"

#include <CLI/CLI.hpp>

#include <memory>

#include "bm/list_rows.hpp"
#include "bm/secrets.hpp"
#include "bm/store_view.hpp"

namespace brumlet_bm::cli {
namespace {

Result sessions(Context& ctx, bool all) {
  (void)store_view::load_settings();  // the user's redaction patterns for the command lines shown
  auto store = store_view::open_store();
  if (!store) return std::unexpected(store.error());
  auto rows = store->sessions(all);
  if (!rows) return std::unexpected(rows.error());
  // No sessions is a failure with --json too: no empty array is printed.
  if (rows->empty()) return std::unexpected(nothing_recorded());

  const bool json = ctx.globals.json;
  records::Json arr = records::Json::array();
  std::string text;
  const auto style = list_rows::Style::from_env();
  for (const auto& s : *rows) {
    auto running = store->running_in(s.id);
    if (!running) return std::unexpected(running.error());
    queries::Scope mine;
    mine.session = s.id;
    auto last = store->newest(mine, 1);
    if (!last) return std::unexpected(last.error());
    if (json) {
      records::Json run = records::Json::array();
      for (const auto& r : *running) run.push_back(store_view::row_json(r));
      // Stays empty for a session that has no command yet.
      std::optional<records::Json> last_json;
      if (!last->empty()) last_json = store_view::row_json(last->front());
      arr.push_back(records::session(s, std::move(run), std::move(last_json)));
      continue;
    }
    // The text form redacts every command line it shows: only built when asked for.
    text += s.id.substr(0, 8) + "  " + s.terminal.value_or("-") + "  " + s.tty.value_or("-") +
            (s.ended_at ? "  ended" : "  open") + "\n";
    // One row at most; a session without commands shows its heading alone.
    for (const auto& r : *last) text += "  " + list_rows::line(r, secrets::scrub(r.cmd).text, style) + "\n";
  }
  ctx.out += json ? records::dump(arr) + "\n" : text;
  return {};
}

}  // namespace

std::function<Result(Context&)> define_sessions(CLI::App& sub, Context&) {
  // Shared with the returned action: the flag is written during parsing, after this function has
  // returned, so a plain local would be gone by then.
  auto all = std::make_shared<bool>(false);
  sub.description("The recorded shell sessions with their running and last commands");
  sub.add_flag("--all", *all, "Closed sessions too");
  return [all](Context& ctx) { return sessions(ctx, *all); };
}

}  // namespace brumlet_bm::cli
