// brumlet-shell around real shells, driven through a real outer terminal.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "core/hooks.hpp"
#include "tests/shell/outer_terminal.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using brumlet_test::OuterTerminal;
using namespace std::chrono_literals;

const std::string kWrapper = std::string(BRUMLET_BIN_DIR) + "/brumlet-shell";

struct ShellCase {
  const char* name;
  const char* path;
  const char* pid_expr;  // how the shell spells its own process id
};

// A home of its own for each test, with start-up files that keep the shells
// plain (and zsh from its first-run questions).
class TempHome : public brumlet_test::TempDir {
 public:
  TempHome() {
    brumlet_test::write_file(path() / ".zshrc", "PS1='%# '\n");
    brumlet_test::write_file(path() / ".bashrc", "PS1='$ '\n");
  }
};

std::vector<std::string> test_env(const TempHome& home, const std::string& shell) {
  return {"PATH=/usr/local/bin:/usr/bin:/bin",
          "HOME=" + home.path().string(),
          "SHELL=" + shell,
          "TERM=xterm-256color",
          "LANG=C.UTF-8",
          "XDG_CONFIG_HOME=" + (home.path() / ".config").string(),
          "XDG_DATA_HOME=" + (home.path() / ".local/share").string(),
          "BRUMLET_HOME=" + (home.path() / "data").string()};
}

// The targets of a process's open descriptors.
std::set<std::string> fd_targets(pid_t pid) {
  std::set<std::string> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    auto target = fs::read_symlink(entry.path(), ec);
    if (!ec) out.insert(target.string());
  }
  return out;
}

bool same_modes(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc)) &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

class WrappedShell : public testing::TestWithParam<ShellCase> {
 protected:
  void SetUp() override {
    if (!brumlet_core::hooks::is_program(GetParam().path)) GTEST_SKIP() << GetParam().path << " is not installed";
  }
  TempHome home;
};

TEST_P(WrappedShell, IsInvisibleFromStartToExit) {
  const ShellCase& shell = GetParam();
  OuterTerminal term({kWrapper}, test_env(home, shell.path));

  term.send("echo \"RE\"\"ADY\"\r");
  ASSERT_TRUE(term.expect("READY")) << term.output();

  // Its own terminal, announced in the session's variables.
  term.send("echo \"TT\"\"Y:$(tty):$BRUMLET:$BRUMLET_DEPTH:$BRUMLET_TTY:$BRUMLET_SESSION:\"\r");
  auto tty = term.expect("TTY:(/dev/pts/\\d+):([^:]*):([^:]*):([^:]*):([0-9a-f]*):");
  ASSERT_TRUE(tty) << term.output();
  EXPECT_NE((*tty)[1], term.slave_name());
  EXPECT_EQ((*tty)[2], "1");
  EXPECT_EQ((*tty)[3], "1");
  EXPECT_EQ((*tty)[4], (*tty)[1]);
  EXPECT_EQ((*tty)[5].size(), 32u);

  // A pipe closed early ends its writer quietly, as without the wrapper.
  term.send("yes | head -1; echo \"PI\"\"PE:done\"\r");
  ASSERT_TRUE(term.expect("PIPE:done"));
  EXPECT_EQ(term.output().find("Broken pipe"), std::string::npos);

  // The shell holds no descriptor of the wrapper.
  term.send(std::string("echo \"PI\"\"D:") + shell.pid_expr + ":\"\r");
  auto pid = term.expect("PID:(\\d+):");
  ASSERT_TRUE(pid);
  auto shell_fds = fd_targets(std::stoi((*pid)[1]));
  auto wrapper_fds = fd_targets(term.pid());
  ASSERT_FALSE(shell_fds.empty());
  for (const auto& target : shell_fds) {
    EXPECT_EQ(wrapper_fds.count(target), 0u) << "shared with the wrapper: " << target;
    EXPECT_EQ(target.find("ptmx"), std::string::npos);
  }

  // A resize of the outer window reaches the programs inside.
  term.resize(41, 117);
  bool resized = false;
  for (auto deadline = std::chrono::steady_clock::now() + 10s; !resized && std::chrono::steady_clock::now() < deadline;) {
    term.send("echo \"SI\"\"ZE:$(stty size):\"\r");
    auto size = term.expect("SIZE:(\\d+ \\d+):");
    ASSERT_TRUE(size);
    resized = (*size)[1] == "41 117";
  }
  EXPECT_TRUE(resized);

  term.send("exit 3\r");
  EXPECT_EQ(term.wait_exit(), 3);
  struct termios after;
  ASSERT_EQ(::tcgetattr(term.slave_fd(), &after), 0);
  EXPECT_TRUE(same_modes(term.initial_modes(), after)) << "the outer terminal's modes changed";
}

