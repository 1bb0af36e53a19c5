/*
 * Reports whether shell recording is set up and working. gather() looks at the environment, the
 * start-up files, the store and the pauses once and puts what it finds into Facts; checks() passes
 * those Facts to one function per topic, each of which appends its findings to a shared list.
 * json() and text() render that list, and command() ties the steps together and sets the exit
 * status. The store is only read here, also when it is damaged, and problems found on the way
 * become findings rather than ending the run.
 */
#include "bm/doctor.hpp"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>

#include <sqlite3.h>

#include "bm/agents_check.hpp"
#include "bm/blob_file.hpp"
#include "bm/copy_form.hpp"
#include "bm/dotfile.hpp"
#include "bm/peek.hpp"
#include "core/config.hpp"
#include "core/hooks.hpp"
#include "core/store.hpp"
#include "core/store/sql.hpp"

namespace brumlet_bm::doctor {
namespace {

namespace fs = std::filesystem;
using brumlet_core::hooks::Shell;

constexpr std::string_view kNothingRecorded = "nothing recorded yet";

// Keeps an unset variable apart from an empty one: terminal_checks() takes an unset BRUMLET as an
// unrecorded terminal.
std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

std::string shown(const fs::path& p, const Facts& f) { return dotfile::shown(p, f.home.home); }

// The early block is told from the late one by this option in its text. rc_check() and
// bash_login_check() take its presence as proof that a file starts the recorder.
bool is_early(std::string_view block) { return block.find("--should-wrap") != std::string_view::npos; }

// The shell a login shell path names ("/usr/bin/nu" is nushell).
std::optional<Shell> shell_of(const std::string& login_shell) {
  const std::string name = fs::path(login_shell).filename().string();
  return Shell::parse(name);
}

// The blocks setup would write now for the program and key `found` names.
std::vector<std::string> expected_blocks(const setup::Found& found, const std::string& program,
                                         const std::optional<std::string>& key) {
  if (found.target.login_file) return {setup::bash_login_block()};
  const fs::path bin = fs::path(program).parent_path();
  // A missing key, or one that valid_saved_key() refuses, is replaced by the default, so the file
  // is then compared with blocks that carry the default key.
  const std::string k = key && setup::valid_saved_key(*key) ? *key : std::string(setup::kDefaultSavedKey);
  return {setup::early_block(found.target.shell, bin), setup::late_block(found.target.shell, bin, k)};
}

// A shell recorded without start-up lines: scripts/run starts one with the
// hook loaded from a start-up file of its own.
bool recorded_here(const Facts& f) {
  return f.brumlet && *f.brumlet != "fallback" && f.session && !f.session->empty();
}

void rc_check(const Facts& f, std::vector<Check>& out) {
  // The shell bm was typed in decides, else the login shell: `bash` typed
  // in a zsh terminal needs ~/.bashrc.
  const std::string& program = shell_of(f.running_shell) ? f.running_shell : f.login_shell;
  // A running program that is no known shell, such as a script runner that started bm, has already
  // been passed over for the login shell. So an empty result here means that neither of them is
  // known.
  const auto shell = shell_of(program);
  const std::string name = fs::path(program).filename().string();
  if (!shell) {
    out.push_back({"rc", Level::Warn,
                   "your shell" + (name.empty() ? std::string() : " (" + name + ")") +
                       " is not one that Brumlet records: bash, zsh, fish or nushell",
                   "use one of those in your terminal; bm setup writes their start-up lines"});
  }
  // True only for the first file in `order`, and only when the shell is known. That file is judged
  // as the running shell's own, where a missing recorder is a failure; for other shells' files it
  // is a warning.
  bool first = shell.has_value();
  // The running shell's file first (the application reads the first "rc"),
  // then every other shell's file that exists.
  std::vector<const setup::Found*> order;
  // The running shell's file is listed even when it does not exist, so that its absence is
  // reported. Other shells' files count only when they exist, as nobody needs lines for a shell
  // that is not set up.
  for (const setup::Found& found : f.files)
    if (shell && found.target.shell == *shell && !found.target.login_file) order.push_back(&found);
  for (const setup::Found& found : f.files)
    if ((!shell || found.target.shell != *shell) && !found.target.login_file && found.exists) order.push_back(&found);
  // gather() leaves `files` empty when it finds no home folder, and then there is nothing to
  // examine.
  if (first && order.empty()) {
    out.push_back({"rc", Level::Fail, "no home folder: the start-up files cannot be found", "set HOME"});
    return;
  }
  for (const setup::Found* found : order) {
    const bool running = first;
    first = false;
    const std::string file = shown(found->target.path, f);
    const std::string sh(found->target.shell.name());
    if (found->error) {
      out.push_back({"rc", running ? Level::Fail : Level::Warn, *found->error, "mend the file by hand, then run bm setup"});
    } else if (std::ranges::any_of(found->blocks, is_early)) {
      // A file that could not be read was handled above, so its blocks are not consulted.
      out.push_back({"rc", Level::Ok, file + " starts Brumlet's recorder in new " + sh + " shells", {}});
    } else if (running && recorded_here(f)) {
      out.push_back({"rc", Level::Warn,
                     "this terminal is recorded for this run only: " + file +
                         " does not start Brumlet's recorder, so new terminals are not recorded",
                     "run bm setup to record every new terminal"});
    } else if (running) {
      out.push_back({"rc", Level::Fail, file + " does not start Brumlet's recorder",
                     "run bm setup, then open a new terminal"});
    } else {
      out.push_back({"rc", Level::Warn, file + " does not start Brumlet's recorder: new " + sh + " shells are not recorded",
                     "run bm setup, then open a new terminal"});
    }
  }
}

// Looks at what the blocks say rather than whether they exist: are they known, current, and do
// they name a program that is there? One file can give several findings, for example both rc_bin
// and rc_version. Files without blocks or with an error are left to rc_check().
void block_checks(const Facts& f, std::vector<Check>& out) {
  std::set<std::string> programs_seen;
  for (const setup::Found& found : f.files) {
    if (found.blocks.empty() || found.error) continue;
    const std::string file = shown(found.target.path, f);
    std::optional<std::string> program, key;
    for (const std::string& b : found.blocks) {
      setup::BlockFacts bf = setup::facts(found.target.shell, b);
      // The first block that names a program or a key decides for the whole file; a difference in
      // a later block shows up in the comparison with expected_blocks().
      if (!program) program = bf.shell_program;
      if (!key) key = bf.saved_key;
    }
    if (!found.target.login_file && !program) {
      out.push_back({"rc_version", Level::Warn, file + " holds Brumlet lines this version does not know",
                     "run bm setup to write them again"});
      // Leaves the file here, or the comparison below would report it a second time under the same
      // id.
      continue;
    }
    if (program && program->find('/') == std::string::npos) {
      out.push_back({"rc_bin", Level::Warn,
                     file + " runs Brumlet's recorder from wherever PATH finds it, which may be another copy",
                     "run bm setup to point it at this copy"});
    }
    // Whole lists are compared, so a changed text, a missing block, an extra one or another order
    // all count as a difference.
    if (found.blocks != expected_blocks(found, program.value_or(""), key)) {
      out.push_back({"rc_version", Level::Warn, file + " holds Brumlet lines written by another version",
                     "run bm setup to update them"});
    }
    // insert() gives false for a program already seen: when ~/.bashrc and ~/.zshrc both run the
    // same one, it is looked up and reported once, under the first file.
    if (!program || !programs_seen.insert(*program).second) continue;
    // A bare name is searched for in the PATH that bm was started with, a name with a slash is
    // tested as a path.
    const bool by_name = program->find('/') == std::string::npos;
    const bool present = by_name ? brumlet_core::hooks::find_in_path(f.path, *program).has_value()
                                 : brumlet_core::hooks::is_program(*program);
    if (present) {
      out.push_back({"binary", Level::Ok, "the rc file runs " + *program, {}});
    } else {
      out.push_back({"binary", Level::Fail, "the rc file runs " + *program + ", which is missing",
                     "run bm setup from the copy of Brumlet you use now to point " + file + " at it"});
    }
  }
}

void bash_login_check(const Facts& f, std::vector<Check>& out) {
  const auto bashrc = std::ranges::find_if(f.files, [](const setup::Found& x) {
    return x.target.shell == Shell::Bash && !x.target.login_file;
  });
  // If ~/.bashrc itself does not start the recorder, loading it from the login file would not
  // help, and rc_check() reports that case.
  if (bashrc == f.files.end() || !std::ranges::any_of(bashrc->blocks, is_early)) return;
  const auto login = std::ranges::find_if(f.files, [](const setup::Found& x) { return x.target.login_file; });
  if (login == f.files.end()) return;
  const std::string file = shown(login->target.path, f);
  // Two ways count: the file's own text loads ~/.bashrc, or it holds exactly the block that setup
  // writes for login shells.
  const bool loads = login->exists && !login->error &&
                     (setup::sources_bashrc(login->text) ||
                      std::ranges::find(login->blocks, setup::bash_login_block()) != login->blocks.end());
  if (loads) {
    out.push_back({"bash_login", Level::Ok, "bash login shells (ssh, the console) load ~/.bashrc through " + file, {}});
  } else {
    out.push_back({"bash_login", Level::Warn,
                   "bash login shells (ssh, the console) read " + file + ", which does not load ~/.bashrc: they are not recorded",
                   "run bm setup"});
  }
}

// Adds exactly one finding. The tests run from the most basic problem to the mildest, and the
// first that applies returns, so an unreadable store is not also called empty.
void recording_check(const Facts& f, std::vector<Check>& out) {
  const std::string fix = "open a new terminal and run any command; terminals that were open before the setup are not recorded";
  if (f.recording_problem) {
    out.push_back({"recording", Level::Fail, std::string(kNothingRecorded) + " (" + *f.recording_problem + ")", fix});
    return;
  }
  if (f.recording.error) {
    out.push_back({"recording", Level::Fail, "the store cannot be read: " + *f.recording.error, {}});
    return;
  }
  if (f.recording.unwritable) {
    out.push_back({"recording", Level::Fail, "the store cannot be written: " + *f.recording.unwritable,
                   "move " + shown(f.recording.data_dir / "db.sqlite", f) +
                       " and its -wal and -shm files aside: the next terminal starts a new store"});
    return;
  }
  if (!f.recording.found || f.recording.commands == 0) {
    out.push_back({"recording", Level::Fail, std::string(kNothingRecorded), fix});
    return;
  }
  std::string what = copy_form::thousands(static_cast<std::uint64_t>(f.recording.commands)) +
                     (f.recording.commands == 1 ? " command recorded" : " commands recorded");
  if (f.recording.last_ms) {
    // A negative age, after the clock was set back, also falls under "just now". That keeps it
    // from the unsigned cast, where it would become a huge duration.
    const std::int64_t ago = f.now_ms - *f.recording.last_ms;
    what += ago < 60'000 ? ", the last one just now"
                         : ", the last one " + pause_cmd::format_duration(static_cast<std::uint64_t>(ago)) + " ago";
  }
  out.push_back({"recording", Level::Ok, what, {}});
}

std::string local_time(std::int64_t ms) {
  const std::time_t t = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  char buf[32];
  // Either call can fail, localtime_r on a year out of range and strftime on a text that does not
  // fit, and the question mark then stands for the time.
  if (!::localtime_r(&t, &tm) || std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm) == 0) return "?";
  return buf;
}

std::string count_of(std::uint64_t n, std::string_view one, std::string_view many) {
  return copy_form::thousands(n) + " " + std::string(n == 1 ? one : many);
}

// What recovery and the recorder had to give up on: stores moved aside,
// commands left out under a long lock, output files that no longer read.
void loss_checks(const Facts& f, std::vector<Check>& out) {
  for (const MovedAside& m : f.recording.moved_aside) {
    const std::string folder = shown(m.folder, f);
    const std::string holds =
        m.commands ? count_of(static_cast<std::uint64_t>(*m.commands), "command", "commands")
                   : "a database that cannot be read and " +
                         count_of(static_cast<std::uint64_t>(m.output_files), "output file", "output files");
    // The message shows the folder in its short form, but the command takes the full path with
    // shell quoting, so that a space in the name does not split the argument of rm.
    out.push_back({"moved_aside", Level::Warn,
                   "a damaged store was moved aside into " + folder + ", which holds " + holds +
                       "; recording went on in a new store",
                   "once you no longer need that history, delete the folder: rm -r " +
                       brumlet_core::hooks::quote(Shell::Bash, m.folder.string())});
  }
  if (const auto& lost = f.recording.dropped; !lost.empty()) {
    std::string which;
    // Names at most three, taken from the end of the list: with five entries the loop runs over 2,
    // 3 and 4 and the text starts with "the last 3: ". With three or fewer, the whole list is
    // named without that prefix.
    const std::size_t named = std::min<std::size_t>(lost.size(), 3);
    for (std::size_t i = lost.size() - named; i < lost.size(); ++i) {
      const auto& d = lost[i];
      if (!which.empty()) which += ", ";
      which += (d.seq ? "command " + std::to_string(*d.seq) + " of " : std::string("a command of ")) + "terminal " +
               d.session.substr(0, 8) + " at " + local_time(d.at_ms);
    }
    if (lost.size() > named) which = "the last " + std::to_string(named) + ": " + which;
    out.push_back({"dropped", Level::Warn,
                   count_of(lost.size(), "command was", "commands were") +
                       " left out because the store stayed locked too long (" + which + ")",
                   "find what holds the store for minutes; delete " +
                       shown(f.recording.data_dir / brumlet_core::dropped::kFileName, f) + " to clear this warning"});
  }
  if (const auto& ids = f.recording.damaged_outputs; !ids.empty()) {
    std::string list;
    for (std::int64_t id : ids) list += (list.empty() ? "" : ", ") + std::to_string(id);
    out.push_back({"outputs", Level::Warn,
                   ids.size() == 1 ? "the output file of command " + list + " is damaged"
                                   : "the output files of " + std::to_string(ids.size()) + " of the newest commands are damaged (" + list + ")",
                   "their output cannot be read back; bm forget --id N deletes such a command"});
  }
}

void terminal_checks(const Facts& f, std::vector<Check>& out) {
  // Without a terminal on standard input, as in a pipe or a service, findings about "this
  // terminal" would make no sense.
  if (!f.at_prompt) return;
  if (!f.brumlet) {
    out.push_back({"terminal", Level::Warn, "this terminal is not recorded",
                   "open a new one: shells started before the setup, or by a terminal Brumlet does not know, run unrecorded"});
  } else if (*f.brumlet == "fallback") {
    out.push_back({"terminal", Level::Warn,
                   "recording could not start in this terminal (its first line said why)", "open a new terminal"});
  } else if (f.here_pause.paused) {
    // The remaining time is an unsigned difference, so `until` must not lie before now_ms.
    // gather() hands that same now_ms to session_status(), so both sides use one clock reading.
    out.push_back({"terminal", Level::Warn,
                   "this terminal is recorded, but paused " +
                       (f.here_pause.until ? "for another " + pause_cmd::format_duration(
                                                                  *f.here_pause.until - static_cast<std::uint64_t>(f.now_ms))
                                           : std::string("until you run bm resume")),
                   "bm resume starts it again"});
  } else {
    out.push_back({"terminal", Level::Ok, "this terminal is recorded", {}});
  }
  if (f.saved_key_active && f.saved_key_active->starts_with("none (") && f.saved_key_active->ends_with(")")) {
    // Cuts the reason out of the brackets: "none (" is 6 characters and ")" is 1, so "none
    // (taken)" with 12 characters gives the 5 from position 6, "taken". Both tests together need
    // at least 7 characters, so the length cannot go below zero.
    const std::string why = f.saved_key_active->substr(6, f.saved_key_active->size() - 7);
    out.push_back({"saved_key", Level::Warn, "the saved-commands key is off: " + why,
                   "choose another with bm setup --saved-key, then open a new terminal"});
  } else if (f.saved_key_active == "none") {
    // Comes after the test for a reason in brackets: a bare "none" is the user's choice and
    // therefore fine. An unset variable does not equal "none" and gives no finding.
    out.push_back({"saved_key", Level::Ok, "the saved-commands key is off, as chosen (bm setup --saved-key turns it on)", {}});
  } else if (f.saved_key_active && !f.saved_key_active->empty()) {
    out.push_back({"saved_key", Level::Ok, "the saved-commands key in this shell: " + *f.saved_key_active, {}});
  }
}

std::string_view level_word(Level l) {
  switch (l) {
    case Level::Ok: return "ok";
    case Level::Warn: return "warn";
    case Level::Fail: return "fail";
  }
  return "fail";
}

// A count can succeed on a store whose other pages are garbled, and then
// every write fails: the whole file is checked (read-only), and the files
// recording writes must be writable.
std::optional<std::string> why_unwritable(sqlite3* db, const fs::path& data_dir) {
  namespace sql = brumlet_core::store::sql;
  // The argument 1 makes SQLite stop at the first problem, which is enough for a verdict. A
  // healthy database gives a single row, "ok".
  auto check = sql::Statement::prepare(db, "PRAGMA quick_check(1)");
  if (!check) return check.error().text();
  auto row = check->step();
  if (!row) return row.error().text();
  if (*row && check->is_text(0) && check->text(0) != "ok") {
    std::string found = check->text(0);
    // SQLite's message can span lines, while a finding is printed as one.
    std::ranges::replace(found, '\n', ' ');
    return "the database is damaged (" + found + ")";
  }
  // The schema is compared only when the store has this program's version; an older store may
  // rightly differ. Of the errors, only SQLITE_NOTADB is reported here.
  if (auto version = sql::query_integer(db, "PRAGMA user_version");
      version && *version == brumlet_core::store::kSchemaVersion) {
    if (auto intact = brumlet_core::store::schema_intact(db); !intact && intact.error().sqlite_primary() == SQLITE_NOTADB)
      return "the database is damaged (" + intact.error().text() + ")";
  }
  for (const fs::path& p : {data_dir, data_dir / "db.sqlite", data_dir / "blobs"}) {
    // A path that does not exist yet is no obstacle here, so ENOENT is passed over. The first path
    // that cannot be written ends the search.
    if (::access(p.c_str(), W_OK) != 0 && errno != ENOENT) return p.string() + ": " + std::strerror(errno);
  }
  return std::nullopt;
}

// Ids of the newest commands whose output file cannot be read back whole.
std::vector<std::int64_t> damaged_outputs(sqlite3* db, const fs::path& data_dir) {
  namespace sql = brumlet_core::store::sql;
  std::vector<std::int64_t> out;
  auto stmt = sql::Statement::prepare(
      db, "SELECT id, blob, blob_bytes FROM commands WHERE blob IS NOT NULL ORDER BY id DESC LIMIT " +
              std::to_string(kOutputsChecked));
  if (!stmt) return out;
  // Both buffers live outside the loop so that their memory is used again for the next file.
  std::string bytes, scratch;
  for (;;) {
    auto row = stmt->step();
    // A read error ends the list early, and the ids found so far are still returned; the general
    // state of the store is judged by why_unwritable().
    if (!row || !*row) break;
    if (!stmt->is_integer(0) || !stmt->is_text(1)) continue;
    // Two steps must succeed: reading the stored bytes, given the size the row records, and
    // scanning them to the end. The callback ignores the content, since only success matters.
    const bool read = blob_file::read_stored_bytes(data_dir, std::string(stmt->text(1)), stmt->integer(2), bytes) &&
                      brumlet_core::blob::scan_bytes(bytes, scratch, [](std::string_view) {}).has_value();
    if (!read) out.push_back(stmt->integer(0));
  }
  return out;
}

// How many commands a moved-aside database holds, when it can be read at
// all: opened read-only and immutable, so nothing is written beside it.
std::optional<std::int64_t> commands_in(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  sqlite3* raw = nullptr;
  const std::string uri = "file:" + file.string() + "?immutable=1";
  const int rc = sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  // sqlite3_open_v2 can hand back a handle even when it fails, and that one needs closing too, so
  // peek::Db takes it before `rc` is tested.
  peek::Db db(raw);
  if (rc != SQLITE_OK) return std::nullopt;
  auto n = brumlet_core::store::sql::query_integer(raw, "SELECT COUNT(*) FROM commands");
  if (!n) return std::nullopt;
  return *n;
}

}  // namespace

