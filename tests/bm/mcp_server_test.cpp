// bm's agent server run as the program an agent starts: JSON-RPC lines on
// its standard input, over a store that holds finished commands, one still
// running (its live socket answered by a stand-in) and a secret in both.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "tests/bm/fixture.hpp"
#include "tests/bm/steady_json.hpp"
#include "tests/bm/live_server.hpp"
#include "tests/support/named_process.hpp"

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

  // Each call's result, in the calls' order, after an initialize with
  // `version`. Every call has an id of its own.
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
    // A call that waits answers when it ends, not in its turn: the results
    // are put in the order of the calls by their ids.
    std::vector<Json> out;
    for (const Json& c : calls) {
      const auto answer = std::ranges::find_if(all, [&](const Json& a) { return a.value("id", Json()) == c["id"]; });
      out.push_back(answer == all.end() ? Json() : answer->value("result", Json()));
    }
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

// `bm mcp` spoken to a line at a time, as an agent does: the next answer is
// read before the next request is written. The process is killed and reaped
// when the object goes away.
class Conversation {
 public:
  explicit Conversation(const std::map<std::string, std::string>& env) {
    std::vector<std::string> env_s = {"PATH=/usr/bin:/bin"};
    for (const auto& [k, v] : env) env_s.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& e : env_s) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string bm = std::string(BRUMLET_BIN_DIR) + "/bm", word = "mcp";
    char* argv[] = {bm.data(), word.data(), nullptr};
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC)) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    if (::posix_spawn(&pid_, argv[0], &fa, nullptr, argv, envp.data()) != 0) throw std::runtime_error("spawn");
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~Conversation() {
    close_input();
    ::close(from_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  void send(const Json& message) {
    const std::string line = message.dump() + "\n";
    ASSERT_EQ(::write(to_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  }
  void close_input() {
    if (to_ >= 0) ::close(to_);
    to_ = -1;
  }

  // The next answer; none when the output ended or nothing came in time.
  std::optional<Json> next(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (const auto nl = buffered_.find('\n'); nl != std::string::npos) {
        Json j = Json::parse(buffered_.substr(0, nl), nullptr, false);
        buffered_.erase(0, nl + 1);
        return j;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) return std::nullopt;
      pollfd p{from_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buf[65536];
      const ssize_t n = ::read(from_, buf, sizeof buf);
      if (n <= 0) return std::nullopt;
      buffered_.append(buf, static_cast<std::size_t>(n));
    }
  }

  // The exit status, once the server has ended by itself within `limit`.
  std::optional<int> exit_within(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      pollfd p{from_, POLLIN, 0};  // wakes when the output closes
      (void)::poll(&p, 1, 50);
      if (p.revents & POLLIN) {
        char buf[4096];
        const ssize_t n = ::read(from_, buf, sizeof buf);
        if (n > 0) buffered_.append(buf, static_cast<std::size_t>(n));
      }
    }
    return std::nullopt;
  }
  // What was written and not yet read as an answer.
  const std::string& unread() const { return buffered_; }

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  std::string buffered_;
};

Json cancelled(const Json& id) {
  return {{"jsonrpc", "2.0"}, {"method", "notifications/cancelled"}, {"params", {{"requestId", id}, {"reason", "t"}}}};
}

// The running command's terminal is alive however a reader tells: its
// socket answers, and its session's pid is a live brumlet-shell started
// before the session.
class McpWaiting : public McpServer {
 protected:
  void SetUp() override {
    McpServer::SetUp();
    store_.exec("UPDATE sessions SET pid = " + std::to_string(shell_.pid()) +
                ", started_at = " + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                        std::chrono::system_clock::now().time_since_epoch())
                                                        .count()) +
                " WHERE id = '" + kServer + "'");
  }

  // The running command ends, as the recorder ends it, and says so.
  void finish_running() {
    store_.exec("UPDATE commands SET status = 'completed', exit_code = 0, ended_at = started_at + 1000 WHERE id = " +
                std::to_string(running_));
    Store::write_file(dir_.path() / "changed", "");
  }

  Conversation talk() {
    Conversation c(env());
    c.send(request(0, "initialize", {{"protocolVersion", "2025-06-18"}}));
    EXPECT_EQ(c.next().value_or(Json())["id"], 0);
    return c;
  }

  brumlet_test::NamedProcess shell_{"brumlet-shell"};
  LiveServer live_{dir_.path(), kServer, live_reply(kRunningStart, "ready\r\n")};
};

