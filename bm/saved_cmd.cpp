/*
 * Sets up two subcommands and returns for each the callback that does the work once the parser has
 * filled the shared option objects. The callbacks find the path, load the entries, show or change
 * that list in memory and, after a change, store the whole list again. A failure at one step
 * returns before the next, so a file that did not load is not overwritten. Redaction settings are
 * loaded before entries are printed, because printed entries go through secrets::scrub, while the
 * file, the clipboard and `--pick` get the command text as it is.
 */
#include "bm/saved_cmd.hpp"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <memory>

#include "bm/clipboard.hpp"
#include "bm/records.hpp"
#include "bm/saved_file.hpp"
#include "bm/saved_picker.hpp"
#include "bm/secrets.hpp"
#include "bm/store_view.hpp"
#include "core/git.hpp"

namespace brumlet_bm::cli {
namespace {

namespace fs = std::filesystem;

// Turns the missing default into an error, so the callbacks can pass it on like the other
// failures.
std::expected<fs::path, BmError> saved_path() {
  auto path = saved_file::default_path();
  if (!path) return std::unexpected(BmError::failure("no home folder to keep saved.toml in (set BRUMLET_SAVED)"));
  return *path;
}

// None when the current directory cannot be read, for instance because it was deleted: saving
// still works then, the entry just carries no repository.
std::optional<std::string> current_repo() {
  std::error_code ec;
  const fs::path here = fs::current_path(ec);
  if (ec) return std::nullopt;
  return brumlet_core::git::root(here.string());
}

// {"git", "log"} gives "git log", and no words give an empty string, which command_to_save refuses
// and the picker takes as an empty query.
std::string join(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

// The command line `bm save` keeps: the words after "--", else the command
// `--id` names, else this terminal's previous command (`-N` counting back).
std::expected<std::string, BmError> command_to_save(Context& ctx) {
  const Globals& g = ctx.globals;
  // Words after "--" win over `--id` and `-N`, and return before the store is opened, so a command
  // can be saved this way without one.
  if (ctx.rest) {
    std::string cmd = join(*ctx.rest);
    if (cmd.empty()) return std::unexpected(BmError::usage("nothing to save after --: bm save \"note\" -- CMD"));
    return cmd;
  }
  if (g.ids.size() > 1) return std::unexpected(BmError::usage("save keeps one command at a time: one --id"));
  auto store = store_view::open_store();
  if (!store) return std::unexpected(store.error());
  if (!g.ids.empty()) {
    // Two layers: the outer one fails when the store cannot be read, the inner one is empty when
    // it holds no such id.
    auto row = store->command(g.ids.front());
    if (!row) return std::unexpected(row.error());
    if (!*row) return std::unexpected(BmError::failure("no command with id " + std::to_string(g.ids.front())));
    return (*row)->cmd;
  }
  // Counting back starts at 1 but the offset at 0: no `-N` means 1 and gives offset 0, `-2` gives
  // offset 1. The last argument asks for a single row.
  auto rows = store_view::previous(*store, store_view::this_terminal(), g.global,
                                   static_cast<std::size_t>(g.back.value_or(1) - 1), 1);
  if (!rows) return std::unexpected(rows.error());
  if (rows->empty()) return std::unexpected(nothing_recorded());
  return rows->front().cmd;
}

// A note is what a saved command is found by: one of blanks only finds
// nothing and reads as nothing in the list.
bool blank(const std::string& note) { return note.find_first_not_of(" \t\r\n") == std::string::npos; }

// One line for the list and for the messages after a change, such as "#3 builds the docs  ·  make
// docs". The command is scrubbed here, so callers pass the entry as stored.
std::string shown_entry(const saved_file::Entry& e) {
  return "#" + std::to_string(e.id) + " " + e.note + "  ·  " + secrets::scrub(e.command).text;
}

// What the parser fills for `bm saved`. The Option pointers belong to the CLI::App and are asked
// for count(), because a value alone cannot tell "not given" from `--edit 0` or an empty `--note`.
struct SavedOptions {
  bool pick = false, list = false, path = false;
  std::int64_t edit = 0, rm = 0;
  std::string note, command;
  std::vector<std::string> words;
  CLI::Option *edit_opt = nullptr, *rm_opt = nullptr, *note_opt = nullptr, *command_opt = nullptr;
};

// With JSON an empty list still prints an array, so a reader of the output can parse it. Without
// JSON the hint goes to ctx.err and ctx.out stays empty; both cases succeed.
Result list(Context& ctx, const std::vector<saved_file::Entry>& entries) {
  if (ctx.globals.json) {
    records::Json arr = records::Json::array();
    for (const auto& e : entries) {
      records::Json j = {{"id", e.id}, {"note", e.note}, {"command", secrets::scrub(e.command).text}};
      // A time of 0 means the file has none, so the key is left out instead of showing 1970.
      if (e.saved_ms) j["saved_at"] = e.saved_ms;
      if (e.repo) j["repo"] = *e.repo;
      arr.push_back(std::move(j));
    }
    ctx.out += records::dump(arr) + "\n";
    return {};
  }
  if (entries.empty()) {
    ctx.err += "no saved commands yet: bm save \"note\" keeps the command you just ran\n";
    return {};
  }
  for (const auto& e : entries) ctx.out += shown_entry(e) + "\n";
  return {};
}

BmError no_such(std::int64_t id) {
  return BmError::failure("no saved command with id " + std::to_string(id) + " (bm saved --list shows them)");
}

// Works on its own copy of the entries and stores it only after the checks have passed, so a
// refused note leaves the file without the new command too. The id, time and repository stay as
// they were.
Result edit(Context& ctx, const SavedOptions& o, const fs::path& path, std::vector<saved_file::Entry> entries) {
  if (!o.note_opt->count() && !o.command_opt->count())
    return std::unexpected(BmError::usage("--edit needs --note TEXT, --command TEXT or both"));
  auto at = saved_file::find(entries, o.edit);
  if (!at) return std::unexpected(no_such(o.edit));
  saved_file::Entry& e = entries[*at];
  if (o.command_opt->count()) {
    if (o.command.empty()) return std::unexpected(BmError::usage("--command needs the command text"));
    // Command texts are kept distinct because upsert finds an entry by its text and stops at the
    // first match. The entry's own id is skipped, so giving it the text it already has is
    // accepted.
    for (const auto& other : entries)
      if (other.id != e.id && other.command == o.command)
        return std::unexpected(BmError::failure("saved command #" + std::to_string(other.id) + " is that command already"));
    e.command = o.command;
  }
  if (o.note_opt->count()) {
    if (blank(o.note)) return std::unexpected(BmError::usage("--note needs the note's text"));
    e.note = o.note;
  }
  auto stored = saved_file::store(path, entries);
  if (!stored) return std::unexpected(stored.error());
  ctx.err += "changed " + shown_entry(e) + "\n";
  return {};
}

// Takes one entry out and stores the rest. The other ids do not move, so numbers the user has seen
// in the list stay valid.
Result remove(Context& ctx, const SavedOptions& o, const fs::path& path, std::vector<saved_file::Entry> entries) {
  auto at = saved_file::find(entries, o.rm);
  if (!at) return std::unexpected(no_such(o.rm));
  // The text is built before the erase, which destroys the entry or moves another into its place.
  const std::string gone = shown_entry(entries[*at]);
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(*at));
  auto stored = saved_file::store(path, entries);
  if (!stored) return std::unexpected(stored.error());
  ctx.err += "deleted " + gone + "\n";
  return {};
}

// The picker; with `to_line` the pick is printed for the key widget, else
// it is copied. Cancelled: status 1 without a message.
Result pick(Context& ctx, const std::vector<saved_file::Entry>& entries, std::string query, bool to_line) {
  // Checked before the terminal is touched, so an empty file gives a message and not an empty
  // picker.
  if (entries.empty())
    return std::unexpected(BmError::failure("no saved commands yet: bm save \"note\" keeps the command you just ran"));
  // The items are sorted for display, but each carries its index in `entries`, and that index is
  // what the picker returns.
  const auto items = saved_picker::items(entries, current_repo());
  auto chosen = saved_picker::pick(items, std::move(query));
  if (!chosen) return std::unexpected(chosen.error());
  // An empty inner value is a cancelled pick, the outer error a terminal that could not be used.
  if (!*chosen) return std::unexpected(BmError{1, ""});
  const saved_file::Entry& e = entries[**chosen];
  // The command goes out unscrubbed and without a line break, as it is to land on the command line
  // ready to edit or run.
  if (to_line) {
    ctx.out += e.command;
    return {};
  }
  auto copied = clipboard::copy(e.command);
  if (!copied) return std::unexpected(BmError::failure(copied.error()));
  ctx.err += "✓ " + secrets::scrub(e.command).text + " · " + copied->way + "\n";
  return {};
}

}  // namespace

// The note lives in a shared_ptr because the parser writes it and the callback reads it after this
// function has returned.
std::function<Result(Context&)> define_save(CLI::App& sub, Context&) {
  auto note = std::make_shared<std::string>();
  sub.description("Keep the command you just ran with a note (-2 or --id N for an older one; -- CMD for one not run)");
  sub.footer("Saving the same command again updates its note. bm saved --path shows where they are kept.");
  sub.add_option("note", *note, "What the command is for: the words you will look for")->required()->type_name("NOTE");
  return [note](Context& ctx) -> Result {
    // required() only asks that the argument is there; `bm save ""` or a note of blanks gets this
    // far.
    if (blank(*note))
      return std::unexpected(BmError::usage("save needs a note saying what the command is for (bm save \"builds the docs\")"));
    (void)store_view::load_settings();  // the user's redaction patterns, for the line printed
    auto path = saved_path();
    if (!path) return std::unexpected(path.error());
    // A file that does not read stops the save before anything else.
    auto entries = saved_file::load(*path);
    if (!entries) return std::unexpected(entries.error());
    auto cmd = command_to_save(ctx);
    if (!cmd) return std::unexpected(cmd.error());
    saved_file::Entry entry;
    entry.note = *note;
    entry.command = std::move(*cmd);
    entry.saved_ms = store_view::now_ms();
    entry.repo = current_repo();
    // upsert either appends or changes an entry in place, so the size tells which happened: 4 to 5
    // prints "saved", 4 to 4 "updated the note of".
    const std::size_t before = entries->size();
    const std::int64_t id = saved_file::upsert(*entries, std::move(entry));
    auto stored = saved_file::store(*path, *entries);
    if (!stored) return std::unexpected(stored.error());
    // The entry was moved into the list and may sit anywhere in it, so it is looked up by the id
    // upsert returned, which is certain to be found.
    ctx.err += std::string(entries->size() > before ? "saved " : "updated the note of ") +
               shown_entry(entries->at(*saved_file::find(*entries, id))) + "\n";
    return {};
  };
}

std::function<Result(Context&)> define_saved(CLI::App& sub, Context&) {
  auto o = std::make_shared<SavedOptions>();
  sub.description("Find a saved command and copy it (the saved-commands key puts it on the command line)");
  sub.footer("Type words from the note or the command; all must match. Commands saved in this repository come first.");
  sub.add_flag("--pick", o->pick, "Print the pick for the command line (what the key runs)");
  sub.add_flag("--list", o->list, "Every saved command with its id");
  o->edit_opt = sub.add_option("--edit", o->edit, "Change saved command ID (with --note, --command)")->type_name("ID");
  o->rm_opt = sub.add_option("--rm", o->rm, "Delete saved command ID")->type_name("ID");
  o->note_opt = sub.add_option("--note", o->note, "The new note, for --edit")->type_name("TEXT");
  o->command_opt = sub.add_option("--command", o->command, "The new command text, for --edit")->type_name("TEXT");
  sub.add_flag("--path", o->path, "Where saved.toml is");
  sub.add_option("words", o->words, "Words to search for")->expected(0, -1)->type_name("WORDS");
  return [o](Context& ctx) -> Result {
    // Flags and counts add up as 0 or 1: `--list --path` makes 2 and is refused, none makes 0 and
    // falls through to the picker. `--pick` counts too, since it cannot go with the others.
    const int actions = o->pick + o->list + o->path + (o->edit_opt->count() > 0) + (o->rm_opt->count() > 0);
    if (actions > 1) return std::unexpected(BmError::usage("one of --pick, --list, --edit, --rm and --path at a time"));
    if ((o->note_opt->count() || o->command_opt->count()) && !o->edit_opt->count())
      return std::unexpected(BmError::usage("--note and --command go with --edit ID"));
    auto path = saved_path();
    if (!path) return std::unexpected(path.error());
    // Answered before the file is loaded, so the path can be asked for even when the file does not
    // read, which is when the user needs it for a repair.
    if (o->path) {
      ctx.out += path->string() + "\n";
      return {};
    }
    (void)store_view::load_settings();  // the user's redaction patterns
    auto entries = saved_file::load(*path);
    if (!entries) return std::unexpected(entries.error());
    if (o->list) return list(ctx, *entries);
    if (o->edit_opt->count()) return edit(ctx, *o, *path, std::move(*entries));
    if (o->rm_opt->count()) return remove(ctx, *o, *path, std::move(*entries));
    // Words before and after "--" form one starting query: `bm saved docs -- make` opens the
    // picker with "docs make".
    std::vector<std::string> words = o->words;
    if (ctx.rest) words.insert(words.end(), ctx.rest->begin(), ctx.rest->end());
    return pick(ctx, *entries, join(words), o->pick);
  };
}

}  // namespace brumlet_bm::cli