std::vector<MovedAside> look_aside(const fs::path& data_dir) {
  std::vector<MovedAside> out;
  std::error_code ec;
  // With `ec` given, a folder that cannot be opened gives an empty loop instead of an exception;
  // the same goes for a missing "blobs" folder below.
  for (const auto& entry : fs::directory_iterator(data_dir, ec)) {
    const std::string name = entry.path().filename().string();
    // Symlinks are left out, so a link with such a name does not lead the search, or the suggested
    // rm, to another place.
    if (!name.starts_with("damaged-") || !entry.is_directory(ec) || entry.is_symlink(ec)) continue;
    MovedAside m;
    m.folder = entry.path();
    // SQLite reads a URI's path with "%" escapes and "?" as its end: such a
    // name is not opened.
    if (m.folder.string().find_first_of("%?#") == std::string::npos) m.commands = commands_in(m.folder / "db.sqlite");
    for (const auto& blob : fs::directory_iterator(m.folder / "blobs", ec))
      if (blob.path().extension() == ".bmb") ++m.output_files;
    out.push_back(std::move(m));
  }
  std::ranges::stable_sort(out, [](const MovedAside& a, const MovedAside& b) {
    const std::string x = a.folder.filename().string(), y = b.folder.filename().string();
    // Shorter names go first, then by text, so that "damaged-9" stands before "damaged-10", which
    // plain text order would turn round.
    return x.size() != y.size() ? x.size() < y.size() : x < y;
  });
  return out;
}

