// The prompt forms of bm run as a program inside a (simulated) recorded
// terminal: BRUMLET_SESSION and BRUMLET_CMD_SEQ as the hook exports them,
// over a store that holds what that terminal ran.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/bm/fixture.hpp"

namespace {

using namespace bm_test;

const std::string kHere = "aaaaaaaaaaaaaaaabbbbbbbbbbbbbbbb";
const std::string kOther = "cccccccccccccccccccccccccccccccc";

class Prompt : public ::testing::Test {
 protected:
  void SetUp() override {
    store_.session(kHere);
    store_.session(kOther);
    store_.add({.session = kHere, .cmd = "echo one", .output = "one\r\n", .hook_seq = 1});
    store_.add({.session = kHere, .cmd = "echo two", .output = "two\r\n", .hook_seq = 2});
    store_.add({.session = kHere, .cmd = "bm --print", .status = "running", .exit_code = {}, .hook_seq = 3});
    // Newer, but in another terminal.
    store_.add({.session = kOther, .cmd = "ls", .started_at = 1'800'000'000'000, .output = "a b\r\n",
                .hook_seq = 1});
  }

  std::map<std::string, std::string> env(std::int64_t seq = 3) {
    return {{"BRUMLET_HOME", dir_.path().string()},
            {"HOME", dir_.path().string()},
            {"BRUMLET_SESSION", kHere},
            {"BRUMLET_CMD_SEQ", std::to_string(seq)}};
  }

  TempDir dir_;
  Store store_{dir_.path()};
};

TEST_F(Prompt, PrintTakesThisTerminalsPreviousCommands) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"--print"}, "```\n$ echo two\ntwo\n```\n"},
      {{"-2", "--print"}, "```\n$ echo one\none\n```\n"},
      {{"--print", "--last", "2"}, "```\n$ echo one\none\n```\n```\n$ echo two\ntwo\n```\n"},
      {{"--print", "--global"}, "```\n$ ls\na b\n```\n"},
  };
  for (const auto& c : cases) {
    auto r = run_bm(c.args, env());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out) << testing::PrintToString(c.args);
  }
}

TEST_F(Prompt, OutsideARecordedShellIsGlobal) {
  auto r = run_bm({"--print"}, {{"BRUMLET_HOME", dir_.path().string()}});
  EXPECT_EQ(r.out, "```\n$ ls\na b\n```\n");
}

TEST_F(Prompt, SkippedCommandsAreNotThePreviousOne) {
  store_.add({.session = kHere, .cmd = "clear", .output = "\x1b[H\x1b[2J", .hook_seq = 4});
  store_.add({.session = kHere, .cmd = "bm --list", .output = "...", .hook_seq = 5});
  store_.add({.session = kHere, .cmd = "cd /tmp", .hook_seq = 6});
  auto r = run_bm({"--print"}, env(7));
  EXPECT_EQ(r.out, "```\n$ echo two\ntwo\n```\n");
  // A failed `cd` is worth copying.
  store_.add({.session = kHere, .cmd = "cd /nope", .exit_code = 1, .output = "cd: no such file\r\n", .hook_seq = 7});
  r = run_bm({"--print"}, env(8));
  EXPECT_EQ(r.out, "```\n$ cd /nope\ncd: no such file\n```\nexit 1\n");
  // A line typed with a leading blank is kept only as a placeholder.
  store_.add({.session = kHere, .cmd = " echo private", .output = "private\r\n", .hook_seq = 8});
  r = run_bm({"--print"}, env(9));
  EXPECT_EQ(r.out, "```\n$ cd /nope\ncd: no such file\n```\nexit 1\n");
}

