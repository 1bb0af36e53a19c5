#include "bm/search_cmd.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <map>
#include <memory>

#include "bm/blob_file.hpp"
#include "bm/list_rows.hpp"
#include "bm/secrets.hpp"
#include "bm/store_view.hpp"

namespace brumlet_bm::cli {
namespace {

constexpr std::int64_t kOutputWindow = 200;

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The output bytes without escape sequences and control characters, ASCII
// lower-cased: a cheap first look before the full replay. Text a terminal
// shows is contiguous in these bytes unless the program moved the cursor
// inside a word, which search may then miss.
std::string plain_lower(const brumlet_core::blob::Blob& blob) {
  std::string out;
  enum { Text, Esc, Csi, Osc, OscEsc } state = Text;
  for (const auto& ev : blob.events) {
    const auto* b = std::get_if<brumlet_core::blob::BlobEvent::Bytes>(&ev.value);
    if (!b) continue;
    for (unsigned char c : b->data) {
      switch (state) {
        case Text:
          if (c == 0x1b) state = Esc;
          else if (c == '\n' || c >= 0x20) out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c));
          break;
        case Esc:
          state = c == '[' ? Csi : c == ']' ? Osc : Text;
          break;
        case Csi:
          if (c >= 0x40 && c <= 0x7e) state = Text;
          break;
        case Osc:
          if (c == 0x07) state = Text;
          else if (c == 0x1b) state = OscEsc;
          break;
        case OscEsc:
          state = c == '\\' ? Text : Osc;
          break;
      }
    }
  }
  return out;
}

Result search(Context& ctx, const std::string& query, std::int64_t limit) {
  if (limit < 1) return std::unexpected(BmError::usage("-n needs a count of at least 1"));
  auto store = store_view::open_store();
  if (!store) return std::unexpected(store.error());
  auto found = store->search_commands(query, limit);
  if (!found) return std::unexpected(found.error());
  std::vector<queries::CommandRow> rows = std::move(*found);
  std::map<std::int64_t, std::string> matched;  // id → the output line that matched

  if (static_cast<std::int64_t>(rows.size()) < limit && !query.empty()) {
    // Output is searched as the user would see it (rendered and redacted):
    // a secret cannot be found by guessing it.
    queries::Scope finished;
    finished.finished_only = true;
    auto recent = store->newest(finished, kOutputWindow);
    if (!recent) return std::unexpected(recent.error());
    const std::string needle = ascii_lower(query);
    for (auto& row : *recent) {
      // Newest first: once `limit` matches are at least this new, no older
      // output can make the list.
      const auto newer = std::count_if(rows.begin(), rows.end(), [&](const auto& r) { return r.id >= row.id; });
      if (newer >= limit) break;
      if (!row.blob) continue;
      if (std::any_of(rows.begin(), rows.end(), [&](const auto& r) { return r.id == row.id; })) continue;
      auto blob = blob_file::read(store->dir() / "blobs" / *row.blob);
      if (!blob || plain_lower(*blob).find(needle) == std::string::npos) continue;
      auto shown = output::render(*blob);
      if (!shown.text) continue;
      const std::string lower = ascii_lower(*shown.text);
      const std::size_t at = lower.find(needle);
      if (at == std::string::npos) continue;
      const std::size_t from = shown.text->rfind('\n', at);
      const std::size_t begin = from == std::string::npos ? 0 : from + 1;
      matched[row.id] = shown.text->substr(begin, shown.text->find('\n', at) - begin);
      rows.push_back(std::move(row));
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

}  // namespace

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
