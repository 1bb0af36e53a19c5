/*
 * Blocks until a running command ends, then hands it over for printing. wait opens the store, lets
 * wait_target choose the row and passes that row to wait_until_finished, which sleeps on a
 * ChangeWatch and reads the row again by id after each wake. The finished row gets its output
 * through store_view::show and goes to deliver. Errors from any of these steps end the request as
 * a BmError.
 */
#include "bm/wait_cmd.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>

#include "bm/change_watch.hpp"
#include "bm/copy_cmd.hpp"
#include "bm/list_rows.hpp"
#include "bm/live_client.hpp"
#include "bm/secrets.hpp"
#include "bm/store_view.hpp"
#include "platform/fd.hpp"

namespace brumlet_bm::cli {
namespace {

// Between change signals the row is checked again at this interval anyway:
// a wrapper killed outright never signals its command's end.
constexpr auto kRecheck = std::chrono::seconds(5);

BmError terminal_gone() { return BmError::failure("the terminal running that command is gone"); }

// The first line of a command line.
std::string headline(const std::string& cmd) {
  const std::size_t nl = cmd.find('\n');
  return nl == std::string::npos ? cmd : cmd.substr(0, nl) + " …";
}

Result wait(Context& ctx) {
  auto store = store_view::open_store();
  if (!store) return std::unexpected(store.error());
  std::optional<std::int64_t> id;
  // Only the first id given is waited for.
  if (!ctx.globals.ids.empty()) id = ctx.globals.ids.front();
  auto found = wait_target(*store, id);
  if (!found) return std::unexpected(found.error());
  if (!*found) return std::unexpected(nothing_running());
  // A command named by id may have finished already; it gets no notice and is printed straight
  // away. The notice goes to standard error, apart from the command's own output.
  if (const queries::CommandRow& r = **found; r.status == "running") {
    // Said at once, not with the output at the end: the wait may be long.
    const auto style = list_rows::Style::from_env();
    (void)brumlet_platform::fd::write_all(
        2, list_rows::fit("waiting for " + std::to_string(r.id) + " · " + headline(secrets::scrub(r.cmd).text) +
                              " (started " + list_rows::age(style.now_ms - r.started_at) + ")",
                          style.width) +
               "\n");
  }
  auto row = wait_until_finished(*store, std::move(**found));
  if (!row) return std::unexpected(row.error());

  const auto settings = store_view::load_settings();
  std::vector<store_view::Shown> shown;
  // A mode given with the request wins over the configured one.
  shown.push_back(store_view::show(*store, std::move(*row), ctx.globals.mode.value_or(settings.mode), settings));
  ctx.globals.print = true;
  return deliver(ctx, shown, false);
}

}  // namespace

std::expected<std::optional<queries::CommandRow>, BmError> wait_target(queries::Reader& store,
                                                                       std::optional<std::int64_t> id) {
  // A named id is taken from any terminal and in any state, this one's included; the filter below
  // applies only when bm chooses.
  if (id) {
    auto row = store.command(*id);
    if (!row) return std::unexpected(row.error());
    if (!*row) return std::unexpected(BmError::failure("no command with id " + std::to_string(*id)));
    return row;
  }
  auto rows = store.running_any();
  if (!rows) return std::unexpected(rows.error());
  const auto here = store_view::this_terminal();
  // The first match wins, so the order of running_any decides which command is chosen. Without a
  // known session no row can be told to be this terminal's, and the first one is taken.
  for (auto& r : *rows)
    if (!here.session || r.session != *here.session) return std::optional<queries::CommandRow>(std::move(r));
  // Nothing running is an empty result here, not an error; wait turns it into one.
  return std::optional<queries::CommandRow>();
}

std::expected<queries::CommandRow, BmError> wait_until_finished(
    queries::Reader& store, queries::CommandRow row, std::optional<std::chrono::steady_clock::time_point> deadline,
    std::stop_token stop) {
  using std::chrono::steady_clock;
  // Watch before the next read, so a change between them is not missed.
  auto watch = ChangeWatch::open(store.dir());
  if (!watch) return std::unexpected(watch.error());
  if (row.gone) return std::unexpected(terminal_gone());
  while (row.status == "running" && !stop.stop_requested()) {
    auto until = steady_clock::now() + kRecheck;
    if (deadline) {
      // Checked before sleeping, so a deadline already past returns the row as given. With a
      // deadline 2 seconds away, the sleep below is cut from 5 seconds to 2, the row is read once
      // more, and if it is still running it is returned here.
      if (steady_clock::now() >= *deadline) return row;
      until = std::min(until, *deadline);
    }
    // Only an error matters in the result: a change signal and a timeout both lead to the same
    // read.
    auto changed = watch->wait_until(until, stop);
    if (!changed) return std::unexpected(changed.error());
    // A stop during the sleep returns the row as last read, without another query.
    if (stop.stop_requested()) break;
    // Read again either way: the row tells whether its terminal still runs.
    auto again = store.command(row.id);
    if (!again) return std::unexpected(again.error());
    if (!*again) return std::unexpected(BmError::failure("that command was deleted while waiting"));
    // Tested before the row is replaced: a lost terminal would otherwise look like an ordinary
    // row, and if still marked running would keep the loop going.
    if ((*again)->gone) return std::unexpected(terminal_gone());
    row = std::move(**again);
  }
  return row;
}

// The returned function captures nothing; it works on the Context passed when it is called, not on
// the one given here.
std::function<Result(Context&)> define_wait(CLI::App& sub, Context&) {
  sub.description("Wait for a running command to finish, then print it");
  return [](Context& ctx) { return wait(ctx); };
}

}  // namespace brumlet_bm::cli
