// How a wrapped session ends when its terminal goes away under it: the window
// closed (the outer terminal hung up) or the wrapper told to terminate. The
// recording must end as it does when the shell exits; and what the session
// row says about its terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <filesystem>

#include "tests/shell/wrapped_session.hpp"

namespace {

namespace fs = std::filesystem;
using brumlet_core::hooks::Shell;
using brumlet_test::Row;
using brumlet_test::ShellCase;
using namespace std::chrono_literals;

struct SessionRow {
  std::string terminal;
  bool ended = false;
};

class SessionEnd : public brumlet_test::WrappedSession {
 protected:
  std::optional<SessionRow> session() {
    std::optional<SessionRow> out;
    if (!db()) return out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db(), "SELECT terminal, ended_at IS NOT NULL FROM sessions", -1, &st, nullptr) != SQLITE_OK)
      return out;
    if (sqlite3_step(st) == SQLITE_ROW)
      out = SessionRow{brumlet_test::text_column(st, 0).value_or("(null)"), sqlite3_column_int(st, 1) != 0};
    sqlite3_finalize(st);
    return out;
  }

  std::vector<std::string> live_entries() {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(data() / "live", ec)) out.push_back(entry.path().filename());
    return out;
  }

  // Starts a session with a command still running, so that there is a
  // running row to close.
  void start_with_running_command() {
    ASSERT_NO_FATAL_FAILURE(start());
    term_->send("echo \"SLE\"\"EPING\"; sleep 60\r");
    ASSERT_TRUE(term_->expect("SLEEPING")) << term_->output();
    for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
      if (rows().size() == 2) break;
      std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(rows().size(), 2u) << log();
    ASSERT_EQ(rows().back().status, "running");
    ASSERT_FALSE(live_entries().empty()) << "the session publishes its socket and nonce";
  }

  // Within 4 s: the wrapper gone with the status of a signalled shell, the
  // session ended, its running command cut off, its live files removed.
  void expect_recording_closed() {
    auto exit = term_->wait_exit(4s);
    EXPECT_EQ(exit, 1) << log();
    auto s = session();
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->ended) << log();
    for (const Row& r : rows()) EXPECT_NE(r.status, "running") << r.cmd;
    EXPECT_EQ(rows().back().status, "unterminated");
    EXPECT_TRUE(live_entries().empty()) << testing::PrintToString(live_entries());
  }
};

TEST_P(SessionEnd, ClosedWindowEndsTheRecording) {
  ASSERT_NO_FATAL_FAILURE(start_with_running_command());
  term_->hang_up();
  expect_recording_closed();
}

TEST_P(SessionEnd, TerminateSignalEndsTheRecording) {
  ASSERT_NO_FATAL_FAILURE(start_with_running_command());
  ASSERT_EQ(::kill(term_->pid(), SIGTERM), 0);
  expect_recording_closed();
  struct termios after;
  ASSERT_EQ(::tcgetattr(term_->slave_fd(), &after), 0);
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO), term_->initial_modes().c_lflag & (ICANON | ECHO))
      << "the terminal's modes came back";
}

INSTANTIATE_TEST_SUITE_P(Shells, SessionEnd,
                         testing::Values(ShellCase{"bash", "/bin/bash", Shell::Bash},
                                         ShellCase{"zsh", "/bin/zsh", Shell::Zsh},
                                         ShellCase{"fish", "/usr/bin/fish", Shell::Fish}),
                         [](const auto& info) { return std::string(info.param.name); });

class SessionTerminal : public SessionEnd {};

TEST_P(SessionTerminal, XtermIsRecordedByItsVariable) {
  ASSERT_NO_FATAL_FAILURE(start({"XTERM_VERSION=XTerm(379)"}));
  auto s = session();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->terminal, "xterm");
}

INSTANTIATE_TEST_SUITE_P(Bash, SessionTerminal, testing::Values(ShellCase{"bash", "/bin/bash", Shell::Bash}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
