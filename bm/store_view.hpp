// How bm finds what a request means: the data directory, "this terminal"
// (BRUMLET_SESSION and BRUMLET_CMD_SEQ, exported by the hook before every
// command), the output settings, and the commands a request names, each
// turned into what is printed or copied. Used by one thread.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bm/cut.hpp"
#include "bm/error.hpp"
#include "bm/output.hpp"
#include "bm/queries.hpp"
#include "bm/records.hpp"

namespace brumlet_bm::store_view {

struct Terminal {
  std::optional<std::string> session;  // BRUMLET_SESSION
  std::optional<std::int64_t> cmd_seq; // BRUMLET_CMD_SEQ: bm's own command
};

Terminal this_terminal();

struct OutputSettings {
  cut::Mode mode = cut::Mode::Smart;
  cut::Settings cut;
};

/// The configuration's `[output]` settings (defaults when it has none) and
/// the user's redaction patterns installed for this process.
OutputSettings load_settings();

/// The store; "nothing recorded yet" when there is none.
std::expected<queries::Reader, BmError> open_store();

/// The data directory, or none when no home directory is known.
std::optional<std::filesystem::path> data_dir();

/// Unix milliseconds now.
std::int64_t now_ms();

/// The finished commands a prompt request means, newest first: skipping the
/// first `skip` candidates, at most `count`. `global` (or no recorded
/// terminal) walks every terminal; otherwise this terminal's commands before
/// bm's own. Commands judged `skip` are never candidates.
std::expected<std::vector<queries::CommandRow>, BmError> previous(queries::Reader& store, const Terminal& here,
                                                                  bool global, std::size_t skip, std::size_t count);

/// A command with its output cut to `mode` and its copy form.
struct Shown {
  queries::CommandRow row;
  output::Output output;
  std::string shown_cmd;  // the command line, redacted
  std::string markdown;
  std::optional<std::uint64_t> snapshot_bytes;  // a running command's output so far
};

Shown show(const queries::Reader& store, queries::CommandRow row, cut::Mode mode, const OutputSettings& settings);
Shown show_output(queries::CommandRow row, output::Output out);

records::Json shown_json(const Shown& shown);

/// Metadata only, for lists: no output is read.
records::Json row_json(const queries::CommandRow& row);

}  // namespace brumlet_bm::store_view
