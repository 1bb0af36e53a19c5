// Every command line the application runs, decoded with a strict decoder
// that knows exactly the keys of the application's records: a missing
// required key, a wrong type, a status word it does not know or a key it has
// never heard of fails the answer.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>

#include "tests/bm/fixture.hpp"
#include "tests/bm/live_server.hpp"

namespace {

using nlohmann::json;
using namespace bm_test;

// The kinds of value the decoder tells apart. I64 and Int are checked alike, I32 adds a range, U64
// refuses negatives, and Status accepts a closed set of words.
enum class T { I64, I32, U64, Int, Str, Bool, Status };

// What is expected of one key. A key that is not required may be absent or null, but when it has a
// value the type still applies.
struct Key {
  T type;
  bool required;
};

// One table serves lists, search results, single commands and the commands nested in sessions, so
// keys that only some of these carry are optional. A key that bm starts to print has to be added
// here, or every record with it fails as unknown.
const std::map<std::string, Key> kCommandKeys = {
    {"id", {T::I64, true}},           {"session", {T::Str, true}},         {"cmd", {T::Str, true}},
    {"cwd", {T::Str, true}},          {"status", {T::Status, true}},       {"status_text", {T::Str, true}},
    {"exit_code", {T::I32, false}},   {"started_at_ms", {T::I64, true}},   {"ended_at_ms", {T::I64, false}},
    {"duration_ms", {T::U64, false}}, {"bytes", {T::U64, true}},           {"has_output", {T::Bool, true}},
    {"skip", {T::Bool, false}},       {"screen", {T::Bool, false}},        {"branch", {T::Str, false}},
    {"markdown", {T::Str, false}},    {"text", {T::Str, false}},           {"original_lines", {T::Int, false}},
    {"kept_lines", {T::Int, false}},  {"redactions", {T::Int, false}},     {"alt_screen", {T::Bool, false}},
    {"binary", {T::Bool, false}},     {"truncated", {T::Bool, false}},
};

// Returns an empty string when the value fits and a short reason when it does not; the callers put
// the key's name in front.
std::string check_value(const json& v, T type) {
  switch (type) {
    case T::I64:
    case T::Int:
      return v.is_number_integer() ? "" : "not an integer";
    case T::I32:
      if (!v.is_number_integer()) return "not an integer";
      return v.get<std::int64_t>() >= INT32_MIN && v.get<std::int64_t>() <= INT32_MAX ? "" : "outside 32 bits";
    case T::U64:
      // Both tests are needed: parsed non-negative numbers are held as unsigned, while a C++ int
      // such as the 0 in the decoder's own test is held as signed. A value of -1 fails both.
      return v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0) ? "" : "not unsigned";
    case T::Str:
      return v.is_string() ? "" : "not a string";
    case T::Bool:
      return v.is_boolean() ? "" : "not a bool";
    case T::Status: {
      static const std::set<std::string> words = {"running", "completed", "unterminated"};
      return v.is_string() && words.count(v.get<std::string>()) ? "" : "unknown status";
    }
  }
  return "?";
}

// Gives the first fault found, or an empty string. Known keys are checked first, then the record's
// own names are compared with the table. A null counts as absent, so a null exit_code passes and a
// null id is reported as missing.
std::string check_record(const json& j, const std::map<std::string, Key>& keys) {
  if (!j.is_object()) return "not an object";
  for (const auto& [name, key] : keys) {
    if (!j.contains(name) || j[name].is_null()) {
      if (key.required) return name + ": missing";
      continue;
    }
    if (auto e = check_value(j[name], key.type); !e.empty()) return name + ": " + e;
  }
  // Only names matter in this pass, so an unknown key fails even when its value is null.
  for (const auto& [name, _] : j.items())
    if (!keys.count(name)) return name + ": unknown key";
  return "";
}

std::string check_command(const json& j) { return check_record(j, kCommandKeys); }

// A session holds whole command records, which the flat key table cannot describe. They are
// checked separately and taken out of a copy, and what remains goes through check_record. The
// running array is required, though it may be empty; last may be absent or null.
std::string check_session(const json& j) {
  static const std::map<std::string, Key> keys = {
      {"id", {T::Str, true}},           {"short_id", {T::Str, true}}, {"pid", {T::I32, true}},
      {"tty", {T::Str, false}},         {"terminal", {T::Str, false}}, {"started_at_ms", {T::I64, true}},
      {"ended_at_ms", {T::I64, false}},
  };
  if (!j.is_object()) return "not an object";
  json rest = j;
  if (!j.contains("running") || !j["running"].is_array()) return "running: missing";
  for (const auto& c : j["running"])
    if (auto e = check_command(c); !e.empty()) return "running[]: " + e;
  // Without this erase, and the one for last, check_record would report the nested keys as
  // unknown.
  rest.erase("running");
  if (j.contains("last") && !j["last"].is_null()) {
    if (auto e = check_command(j["last"]); !e.empty()) return "last: " + e;
  }
  rest.erase("last");
  return check_record(rest, keys);
}