INSTANTIATE_TEST_SUITE_P(Shells, WrappedShell,
                         testing::Values(ShellCase{"bash", "/bin/bash", "$$"}, ShellCase{"zsh", "/bin/zsh", "$$"},
                                         ShellCase{"fish", "/usr/bin/fish", "$fish_pid"}),
                         [](const auto& info) { return std::string(info.param.name); });

class BashSession : public testing::Test {
 protected:
  void SetUp() override {
    term.emplace(std::vector<std::string>{kWrapper}, test_env(home, "/bin/bash"));
    term->send("echo \"RE\"\"ADY\"\r");
    ASSERT_TRUE(term->expect("READY")) << term->output();
  }
  TempHome home;
  std::optional<OuterTerminal> term;
};

TEST_F(BashSession, FullScreenProgramTakesAndGivesBackTheScreen) {
  {
    std::ofstream file(home.path() / "lines.txt");
    for (int i = 1; i <= 300; ++i) file << "line number " << i << "\n";
  }
  term->send("less " + (home.path() / "lines.txt").string() + "\r");
  ASSERT_TRUE(term->expect("\x1b\\[\\?1049h")) << "alternate screen";
  ASSERT_TRUE(term->expect("line number 20"));
  term->send(" ");  // next page
  ASSERT_TRUE(term->expect("line number 50"));
  term->send("q");
  ASSERT_TRUE(term->expect("\x1b\\[\\?1049l"));
  term->send("echo \"BA\"\"CK\"\r");
  EXPECT_TRUE(term->expect("BACK"));
}

TEST_F(BashSession, InterruptReachesTheForegroundCommand) {
  // The marker comes from the very process that is to be interrupted.
  term->send("sh -c 'echo \"SL\"\"EEPING\"; exec sleep 30'\r");
  ASSERT_TRUE(term->expect("SLEEPING")) << term->output();
  term->send("\x03");
  ASSERT_TRUE(term->expect("\\$ ", 5s)) << "a new prompt";
  term->send("echo \"RC:$?:\"\r");
  auto rc = term->expect("RC:(\\d+):", 5s);
  ASSERT_TRUE(rc) << term->output();
  EXPECT_EQ((*rc)[1], "130");
}

TEST_F(BashSession, ShellStartedInsideIsNotWrappedAgain) {
  term->send(kWrapper + " --should-wrap; echo \"SW:$?:\"\r");
  auto should = term->expect("SW:(\\d+):");
  ASSERT_TRUE(should) << term->output();
  EXPECT_EQ((*should)[1], "1");

  term->send("echo \"OU\"\"TER:$BRUMLET_SESSION:$$:\"\r");
  auto outer = term->expect("OUTER:([0-9a-f]+):(\\d+):");
  ASSERT_TRUE(outer);
  term->send(kWrapper + "\r");  // replaced by the real shell, environment untouched
  term->send("echo \"IN\"\"NER:$BRUMLET_SESSION:$BRUMLET_DEPTH:$$:\"\r");
  auto inner = term->expect("INNER:([0-9a-f]+):(\\d+):(\\d+):");
  ASSERT_TRUE(inner) << term->output();
  EXPECT_EQ((*inner)[1], (*outer)[1]);
  EXPECT_EQ((*inner)[2], "1");
  EXPECT_NE((*inner)[3], (*outer)[2]) << "a new shell";
  term->send("exit 0\r");
  term->send("exit 7\r");
  EXPECT_EQ(term->wait_exit(), 7);
}