TEST_F(Prompt, CopiesThroughTheClipboardCommandAndSaysWhatItCopied) {
  const auto clip = dir_.path() / "clip";
  auto e = env();
  e["BRUMLET_CLIPBOARD"] = "sh -c 'cat > \"$0\"' " + clip.string();
  auto r = run_bm({}, e);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  std::ifstream in(clip);
  std::string copied((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(copied, "```\n$ echo two\ntwo\n```");
  EXPECT_EQ(r.err, "✓ echo two · exit 0 · 1 line\n");

  r = run_bm({"--last", "2"}, e);
  EXPECT_EQ(r.err, "✓ 2 commands · 2 lines\n");
}

TEST_F(Prompt, AFailingClipboardCommandIsAnError) {
  auto e = env();
  e["BRUMLET_CLIPBOARD"] = "false";
  auto r = run_bm({}, e);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "bm: false failed (exit 1)\n");
  e["BRUMLET_CLIPBOARD"] = "/no/such/helper";
  r = run_bm({}, e);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.starts_with("bm: cannot run /no/such/helper")) << r.err;
}

TEST_F(Prompt, ErrorsAndUsage) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err_start;
  };
  const Case cases[] = {
      {{"--id", "999"}, 1, "bm: no command with id 999\n"},
      {{"-9", "--print"}, 1, "bm: nothing recorded yet"},
      {{"--mode", "Smart"}, 2, "bm: --mode must be smart, full or errors (got \"Smart\")\nusage: bm"},
      {{"frobnicate"}, 2, "bm: unknown command \"frobnicate\"\nusage: bm"},
      {{"--last", "0"}, 2, "bm: --last needs a count of at least 1\nusage: bm"},
      {{"--id"}, 2, "bm: "},
  };
  for (const auto& c : cases) {
    auto r = run_bm(c.args, env());
    EXPECT_EQ(r.status, c.status) << testing::PrintToString(c.args);
    EXPECT_TRUE(r.err.starts_with(c.err_start)) << r.err;
    // The application removes every "bm: ": none may hide inside a message.
    EXPECT_EQ(r.err.find("bm: ", 1), std::string::npos) << r.err;
  }
}

TEST_F(Prompt, ListShowsIdsOldestFirstAtThePrompt) {
  auto r = run_bm({"--list"}, env());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "     1  exit 0        echo one\n"
            "     2  exit 0        echo two\n"
            "     3  running       bm --print\n");
}

TEST_F(Prompt, SearchFindsCommandLinesAndOutput) {
  store_.add({.session = kOther, .cmd = "make test", .exit_code = 2,
              .output = "compiling\r\nneedle_in_output here\r\n", .hook_seq = 2});
  auto r = run_bm({"search", "echo"}, env());
  EXPECT_EQ(r.out, "     1  exit 0        echo one\n     2  exit 0        echo two\n");
  r = run_bm({"search", "NEEDLE_in", "-n", "5"}, env());
  EXPECT_EQ(r.out, "     5  exit 2        make test\n");
  r = run_bm({"search", "-n"}, env());  // the word after search is the query, whatever it looks like
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "bm: no command matches \"-n\"\n");
  r = run_bm({"search", "xbm: y"}, env());  // no "bm: " inside a message, whatever the user typed
  EXPECT_EQ(r.err, "bm: no command matches \"xbm : y\"\n");
}

TEST_F(Prompt, SearchSeesOnlyTheRedactedTextAndLeavesOutRunningBm) {
  const std::string token = "ghp_" + std::string(36, 'Z');
  store_.add({.session = kOther, .cmd = "gh auth login --with-token " + token, .output = "logged in\r\n",
              .hook_seq = 2});
  store_.add({.session = kOther, .cmd = "cat creds", .output = "token=" + token + " plumbago\r\n", .hook_seq = 3});
  // This search itself, still running.
  store_.add({.session = kHere, .cmd = "bm search " + token, .status = "running", .exit_code = {}, .hook_seq = 4});

  auto r = run_bm({"search", token}, env(4));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(r.out, "");
  r = run_bm({"search", token.substr(0, 24)}, env(4));
  EXPECT_EQ(r.status, 1) << "a guessed prefix of the secret finds nothing either: " << r.out;

  r = run_bm({"search", "with-token"}, env(4));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("gh auth login --with-token [REDACTED:"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(token), std::string::npos) << r.out;
  r = run_bm({"search", "plumbago"}, env(4));
  EXPECT_NE(r.out.find("cat creds"), std::string::npos) << r.out;

  r = run_bm({"search", "search"}, env(4));
  EXPECT_EQ(r.status, 1) << "only the running search itself would match: " << r.out;

  // The user's own patterns hide text from search too.
  const auto config = dir_.path() / "config.toml";
  Store::write_file(config, "[redact]\npatterns = [\"plumb[a-z]+\"]\n");
  auto e = env(4);
  e["BRUMLET_CONFIG"] = config.string();
  r = run_bm({"search", "plumbago"}, e);
  EXPECT_EQ(r.status, 1) << r.out;
}

