// A real coding agent's side of `bm mcp`: the official TypeScript SDK's
// stdio client (installed by scripts/test into .tools/) connects, lists the
// tools and calls each one over a store that the real wrapper recorded from
// a real zsh; its answers must be bm's `--json` answers to the same
// questions, and a secret printed in a terminal must reach it only redacted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/hooks.hpp"
#include "tests/bm/fixture.hpp"
#include "tests/bm/steady_json.hpp"
#include "tests/shell/outer_terminal.hpp"

namespace {

namespace fs = std::filesystem;
using brumlet_core::hooks::Shell;
using brumlet_test::OuterTerminal;
using Json = nlohmann::json;
using bm_test::steady;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

// Records commands in two real zsh terminals under brumlet-shell, then asks the same questions
// twice, once with bm's --json options and once through the SDK client under node, and compares
// the answers. The terminals, bm and the client share bm_env(), so they work on one store in the
// temporary home. One command loops until a stop file appears; the plan creates that file between
// following the loop and waiting for it, so a single client run sees it both running and finished.
// Without zsh, node or the SDK the test is skipped.
const std::string kWrapper = std::string(BRUMLET_BIN_DIR) + "/brumlet-shell";
// The token without its prefix, so a leak is found even if the prefix was cut off.
const std::string kSecretTail(36, 'A');

class AgentClient : public testing::Test {
 protected:
  void SetUp() override {
    if (::access("/usr/bin/zsh", X_OK) != 0 && ::access("/bin/zsh", X_OK) != 0) GTEST_SKIP() << "no zsh";
    node_ = brumlet_core::hooks::find_in_path("/usr/local/bin:/usr/bin:/bin", "node");
    if (!node_) GTEST_SKIP() << "no node";
    if (!fs::exists(fs::path(BRUMLET_MCP_SDK_DIR) / "package.json")) GTEST_SKIP() << "no MCP SDK (scripts/test installs it)";
    bm_test::Store::write_file(home_.path() / "hook.zsh", std::string(Shell(Shell::Zsh).script()));
    // The fixed prompt is what prompt() looks for; the hook loads only in shells where
    // BRUMLET_NONCE is set.
    bm_test::Store::write_file(home_.path() / ".zshrc",
                               "PS1='bm> '\n[[ -n $BRUMLET_NONCE ]] && source ~/hook.zsh\n");
  }

  std::map<std::string, std::string> bm_env() const {
    return {{"HOME", home_.path().string()},
            {"BRUMLET_HOME", (home_.path() / "data").string()},
            {"BRUMLET_CONFIG", "/nonexistent"},
            {"LANG", "C.UTF-8"}};
  }

  std::vector<std::string> terminal_env() const {
    std::vector<std::string> env = {"PATH=" + std::string(BRUMLET_BIN_DIR) + ":/usr/local/bin:/usr/bin:/bin",
                                    "SHELL=" + std::string(::access("/usr/bin/zsh", X_OK) == 0 ? "/usr/bin/zsh" : "/bin/zsh"),
                                    "TERM=xterm-256color", "XDG_CONFIG_HOME=" + (home_.path() / ".config").string()};
    for (const auto& [k, v] : bm_env()) env.push_back(k + "=" + v);
    return env;
  }

  std::unique_ptr<OuterTerminal> terminal() {
    auto t = std::make_unique<OuterTerminal>(std::vector<std::string>{kWrapper}, terminal_env());
    // The word is typed in two quoted halves, so READY matches the command's output and not the
    // echo of the typed line.
    t->send("echo \"RE\"\"ADY\"\r");
    EXPECT_TRUE(t->expect("READY\r?\n")) << t->output();
    EXPECT_TRUE(prompt(*t));
    return t;
  }

  static bool prompt(OuterTerminal& t) {
    // Matching the erase sequence right before the prompt keeps a plain bm> in other output from
    // counting.
    const bool ok = t.expect("\x1b\\[Jbm> ", 15s).has_value();
    if (!ok) ADD_FAILURE() << testing::PrintToString(t.output());
    return ok;
  }