TEST_F(BashSession, ShellOfThisTerminalGetsTheSessionNonce) {
  term->send("echo \"NO\"\"NCE:$BRUMLET_NONCE:$(" + kWrapper + " --nonce $$):\"\r");
  auto nonce = term->expect("NONCE:([0-9a-f]*):([0-9a-f]*):");
  ASSERT_TRUE(nonce) << term->output();
  EXPECT_EQ((*nonce)[1].size(), 32u);
  EXPECT_EQ((*nonce)[2], (*nonce)[1]);
}

// A pane of a multiplexer started from a recorded shell is a terminal of its
// own: it is wrapped again, one level deeper.
TEST_F(BashSession, NewTmuxPaneIsWrappedAgain) {
  if (!brumlet_core::hooks::is_program("/usr/bin/tmux")) GTEST_SKIP() << "no tmux";
  const std::string socket = "brumlet-test-" + std::to_string(::getpid());
  const std::string report = (home.path() / "pane.txt").string();
  term->send("tmux -L " + socket + " -f /dev/null new-session -d -x 80 -y 24 " + kWrapper +
             " && echo \"TM\"\"UX:up\"\r");
  ASSERT_TRUE(term->expect("TMUX:up")) << term->output();
  struct KillServer {
    std::string socket;
    ~KillServer() { (void)std::system(("tmux -L " + socket + " kill-server 2>/dev/null").c_str()); }
  } cleanup{socket};

  const std::string line = "echo \"$BRUMLET:$BRUMLET_DEPTH:$BRUMLET_TERMINAL:$BRUMLET_PANE:\" > " + report;
  bool written = false;
  for (auto deadline = std::chrono::steady_clock::now() + 10s; !written && std::chrono::steady_clock::now() < deadline;) {
    std::string cmd = "tmux -L " + socket + " send-keys -t 0 '" + line + "' Enter";
    (void)std::system(cmd.c_str());
    for (int i = 0; i < 20 && !written; ++i) {
      std::this_thread::sleep_for(50ms);  // polling a file the pane writes; bounded by the deadline
      written = fs::exists(report) && fs::file_size(report) > 0;
    }
  }
  ASSERT_TRUE(written);
  std::string content;
  std::getline(std::ifstream(report), content);
  EXPECT_TRUE(std::regex_match(content, std::regex("1:2:tmux:tmux:/tmp/tmux-\\d+/" + socket + ":%0:"))) << content;
}

TEST_F(BashSession, TerminalIsClaimedWhileTheShellRuns) {
  term->send("echo \"CL\"\"AIM:$BRUMLET_TTY:\"\r");
  auto tty = term->expect("CLAIM:/dev/(pts/\\d+):");
  ASSERT_TRUE(tty) << term->output();
  std::string name = (*tty)[1];
  std::replace(name.begin(), name.end(), '/', '-');
  const fs::path claim = fs::path("/tmp/brumlet-tty") / (name + "." + std::to_string(term->pid()));
  EXPECT_TRUE(fs::exists(claim)) << claim;
  term->send("exit 0\r");
  ASSERT_EQ(term->wait_exit(), 0);
  EXPECT_FALSE(fs::exists(claim)) << claim;
}