Recording look_at_store(const fs::path& data_dir) {
  Recording r;
  r.data_dir = data_dir;
  // Moved-aside stores and dropped commands are read before the database is opened, so
  // loss_checks() can report them even when one of the early returns below is taken.
  r.moved_aside = look_aside(data_dir);
  r.dropped = brumlet_core::dropped::read(data_dir);
  auto db = peek::open(data_dir);
  if (!db) {
    r.found = true;
    r.error = db.error();
    return r;
  }
  // An answer without a database means there is no store yet. `found` stays false, which
  // recording_check() words as nothing recorded rather than as an error.
  if (!*db) return r;
  r.found = true;
  namespace sql = brumlet_core::store::sql;
  namespace store = brumlet_core::store;
  // A newer program's store: no terminal records into it, whatever it holds.
  if (auto version = sql::query_integer(db->value().get(), "PRAGMA user_version");
      version && *version > store::kSchemaVersion) {
    r.error = store::StoreError(store::StoreError::TooNew{*version}).text();
    return r;
  }
  auto stmt = sql::Statement::prepare(db->value().get(), "SELECT COUNT(*), MAX(started_at) FROM commands");
  if (!stmt) {
    r.error = stmt.error().text();
    return r;
  }
  auto row = stmt->step();
  if (!row) {
    r.error = row.error().text();
    return r;
  }
  if (*row && stmt->is_integer(0)) r.commands = stmt->integer(0);
  // MAX over an empty table is NULL, not an integer, so `last_ms` stays unset when there are no
  // commands.
  if (*row && stmt->is_integer(1)) r.last_ms = stmt->integer(1);
  // These two go through far more of the store than the count does, and they run only once the
  // count has shown that it can be read at all.
  r.unwritable = why_unwritable(db->value().get(), data_dir);
  r.damaged_outputs = damaged_outputs(db->value().get(), data_dir);
  return r;
}

