/*
 * Gathers what bm's commands need before they print: the terminal's identity from the environment,
 * the configured cut settings, an open store and the command rows. Rows then flow one way:
 * previous reads and filters them, show attaches the cut output and the scrubbed command line, and
 * shown_json or row_json turns the result into JSON. Failures to reach the store travel as BmError
 * in std::expected for the caller to report.
 */
#include "bm/store_view.hpp"

#include <chrono>
#include <cstdlib>

#include "bm/copy_form.hpp"
#include "bm/secrets.hpp"
#include "bm/verdicts.hpp"
#include "core/config.hpp"
#include "core/store.hpp"

namespace brumlet_bm::store_view {
namespace {

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  // An empty variable counts as unset, so an empty BRUMLET_SESSION never becomes a session to
  // filter by.
  if (!v || !*v) return std::nullopt;
  return std::string(v);
}

// Unsigned decimal with an optional leading "+", as the wrapper writes it.
std::optional<std::int64_t> env_number(const char* name) {
  auto v = env(name);
  if (!v) return std::nullopt;
  std::string_view s = *v;
  if (s.starts_with('+')) s.remove_prefix(1);
  // Eighteen digits at most keep n * 10 + digit inside int64, whose maximum has nineteen. "+42"
  // gives 42; a lone "+", "-1" or "4x" gives no number at all.
  if (s.empty() || s.size() > 18) return std::nullopt;
  std::int64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

Terminal this_terminal() { return Terminal{env("BRUMLET_SESSION"), env_number("BRUMLET_CMD_SEQ")}; }

std::optional<std::filesystem::path> data_dir() { return brumlet_core::store::default_dir(); }

OutputSettings load_settings() {
  namespace config = brumlet_core::config;
  // Problems with the file are doctor's to report; the defaults apply.
  const config::Config c = config::load(config::default_path()).config;
  // A side effect on the whole process: the patterns are not part of the settings returned.
  secrets::install_user_patterns(c.patterns);
  OutputSettings s;
  s.mode = c.mode == config::OutputMode::Full     ? cut::Mode::Full
           : c.mode == config::OutputMode::Errors ? cut::Mode::Errors
                                                  : cut::Mode::Smart;
  s.cut.max_chars = c.max_chars;
  s.cut.head_lines = c.head_lines;
  s.cut.tail_lines = c.tail_lines;
  s.cut.context_lines = c.context_lines;
  return s;
}

std::expected<queries::Reader, BmError> open_store() {
  auto dir = data_dir();
  if (!dir) return std::unexpected(nothing_recorded());
  auto reader = queries::Reader::open(*dir);
  if (!reader) return std::unexpected(reader.error());
  // The open can succeed and still hold no reader; callers see that as the same error as a missing
  // data directory.
  if (!*reader) return std::unexpected(nothing_recorded());
  return std::move(**reader);
}

std::int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::expected<std::vector<queries::CommandRow>, BmError> previous(queries::Reader& store, const Terminal& here,
                                                                  bool global, std::size_t skip, std::size_t count) {
  queries::Scope scope;
  scope.finished_only = true;
  // Without a session the scope stays open to every terminal, as if `global` were set.
  if (!global && here.session) {
    scope.session = here.session;
    scope.below_seq = here.cmd_seq;
  }
  std::vector<queries::CommandRow> out;
  std::optional<std::int64_t> before;
  // Walk back in pages: most commands are not skipped, so one page is the
  // usual cost.
  const std::int64_t page = static_cast<std::int64_t>(std::min<std::size_t>(skip + count + 8, 500));
  // With skip 0 and count 1 a page is 9 rows: the 8 spare ones stand in for rows dropped below.
  while (out.size() < count) {
    auto rows = store.newest(scope, page, before);
    if (!rows) return std::unexpected(rows.error());
    for (auto& row : *rows) {
      const bool exited_zero = row.status == "completed" && row.exit_code == 0;
      if (verdicts::skip(row.cmd, exited_zero)) continue;
      // Only candidates use up `skip`. For `clear`, `make`, `ls` (newest first, all exited 0) with
      // skip 1 and count 1, `clear` is dropped, `make` is skipped and `ls` is returned.
      if (skip > 0) {
        --skip;
        continue;
      }
      out.push_back(std::move(row));
      if (out.size() == count) break;
    }
    // A short page means nothing older is left, so the result may hold fewer than `count` rows, or
    // none, without an error.
    if (rows->size() < static_cast<std::size_t>(page)) break;
    before = rows->back().id;
  }
  return out;
}

Shown show_output(queries::CommandRow row, output::Output out) {
  Shown s;
  s.shown_cmd = secrets::scrub(row.cmd).text;
  s.markdown = copy_form::markdown(row, s.shown_cmd, out.text);
  // Moved last, because the copy form above still reads the row and the output's text.
  s.row = std::move(row);
  s.output = std::move(out);
  return s;
}

Shown show(const queries::Reader& store, queries::CommandRow row, cut::Mode mode, const OutputSettings& settings) {
  output::Output out;
  if (row.blob) out = output::from_file(store.dir(), *row.blob, row.blob_bytes, mode, settings.cut);
  return show_output(std::move(row), std::move(out));
}

records::Json shown_json(const Shown& shown) {
  records::CommandExtras extras;
  // A pointer into `shown`, not a copy; it is needed only until the call below returns.
  extras.output = &shown.output;
  extras.markdown = shown.markdown;
  extras.now_ms = now_ms();
  extras.snapshot_bytes = shown.snapshot_bytes;
  return records::command(shown.row, extras);
}

records::Json row_json(const queries::CommandRow& row) {
  records::CommandExtras extras;
  extras.now_ms = now_ms();
  return records::command(row, extras);
}

}  // namespace brumlet_bm::store_view