  Json bm(const std::vector<std::string>& args) {
    auto r = bm_test::run_bm(args, bm_env());
    EXPECT_EQ(r.status, 0) << r.err;
    Json j = Json::parse(r.out, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << r.out;
    return j;
  }

  // Runs the SDK client with `plan`; its JSON report.
  Json agent(const Json& plan) {
    std::vector<std::string> node_env = {"PATH=/usr/local/bin:/usr/bin:/bin"};
    for (const auto& [k, v] : bm_env()) node_env.push_back(k + "=" + v);
    OuterTerminal run({node_->string(), std::string(BRUMLET_SOURCE_DIR) + "/tests/bm/mcp_client.mjs",
                       BRUMLET_MCP_SDK_DIR, std::string(BRUMLET_BIN_DIR) + "/bm", plan.dump()},
                      node_env, 30, 4000);
    // Longer than the 60 seconds the plan's wait may take.
    const auto status = run.wait_exit(120s);
    const std::string out = run.output();
    EXPECT_EQ(status, 0) << out;
    // The report is one line starting with this key; text before it is skipped. The cut may leave
    // a carriage return at the end, which JSON reads as white space.
    const auto start = out.find("{\"server\"");
    if (start == std::string::npos) {
      ADD_FAILURE() << out;
      return Json::object();
    }
    Json j = Json::parse(out.substr(start, out.find('\n', start) - start), nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << out;
    return j;
  }

  bm_test::TempDir home_;
  std::optional<fs::path> node_;
};

TEST_F(AgentClient, TheSdkClientCallsEveryToolOverARecordedStore) {
  auto shell = terminal();
  auto server = terminal();
  shell->send("echo hello agents\r");
  ASSERT_TRUE(shell->expect("hello agents\r\n"));
  ASSERT_TRUE(prompt(*shell));
  // The secret appears only in the output, built by the shell.
  shell->send("printf 'deploy key ghp_%s\\n' $(printf 'A%.0s' {1..36})\r");
  // The typed line holds ghp_%s, so only the printed token matches.
  ASSERT_TRUE(shell->expect("deploy key ghp_A+\r\n"));
  ASSERT_TRUE(prompt(*shell));
  const fs::path stop = home_.path() / "stop";
  server->send("printf 'serving with ghp_%s\\n' $(printf 'A%.0s' {1..36}); i=0; while [ ! -e " + stop.string() +
               " ]; do i=$((i+1)); echo tick $i; sleep 0.2; done; echo stopped\r");
  // By the second tick the loop has printed its token and started counting, which the
  // follow_running checks rely on.
  ASSERT_TRUE(server->expect("tick 2\r\n"));

  // Five commands have been typed so far, two of them the READY lines, so ten rows can hold them
  // all. Each prefix below fits one of them.
  const Json listed = bm({"--json", "--list", "10", "--global"});
  std::int64_t echo_id = 0, secret_id = 0, loop_id = 0;
  for (const Json& c : listed) {
    const std::string cmd = c["cmd"];
    if (cmd.starts_with("echo hello")) echo_id = c["id"];
    if (cmd.starts_with("printf 'deploy")) secret_id = c["id"];
    if (cmd.starts_with("printf 'serving")) loop_id = c["id"];
  }
  ASSERT_TRUE(echo_id && secret_id && loop_id) << listed;

  // bm's own answers while the loop still runs.
  const Json sessions = bm({"--json", "sessions"});
  const Json recent = bm({"--json", "--list", "10", "--global"});
  const Json echo = bm({"--json", "--id", std::to_string(echo_id)});
  const Json secret = bm({"--json", "--id", std::to_string(secret_id), "--mode", "full"});
  const Json found = bm({"--json", "search", "hello", "-n", "5"});

  // Order matters: follow_running needs the loop alive, and touch must come before the wait, or
  // the loop would still be running when the wait times out.
  const Json plan = Json::array({
      {{"name", "list_terminals"}},
      {{"name", "list_commands"}, {"arguments", {{"limit", 10}}}},
      {{"name", "read_output"}, {"arguments", {{"id", echo_id}}}},
      {{"name", "read_output"}, {"arguments", {{"id", secret_id}, {"mode", "full"}}}},
      {{"name", "follow_running"}, {"arguments", {{"id", loop_id}}}},
      {{"name", "search_commands"}, {"arguments", {{"query", "hello"}, {"limit", 5}}}},
      {{"touch", stop.string()}},
      {{"name", "wait_for_command"}, {"arguments", {{"id", loop_id}, {"timeout_seconds", 60}}}},
  });
  const Json report = agent(plan);
  ASSERT_TRUE(report.contains("results")) << report;
  EXPECT_EQ(report["server"]["name"], "brumlet");
  std::vector<std::string> names;
  for (const Json& t : report["tools"]) names.push_back(t["name"]);
  EXPECT_THAT(names, ::testing::ElementsAre("list_terminals", "list_commands", "read_output", "follow_running",
                                            "wait_for_command", "search_commands"));

  const Json& r = report["results"];
  // Eight steps but seven results: touch is no tool call, so the wait's answer is at index 6.
  ASSERT_EQ(r.size(), 7u) << report;
  for (const Json& one : r) EXPECT_NE(one.value("isError", false), true) << one;
  // The loop is still running and the two sides are asked at different moments, so both pass
  // through steady; finished commands are compared as they are.
  EXPECT_EQ(steady(r[0]["structuredContent"]["terminals"]), steady(sessions));
  EXPECT_EQ(steady(r[1]["structuredContent"]["commands"]), steady(recent));
  EXPECT_EQ(r[2]["structuredContent"], echo);
  EXPECT_EQ(r[2]["content"][0]["text"], "```\n$ echo hello agents\nhello agents\n```");
  EXPECT_EQ(r[3]["structuredContent"], secret);
  EXPECT_EQ(r[4]["structuredContent"]["status"], "running");
  EXPECT_THAT(r[4]["structuredContent"]["text"].get<std::string>(), HasSubstr("tick 2"));
  EXPECT_EQ(r[5]["structuredContent"]["commands"], found);
  EXPECT_EQ(r[6]["structuredContent"]["status"], "completed");
  // The newline in front tells the output line from the command's own text, where stopped follows
  // echo and a space.
  EXPECT_THAT(r[6]["content"][0]["text"].get<std::string>(), HasSubstr("\nstopped\n"));
  // Asked anew, since the answers taken earlier still show the loop running.
  EXPECT_EQ(r[6]["structuredContent"], bm({"--json", "--id", std::to_string(loop_id)}));

  // Every answer: the secret only as a redaction marker.
  const std::string all = report.dump();
  EXPECT_EQ(all.find(kSecretTail), std::string::npos);
  // These three answers cover the commands that printed the token; the marker shows that it was
  // redacted and not simply missing.
  for (int i : {3, 4, 6}) EXPECT_THAT(r[i].dump(), HasSubstr("[REDACTED:")) << i;
}

}  // namespace
