/*
 * Looks a tool up by name in one static table, checks its JSON arguments and turns what bm reports
 * into an Answer. The table also feeds definitions() and waits(), so schema, handler and threading
 * of a tool are declared in one row. Handlers read their arguments through Args, which records a
 * bad one instead of throwing, so problem() has to be tested before the values are used. Some
 * handlers run bm's command line through ask_bm, others open the store or call the search
 * directly; single commands then leave through command_answer and lists through list_answer.
 */
#include "bm/mcp_tools.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <vector>

#include "bm/cli.hpp"
#include "bm/copy_cmd.hpp"
#include "bm/search_cmd.hpp"
#include "bm/store_view.hpp"
#include "bm/wait_cmd.hpp"

namespace brumlet_bm::mcp_tools {
namespace {

// The descriptions in tools() repeat the defaults and the longest wait as plain words, so a change
// here needs the wording there changed too.
constexpr std::int64_t kDefaultLimit = 20;
constexpr std::int64_t kMaxLimit = 500;
constexpr std::int64_t kDefaultWaitSeconds = 30;
// A client gives up on a request after a minute or a few; a longer wait
// would only hold the server.
constexpr std::int64_t kMaxWaitSeconds = 300;

// Matched against the start of an error text in list_answer, so it has to agree with bm's own
// message; otherwise an empty history would be answered as a failed call.
constexpr std::string_view kNothingRecorded = "nothing recorded yet";

// ---- arguments ----------------------------------------------------------

// The arguments of one call, checked as they are read; the first problem
// is kept for the answer.
class Args {
 public:
  // Keeps a reference to the JSON, not a copy: the arguments must outlive this object, as they do
  // in call(), where it lives for one handler run.
  Args(const Json& args, std::stop_token stop) : args_(args), stop_(std::move(stop)) {}

  // An absent key and an explicit null give none without a problem; a wrong type or range gives
  // none and records one, so problem() is what tells them apart. 5.0 is parsed as floating point
  // and refused.
  std::optional<std::int64_t> integer(const char* key, std::int64_t min, std::int64_t max) {
    // operator[] on a const JSON object must not be given a missing key, so contains() has to come
    // first.
    if (!args_.contains(key) || args_[key].is_null()) return std::nullopt;
    const Json& v = args_[key];
    // An unsigned value above the signed range is out of range too.
    const bool whole = v.is_number_integer() &&
                       !(v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(max));
    // Converted once it is known to fit: 18446744073709551615 read as signed would become -1 and
    // pass a minimum of INT64_MIN.
    const std::int64_t n = whole ? v.get<std::int64_t>() : 0;
    if (!whole || n < min || n > max) {
      std::string why = std::string(key) + " must be a whole number";
      // An open bound is left out of the message: a bad limit reads "limit must be a whole number
      // from 1 to 500", a bad id just "id must be a whole number".
      if (min != INT64_MIN) why += " from " + std::to_string(min);
      if (max != INT64_MAX) why += " to " + std::to_string(max);
      fail(std::move(why));
      return std::nullopt;
    }
    return n;
  }

  // Null counts as absent, as in integer(), but an empty string is a value and is passed on.
  std::optional<std::string> text(const char* key) {
    if (!args_.contains(key) || args_[key].is_null()) return std::nullopt;
    if (!args_[key].is_string()) {
      fail(std::string(key) + " must be a string");
      return std::nullopt;
    }
    return args_[key].get<std::string>();
  }

  // Checks the word yet returns it as text, because with_mode hands it on as a command-line
  // argument.
  std::optional<std::string> mode() {
    auto m = text("mode");
    if (m && !cut::parse_mode(*m)) {
      fail("mode must be smart, full or errors");
      return std::nullopt;
    }
    return m;
  }

  // Returns nothing to the handler; it is the later problem() test that makes it valid to
  // dereference the required value.
  void require(const char* key) {
    if (!args_.contains(key) || args_[key].is_null()) fail(std::string(key) + " is required");
  }

  // Unknown keys are refused, so a misspelt argument is not silently ignored.
  void only(std::initializer_list<std::string_view> keys) {
    // Handlers call this before reading any value, so an unknown key is reported ahead of a bad
    // known one.
    for (const auto& [key, value] : args_.items())
      if (std::find(keys.begin(), keys.end(), key) == keys.end()) fail("unknown argument \"" + key + "\"");
  }

  const std::optional<std::string>& problem() const { return problem_; }
  /// Stopped when the call's answer is no longer wanted.
  const std::stop_token& stop() const { return stop_; }