Facts gather() {
  Facts f;
  auto home = setup::Home::from_env();
  if (home) f.home = *home;
  f.login_shell = env("SHELL").value_or("");
  // SHELL may be unset, for example under a service manager; the password database then names the
  // login shell of the effective user.
  if (f.login_shell.empty()) {
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_shell) f.login_shell = pw->pw_shell;
  }
  f.path = env("PATH").value_or("");
  if (home) f.files = setup::inspect(*home, setup::targets(*home, {Shell::Bash, Shell::Zsh, Shell::Fish, Shell::Nushell}));
  // Read once and used for each pause and age, so the findings of one run agree about what "now"
  // is.
  f.now_ms = brumlet_core::store::unix_ms(brumlet_core::store::Clock::now());
  if (auto dir = brumlet_core::store::default_dir()) {
    f.recording = look_at_store(*dir);
    f.pause = pause_cmd::global_status(*dir, static_cast<std::uint64_t>(f.now_ms));
  } else {
    f.recording_problem = "no data directory: HOME is not set";
  }
  f.config_path = brumlet_core::config::default_path();
  f.config_warning = brumlet_core::config::load(f.config_path).warning;
  // Standard input decides, not standard output, so `bm doctor` piped into a pager still counts as
  // typed at a prompt.
  f.at_prompt = ::isatty(0) == 1;
  f.brumlet = env("BRUMLET");
  f.session = env("BRUMLET_SESSION");
  if (auto dir = brumlet_core::store::default_dir(); dir && f.session && !f.session->empty())
    f.here_pause = pause_cmd::session_status(*dir, *f.session, static_cast<std::uint64_t>(f.now_ms));
  // The shell that runs bm: its parent's program.
  std::error_code ec;
  // /proc exists on Linux. Where the link cannot be read, running_shell stays empty and rc_check()
  // goes by the login shell.
  const fs::path parent = fs::read_symlink("/proc/" + std::to_string(::getppid()) + "/exe", ec);
  if (!ec) f.running_shell = parent.string();
  f.saved_key_active = env("BRUMLET_SAVED_KEY_ACTIVE");
  // Needs `home` and `path` from above. The agent findings are complete at this point, and
  // checks() only appends them.
  f.agents = agents_check::checks(agents_check::scan(f.home, fs::current_path(ec)), f.home, f.path);
  return f;
}

