#include "bm/search_cmd.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "bm/copy_form.hpp"
#include "bm/list_rows.hpp"
#include "bm/output_search.hpp"
#include "bm/secrets.hpp"
#include "bm/store_view.hpp"
#include "bm/verdicts.hpp"

namespace brumlet_bm::cli {
namespace {

constexpr std::int64_t kOutputWindow = 200;

// Row ids from `from` up to below `below`; an absent end is open.
struct Span {
  std::optional<std::int64_t> from, below;
};

// Command lines holding the query once redacted, newest first, at most
// `limit`, within `span`; running bm invocations (this search among them)
// left out. The store's LIKE narrows the candidates; the redacted form
// decides. `go_on`, when given, is asked before each page with the count
// found so far; false ends the walk there.
std::expected<std::vector<queries::CommandRow>, BmError> matching_lines(
    queries::Reader& store, const std::string& query, std::int64_t limit, Span span,
    const std::function<bool(std::size_t found)>& go_on = {}) {
  const std::string needle = output_search::ascii_lower(query);
  std::vector<queries::CommandRow> rows;
  std::optional<std::int64_t> before = span.below;
  const std::int64_t page = std::clamp<std::int64_t>(limit * 2, 50, 1000);
  while (static_cast<std::int64_t>(rows.size()) < limit) {
    if (go_on && !go_on(rows.size())) break;
    auto found = store.search_commands(query, page, before, span.from);
    if (!found) return std::unexpected(found.error());
    for (auto& row : *found) {
      if (row.status == "running" && verdicts::is_bm_invocation(row.cmd)) continue;
      if (output_search::ascii_lower(secrets::scrub(row.cmd).text).find(needle) == std::string::npos) continue;
      rows.push_back(std::move(row));
      if (static_cast<std::int64_t>(rows.size()) == limit) break;
    }
    if (static_cast<std::int64_t>(found->size()) < page) break;
    before = found->back().id;
  }
  return rows;
}

// `matching_lines` over every row below `below`, the same rows in the same
// order, with the table cut into spans walked at once by `threads` threads,
// each on a connection of its own: a scan of every command line is most of
// a search that finds few. A span stops once the newer spans hold `limit`.
// `mine`, when given, is the calling thread's connection. `ends_process`:
// the connections opened here are left to the process's exit. `after`, when
// given, is a share of other work each thread takes once no span is left.
std::expected<std::vector<queries::CommandRow>, BmError> older_lines(const std::filesystem::path& dir,
                                                                     const std::string& query, std::int64_t limit,
                                                                     std::int64_t oldest, std::int64_t below,
                                                                     unsigned threads, queries::Reader* mine,
                                                                     bool ends_process,
                                                                     const std::function<void()>& after = {}) {
  constexpr std::int64_t kLeastSpan = 4096;  // rows: fewer cost less than a connection of their own
  const std::int64_t rows = below - oldest;
  // One thread walks it whole: a lower bound costs a test on every row.
  const auto spans = static_cast<std::size_t>(
      threads <= 1 ? 1 : std::clamp<std::int64_t>(rows / kLeastSpan, 1, static_cast<std::int64_t>(threads) * 2));
  std::vector<std::vector<queries::CommandRow>> found(spans);
  std::vector<std::atomic<std::size_t>> counts(spans);
  std::atomic<std::size_t> next{0};
  std::mutex failed_lock;
  std::optional<BmError> failed;
  const auto caller = std::this_thread::get_id();
  auto work = [&] {
    std::optional<queries::Reader> own;
    queries::Reader* reader = mine;
    if (!mine || std::this_thread::get_id() != caller) {
      auto opened = queries::Reader::open(dir);
      if (!opened || !*opened) {
        std::lock_guard lock(failed_lock);
        if (!failed) failed = opened ? BmError::failure("the store went away during the search") : opened.error();
        return;
      }
      own = std::move(**opened);
      reader = &*own;
    }
    for (std::size_t k; (k = next.fetch_add(1)) < spans;) {
      // Spans are numbered from the newest; each is an equal share of the
      // ids, and the oldest needs no lower bound.
      Span span{oldest + rows * static_cast<std::int64_t>(spans - k - 1) / static_cast<std::int64_t>(spans),
                oldest + rows * static_cast<std::int64_t>(spans - k) / static_cast<std::int64_t>(spans)};
      if (k == spans - 1) span.from.reset();
      auto lines = matching_lines(*reader, query, limit, span, [&](std::size_t walked) {
        counts[k] = walked;
        std::size_t newer = 0;
        for (std::size_t i = 0; i < k; ++i) newer += counts[i];
        return newer < static_cast<std::size_t>(limit);
      });
      if (!lines) {
        std::lock_guard lock(failed_lock);
        if (!failed) failed = lines.error();
        return;
      }
      counts[k] = lines->size();
      found[k] = std::move(*lines);
    }
    if (own && ends_process) std::move(*own).leave_to_exit();
    own.reset();
    if (after) after();
  };
  output_search::run_together(static_cast<unsigned>(std::min<std::size_t>(threads, spans)), work);
  if (failed) return std::unexpected(*failed);
  std::vector<queries::CommandRow> out;
  for (auto& part : found)
    for (auto& row : part)
      if (static_cast<std::int64_t>(out.size()) < limit) out.push_back(std::move(row));
  return out;
}

}  // namespace

std::expected<std::vector<queries::CommandRow>, BmError> lines_below(const std::filesystem::path& dir,
                                                                     const std::string& query, std::int64_t limit,
                                                                     std::int64_t oldest, std::int64_t below,
                                                                     unsigned threads) {
  return older_lines(dir, query, limit, oldest, below, threads, nullptr, false);
}

Result search(Context& ctx, const std::string& query, std::int64_t limit) {
  if (limit < 1) return std::unexpected(BmError::usage("-n needs a count of at least 1"));
  (void)store_view::load_settings();  // the user's redaction patterns: what they hide is not found
  auto store = store_view::open_store();
  if (!store) return std::unexpected(store.error());

  // The newest command lines that match come first, and outputs are read
  // only while they are fewer than the limit: then every command line of
  // the store is searched, and those below the window of outputs take long
  // to search, so they are searched while the outputs are. Outputs count
  // only when all the command lines that match stay under the limit.
  std::optional<std::int64_t> window_start;  // the oldest id of the window of outputs
  if (!query.empty()) {
    auto start = store->oldest_of_newest_finished(kOutputWindow);
    if (!start) return std::unexpected(start.error());
    window_start = *start;
  }
  auto found = matching_lines(*store, query, limit, Span{window_start, std::nullopt});
  if (!found) return std::unexpected(found.error());
  std::vector<queries::CommandRow> rows = std::move(*found);
  std::map<std::int64_t, std::string> matched;  // id → the output line that matched

  if (static_cast<std::int64_t>(rows.size()) < limit && window_start) {
    auto oldest = store->oldest_id();
    if (!oldest) return std::unexpected(oldest.error());
    const unsigned idle = output_search::idle_cores();
    unsigned scanners = 0;
    std::optional<std::expected<std::vector<queries::CommandRow>, BmError>> older;
    // The search of the outputs, once there is one: the scan's threads
    // take a share of it when no span is left.
    std::atomic<output_search::Finder*> outputs_open{nullptr};
    std::thread scan;
    const std::int64_t need = limit - static_cast<std::int64_t>(rows.size());
    if (*oldest && **oldest < *window_start) {
      auto search_older = [&, need](unsigned threads, queries::Reader* mine) {
        older = older_lines(store->dir(), query, need, **oldest, *window_start, threads, mine, ctx.ends_process, [&] {
          if (auto* finder = outputs_open.load()) finder->work();
        });
      };
      // With a core to spare the older lines are searched while the outputs
      // are; without, first, and the outputs only when still needed. The
      // lines are most of the work (every row of the table, where outputs
      // are at most the window's): most of the spare cores walk them.
      if (idle >= 2) {
        scanners = std::min(idle - std::max(1u, idle / 4), 8u);
        try {
          scan = std::thread(search_older, scanners, nullptr);
        } catch (const std::system_error&) {
          scanners = 0;
        }
      }
      if (!scan.joinable()) search_older(1, &*store);
    }
    const bool enough_lines =
        older && *older && static_cast<std::int64_t>(rows.size() + (*older)->size()) >= limit;

    queries::Scope finished;
    finished.finished_only = true;
    auto recent = store->newest(finished, kOutputWindow);
    if (!recent) {
      if (scan.joinable()) scan.join();
      return std::unexpected(recent.error());
    }
    // (A command forgotten meanwhile would widen the window: the lines below
    // its start are being searched already.)
    std::erase_if(*recent, [&](const auto& row) {
      return row.id < *window_start ||
             std::any_of(rows.begin(), rows.end(), [&](const auto& r) { return r.id == row.id; });
    });
    auto newer = [&rows](std::int64_t id) {
      return static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [&](const auto& r) { return r.id > id; }));
    };
    output_search::Limits limits;
    limits.want = static_cast<std::size_t>(limit);
    limits.threads = std::max(1u, idle - std::min(idle, scanners));  // the scan's threads are busy
    output_search::Finder finder(store->dir(), *recent, query, limits, newer);
    if (!enough_lines) {
      outputs_open = &finder;
      finder.run(limits.threads);
    }
    if (scan.joinable()) scan.join();
    std::vector<output_search::Match> outputs = finder.matches();
    if (older) {
      if (!*older) return std::unexpected(older->error());
      for (auto& row : **older) rows.push_back(std::move(row));
    }
    if (static_cast<std::int64_t>(rows.size()) < limit) {
      for (auto& match : outputs) {
        auto row = std::find_if(recent->begin(), recent->end(), [&](const auto& r) { return r.id == match.id; });
        matched[match.id] = std::move(match.line);
        rows.push_back(std::move(*row));
      }
      std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.id > b.id; });
      if (static_cast<std::int64_t>(rows.size()) > limit) rows.resize(static_cast<size_t>(limit));
    }
  }

  if (ctx.globals.json) {
    records::Json arr = records::Json::array();
    for (const auto& row : rows) arr.push_back(store_view::row_json(row));
    ctx.out += records::dump(arr) + "\n";
    return {};
  }
  if (rows.empty()) return std::unexpected(BmError::failure("no command matches \"" + query + "\""));
  const auto style = list_rows::Style::from_env();
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    ctx.out += list_rows::line(*it, secrets::scrub(it->cmd).text, style) + "\n";
    if (auto m = matched.find(it->id); m != matched.end()) ctx.out += list_rows::match_line(m->second, style) + "\n";
  }
  return {};
}

std::function<Result(Context&)> define_search(CLI::App& sub, Context&) {
  auto limit = std::make_shared<std::int64_t>(20);
  sub.description("Find a command by its text, or by its output among the last 200");
  sub.footer("QUERY is the word right after search, taken as typed: bm search -rf finds rm -rf.");
  sub.add_option("-n", *limit, "At most N results (default 20)")->type_name("COUNT");
  return [limit](Context& ctx) -> Result {
    if (!ctx.operand) return std::unexpected(BmError::usage("search needs a query: what to find (bm search make)"));
    return search(ctx, *ctx.operand, *limit);
  };
}

}  // namespace brumlet_bm::cli