const std::string kS1 = "0123456789abcdef0123456789abcdef";
const std::string kS2 = "fedcba9876543210fedcba9876543210";

// Runs the built program against a store with known contents and keeps the ids of its four
// commands for the tests to compare with.
class JsonContract : public ::testing::Test {
 protected:
  void SetUp() override {
    store_.session(kS1);
    store_.session(kS2);
    store_.session("00000000000000000000000000000000", true);  // closed
    // The first three commands share the default start time, so an expected order among them
    // cannot rest on time alone. The running one starts 100 seconds later.
    ok_ = store_.add({.session = kS1, .cmd = "make", .output = "cc main.c\r\nok\r\n", .hook_seq = 1,
                      .branch = "main"});
    failed_ = store_.add({.session = kS1, .cmd = "cargo test", .exit_code = 101,
                          .output = "error: 1 test failed\r\n", .hook_seq = 2});
    cut_off_ = store_.add({.session = kS2, .cmd = "50%_done", .status = "unterminated", .exit_code = {},
                           .output = "half\r\n", .hook_seq = 1});
    running_ = store_.add({.session = kS2, .cmd = "npm run dev", .status = "running", .exit_code = {},
                           .started_at = 1'700'000'100'000, .hook_seq = 2});
  }
  RunResult bm(std::vector<std::string> args) { return run_bm(args, {{"BRUMLET_HOME", dir_.path().string()}}); }
  // A non-zero status is noted without stopping. The parse then throws on empty output or on text
  // after the JSON value, which also fails the test.
  json decode_ok(const std::vector<std::string>& args) {
    auto r = bm(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return json::parse(r.out);
  }

  TempDir dir_;
  // Declared after dir_ because it is opened from that path; in reverse order it is also destroyed
  // before the directory is removed.
  Store store_{dir_.path()};
  std::int64_t ok_ = 0, failed_ = 0, cut_off_ = 0, running_ = 0;
};

TEST_F(JsonContract, OneCommandLinesGiveOneStrictObject) {
  for (const std::string mode : {"smart", "full", "errors"}) {
    json latest = decode_ok({"--json", "--global", "--mode", mode});
    EXPECT_EQ(check_command(latest), "") << latest.dump();
    EXPECT_EQ(latest["id"], cut_off_);  // the running command has no output yet
    EXPECT_EQ(latest["status_text"], "unterminated");
    EXPECT_FALSE(latest.contains("exit_code"));

    json one = decode_ok({"--json", "--id", std::to_string(failed_), "--mode", mode});
    EXPECT_EQ(check_command(one), "") << one.dump();
    EXPECT_EQ(one["id"], failed_);
    EXPECT_EQ(one["status_text"], "exit 101");
    EXPECT_EQ(one["exit_code"], 101);
    // The stored output ends in a carriage return and newline; the text comes without them and
    // counts as one line in all three modes.
    EXPECT_EQ(one["text"], "error: 1 test failed");
    EXPECT_EQ(one["original_lines"], 1);
    EXPECT_TRUE(one["markdown"].get<std::string>().ends_with("```\nexit 101"));
  }
}

TEST_F(JsonContract, SeveralIdsGiveAnArrayOldestFirst) {
  // The ids are passed newest first, so the order of the answer cannot simply be that of the
  // arguments.
  json j = decode_ok({"--json", "--id", std::to_string(failed_), "--id", std::to_string(ok_), "--mode", "smart"});
  ASSERT_TRUE(j.is_array());
  ASSERT_EQ(j.size(), 2u);
  for (const auto& c : j) EXPECT_EQ(check_command(c), "") << c.dump();
  EXPECT_EQ(j[0]["id"], ok_);
  EXPECT_EQ(j[1]["id"], failed_);
}

TEST_F(JsonContract, ListSearchAndSessionsGiveStrictArrays) {
  json list = decode_ok({"--json", "--list", "100", "--global"});
  ASSERT_EQ(list.size(), 4u);
  for (const auto& c : list) EXPECT_EQ(check_command(c), "") << c.dump();
  EXPECT_EQ(list[0]["id"], running_);  // newest first
  EXPECT_FALSE(list[0].contains("exit_code"));
  EXPECT_FALSE(list[0].contains("ended_at_ms"));
  EXPECT_EQ(list[0]["status_text"], "running");

  // The flag is given both before and after the subcommand, and both places must be accepted. As
  // SQL wildcards, the pattern would match the text of all four commands instead of one.
  json found = decode_ok({"--json", "search", "%_", "-n", "20", "--json"});
  ASSERT_EQ(found.size(), 1u) << found.dump();  // the wildcards are literal
  EXPECT_EQ(found[0]["cmd"], "50%_done");
  EXPECT_EQ(check_command(found[0]), "");

  json open = decode_ok({"--json", "sessions"});
  ASSERT_EQ(open.size(), 2u);
  for (const auto& s : open) EXPECT_EQ(check_session(s), "") << s.dump();
  json all = decode_ok({"--json", "sessions", "--all"});
  ASSERT_EQ(all.size(), 3u);
  for (const auto& s : all) EXPECT_EQ(check_session(s), "") << s.dump();
  for (const auto& s : open) {
    if (s["id"] == kS2) {
      ASSERT_EQ(s["running"].size(), 1u);
      EXPECT_EQ(s["running"][0]["id"], running_);
      // The running command is also the session's last one, so it appears in both places.
      EXPECT_EQ(s["last"]["id"], running_);
    }
  }
}

TEST_F(JsonContract, RunningSnapshotGivesAStrictObject) {
  // The start time given to the reply is the one SetUp stores for the running command; keep the
  // two equal.
  LiveServer server(dir_.path(), kS2, live_reply(1'700'000'100'000, "compiling 1/3\r\n"));
  json j = decode_ok({"--json", "--running", "--id", std::to_string(running_), "--mode", "smart"});
  EXPECT_EQ(check_command(j), "") << j.dump();
  EXPECT_EQ(j["status"], "running");
  EXPECT_EQ(j["text"], "compiling 1/3");
  // The figures are the snapshot's, not the running row's empty ones.
  EXPECT_EQ(j["bytes"], std::string("compiling 1/3\r\n").size());
  EXPECT_EQ(j["has_output"], true);
}

TEST_F(JsonContract, AnUnrecognisedTerminalLeavesTheKeyOut) {
  const std::string unknown = "dddddddddddddddddddddddddddddddd";
  store_.session(unknown, false, "/dev/pts/9", "unknown");
  json open = decode_ok({"--json", "sessions"});
  // Counting the matches keeps the loop from passing when the new session is not listed at all.
  int seen = 0;
  for (const auto& s : open) {
    EXPECT_EQ(check_session(s), "") << s.dump();
    if (s["id"] == unknown) {
      ++seen;
      EXPECT_FALSE(s.contains("terminal")) << s.dump();
    } else {
      EXPECT_EQ(s["terminal"], "kitty");
    }
  }
  EXPECT_EQ(seen, 1);
}

TEST_F(JsonContract, VersionIsOneLineOfText) {
  auto r = bm({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.starts_with("bm ")) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
}

TEST_F(JsonContract, NothingRecordedIsStatusOneWithTheFixedStart) {
  TempDir empty;
  for (auto args : std::vector<std::vector<std::string>>{{"--json", "--global", "--mode", "smart"},
                                                         {"--json", "--list", "60", "--global"},
                                                         {"--json", "sessions"}}) {
    // Called directly instead of through bm(), because both the data directory and HOME must point
    // at the empty directory.
    auto r = run_bm(args, {{"BRUMLET_HOME", empty.path().string()}, {"HOME", empty.path().string()}});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with("bm: nothing recorded yet")) << r.err;
    EXPECT_NE(r.err.find("bm setup"), std::string::npos);  // no setup block in this HOME
    EXPECT_TRUE(r.out.empty());
  }
}

// Tests the decoder itself, without running bm: a checker that accepted everything would make the
// tests above pass for nothing. The good record holds exactly the required keys.
TEST(JsonDecoder, RejectsWhatTheApplicationRejects) {
  json good = {{"id", 1},          {"session", "s"},    {"cmd", "ls"},       {"cwd", "/"},
               {"status", "completed"}, {"status_text", "exit 0"}, {"started_at_ms", 5}, {"bytes", 0},
               {"has_output", false}};
  EXPECT_EQ(check_command(good), "");
  json null_optional = good;
  null_optional["exit_code"] = nullptr;
  EXPECT_EQ(check_command(null_optional), "");
  // Each pair spoils one thing in a fresh copy. For example, 1LL << 40 is a valid integer but lies
  // outside the 32 bits allowed for exit_code.
  for (auto [key, value] : std::vector<std::pair<std::string, json>>{
           {"status", "paused"}, {"exit_code", 1LL << 40}, {"id", "1"}, {"bytes", -1}, {"extra", 1}}) {
    json bad = good;
    bad[key] = value;
    EXPECT_NE(check_command(bad), "") << key;
  }
  json missing = good;
  missing.erase("status_text");
  EXPECT_NE(check_command(missing), "");
}

}  // namespace