TEST_F(Prompt, OutputKindsInJson) {
  const std::string vim = "\x1b[?1049h\x1b[H\x1b[2Jhello from vim\r\n~\r\n\x1b[?1049l";
  const auto vim_id = store_.add({.session = kOther, .cmd = "vim notes.txt", .output = vim, .hook_seq = 3});
  const auto bin_id = store_.add({.session = kOther, .cmd = "cat /bin/true", .output = std::string("\x7f" "ELF\0\0\1", 7),
                                  .hook_seq = 4});
  std::string bar;
  for (int i = 0; i <= 100; i += 10) bar += "\r[" + std::string(i / 10, '#') + std::string(10 - i / 10, ' ') + "] " + std::to_string(i) + "%";
  const auto bar_id = store_.add({.session = kOther, .cmd = "download", .output = bar + "\r\n", .hook_seq = 5});

  auto r = run_bm({"--json", "--id", std::to_string(vim_id)}, env());
  EXPECT_NE(r.out.find("\"text\":\"hello from vim\\n~\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"alt_screen\":true"), std::string::npos);
  EXPECT_NE(r.out.find("\"screen\":true"), std::string::npos);

  r = run_bm({"--json", "--id", std::to_string(bin_id)}, env());
  EXPECT_NE(r.out.find("\"binary\":true"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("\"text\""), std::string::npos);

  r = run_bm({"--json", "--id", std::to_string(bar_id)}, env());
  EXPECT_NE(r.out.find("\"text\":\"[##########] 100%\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"original_lines\":1"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(Prompt, SecretsAreRedactedInEveryModeBeforeTheCut) {
  const std::string token = "ghp_" + std::string(36, 'A');
  // The secret sits deep in a long log, on a line the cut would shorten,
  // next to an error so smart and errors modes both keep it.
  std::string log;
  for (int i = 0; i < 3000; ++i) {
    if (i == 1500) log += std::string(1990, 'x') + " " + token + "\r\n";
    else if (i == 1501) log += "error: push rejected for hunter2\r\n";
    else log += "line " + std::to_string(i) + "\r\n";
  }
  const auto id = store_.add({.session = kOther, .cmd = "git push https://u:" + token + "@example.com",
                              .exit_code = 1, .output = log, .hook_seq = 9});
  const auto config = dir_.path() / "config.toml";
  Store::write_file(config, "[redact]\npatterns = [\"hunter\\\\d\"]\n");
  auto e = env();
  e["BRUMLET_CONFIG"] = config.string();

  for (const std::string mode : {"smart", "full", "errors"}) {
    auto r = run_bm({"--json", "--id", std::to_string(id), "--mode", mode}, e);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("AAAAAAAAAA"), std::string::npos) << mode;
    EXPECT_EQ(r.out.find("hunter2"), std::string::npos) << mode;
    EXPECT_NE(r.out.find("[REDACTED:custom]"), std::string::npos) << mode;
    EXPECT_NE(r.out.find("\"redactions\":2"), std::string::npos) << mode;
    auto printed = run_bm({"--print", "--id", std::to_string(id), "--mode", mode}, e);
    EXPECT_EQ(printed.out.find("AAAAAAAAAA"), std::string::npos) << mode;
    EXPECT_TRUE(printed.out.starts_with("```\n$ git push https://u:[REDACTED:url-password]@example.com\n"))
        << printed.out.substr(0, 200);
  }
}

}  // namespace
