#include "bm/search_cmd.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <map>
#include <memory>

#include "bm/copy_form.hpp"
#include "bm/list_rows.hpp"
#include "bm/output_search.hpp"
#include "bm/secrets.hpp"
#include "bm/store_view.hpp"
#include "bm/verdicts.hpp"

namespace brumlet_bm::cli {
namespace {

constexpr std::int64_t kOutputWindow = 200;

// Command lines holding the query once redacted, newest first, at most
// `limit`; running bm invocations (this search among them) left out. The
// store's LIKE narrows the candidates; the redacted form decides.
std::expected<std::vector<queries::CommandRow>, BmError> matching_lines(queries::Reader& store,
                                                                        const std::string& query,
                                                                        std::int64_t limit) {
  const std::string needle = output_search::ascii_lower(query);
  std::vector<queries::CommandRow> rows;
  std::optional<std::int64_t> before;
  const std::int64_t page = std::clamp<std::int64_t>(limit * 2, 50, 1000);
  while (static_cast<std::int64_t>(rows.size()) < limit) {
    auto found = store.search_commands(query, page, before);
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

}  // namespace

Result search(Context& ctx, const std::string& query, std::int64_t limit) {
  if (limit < 1) return std::unexpected(BmError::usage("-n needs a count of at least 1"));
  (void)store_view::load_settings();  // the user's redaction patterns: what they hide is not found
  auto store = store_view::open_store();
  if (!store) return std::unexpected(store.error());
  auto found = matching_lines(*store, query, limit);
  if (!found) return std::unexpected(found.error());
  std::vector<queries::CommandRow> rows = std::move(*found);
  std::map<std::int64_t, std::string> matched;  // id → the output line that matched

  if (static_cast<std::int64_t>(rows.size()) < limit && !query.empty()) {
    queries::Scope finished;
    finished.finished_only = true;
    auto recent = store->newest(finished, kOutputWindow);
    if (!recent) return std::unexpected(recent.error());
    std::erase_if(*recent, [&](const auto& row) {
      return std::any_of(rows.begin(), rows.end(), [&](const auto& r) { return r.id == row.id; });
    });
    auto newer = [&rows](std::int64_t id) {
      return static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [&](const auto& r) { return r.id > id; }));
    };
    output_search::Limits limits;
    limits.want = static_cast<std::size_t>(limit);
    for (auto& match : output_search::find(store->dir(), *recent, query, limits, newer)) {
      auto row = std::find_if(recent->begin(), recent->end(), [&](const auto& r) { return r.id == match.id; });
      matched[match.id] = std::move(match.line);
      rows.push_back(std::move(*row));
    }
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.id > b.id; });
    if (static_cast<std::int64_t>(rows.size()) > limit) rows.resize(static_cast<size_t>(limit));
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
