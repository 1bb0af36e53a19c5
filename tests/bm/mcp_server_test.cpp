// bm's agent server run as the program an agent starts: JSON-RPC lines on
// its standard input, over a store that holds finished commands, one still
// running (its live socket answered by a stand-in) and a secret in both.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/bm/fixture.hpp"
#include "tests/bm/steady_json.hpp"
#include "tests/bm/live_server.hpp"

namespace {

using namespace bm_test;
using Json = nlohmann::json;
using ::testing::HasSubstr;

const std::string kShell = "aaaaaaaaaaaaaaaabbbbbbbbbbbbbbbb";
const std::string kServer = "cccccccccccccccccccccccccccccccc";
const std::string kToken = "ghp_" + std::string(36, 'A');
constexpr std::int64_t kRunningStart = 1'800'000'000'000;

Json request(const Json& id, const std::string& method, Json params = Json::object()) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
}

Json call(const Json& id, const std::string& tool, Json arguments = Json::object()) {
  return request(id, "tools/call", {{"name", tool}, {"arguments", std::move(arguments)}});
}

class McpServer : public ::testing::Test {
 protected:
  void SetUp() override {
    store_.session(kShell);
    store_.session(kServer, false, "/dev/pts/4", "konsole");
    echo_ = store_.add({.session = kShell, .cmd = "echo hi", .output = "hi\r\n", .hook_seq = 1});
    secret_ = store_.add({.session = kShell,
                          .cmd = "curl -H 'Authorization: token " + kToken + "' https://api.example.com",
                          .exit_code = 22,
                          .output = "error: bad token " + kToken + "\r\n",
                          .hook_seq = 2});
    running_ = store_.add({.session = kServer, .cmd = "npm run dev", .status = "running", .exit_code = {},
                           .started_at = kRunningStart, .hook_seq = 1});
  }

  std::map<std::string, std::string> env() {
    return {{"BRUMLET_HOME", dir_.path().string()}, {"HOME", dir_.path().string()},
            {"BRUMLET_CONFIG", "/nonexistent"}};
  }

  // Runs `bm mcp` with these lines as its whole input.
  RunResult serve(const std::vector<std::string>& lines) {
    std::string input;
    for (const auto& l : lines) input += l + "\n";
    const auto file = dir_.path() / "input";
    Store::write_file(file, input);
    return run_bm({"mcp"}, env(), std::chrono::seconds(30), file);
  }

  // The answers, one JSON value a line; every line must be one.
  static std::vector<Json> answers(const RunResult& r) {
    std::vector<Json> out;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
      Json j = Json::parse(line, nullptr, false);
      EXPECT_FALSE(j.is_discarded()) << line;
      out.push_back(std::move(j));
    }
    return out;
  }

  // Each call's result, in order, after an initialize with `version`.
  std::vector<Json> results(const std::vector<Json>& calls, const std::string& version = "2025-06-18") {
    std::vector<std::string> lines = {request(0, "initialize", {{"protocolVersion", version},
                                                                {"capabilities", Json::object()},
                                                                {"clientInfo", {{"name", "t"}, {"version", "1"}}}})
                                          .dump()};
    for (const auto& c : calls) lines.push_back(c.dump());
    auto r = serve(lines);
    EXPECT_EQ(r.status, 0) << r.err;
    auto all = answers(r);
    EXPECT_EQ(all.size(), calls.size() + 1) << r.out;
    std::vector<Json> out;
    for (std::size_t i = 1; i < all.size(); ++i) out.push_back(all[i].value("result", Json()));
    return out;
  }

  TempDir dir_;
  Store store_{dir_.path()};
  std::int64_t echo_ = 0, secret_ = 0, running_ = 0;
};

// A request of method "deep" whose params nest `levels` arrays.
std::string deep_params(std::size_t levels) {
  return "{\"jsonrpc\":\"2.0\",\"id\":\"deep\",\"method\":\"deep\",\"params\":{\"a\":" +
         std::string(levels, '[') + std::string(levels, ']') + "}}";
}

