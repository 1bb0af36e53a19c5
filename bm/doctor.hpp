// `bm doctor`: what stands between the user and a recorded terminal, from the
// start-up files to recorded output, as a list of checks. The application
// reads the JSON form (`bm --json doctor`) and matches some ids and texts:
// the first "rc" and "recording" checks decide its setup window, a "binary"
// check whose text begins "the rc file runs " and ends ", which is missing"
// offers to point the start-up files at this copy, a "pause" check is the
// pause text ("… for another 1h 59m"). Every other wording is ours.
//
// `gather` reads the environment, the start-up files, the store and the
// configuration; `checks` is a pure function of what it found.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bm/outcome.hpp"
#include "bm/pause_cmd.hpp"
#include "bm/setup.hpp"
#include "core/dropped.hpp"

namespace brumlet_bm::doctor {

enum class Level { Ok, Warn, Fail };

struct Check {
  std::string id;
  Level level = Level::Ok;
  std::string what;
  std::optional<std::string> fix;
};

/// A damaged store that recovery moved aside (`damaged-<ms>/`).
struct MovedAside {
  std::filesystem::path folder;
  std::optional<std::int64_t> commands;  ///< none: its database cannot be read
  std::int64_t output_files = 0;
};

/// How many of the newest commands' output files `look_at_store` reads back.
inline constexpr int kOutputsChecked = 20;

/// What the store holds, for the "recording" check.
struct Recording {
  bool found = false;                   ///< a database exists
  std::optional<std::string> error;     ///< it cannot be read
  std::int64_t commands = 0;
  std::optional<std::int64_t> last_ms;  ///< start of the newest command
  /// Why recording cannot write to it: damaged (SQLite's integrity check) or
  /// not writable by this user.
  std::optional<std::string> unwritable;
  std::filesystem::path data_dir;
  /// Ids among the newest `kOutputsChecked` commands with an output file
  /// whose file is missing or does not decode, newest first.
  std::vector<std::int64_t> damaged_outputs;
  std::vector<MovedAside> moved_aside;  ///< oldest first
  std::vector<brumlet_core::dropped::Dropped> dropped;  ///< oldest first
};

struct Facts {
  setup::Home home;
  std::string login_shell;                       ///< SHELL, else the passwd entry's shell
  std::string running_shell;                     ///< the program of bm's parent (the shell at the prompt)
  std::string path;                              ///< PATH, to find a brumlet-shell run by name
  std::vector<setup::Found> files;               ///< every start-up file setup knows
  Recording recording;
  std::optional<std::string> recording_problem;  ///< no data directory
  pause_cmd::Status pause;
  std::optional<std::string> config_warning;
  std::optional<std::filesystem::path> config_path;
  bool at_prompt = false;                        ///< standard input is a terminal
  std::optional<std::string> brumlet;            ///< BRUMLET of this shell
  std::optional<std::string> session;            ///< BRUMLET_SESSION of this shell
  pause_cmd::Status here_pause;                  ///< `bm pause --here` of this terminal
  std::optional<std::string> saved_key_active;   ///< BRUMLET_SAVED_KEY_ACTIVE
  std::vector<Check> agents;                     ///< bm/agents_check's findings
  std::int64_t now_ms = 0;
};

/// Reads everything the checks need. Never fails: what cannot be read is a
/// finding of its own.
Facts gather();

/// The checks, "rc" first.
std::vector<Check> checks(const Facts& facts);

/// The JSON array the application decodes.
std::string json(const std::vector<Check>& checks);
/// The same for people, one check a line with its fix below.
std::string text(const std::vector<Check>& checks);
/// True when some check is not ok, a warning included (exit status 1).
bool any_not_ok(const std::vector<Check>& checks);

/// What the store holds (a read-only look; nothing is created).
Recording look_at_store(const std::filesystem::path& data_dir);

/// The `damaged-<ms>/` folders of the data directory and what they hold.
std::vector<MovedAside> look_aside(const std::filesystem::path& data_dir);

/// `bm doctor`: the checks on standard output (JSON or text) and exit
/// status 1 when one is not ok.
Outcome command(bool json);

}  // namespace brumlet_bm::doctor