TEST_F(McpWaiting, APingIsAnsweredWhileAWaitGoesOn) {
  Conversation c = talk();
  c.send(call("wait", "wait_for_command", {{"id", running_}, {"timeout_seconds", 300}}));
  c.send(request("ping", "ping"));
  // The ping's answer comes first: the wait has nothing to say yet.
  auto first = c.next();
  ASSERT_TRUE(first) << c.unread();
  EXPECT_EQ(*first, Json({{"jsonrpc", "2.0"}, {"id", "ping"}, {"result", Json::object()}}));
  // The command ends: the wait answers with it, finished.
  finish_running();
  auto waited = c.next();
  ASSERT_TRUE(waited) << c.unread();
  EXPECT_EQ((*waited)["id"], "wait");
  EXPECT_EQ((*waited)["result"]["isError"], false) << *waited;
  EXPECT_EQ((*waited)["result"]["structuredContent"]["status"], "completed") << *waited;
  c.close_input();
  EXPECT_EQ(c.exit_within(std::chrono::seconds(10)), 0);
  EXPECT_EQ(c.unread(), "");
}

TEST_F(McpWaiting, ACancelledWaitStopsAndSendsNoAnswer) {
  Conversation c = talk();
  // Ids of both kinds; a second call under an id still waiting is refused.
  c.send(call("a", "wait_for_command", {{"id", running_}, {"timeout_seconds", 300}}));
  c.send(call(7, "wait_for_command", {{"id", running_}, {"timeout_seconds", 300}}));
  c.send(call(7, "wait_for_command", {{"id", running_}, {"timeout_seconds", 300}}));
  auto refused = c.next();
  ASSERT_TRUE(refused) << c.unread();
  EXPECT_EQ((*refused)["id"], 7);
  EXPECT_EQ((*refused)["error"]["code"], -32600) << *refused;
  // A cancel of an id that is no call, and of "7" (a string, not the 7
  // waiting), changes nothing.
  c.send(cancelled("nothing"));
  c.send(cancelled("7"));
  c.send(cancelled("a"));
  c.send(cancelled(7));
  c.send(request("after", "ping"));
  auto pong = c.next();
  ASSERT_TRUE(pong) << c.unread();
  EXPECT_EQ((*pong)["id"], "after");
  // The end of input does not wait out the cancelled calls (300 s), and
  // they never answer.
  c.close_input();
  EXPECT_EQ(c.exit_within(std::chrono::seconds(15)), 0);
  EXPECT_EQ(c.unread(), "");
}

TEST_F(McpWaiting, CallsBeyondTheLimitAreRefusedUntilOneEnds) {
  Conversation c = talk();
  // Each wait holds an inotify instance, of which a user has few: eight at once.
  for (std::size_t i = 0; i < 8; ++i)
    c.send(call(static_cast<int>(i), "wait_for_command", {{"id", running_}, {"timeout_seconds", 300}}));
  c.send(call("one too many", "wait_for_command", {{"id", running_}, {"timeout_seconds", 300}}));
  auto refused = c.next();
  ASSERT_TRUE(refused) << c.unread();
  EXPECT_EQ((*refused)["id"], "one too many");
  EXPECT_EQ((*refused)["error"]["code"], -32000) << *refused;
  EXPECT_THAT((*refused)["error"]["message"].get<std::string>(), HasSubstr("waiting already"));
  c.send(cancelled(0));
  c.send(call("room again", "wait_for_command", {{"id", running_}, {"timeout_seconds", 0}}));
  auto answered = c.next();
  ASSERT_TRUE(answered) << c.unread();
  EXPECT_EQ((*answered)["id"], "room again");
  EXPECT_EQ((*answered)["result"]["structuredContent"]["status"], "running") << *answered;
  // Every other wait ends with the command, in some order.
  finish_running();
  std::set<Json> ids;
  for (std::size_t i = 1; i < 8; ++i) {
    auto a = c.next();
    ASSERT_TRUE(a) << c.unread();
    EXPECT_EQ((*a)["result"]["structuredContent"]["status"], "completed") << *a;
    ids.insert((*a)["id"]);
  }
  EXPECT_EQ(ids.size(), 7u);
  EXPECT_FALSE(ids.contains(0));
}

}  // namespace