 private:
  void fail(std::string why) {
    if (!problem_) problem_ = std::move(why);
  }
  const Json& args_;
  std::stop_token stop_;
  std::optional<std::string> problem_;
};

// ---- answers ------------------------------------------------------------

// Asks bm itself, as the application does, and reads its JSON answer; the
// error is bm's message.
std::expected<Json, std::string> ask_bm(std::vector<std::string> args) {
  cli::Context ctx;
  const int status = cli::run(args, ctx);
  if (status != 0) {
    // Keeps the first line; without a newline, find gives npos and the whole text is taken.
    // Dropping "bm: " also matters to list_answer, which compares the beginning of the message.
    std::string message = ctx.err.substr(0, ctx.err.find('\n'));
    if (message.starts_with("bm: ")) message.erase(0, 4);
    if (message.empty()) message = "bm exited with status " + std::to_string(status);
    return std::unexpected(message);
  }
  // The false turns parse exceptions off, so unreadable text comes back as a discarded value.
  Json parsed = Json::parse(ctx.out, nullptr, false);
  if (parsed.is_discarded()) return std::unexpected(std::string("bm gave no readable answer"));
  return parsed;
}

// Invalid UTF-8 in a string is replaced, where the default handler would throw; the indent of -1
// keeps the text on one line.
std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// One command with its output: the copy form is what an agent reads.
Answer command_answer(Json info) {
  Answer a;
  a.text = info.value("markdown", std::string());
  if (a.text.empty()) a.text = dump(info);
  if (info.value("output_damaged", false)) a.text += "\n(" + cli::damaged_line(info.value("id", std::int64_t{0})) + ")";
  // Moved last, since the lines above still read from info.
  a.record = std::move(info);
  return a;
}

// A list under `key`; "nothing recorded yet" is an empty list, not a failure.
Answer list_answer(const char* key, std::expected<Json, std::string> found) {
  Answer a;
  if (!found) {
    if (!found.error().starts_with(kNothingRecorded)) return Answer::failure(found.error());
    // The record keeps its key, as in {"commands": []}, so an empty list has the same shape as a
    // full one while the text says why it is empty.
    a.record[key] = Json::array();
    a.text = found.error();
    return a;
  }
  a.record[key] = std::move(*found);
  // Printed from the record because the list has been moved out of found.
  a.text = dump(a.record[key]);
  return a;
}

std::vector<std::string> with_mode(std::vector<std::string> args, const std::optional<std::string>& mode) {
  if (mode) args.insert(args.end(), {"--mode", *mode});
  return args;
}

// ---- the tools ----------------------------------------------------------

Answer list_terminals(Args& a) {
  // With no key allowed, any argument at all is refused.
  a.only({});
  if (a.problem()) return Answer::failure(*a.problem());
  return list_answer("terminals", ask_bm({"--json", "sessions"}));
}

// A terminal named by its session id or a unique beginning of it (the short
// id the terminal list shows).
std::expected<std::string, std::string> resolve_terminal(queries::Reader& store, const std::string& name) {
  auto sessions = store.sessions(true);
  if (!sessions) return std::unexpected(sessions.error().message);
  std::vector<std::string> matches;
  for (const auto& s : *sessions) {
    // An exact id wins at once, even when it also begins a longer one. With ids ab1 and ab2, "ab1"
    // is found, "ab" is ambiguous and "x" is unknown.
    if (s.id == name) return s.id;
    // Every id starts with the empty string, so without this test an empty name would pick the
    // terminal whenever there is just one.
    if (!name.empty() && s.id.starts_with(name)) matches.push_back(s.id);
  }
  if (matches.size() == 1) return matches.front();
  if (matches.empty()) return std::unexpected("no terminal \"" + name + "\"");
  return std::unexpected("more than one terminal begins with \"" + name + "\"");
}

Answer list_commands(Args& a) {
  a.only({"terminal", "limit"});
  const auto terminal = a.text("terminal");
  const auto limit = a.integer("limit", 1, kMaxLimit);
  // One test covers both reads; past it, an empty optional can only mean absent or null.
  if (a.problem()) return Answer::failure(*a.problem());
  auto store = store_view::open_store();
  // Passed through list_answer so that a store with nothing recorded yet becomes an empty list;
  // errors after this point are plain failures.
  if (!store) return list_answer("commands", std::unexpected(store.error().message));
  queries::Scope scope;
  if (terminal) {
    auto session = resolve_terminal(*store, *terminal);
    if (!session) return Answer::failure(session.error());
    scope.session = *session;
  }
  // The same rows and records as `bm --json --list N --global`.
  auto rows = store->newest(scope, limit.value_or(kDefaultLimit));
  if (!rows) return Answer::failure(rows.error().message);
  Json list = Json::array();
  for (const auto& row : *rows) list.push_back(store_view::row_json(row));
  return list_answer("commands", list);
}

Answer read_output(Args& a) {
  a.only({"id", "mode"});
  a.require("id");
  // The range is left open: any whole number that fits 64 signed bits passes, and whether such a
  // command exists is for bm to say.
  const auto id = a.integer("id", INT64_MIN, INT64_MAX);
  const auto mode = a.mode();
  if (a.problem()) return Answer::failure(*a.problem());
  // require() and the problem test rule out an empty id here. Id 7 with mode full becomes --json
  // --id 7 --mode full.
  auto info = ask_bm(with_mode({"--json", "--id", std::to_string(*id)}, mode));
  if (!info) return Answer::failure(info.error());
  return command_answer(std::move(*info));
}

Answer follow_running(Args& a) {
  a.only({"id", "mode"});
  const auto id = a.integer("id", INT64_MIN, INT64_MAX);
  const auto mode = a.mode();
  if (a.problem()) return Answer::failure(*a.problem());
  std::vector<std::string> args = {"--json", "--running"};
  // Without an id the choice of command is left to bm.
  if (id) args.insert(args.end(), {"--id", std::to_string(*id)});
  auto info = ask_bm(with_mode(std::move(args), mode));
  if (!info) return Answer::failure(info.error());
  return command_answer(std::move(*info));
}

Answer wait_for_command(Args& a) {
  a.only({"id", "timeout_seconds", "mode"});
  const auto id = a.integer("id", INT64_MIN, INT64_MAX);
  // No upper bound, because a longer wait is shortened below, not refused.
  const auto timeout = a.integer("timeout_seconds", 0, INT64_MAX);
  const auto mode = a.mode();
  if (a.problem()) return Answer::failure(*a.problem());
  auto store = store_view::open_store();
  if (!store) return Answer::failure(store.error().message);
  auto found = cli::wait_target(*store, id);
  if (!found) return Answer::failure(found.error().message);
  // The outer layer held a lookup error, handled above; an empty inner one means there is no
  // command to wait for.
  if (!*found) return Answer::failure(nothing_running().message);
  // Absent gives 30 and 1000 gives 300. Cutting the value before it is added to the clock also
  // keeps a huge number from overflowing the deadline.
  const std::int64_t seconds = std::min(timeout.value_or(kDefaultWaitSeconds), kMaxWaitSeconds);
  auto row = cli::wait_until_finished(*store, std::move(**found),
                                      std::chrono::steady_clock::now() + std::chrono::seconds(seconds), a.stop());
  if (!row) return Answer::failure(row.error().message);
  // Tested before the status, since a stopped wait can leave the row running and would otherwise
  // be reported as a time-out.
  if (a.stop().stop_requested()) return Answer::failure("cancelled");
  // A time-out is an ordinary answer, not an error, so the agent can wait again; it is built from
  // the row without show().
  if (row->status == "running") {
    Answer still;
    still.record = store_view::row_json(*row);
    still.text = "command " + std::to_string(row->id) + " (" + still.record.value("cmd", std::string()) +
                 ") is still running after " + std::to_string(seconds) + " s; wait again, or follow its output so far";
    return still;
  }
  const auto settings = store_view::load_settings();
  // The caller's mode wins over the settings; dereferencing the parse is valid because
  // Args::mode() has accepted the word.
  const cut::Mode m = mode ? *cut::parse_mode(*mode) : settings.mode;
  return command_answer(store_view::shown_json(store_view::show(*store, std::move(*row), m, settings)));
}

Answer search_commands(Args& a) {
  a.only({"query", "limit"});
  a.require("query");
  const auto query = a.text("query");
  const auto limit = a.integer("limit", 1, kMaxLimit);
  if (a.problem()) return Answer::failure(*a.problem());
  // Called directly, not through the command line: any text is a query,
  // even one that reads like an option.
  cli::Context ctx;
  // Set by hand because no command line is parsed here; ctx.out is read as JSON below.
  ctx.globals.json = true;
  auto searched = cli::search(ctx, *query, limit.value_or(kDefaultLimit));
  // Goes through list_answer for the same reason as in list_commands: an empty history is not a
  // failure.
  if (!searched) return list_answer("commands", std::unexpected(searched.error().message));
  Json found = Json::parse(ctx.out, nullptr, false);
  if (found.is_discarded()) return Answer::failure("bm gave no readable answer");
  return list_answer("commands", std::move(found));
}

// ---- the table ----------------------------------------------------------

Json integer_schema(const char* description, std::int64_t min, std::optional<std::int64_t> max = {}) {
  // Without max the schema states no upper bound, as timeout_seconds needs: its handler accepts
  // larger values.
  Json j = {{"type", "integer"}, {"description", description}, {"minimum", min}};
  if (max) j["maximum"] = *max;
  return j;
}

// Made when a tool list is asked for, not at every start of bm.
Json mode_schema() {
  // In these brace lists nlohmann makes an object when every element is a pair that starts with a
  // string, and an array otherwise, so the three enum words form an array.
  return {{"type", "string"},
          {"enum", {"smart", "full", "errors"}},
          {"description",
           "smart (default): head, error lines and tail, as a copy; full: everything; errors: only the "
           "lines around errors"}};
}

// The keys in properties and required are written apart from the handler's only() and require()
// calls, so both places must change together.
struct Tool {
  const char* name;
  const char* title;
  const char* description;
  std::function<Json()> properties;
  std::vector<const char*> required;
  Answer (*run)(Args&);
  bool waits = false;
};

// Built on the first call; the language runs this initialisation once even when several threads
// arrive together, and the table is const afterwards.
const std::vector<Tool>& tools() {
  static const std::vector<Tool> t = {
      {"list_terminals", "List terminals",
       "The user's open terminals (recorded shell sessions), each with its running commands and its last command.",
       [] { return Json::object(); }, {}, &list_terminals},
      {"list_commands", "List recent commands",
       "Recent commands, newest first, of every terminal or of one, with their ids, status and exit codes.",
       [] {
         return Json{{"terminal", {{"type", "string"}, {"description", "A terminal's id or short id; all when absent"}}},
                     {"limit", integer_schema("How many (default 20)", 1, kMaxLimit)}};
       },
       {}, &list_commands},
      {"read_output", "Read a command's output",
       "A command with its output by id, condensed like a copy: the command line, the output cut to the mode, and "
       "its exit status.",
       [] {
         return Json{{"id", {{"type", "integer"}, {"description", "The command's id"}}}, {"mode", mode_schema()}};
       },
       {"id"}, &read_output},
      {"follow_running", "Follow a running command",
       "The output so far of a command still running (a dev server, a build), by id or else the newest running "
       "command in another terminal.",
       [] {
         return Json{{"id", {{"type", "integer"}, {"description", "The running command's id"}}},
                     {"mode", mode_schema()}};
       },
       {}, &follow_running},
      {"wait_for_command", "Wait for a running command",
       "Waits until a running command finishes (by id, or the newest running command in another terminal), then "
       "gives it with its output; gives it still running when the time-out passes first.",
       [] {
         return Json{{"id", {{"type", "integer"}, {"description", "The running command's id"}}},
                     {"timeout_seconds",
                      integer_schema("How long to wait at most (default 30, never more than 300)", 0)},
                     {"mode", mode_schema()}};
       },
       {}, &wait_for_command, true},
      {"search_commands", "Search commands",
       "Commands whose command line contains the text, or whose output does among the last 200, newest first.",
       [] {
         return Json{{"query", {{"type", "string"}, {"description", "The text to find (any case)"}}},
                     {"limit", integer_schema("How many at most (default 20)", 1, kMaxLimit)}};
       },
       {"query"}, &search_commands},
  };
  return t;
}

}  // namespace

// The record stays an empty object, so the text alone carries the reason.
Answer Answer::failure(std::string why) {
  Answer a;
  a.text = std::move(why);
  a.error = true;
  return a;
}

Json definitions() {
  Json list = Json::array();
  for (const Tool& t : tools()) {
    // additionalProperties tells the client the rule that Args::only enforces.
    Json schema = {{"type", "object"}, {"properties", t.properties()}, {"additionalProperties", false}};
    if (!t.required.empty()) schema["required"] = t.required;
    list.push_back({{"name", t.name},
                    {"title", t.title},
                    {"description", t.description},
                    {"inputSchema", std::move(schema)},
                    {"annotations",
                     {{"title", t.title},
                      {"readOnlyHint", true},
                      {"destructiveHint", false},
                      {"idempotentHint", true},
                      {"openWorldHint", false}}}});
  }
  return list;
}

std::optional<Answer> call(std::string_view name, const Json& arguments, std::stop_token stop) {
  for (const Tool& t : tools()) {
    if (name != t.name) continue;
    // Moving stop inside the loop is fine because this pass returns on the next line.
    Args args(arguments, std::move(stop));
    return t.run(args);
  }
  // None means that no handler ran, unlike an Answer with error set.
  return std::nullopt;
}

// An unknown name gives false, like a quick tool; call() then finds that it does not exist.
bool waits(std::string_view name) {
  return std::ranges::any_of(tools(), [&](const Tool& t) { return t.waits && name == t.name; });
}

}  // namespace brumlet_bm::mcp_tools
