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

// `matching_lines` over every row from `oldest` up to below `below`, the
// same rows in the same order, with the table cut into spans that any number
// of threads walk at once, each on a connection of its own: a scan of every
// command line is most of a search that finds few. A span stops once the
// newer spans hold `limit`. `result` once every `work` has returned.
class OlderLines {
 public:
  /// `threads`: how many will walk it at most. `ends_process`: the
  /// connections opened here are left to the process's exit.
  OlderLines(std::filesystem::path dir, std::string query, std::int64_t limit, std::int64_t oldest,
             std::int64_t below, unsigned threads, bool ends_process)
      : dir_(std::move(dir)),
        query_(std::move(query)),
        limit_(limit),
        below_(below),
        starts_(span_starts(oldest, below, threads)),
        spans_(starts_.size()),
        ends_process_(ends_process),
        found_(spans_),
        counts_(spans_) {}

  std::size_t spans() const { return spans_; }

  /// Walks spans until none is left: on `mine`, the calling thread's
  /// connection, when given, else on one of its own.
  void work(queries::Reader* mine) {
    if (next_.load() >= spans_) return;
    std::optional<queries::Reader> own;
    queries::Reader* reader = mine;
    if (!mine) {
      auto opened = queries::Reader::open(dir_);
      if (!opened || !*opened) return fail(opened ? BmError::failure("the store went away during the search") : opened.error());
      own = std::move(**opened);
      reader = &*own;
    }
    const bool snapshot = reader->hold_snapshot();
    for (std::size_t k; (k = next_.fetch_add(1)) < spans_;) {
      // Spans are numbered from the newest; the oldest needs no lower bound.
      Span span{starts_[k], k == 0 ? below_ : starts_[k - 1]};
      if (k == spans_ - 1) span.from.reset();
      auto lines = matching_lines(*reader, query_, limit_, span, [&](std::size_t walked) {
        counts_[k] = walked;
        std::size_t newer = 0;
        for (std::size_t i = 0; i < k; ++i) newer += counts_[i];
        return newer < static_cast<std::size_t>(limit_);
      });
      if (!lines) {
        if (snapshot) reader->release_snapshot();
        return fail(lines.error());
      }
      counts_[k] = lines->size();
      found_[k] = std::move(*lines);
    }
    if (snapshot) reader->release_snapshot();
    if (own && ends_process_) std::move(*own).leave_to_exit();
  }

  std::expected<std::vector<queries::CommandRow>, BmError> result() {
    if (failed_) return std::unexpected(*failed_);
    std::vector<queries::CommandRow> out;
    for (auto& part : found_)
      for (auto& row : part)
        if (static_cast<std::int64_t>(out.size()) < limit_) out.push_back(std::move(row));
    return out;
  }

 private:
  static constexpr std::int64_t kLeastSpan = 1024;  // rows: a walk of some tenths of a millisecond

  // Where each span begins, the newest first. One thread walks it whole: a
  // lower bound costs a test on every row. Several take spans that shrink
  // towards the oldest, each a share of what is left: the threads that
  // start late still find work, and the last spans end close together.
  static std::vector<std::int64_t> span_starts(std::int64_t oldest, std::int64_t below, unsigned threads) {
    std::vector<std::int64_t> starts;
    if (threads > 1)
      for (std::int64_t top = below; top - oldest > 2 * kLeastSpan;)
        starts.push_back(top -= std::max(kLeastSpan, (top - oldest) / (2 * std::int64_t{threads})));
    starts.push_back(oldest);
    return starts;
  }

  void fail(BmError error) {
    std::lock_guard lock(failed_lock_);
    if (!failed_) failed_ = std::move(error);
    next_ = spans_;  // the answer is the failure: no span is worth walking
  }

  std::filesystem::path dir_;
  std::string query_;
  std::int64_t limit_, below_;
  std::vector<std::int64_t> starts_;
  std::size_t spans_;
  bool ends_process_;
  std::vector<std::vector<queries::CommandRow>> found_;
  std::vector<std::atomic<std::size_t>> counts_;
  std::atomic<std::size_t> next_{0};
  std::mutex failed_lock_;
  std::optional<BmError> failed_;
};

}  // namespace