// The order of the calls is the order of the findings in both output forms. rc_check() has to come
// first, because block_checks() uses other ids and the reader takes the first "rc" entry.
std::vector<Check> checks(const Facts& f) {
  std::vector<Check> out;
  rc_check(f, out);
  block_checks(f, out);
  bash_login_check(f, out);
  recording_check(f, out);
  loss_checks(f, out);
  terminal_checks(f, out);
  out.insert(out.end(), f.agents.begin(), f.agents.end());
  // This is the pause for all terminals; one for this terminal alone is reported by
  // terminal_checks().
  if (f.pause.paused) {
    std::string what = "recording paused";
    what += f.pause.until ? " for another " +
                                pause_cmd::format_duration(*f.pause.until - static_cast<std::uint64_t>(f.now_ms))
                          : " until you run bm resume";
    out.push_back({"pause", Level::Warn, what, "bm resume starts it again"});
  }
  if (f.config_warning) {
    out.push_back({"config", Level::Warn, *f.config_warning,
                   "edit " + (f.config_path ? shown(*f.config_path, f) : std::string("the configuration file"))});
  }
  return out;
}

std::string json(const std::vector<Check>& checks) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const Check& c : checks) {
    nlohmann::ordered_json o = {{"id", c.id}, {"level", level_word(c.level)}, {"what", c.what}};
    // The key is left out, not set to null, when a finding has no advice.
    if (c.fix) o["fix"] = *c.fix;
    array.push_back(std::move(o));
  }
  // Invalid UTF-8 (a file name) is replaced rather than failing the answer.
  return array.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string text(const std::vector<Check>& checks) {
  std::string out;
  for (const Check& c : checks) {
    std::string word(level_word(c.level));
    // Pads the level to six columns ("ok" gets four spaces, "warn" two), which lines up with the
    // six spaces before the arrow. Advice on an Ok finding is not printed, though json() would
    // include it.
    word.resize(6, ' ');
    out += word + c.what + "\n";
    if (c.fix && c.level != Level::Ok) out += "      → " + *c.fix + "\n";
  }
  return out;
}

bool any_not_ok(const std::vector<Check>& checks) {
  return std::ranges::any_of(checks, [](const Check& c) { return c.level != Level::Ok; });
}

Outcome command(bool as_json) {
  const auto found = checks(gather());
  // A warning is enough for status 1, so a script cannot tell it from a failure by the status; the
  // levels in the JSON form can.
  return {any_not_ok(found) ? 1 : 0, as_json ? json(found) : text(found), {}};
}

}  // namespace brumlet_bm::doctor
