#include "bm/copy_cmd.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "bm/clipboard.hpp"
#include "bm/copy_form.hpp"
#include "bm/list_rows.hpp"
#include "bm/live_client.hpp"
#include "bm/recorder_wait.hpp"
#include "core/live_files.hpp"
#include "bm/secrets.hpp"

namespace brumlet_bm::cli {
namespace {

using store_view::Shown;

// Why a request for the `skip`+1th previous command found none: the store
// is empty, this terminal has nothing yet, or the history is shorter.
BmError nothing_found(queries::Reader& store, const store_view::Terminal& here, bool global, std::size_t skip) {
  if (skip > 0) {
    auto fewer = store_view::previous(store, here, global, 0, skip);
    if (!fewer) return fewer.error();
    if (const std::size_t n = fewer->size(); n > 0) {
      const std::string count = copy_form::thousands(n) + (n == 1 ? " command" : " commands");
      return BmError::failure(global ? "only " + count + (n == 1 ? " is" : " are") + " recorded"
                                     : "this terminal has only " + count);
    }
  }
  if (!global) {
    auto anywhere = store_view::previous(store, here, true, 0, 1);
    if (!anywhere) return anywhere.error();
    if (!anywhere->empty())
      return BmError::failure("nothing recorded in this terminal yet (bm --global takes the newest of any terminal)");
  }
  return nothing_recorded();
}

Result copy_or_print(Context& ctx, const Globals& g, const store_view::OutputSettings& settings) {
  auto store = store_view::open_store();
  if (!store) return std::unexpected(store.error());
  const cut::Mode mode = g.mode.value_or(settings.mode);

  std::vector<queries::CommandRow> rows;
  if (!g.ids.empty()) {
    for (std::int64_t id : g.ids) {
      auto row = store->command(id);
      if (!row) return std::unexpected(row.error());
      if (!*row) return std::unexpected(BmError::failure("no command with id " + std::to_string(id)));
      rows.push_back(std::move(**row));
    }
    // One paste reads oldest first, whatever order the ids came in.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  } else {
    if (g.last && *g.last < 1) return std::unexpected(BmError::usage("--last needs a count of at least 1"));
    const auto here = store_view::this_terminal();
    const std::size_t count = static_cast<std::size_t>(g.last.value_or(1));
    const std::size_t skip = static_cast<std::size_t>(g.back.value_or(1) - 1);
    const bool global = g.global || !here.session;
    if (!g.global) {
      if (auto caught_up = recorder_wait::until_previous_stored(*store, here); !caught_up)
        return std::unexpected(caught_up.error());
    }
    auto found = store_view::previous(*store, here, global, skip, count);
    if (!found) return std::unexpected(found.error());
    if (found->empty()) return std::unexpected(nothing_found(*store, here, global, skip));
    rows = std::move(*found);
    std::reverse(rows.begin(), rows.end());
  }

  std::vector<Shown> shown;
  for (auto& row : rows) shown.push_back(store_view::show(*store, std::move(row), mode, settings));
  return deliver(ctx, shown, g.ids.size() >= 2 || g.last.has_value());
}

Result list(Context& ctx, const Globals& g) {
  const std::int64_t limit = g.list_limit.value_or(20);
  if (limit < 1) return std::unexpected(BmError::usage("--list needs a count of at least 1"));
  auto store = store_view::open_store();
  if (!store) return std::unexpected(store.error());
  const auto here = store_view::this_terminal();
  queries::Scope scope;
  if (!g.global && here.session) scope.session = here.session;
  auto rows = store->newest(scope, limit);
  if (!rows) return std::unexpected(rows.error());
  if (rows->empty()) return std::unexpected(nothing_found(*store, here, !scope.session, 0));
  if (g.json) {
    records::Json arr = records::Json::array();
    for (const auto& row : *rows) arr.push_back(store_view::row_json(row));
    ctx.out += records::dump(arr) + "\n";
    return {};
  }
  // Oldest first, so the newest stands next to the prompt.
  const auto style = list_rows::Style::from_env();
  for (auto it = rows->rbegin(); it != rows->rend(); ++it)
    ctx.out += list_rows::line(*it, secrets::scrub(it->cmd).text, style) + "\n";
  return {};
}

Result running(Context& ctx, const Globals& g, const store_view::OutputSettings& settings) {
  auto store = store_view::open_store();
  if (!store) return std::unexpected(store.error());
  std::optional<queries::CommandRow> row;
  if (!g.ids.empty()) {
    auto found = store->command(g.ids.front());
    if (!found) return std::unexpected(found.error());
    if (*found && (*found)->status == "running") row = std::move(**found);
  } else {
    auto rows = store->running_any();
    if (!rows) return std::unexpected(rows.error());
    const auto here = store_view::this_terminal();
    // This terminal's running command is bm itself.
    for (auto& r : *rows) {
      if (here.session && r.session == *here.session) continue;
      row = std::move(r);
      break;
    }
  }
  if (!row) return std::unexpected(nothing_running());

  auto snap = live_client::snapshot(brumlet_core::live::socket_path(store->dir(), row->session));
  // A start time that differs means the session has moved on to another
  // command since the store was read: its output is not this row's.
  if (!snap || snap->started_ms != row->started_at) return std::unexpected(nothing_running());
  output::Output out = output::from_blob(snap->blob, g.mode.value_or(settings.mode), settings.cut);
  std::vector<Shown> shown;
  shown.push_back(store_view::show_output(std::move(*row), std::move(out)));
  shown.back().snapshot_bytes = output::produced_bytes(snap->blob);
  return deliver(ctx, shown, false);
}

// True the first time per data directory, so that a hint is said once and
// not at every copy (a marker file records that it was said).
bool first_time(const char* marker) {
  auto dir = store_view::data_dir();
  if (!dir) return true;
  std::error_code ec;
  if (!std::filesystem::is_directory(*dir, ec)) return true;
  const int fd = ::open((*dir / marker).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno != EEXIST;
  ::close(fd);
  return true;
}

}  // namespace

std::string damaged_line(std::int64_t id) {
  return "the output file of command " + std::to_string(id) + " is damaged";
}

Result deliver(Context& ctx, const std::vector<Shown>& shown, bool as_array) {
  const Globals& g = ctx.globals;
  // The JSON says it in its records (`output_damaged`); the printed and
  // copied forms hold what could be read, and the run fails with a line
  // for each output that could not.
  auto said_damage = [&]() -> Result {
    bool any = false;
    for (const auto& s : shown) {
      if (!s.output.damaged) continue;
      ctx.error_line(damaged_line(s.row.id));
      any = true;
    }
    if (any) return std::unexpected(BmError{1, {}});
    return {};
  };
  if (g.json) {
    if (as_array) {
      records::Json arr = records::Json::array();
      for (const auto& s : shown) arr.push_back(store_view::shown_json(s));
      ctx.out += records::dump(arr) + "\n";
    } else {
      ctx.out += records::dump(store_view::shown_json(shown.front())) + "\n";
    }
    return {};
  }
  std::vector<std::string> forms;
  for (const auto& s : shown) forms.push_back(s.markdown);
  const std::string text = copy_form::join(forms);
  if (g.print) {
    ctx.out += text + "\n";
    return said_damage();
  }
  auto copied = clipboard::copy(text);
  if (!copied) return std::unexpected(BmError::failure(copied.error()));
  std::vector<copy_form::Summary> summary;
  for (const auto& s : shown) summary.push_back({&s.row, s.shown_cmd, &s.output});
  ctx.err += copy_form::status_line(summary) + " · " + copied->way + "\n";
  if (copied->osc52 && std::getenv("TMUX") && first_time("said-tmux-osc52")) ctx.err += std::string(clipboard::kTmuxHint) + "\n";
  return said_damage();
}

std::function<Result(Context&)> define_copy(CLI::App&, Context&) {
  return [](Context& ctx) -> Result {
    const Globals& g = ctx.globals;
    if (g.version) {
      ctx.out += "bm " BRUMLET_VERSION "\n";
      return {};
    }
    // Each of these picks the commands its own way; given together, one
    // would be dropped without a word.
    const std::pair<bool, const char*> pickers[] = {
        {g.list, "--list"}, {!g.ids.empty(), "--id"}, {g.last.has_value(), "--last"}, {g.back.has_value(), "-N"}};
    std::vector<const char*> given;
    for (const auto& [on, name] : pickers)
      if (on) given.push_back(name);
    // -N with --last counts back from there: the last N up to the Nth previous.
    const bool counted_back = given.size() == 2 && g.last && g.back;
    if (given.size() >= 2 && !counted_back)
      return std::unexpected(BmError::usage(std::string(given[0]) + " and " + given[1] + " do not go together"));
    const store_view::OutputSettings settings = store_view::load_settings();
    if (g.running) return running(ctx, g, settings);
    if (g.list) return list(ctx, g);
    return copy_or_print(ctx, g, settings);
  };
}

}  // namespace brumlet_bm::cli
