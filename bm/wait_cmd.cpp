#include "bm/wait_cmd.hpp"

#include <CLI/CLI.hpp>

#include <chrono>

#include "bm/change_watch.hpp"
#include "bm/copy_cmd.hpp"
#include "bm/live_client.hpp"
#include "core/live_files.hpp"
#include "bm/store_view.hpp"

namespace brumlet_bm::cli {
namespace {

// Between change signals the row is checked again at this interval anyway:
// a wrapper killed outright never signals its command's end.
constexpr auto kRecheck = std::chrono::seconds(5);

std::expected<std::optional<queries::CommandRow>, BmError> target(queries::Reader& store, const Globals& g) {
  if (!g.ids.empty()) {
    auto row = store.command(g.ids.front());
    if (!row) return std::unexpected(row.error());
    if (!*row) return std::unexpected(BmError::failure("no command with id " + std::to_string(g.ids.front())));
    return row;
  }
  auto rows = store.running_any();
  if (!rows) return std::unexpected(rows.error());
  const auto here = store_view::this_terminal();
  for (auto& r : *rows)
    if (!here.session || r.session != *here.session) return std::optional<queries::CommandRow>(std::move(r));
  return std::optional<queries::CommandRow>();
}

Result wait(Context& ctx) {
  auto store = store_view::open_store();
  if (!store) return std::unexpected(store.error());
  auto found = target(*store, ctx.globals);
  if (!found) return std::unexpected(found.error());
  if (!*found) return std::unexpected(nothing_running());
  queries::CommandRow row = std::move(**found);

  // Watch before the next read, so a change between them is not missed.
  auto watch = ChangeWatch::open(store->dir());
  if (!watch) return std::unexpected(watch.error());
  while (row.status == "running") {
    auto changed = watch->wait_until(std::chrono::steady_clock::now() + kRecheck);
    if (!changed) return std::unexpected(changed.error());
    if (!*changed) {
      std::error_code ec;
      if (!std::filesystem::exists(brumlet_core::live::socket_path(store->dir(), row.session), ec))
        return std::unexpected(BmError::failure("the terminal running that command is gone"));
    }
    auto again = store->command(row.id);
    if (!again) return std::unexpected(again.error());
    if (!*again) return std::unexpected(BmError::failure("that command was deleted while waiting"));
    row = std::move(**again);
  }

  const auto settings = store_view::load_settings();
  std::vector<store_view::Shown> shown;
  shown.push_back(store_view::show(*store, std::move(row), ctx.globals.mode.value_or(settings.mode), settings));
  ctx.globals.print = true;
  return deliver(ctx, shown, false);
}

}  // namespace

std::function<Result(Context&)> define_wait(CLI::App& sub, Context&) {
  sub.description("Wait for a running command to finish, then print it");
  return [](Context& ctx) { return wait(ctx); };
}

}  // namespace brumlet_bm::cli