std::expected<std::vector<queries::CommandRow>, BmError> lines_below(const std::filesystem::path& dir,
                                                                     const std::string& query, std::int64_t limit,
                                                                     std::int64_t oldest, std::int64_t below,
                                                                     unsigned threads) {
  OlderLines lines(dir, query, limit, oldest, below, threads, false);
  output_search::run_together(static_cast<unsigned>(std::min<std::size_t>(threads, lines.spans())),
                              [&] { lines.work(nullptr); });
  return lines.result();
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
  std::size_t unreadable = 0;                   // outputs searched that could not be read

  if (static_cast<std::int64_t>(rows.size()) < limit && window_start) {
    auto oldest = store->oldest_id();
    if (!oldest) return std::unexpected(oldest.error());
    const unsigned threads = std::min(output_search::idle_cores(), 8u);
    std::optional<OlderLines> older;
    if (*oldest && **oldest < *window_start)
      older.emplace(store->dir(), query, limit - static_cast<std::int64_t>(rows.size()), **oldest, *window_start,
                    threads, ctx.ends_process);
    std::optional<std::expected<std::vector<queries::CommandRow>, BmError>> older_rows;
    std::vector<queries::CommandRow> recent;
    auto newer = [&rows](std::int64_t id) {
      return static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [&](const auto& r) { return r.id > id; }));
    };
    output_search::Limits limits;
    limits.want = static_cast<std::size_t>(limit);
    limits.threads = threads;
    std::optional<output_search::Finder> finder;
    // The search of the outputs, once there is one: helpers take a share of
    // it when no span of the older lines is left. One whose spans run out
    // before this thread has made it waits: this thread may be held up just
    // then (another program's turn on its core), and would then read every
    // output alone.
    std::atomic<output_search::Finder*> outputs_open{nullptr};
    std::atomic<bool> outputs_decided{false};
    {
      // With cores to spare, helpers start on the older lines at once (a
      // thread takes a while to start running) and this thread reads the
      // outputs of the window meanwhile, then joins them on the lines;
      // without, the lines come first, and the outputs only when still
      // needed. The lines are most of the work: every row of the table,
      // where outputs are at most the window's.
      std::optional<output_search::Together> helpers;
      if (older && threads >= 2) {
        helpers.emplace(threads - 1, [&] {
          older->work(nullptr);
          outputs_decided.wait(false);
          if (auto* outputs = outputs_open.load()) outputs->work();
        }, ctx.ends_process);
        if (!helpers->started()) helpers.reset();
      }
      // Decided on every way out of this block, before the helpers are
      // waited for.
      struct Decided {
        std::atomic<bool>& flag;
        ~Decided() {
          flag = true;
          flag.notify_all();
        }
      } decided{outputs_decided};
      queries::Scope finished;
      finished.finished_only = true;
      auto newest = store->newest(finished, kOutputWindow);
      if (!newest) return std::unexpected(newest.error());
      recent = std::move(*newest);
      // (A command forgotten meanwhile would widen the window: the lines
      // below its start are being searched already.)
      std::erase_if(recent, [&](const auto& row) {
        return row.id < *window_start ||
               std::any_of(rows.begin(), rows.end(), [&](const auto& r) { return r.id == row.id; });
      });
      if (older && !helpers) {
        older->work(&*store);
        older_rows = older->result();
      }
      const bool enough_lines =
          older_rows && *older_rows && static_cast<std::int64_t>(rows.size() + (*older_rows)->size()) >= limit;
      if (!enough_lines) finder.emplace(store->dir(), recent, query, limits, newer);
      if (helpers) {  // then the lines are not walked yet: the outputs are needed
        // The outputs first, while the helpers still start: then one reader
        // of outputs (its buffers and decompressor, their first pages) reads
        // most of them, where each helper would set up its own for a few;
        // and the lines' spans, which shrink towards the oldest, end the
        // search close together, where a whole output each would not.
        outputs_open = &*finder;
        outputs_decided = true;
        outputs_decided.notify_all();
        finder->work();
        older->work(&*store);
        helpers->wait();
      } else if (finder) {
        finder->run(older ? 1 : threads, ctx.ends_process);
      }
    }
    if (older && !older_rows) older_rows = older->result();
    if (older_rows) {
      if (!*older_rows) return std::unexpected(older_rows->error());
      for (auto& row : **older_rows) rows.push_back(std::move(row));
    }
    std::vector<output_search::Match> outputs;
    if (finder) {
      outputs = finder->matches();
      unreadable = finder->unreadable();
    }
    if (static_cast<std::int64_t>(rows.size()) < limit) {
      for (auto& match : outputs) {
        auto row = std::find_if(recent.begin(), recent.end(), [&](const auto& r) { return r.id == match.id; });
        matched[match.id] = std::move(match.line);
        rows.push_back(std::move(*row));
      }
      std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.id > b.id; });
      if (static_cast<std::int64_t>(rows.size()) > limit) rows.resize(static_cast<size_t>(limit));
    }
  }

  // Its pages, mapped by the walk of the lines, go back with the process's.
  if (ctx.ends_process) std::move(*store).leave_to_exit();
  if (ctx.globals.json) {
    records::Json arr = records::Json::array();
    for (const auto& row : rows) arr.push_back(store_view::row_json(row));
    ctx.out += records::dump(arr) + "\n";
    return {};
  }
  // Said, so that an output that holds the text but cannot be read is not
  // taken for one that does not hold it.
  if (unreadable > 0)
    ctx.err += copy_form::thousands(unreadable) + (unreadable == 1 ? " output" : " outputs") +
               " could not be read and went unsearched: " + (unreadable == 1 ? "its file is" : "their files are") +
               " damaged (bm doctor names them)\n";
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