// A session whose recorder is stuck: its debug log is a FIFO that nobody
// reads, so the recorder blocks at the first debug line (the start of the
// first command) until the test reads the FIFO.
class StuckRecorder : public testing::Test {
 protected:
  void SetUp() override {
    brumlet_test::write_file(home / ".bashrc", "PS1='$ '\neval \"$(" + kWrapper + " hook bash)\"\n");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto env = test_env(home, "/bin/bash");
    env.push_back("BRUMLET_DEBUG_LOG=" + fifo.string());
    term.emplace(std::vector<std::string>{kWrapper}, env);
    // Many small writes make many queue messages: far more than it holds.
    term->send("for i in $(seq 1 60000); do echo \"line $i\"; done; echo \"DO\"\"NE\"\r");
    ASSERT_TRUE(term->expect("line 60000\r\nDONE", 60s)) << "the terminal got everything";
  }
  void TearDown() override {
    stop = true;
    if (drain.joinable()) drain.join();
  }
  // Lets the recorder go on: reads the FIFO until the test ends.
  void unblock() {
    reader.reset(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(reader);
    drain = std::thread([this] {
      char buf[4096];
      while (!stop) {
        struct pollfd p = {reader.get(), POLLIN, 0};
        if (::poll(&p, 1, 50) > 0 && ::read(reader.get(), buf, sizeof buf) <= 0) std::this_thread::sleep_for(10ms);
      }
    });
  }

  TempHome home;
  const fs::path fifo = home / "debug.fifo";
  std::optional<OuterTerminal> term;
  brumlet_platform::fd::UniqueFd reader;
  std::atomic<bool> stop{false};
  std::thread drain;
};

// The recorder's share of the output is dropped, never the terminal's, and
// the command it was recording is marked truncated once it catches up.
TEST_F(StuckRecorder, DropsOutputAndMarksTheCommandTruncated) {
  unblock();
  term->send("exit 0\r");
  EXPECT_EQ(term->wait_exit(20s), 0);
  auto r = brumlet_test::run({"sqlite3", (home / "data/db.sqlite").string(),
                              "SELECT truncated, bytes < 60000 * 6 FROM commands WHERE cmd LIKE 'for i in%'"});
  EXPECT_EQ(r.out, "1|1\n") << r.err;
}

// With the queue still full, End cannot be queued: the wrapper gives the
// recorder up after a second instead of waiting for it.
TEST_F(StuckRecorder, DoesNotHoldTheWrapperAfterTheShellExits) {
  term->send("exit 4\r");
  EXPECT_EQ(term->wait_exit(5s), 4);
}

TEST(Session, TerminalWithoutASizeGivesTheShellEightyByTwentyFour) {
  TempHome home;
  OuterTerminal term({kWrapper}, test_env(home, "/bin/bash"), 0, 0);
  term.send("echo \"SI\"\"ZE:$(stty size):\"; exit 0\r");
  auto size = term.expect("SIZE:(\\d+ \\d+):");
  ASSERT_TRUE(size) << term.output();
  EXPECT_EQ((*size)[1], "24 80");
  EXPECT_EQ(term.wait_exit(), 0);
}

TEST(Session, RunsWithoutADataDirectory) {
  TempHome home;
  std::vector<std::string> env;
  for (const auto& entry : test_env(home, "/bin/bash"))
    if (!entry.starts_with("HOME=") && !entry.starts_with("BRUMLET_HOME=") && !entry.starts_with("XDG_DATA_HOME="))
      env.push_back(entry);
  OuterTerminal term({kWrapper}, env);
  term.send("echo \"RE\"\"ADY:$BRUMLET:\"; exit 3\r");
  ASSERT_TRUE(term.expect("READY:1:")) << term.output();
  EXPECT_EQ(term.wait_exit(), 3);
}

TEST_F(BashSession, ShellKilledByASignalGivesOne) {
  term->send("kill -KILL $$\r");
  EXPECT_EQ(term->wait_exit(), 1);
}

TEST_F(BashSession, EndOfInputAtThePromptEndsTheShell) {
  term->send("\x04");
  EXPECT_EQ(term->wait_exit(), 0);
}

TEST_F(BashSession, BackgroundJobHoldingTheTerminalDoesNotHoldTheWrapper) {
  term->send("sleep 100 & echo \"SP\"\"ID:$!:\"; disown; exit 0\r");
  auto pid = term->expect("SPID:(\\d+):");
  ASSERT_TRUE(pid);
  term->kill_at_end(std::stoi((*pid)[1]));
  // The wrapper stops waiting for the output of a job it does not own.
  EXPECT_EQ(term->wait_exit(5s), 0);
}

}  // namespace
