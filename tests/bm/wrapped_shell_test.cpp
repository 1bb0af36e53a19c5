// bm over what the real brumlet-shell recorded from a real bash or zsh:
// re-exec'd shells, private lines, outputs of megabytes, vim, and secrets on
// the command line. bm is typed at the prompt with its answer sent to a file
// (a line that starts with bm is itself never copied), or run as the
// application runs it.
#include <gtest/gtest.h>

#include <regex>

#include "tests/shell/wrapped_session.hpp"
#include "tests/support/process.hpp"

namespace {

using namespace brumlet_test;

// Tests type into the recorded shell through term_; the helpers read results back from files in
// home_, which is that shell's ~, or from the store through db().
class WrappedBm : public WrappedSession {
 protected:
  std::string read(const std::string& name) {
    // A file that does not exist yet reads as an empty string, which bm_at_prompt takes as "not
    // finished".
    std::ifstream in(home_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Types `bm <args>` at the prompt; gives what it printed and its status.
  std::pair<std::string, int> bm_at_prompt(const std::string& args) {
    // The counter is shared by all tests of the process, so each call gets fresh file names and
    // cannot read the status of an earlier one.
    static int n = 0;
    const std::string out = "bm-out-" + std::to_string(++n), status = "bm-status-" + std::to_string(n);
    // The redirection creates its file empty before echo fills it, so the status goes to a .new
    // file and mv puts it in place whole. By then bm has ended and its output file is complete.
    term_->send("bm " + args + " > ~/" + out + " 2>&1; echo $? > ~/" + status + ".new; mv ~/" + status +
                ".new ~/" + status + "\r");
    // Its own row may never be counted (forget deletes one): the status file says it is done.
    std::string code;
    for (auto deadline = std::chrono::steady_clock::now() + 30s;
         code.empty() && std::chrono::steady_clock::now() < deadline;) {
      code = read(status);
      if (code.empty()) std::this_thread::sleep_for(20ms);
    }
    EXPECT_FALSE(code.empty()) << "bm " << args << " did not finish\n" << log();
    EXPECT_TRUE(wait_rows(rows().size())) << "its row is finished too\n" << log();
    // -1 stands for a timeout and cannot be mistaken for a shell's exit status, which lies in 0 to
    // 255.
    return {read(out), code.empty() ? -1 : std::atoi(code.c_str())};
  }

  // bm as the application runs it: no terminal of its own, no BRUMLET_SESSION.
  RunResult bm_as_application(std::vector<std::string> args) {
    args.insert(args.begin(), std::string(BRUMLET_BIN_DIR) + "/bm");
    RunOptions o;
    o.env = {"BRUMLET_HOME=" + data().string(), "BRUMLET_CONFIG=/nonexistent", "BRUMLET_SESSION", "BRUMLET_CMD_SEQ"};
    o.timeout = 30s;
    return brumlet_test::run(args, o);
  }

  // Gives the newest row whose command line begins with cmd_start, or -1 if there is none or the
  // query cannot be prepared. "seq 1 1500000" thus also finds "seq 1 1500000; read -r
  // done_reading".
  std::int64_t id_of(const std::string& cmd_start) {
    std::int64_t id = -1;
    sqlite3_stmt* st = nullptr;
    // Comparing a prefix with substr takes % and _ literally, which LIKE would treat as wildcards.
    if (sqlite3_prepare_v2(db(), "SELECT id FROM commands WHERE substr(cmd, 1, length(?1)) = ?1 ORDER BY id DESC",
                           -1, &st, nullptr) != SQLITE_OK)
      return id;
    sqlite3_bind_text(st, 1, cmd_start.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW) id = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return id;
  }

  // The command lines of a printed copy, in order.
  static std::vector<std::string> copied_commands(const std::string& printed) {
    std::vector<std::string> out;
    // A match takes the line break before "$ " but leaves the one after the command, so the next
    // line can still match. Output that itself begins with "$ " would be counted as a command.
    static const std::regex line("(^|\n)\\$ ([^\n]*)");
    for (auto it = std::sregex_iterator(printed.begin(), printed.end(), line); it != std::sregex_iterator(); ++it)
      out.push_back((*it)[2]);
    return out;
  }

  std::string exec_line() const { return std::string("exec ") + GetParam().path; }
};

TEST_P(WrappedBm, ThePreviousCommandStaysRightAcrossExecs) {
  start();
  run("echo one");
  run("echo two");
  run("echo three");
  run(exec_line());
  run("echo four");
  run("echo five");
  auto [printed, status] = bm_at_prompt("--print");
  EXPECT_EQ(status, 0) << printed;
  EXPECT_EQ(printed, "```\n$ echo five\nfive\n```\n") << log();
  // The exec line takes one of the five places and the bm line just typed takes none, so the copy
  // reaches back to "echo two" and leaves out "echo one".
  std::tie(printed, status) = bm_at_prompt("--last 5 --print");
  EXPECT_EQ(copied_commands(printed),
            (std::vector<std::string>{"echo two", "echo three", exec_line(), "echo four", "echo five"}));

  run(exec_line());
  run("echo six");
  std::tie(printed, status) = bm_at_prompt("--print");
  EXPECT_EQ(printed, "```\n$ echo six\nsix\n```\n");
  std::tie(printed, status) = bm_at_prompt("-2 --print");
  EXPECT_EQ(copied_commands(printed), std::vector<std::string>{exec_line()});
  // Two bm lines ran between "echo five" and the second exec, and two more since "echo six"; none
  // of them uses up a place.
  std::tie(printed, status) = bm_at_prompt("--last 3 --print");
  EXPECT_EQ(copied_commands(printed), (std::vector<std::string>{"echo five", exec_line(), "echo six"}));

  // A line typed with a leading blank is never what bm copies.
  run(" echo private");
  std::tie(printed, status) = bm_at_prompt("--print");
  EXPECT_EQ(printed, "```\n$ echo six\nsix\n```\n");
}

INSTANTIATE_TEST_SUITE_P(Shells, WrappedBm,
                         testing::Values(ShellCase{"bash", "/bin/bash", Shell::Bash},
                                         ShellCase{"zsh", "/usr/bin/zsh", Shell::Zsh}),
                         [](const auto& info) { return std::string(info.param.name); });

// A fixture of its own, so that the tests below run only for the shells listed at its own
// instantiation, not for both shells of WrappedBm.
class WrappedBash : public WrappedBm {};

TEST_P(WrappedBash, LargeOutputsInEveryForm) {
  start();
  // Counted before the command is sent, so that waiting for one more row means waiting for this
  // command. Its output is about 4.8 MB.
  const std::size_t before = rows().size();
  term_->send("seq 1 700000\r");
  ASSERT_TRUE(wait_rows(before + 1, 60s)) << log();
  struct Case {
    const char* args;
    const char* last_lines;
  };
  // In JSON the line break is escaped, and the quote right after 700000 shows that the text ends
  // there without a final line break.
  const Case cases[] = {{"--print", "699999\n700000\n"},
                        {"--print --mode full", "699999\n700000\n"},
                        {"--print --mode errors", "699999\n700000\n"},  // no error lines: the last lines
                        {"--json --global", "699999\\n700000\""}};
  for (const auto& c : cases) {
    auto [printed, status] = bm_at_prompt(c.args);
    EXPECT_EQ(status, 0) << c.args << ": " << printed.substr(0, 200);
    EXPECT_NE(printed.find(c.last_lines), std::string::npos) << c.args;
  }

  // A command that has printed 10 MB and is still running.
  term_->send("seq 1 1500000; read -r done_reading\r");
  std::int64_t id = -1;
  std::string json;
  for (auto deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < deadline;) {
    // The row appears only once the recorder has stored the start, so the lookup is repeated until
    // it gives an id.
    if (id < 0) id = id_of("seq 1 1500000");
    if (id >= 0) {
      auto r = bm_as_application({"--json", "--running", "--id", std::to_string(id), "--mode", "smart"});
      // A crash ends the test at once; any other failure, or a snapshot that lacks the last line
      // so far, is tried again until the deadline.
      ASSERT_NE(r.status, 128 + SIGSEGV) << r.err;
      if (r.status == 0 && r.out.find("1499999\\n1500000") != std::string::npos) {
        json = r.out;
        break;
      }
    }
    std::this_thread::sleep_for(200ms);
  }
  ASSERT_FALSE(json.empty()) << "no snapshot holding the last line";
  EXPECT_NE(json.find("\"has_output\":true"), std::string::npos);
  auto full = bm_as_application({"--json", "--running", "--id", std::to_string(id), "--mode", "full"});
  EXPECT_EQ(full.status, 0) << full.err;
  EXPECT_NE(full.out.find("1499999\\n1500000"), std::string::npos);
  // Enter satisfies the read that kept the command running after seq was done; without it the row
  // could never finish.
  term_->send("\r");
  ASSERT_TRUE(wait_rows(rows().size())) << log();
}

TEST_P(WrappedBash, VimsLastScreenKeepsEveryLine) {
  if (!brumlet_core::hooks::is_program("/usr/bin/vim")) GTEST_SKIP() << "no vim";
  start();
  const std::size_t before = rows().size();
  term_->send("vim -u NONE -N ~/notes.txt\r");
  // This sequence switches to the alternate screen. Keys sent before vim has taken over the
  // terminal could be echoed or handled outside it.
  ASSERT_TRUE(term_->expect("\x1b\\[\\?1049h", 15s)) << term_->output();
  // The i enters insert mode, each \r starts a new line and the escape returns to normal mode,
  // where :wq is understood.
  term_->send("ifirst line\rsecond line\rthird line\x1b");
  term_->send(":wq\r");
  ASSERT_TRUE(wait_rows(before + 1)) << log();
  // Shows that the keys arrived as meant, so a failure further down concerns the copy and not the
  // typing.
  EXPECT_EQ(read("notes.txt"), "first line\nsecond line\nthird line\n");
  auto [printed, status] = bm_at_prompt("--print");
  EXPECT_EQ(status, 0);
  EXPECT_NE(printed.find("first line\nsecond line\nthird line\n"), std::string::npos) << printed;
}

TEST_P(WrappedBash, ASecretOnTheCommandLineIsFoundOnlyByWhatIsBesideIt) {
  start();
  // 4 + 18 + 18 = 40 characters, a shape that the checks below expect to be redacted.
  const std::string token = "ghp_" + std::string(18, 'R') + std::string(18, '7');
  run("echo " + token + " wolframite");
  auto [printed, status] = bm_at_prompt("search " + token);
  EXPECT_EQ(status, 1) << printed;
  // The neighbouring word is looked for because it is not part of the query: if it shows up, the
  // row was found through the token.
  EXPECT_EQ(printed.find("wolframite"), std::string::npos) << printed;

  std::tie(printed, status) = bm_at_prompt("search wolframite");
  EXPECT_EQ(status, 0) << printed;
  EXPECT_NE(printed.find("echo [REDACTED:"), std::string::npos) << printed;
  EXPECT_EQ(printed.find(token), std::string::npos) << printed;

  // The lookup uses the token itself, so the cmd column must hold the line as typed; the redaction
  // is in what bm prints.
  const std::int64_t id = id_of("echo " + token);
  // Stops here on -1, so that forget is never typed with an id that names no row.
  ASSERT_GE(id, 0);
  std::tie(printed, status) = bm_at_prompt("forget --id " + std::to_string(id));
  EXPECT_EQ(status, 0) << printed;
  // The confirmation repeats the deleted command line, so it has to be redacted just like a search
  // result.
  EXPECT_NE(printed.find("Deleted command " + std::to_string(id) + ": echo [REDACTED:"), std::string::npos) << printed;
  EXPECT_EQ(printed.find(token), std::string::npos) << printed;
}

INSTANTIATE_TEST_SUITE_P(Bash, WrappedBash, testing::Values(ShellCase{"bash", "/bin/bash", Shell::Bash}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