TEST_F(McpServer, ProtocolMistakesAreAnsweredAndTheServerGoesOn) {
  const std::string unknown_version = request(1, "initialize", {{"protocolVersion", "1999-01-01"}}).dump();
  struct Case {
    std::string line;
    std::optional<int> code;  // the JSON-RPC error expected
    bool tool_error = false;  // else a tool result with isError
    std::string says;         // in the error message or the tool's text
  };
  const Case cases[] = {
      {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":", -32700, false, "Parse error"},
      {"[1,2]", -32600, false, ""},
      {"{\"jsonrpc\":\"2.0\",\"id\":{\"a\":1},\"method\":\"ping\"}", -32600, false, "id"},
      {request(2, "resources/list").dump(), -32601, false, "resources/list"},
      {request(3, "tools/call", Json::array()).dump(), -32602, false, "params"},
      {call(4, "run_command", {{"command", "rm -rf ~"}}).dump(), -32602, false, "run_command"},
      {request(5, "tools/call", {{"name", "read_output"}, {"arguments", "42"}}).dump(), -32602, false, "arguments"},
      {call(6, "read_output", {{"id", "42"}}).dump(), std::nullopt, true, "id must be a whole number"},
      {call(7, "read_output", Json::object()).dump(), std::nullopt, true, "id is required"},
      {call(8, "read_output", {{"id", 999999}}).dump(), std::nullopt, true, "no command with id 999999"},
      {call(9, "list_commands", {{"limit", 1000000000000LL}}).dump(), std::nullopt, true, "from 1 to 500"},
      {call(10, "list_commands", {{"limit", 1e300}}).dump(), std::nullopt, true, "from 1 to 500"},
      {call(11, "search_commands", {{"query", "x"}, {"max", 3}}).dump(), std::nullopt, true, "unknown argument"},
      {call(12, "list_commands", {{"terminal", "zzzz"}}).dump(), std::nullopt, true, "no terminal \"zzzz\""},
      {call(13, "read_output", {{"id", 1}, {"mode", "all"}}).dump(), std::nullopt, true, "mode must be"},
      // Notifications are never answered, known or not.
      {"{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}", std::nullopt, false, ""},
      {"{\"jsonrpc\":\"2.0\",\"method\":\"tools/call\",\"params\":{\"name\":\"nope\"}}", std::nullopt, false, ""},
      {"", std::nullopt, false, ""},
      // Nesting deep enough to exhaust a recursive copy or print: refused
      // before anything parses it, in the params and at the top.
      {deep_params(80'000), -32700, false, "nested too deeply"},
      {deep_params(200'000), -32700, false, "nested too deeply"},
      {std::string(80'000, '[') + std::string(80'000, ']'), -32700, false, "nested too deeply"},
      {std::string(200'000, '{'), -32700, false, "nested too deeply"},
      // Brackets inside strings are no nesting; 200 levels are allowed.
      {request(14, "nope", {{"note", std::string(100'000, '[')}}).dump(), -32601, false, "nope"},
      {deep_params(200), -32601, false, "deep"},
      // Not JSON-RPC 2.0 but carrying an id: answered, never ignored.
      {"{\"id\":15,\"method\":\"ping\"}", -32600, false, "Invalid Request"},
      {"{\"jsonrpc\":\"1.0\",\"id\":16,\"method\":\"ping\"}", -32600, false, "Invalid Request"},
      {"{\"id\":17,\"result\":{}}", -32600, false, "Invalid Request"},
      // A response to us in proper form needs no answer.
      {"{\"jsonrpc\":\"2.0\",\"id\":18,\"result\":{}}", std::nullopt, false, ""},
  };
  std::vector<std::string> lines = {unknown_version};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    lines.push_back(cases[i].line);
    lines.push_back(request("after-" + std::to_string(i), "ping").dump());
  }
  // The last request needs no final newline.
  auto r = serve(lines);
  ASSERT_EQ(r.status, 0) << r.err;
  auto all = answers(r);
  ASSERT_FALSE(all.empty());
  // A version we do not speak gets our newest.
  EXPECT_EQ(all[0]["result"]["protocolVersion"], "2025-11-25");
  std::size_t at = 1;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.line);
    if (c.code || c.tool_error) {
      ASSERT_LT(at, all.size());
      const Json& a = all[at++];
      if (c.code) {
        EXPECT_EQ(a["error"]["code"], *c.code) << a;
        EXPECT_THAT(a["error"]["message"].get<std::string>(), HasSubstr(c.says));
      } else {
        EXPECT_EQ(a["result"]["isError"], true) << a;
        EXPECT_THAT(a["result"]["content"][0]["text"].get<std::string>(), HasSubstr(c.says));
      }
    }
    ASSERT_LT(at, all.size());
    EXPECT_EQ(all[at++], Json({{"jsonrpc", "2.0"}, {"id", "after-" + std::to_string(i)}, {"result", Json::object()}}));
  }
  EXPECT_EQ(at, all.size()) << r.out;
  EXPECT_EQ(r.err, "");
}

TEST_F(McpServer, InitializeNegotiatesAndListsReadOnlyTools) {
  for (const std::string version : {"2024-11-05", "2025-03-26", "2025-06-18", "2025-11-25"}) {
    auto all = answers(serve({request(1, "initialize", {{"protocolVersion", version}}).dump(),
                              request(2, "tools/list").dump(), call(3, "list_commands").dump()}));
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]["result"]["protocolVersion"], version);
    EXPECT_TRUE(all[0]["result"]["capabilities"].contains("tools"));
    // Structured results only for the versions that know them.
    EXPECT_EQ(all[2]["result"].contains("structuredContent"), version >= "2025-06-18") << version;
  }
  auto listed = answers(serve({request(1, "tools/list").dump()}));
  std::vector<std::string> names;
  for (const Json& t : listed.at(0)["result"]["tools"]) {
    names.push_back(t["name"]);
    EXPECT_FALSE(t["description"].get<std::string>().empty());
    EXPECT_EQ(t["description"].get<std::string>().find('\n'), std::string::npos);
    EXPECT_EQ(t["inputSchema"]["type"], "object");
    EXPECT_EQ(t["annotations"]["readOnlyHint"], true);
  }
  EXPECT_THAT(names, ::testing::ElementsAre("list_terminals", "list_commands", "read_output", "follow_running",
                                            "wait_for_command", "search_commands"));
}

TEST_F(McpServer, ToolsAnswerWhatBmJsonAnswers) {
  LiveServer live(dir_.path(), kServer, live_reply(kRunningStart, "ready on :3000\r\n"));
  auto got = results({call(1, "list_terminals"), call(2, "list_commands", {{"limit", 2}}),
                      call(3, "list_commands", {{"terminal", kShell.substr(0, 8)}}),
                      call(4, "read_output", {{"id", echo_}, {"mode", "full"}}), call(5, "read_output", {{"id", secret_}}),
                      call(6, "follow_running", {{"id", running_}}),
                      call(7, "search_commands", {{"query", "bad token"}}),
                      call(8, "wait_for_command", {{"id", echo_}}),
                      call(9, "wait_for_command", {{"id", running_}, {"timeout_seconds", 0}})});
  ASSERT_EQ(got.size(), 9u);
  auto bm = [&](std::vector<std::string> args) {
    auto r = run_bm(args, env());
    EXPECT_EQ(r.status, 0) << r.err;
    return Json::parse(r.out);
  };
  const std::string id = std::to_string(echo_);
  EXPECT_EQ(steady(got[0]["structuredContent"]["terminals"]), steady(bm({"--json", "sessions"})));
  EXPECT_EQ(steady(got[1]["structuredContent"]["commands"]), steady(bm({"--json", "--list", "2", "--global"})));
  Json mine = bm({"--json", "--list", "20", "--global"});
  mine.erase(std::remove_if(mine.begin(), mine.end(), [](const Json& c) { return c["session"] != kShell; }), mine.end());
  EXPECT_EQ(got[2]["structuredContent"]["commands"], mine);
  EXPECT_EQ(got[3]["structuredContent"], bm({"--json", "--id", id, "--mode", "full"}));
  EXPECT_EQ(got[3]["content"][0]["text"], "```\n$ echo hi\nhi\n```");
  EXPECT_EQ(got[4]["structuredContent"], bm({"--json", "--id", std::to_string(secret_)}));
  EXPECT_EQ(steady(got[5]["structuredContent"]), steady(bm({"--json", "--running", "--id", std::to_string(running_)})));
  EXPECT_EQ(got[5]["structuredContent"]["text"], "ready on :3000");
  EXPECT_EQ(got[6]["structuredContent"]["commands"], bm({"--json", "search", "bad token", "-n", "20"}));
  EXPECT_EQ(got[6]["structuredContent"]["commands"].size(), 1u);
  EXPECT_EQ(got[7]["structuredContent"], bm({"--json", "--id", id}));
  // Still running when the time-out passed: said so, not an error.
  EXPECT_EQ(got[8]["isError"], false);
  EXPECT_EQ(got[8]["structuredContent"]["status"], "running");
  EXPECT_THAT(got[8]["content"][0]["text"].get<std::string>(), HasSubstr("still running"));
  for (const Json& g : got) EXPECT_EQ(g["isError"], false) << g;

  // A query is any text, even one that reads like an option or is empty.
  auto queries = results({call(1, "search_commands", {{"query", "--help"}}), call(2, "search_commands", {{"query", ""}})});
  ASSERT_EQ(queries.size(), 2u);
  EXPECT_EQ(queries[0]["structuredContent"]["commands"], Json::array());
  EXPECT_EQ(queries[1]["structuredContent"]["commands"].size(), 3u) << queries[1];
}

TEST_F(McpServer, SecretsReachTheAgentOnlyRedactedInEveryTool) {
  // The running command prints the secret too.
  LiveServer live(dir_.path(), kServer, live_reply(kRunningStart, "using " + kToken + "\r\n"));
  store_.exec("UPDATE commands SET cmd = 'deploy --token " + kToken + "' WHERE id = " + std::to_string(running_));
  const std::vector<Json> calls = {
      call(1, "list_terminals"),
      call(2, "list_commands"),
      call(3, "read_output", {{"id", secret_}, {"mode", "smart"}}),
      call(4, "read_output", {{"id", secret_}, {"mode", "full"}}),
      call(5, "read_output", {{"id", secret_}, {"mode", "errors"}}),
      call(6, "follow_running", {{"id", running_}}),
      call(7, "wait_for_command", {{"id", secret_}}),
      call(8, "wait_for_command", {{"id", running_}, {"timeout_seconds", 0}}),
      call(9, "search_commands", {{"query", "curl"}}),
      // A secret is found only by a word beside it, never by guessing it.
      call(10, "search_commands", {{"query", "deploy"}}),
  };
  for (const std::string version : {"2024-11-05", "2025-11-25"}) {
    auto got = results(calls, version);
    ASSERT_EQ(got.size(), calls.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      const std::string text = got[i].dump();
      EXPECT_EQ(text.find("AAAAAAAAAA"), std::string::npos) << calls[i] << " → " << text;
      EXPECT_THAT(text, HasSubstr("[REDACTED:")) << calls[i];
      EXPECT_EQ(got[i]["isError"], false) << got[i];
    }
  }
}

TEST_F(McpServer, PrintsNothingButProtocolMessagesAndEndsWithItsInput) {
  auto r = serve({request(1, "ping").dump(), call(2, "follow_running", {{"id", running_}}).dump()});
  EXPECT_EQ(r.status, 0);
  auto all = answers(r);
  ASSERT_EQ(all.size(), 2u);
  // No live socket: bm's own "no command is running", as a tool error.
  EXPECT_EQ(all[1]["result"]["isError"], true);
  EXPECT_EQ(all[1]["result"]["content"][0]["text"], "no command is running");

  auto empty = serve({});
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "");
}

}  // namespace
