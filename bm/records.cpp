#include "bm/records.hpp"

#include "bm/secrets.hpp"
#include "bm/verdicts.hpp"

namespace brumlet_bm::records {

std::string status_text(const queries::CommandRow& row) {
  if (row.status == "running") return "running";
  if (row.status == "completed" && row.exit_code) return "exit " + std::to_string(*row.exit_code);
  return "unterminated";
}

bool failed(const queries::CommandRow& row) {
  return row.status == "completed" && row.exit_code && *row.exit_code != 0 && *row.exit_code != 130;
}

Json command(const queries::CommandRow& row, const CommandExtras& extras) {
  Json j;
  j["id"] = row.id;
  j["session"] = row.session;
  // Command lines can carry secrets too (tokens in curl headers, passwords
  // in URLs): they leave bm redacted like the output.
  j["cmd"] = secrets::scrub(row.cmd).text;
  j["cwd"] = row.cwd;
  // The store's CHECK keeps status to these three words.
  j["status"] = row.status;
  j["status_text"] = status_text(row);
  if (row.exit_code && row.status == "completed") j["exit_code"] = *row.exit_code;
  j["started_at_ms"] = row.started_at;
  const bool running = row.status == "running";
  if (!running && row.ended_at) j["ended_at_ms"] = *row.ended_at;
  const std::int64_t end = running ? extras.now_ms : row.ended_at.value_or(row.started_at);
  j["duration_ms"] = static_cast<std::uint64_t>(end > row.started_at ? end - row.started_at : 0);
  if (extras.snapshot_bytes) {
    j["bytes"] = *extras.snapshot_bytes;
    j["has_output"] = *extras.snapshot_bytes > 0;
  } else {
    j["bytes"] = row.bytes;
    j["has_output"] = row.blob.has_value();
  }
  const bool exited_zero = row.status == "completed" && row.exit_code == 0;
  j["skip"] = verdicts::skip(row.cmd, exited_zero);
  const output::Output* out = extras.output;
  j["screen"] = (out && out->alt_screen) || verdicts::screen(row.cmd);
  if (row.branch) j["branch"] = *row.branch;
  if (extras.markdown) j["markdown"] = *extras.markdown;
  if (out) {
    if (out->text) j["text"] = *out->text;
    if (out->original_lines) j["original_lines"] = *out->original_lines;
    if (out->kept_lines) j["kept_lines"] = *out->kept_lines;
    if (out->redactions) j["redactions"] = *out->redactions;
    j["alt_screen"] = out->alt_screen;
    j["binary"] = out->binary;
    if (out->damaged) j["output_damaged"] = true;
  }
  j["truncated"] = row.truncated;
  return j;
}

Json session(const queries::SessionRow& row, Json running, std::optional<Json> last) {
  Json j;
  j["id"] = row.id;
  j["short_id"] = row.id.substr(0, 8);
  j["pid"] = static_cast<std::int32_t>(row.pid);
  if (row.tty) j["tty"] = *row.tty;
  // "unknown" is how the wrapper records a terminal it did not recognise.
  if (row.terminal && *row.terminal != "unknown") j["terminal"] = *row.terminal;
  j["started_at_ms"] = row.started_at;
  if (row.ended_at) j["ended_at_ms"] = *row.ended_at;
  j["running"] = std::move(running);
  if (last) j["last"] = std::move(*last);
  return j;
}

std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace brumlet_bm::records
