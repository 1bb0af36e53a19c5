// The live socket of a real wrapped bash session: what a client hears while
// commands run, who may ask, stale sockets of killed wrappers, and the
// session nonce handed back to a shell that replaced itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <regex>

#include "core/live.hpp"
#include "tests/shell/live_client.hpp"
#include "tests/shell/wrapped_session.hpp"
#include "tests/support/process.hpp"

namespace {

namespace fs = std::filesystem;
using brumlet_core::hooks::Shell;
using brumlet_test::Row;
using brumlet_test::ShellCase;
using namespace std::chrono_literals;

using brumlet_test::ask;

// The helpers look on disk at each call and keep nothing, so a test that restarts its session must
// save the old socket path before the new one appears.
class LiveSession : public brumlet_test::WrappedSession {
 protected:
  fs::path live() const { return data() / "live"; }
  // The session's socket: the only one in the live folder.
  fs::path socket() const {
    std::vector<fs::path> found;
    // With the error code a folder that cannot be opened gives an empty loop instead of an
    // exception; the count check below then reports it.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(live(), ec))
      if (e.path().extension() == ".sock") found.push_back(e.path());
    // Not fatal: with no socket the caller goes on with an empty path, with several it gets the
    // first one found.
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? fs::path() : found.front();
  }
  // Asks "running?" until the answer is not `unwanted` (the recorder sees a
  // command a moment after the terminal shows it).
  std::string status_other_than(const std::string& unwanted) {
    std::string answer;
    // Every round asks over again. If the answer never changes within five seconds, the last one
    // is returned, which is still `unwanted`, so the caller's own comparison fails and shows it.
    for (auto deadline = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < deadline;) {
      answer = ask(socket(), "running?\n");
      if (answer != unwanted) break;
      std::this_thread::sleep_for(20ms);
    }
    return answer;
  }
};

TEST_P(LiveSession, AClientHearsWhatRunsUnlessItIsPrivateOrPaused) {
  ASSERT_NO_FATAL_FAILURE(start());
  const fs::path sock = socket();
  // Sixteen characters of name and the five of ".sock".
  EXPECT_EQ(sock.filename().string().size(), 16u + 5u);
  EXPECT_EQ(ask(sock, "running?\n"), "LIVE1 IDLE\n");
  EXPECT_EQ(ask(sock, "snapshot\n"), "LIVE1 IDLE\n");

  auto before = brumlet_test::now_ms();
  // The quotes split the word, so the terminal's echo of the typed line holds li""ne and only real
  // output can match "line3". Thirty rounds of 0.1 s keep the command running for about three
  // seconds, enough for the questions below.
  term_->send("for i in $(seq 1 30); do echo \"li\"\"ne$i\"; sleep 0.1; done\r");
  ASSERT_TRUE(term_->expect("line3\r\n"));
  std::smatch m;
  std::string running = status_other_than("LIVE1 IDLE\n");
  ASSERT_TRUE(std::regex_match(running, m, std::regex("LIVE1 RUNNING (\\d+)\n"))) << running;
  // The number is a start time in milliseconds. It may lie up to a second before the moment noted
  // above, but not after now.
  EXPECT_GE(std::stoull(m[1]), before - 1000);
  EXPECT_LE(std::stoull(m[1]), brumlet_test::now_ms());

  std::string snapshot = ask(sock, "snapshot\n");
  // The same start time as in the first answer shows that both replies speak of the same command.
  ASSERT_TRUE(snapshot.starts_with("LIVE1 RUNNING " + std::string(m[1]) + "\n")) << snapshot.substr(0, 40);
  auto reply = brumlet_core::live::decode_reply(snapshot);
  ASSERT_TRUE(reply);
  std::string so_far;
  // The output may be cut into pieces at any byte, so the pieces are joined before the search.
  // More lines may have come by now, hence a search and not an equality.
  for (const auto& e : std::get<brumlet_core::live::Reply::Running>(reply->value).blob.events)
    if (auto* b = std::get_if<brumlet_core::blob::BlobEvent::Bytes>(&e.value)) so_far += b->data;
  EXPECT_NE(so_far.find("line1\r\nline2\r\nline3\r\n"), std::string::npos) << so_far;

  // A wrong or silent client is closed without a word; the next is served.
  EXPECT_EQ(ask(sock, "snapshot!"), "");
  EXPECT_EQ(ask(sock, "snap"), "");
  EXPECT_TRUE(ask(sock, "running?\n").starts_with("LIVE1 RUNNING "));

  // The row shows that the loop has ended; only then must the answer be idle again.
  ASSERT_TRUE(wait_rows(2, 20s));
  EXPECT_EQ(ask(sock, "running?\n"), "LIVE1 IDLE\n");

  term_->send(" sleep 3\r");  // a leading blank: private
  EXPECT_EQ(status_other_than("LIVE1 IDLE\n"), "LIVE1 PRIVATE\n");
  EXPECT_EQ(ask(sock, "snapshot\n"), "LIVE1 PRIVATE\n");
  // A private command still adds a row, and waiting for it keeps the next command from being typed
  // while this one runs.
  ASSERT_TRUE(wait_rows(3, 10s));

  // The file must be there before the command starts. The command below has no leading blank, so
  // only the pause can make it private.
  brumlet_test::write_file(data() / "paused", std::to_string(brumlet_test::now_ms()) + " 0\n");
  term_->send("sleep 3\r");
  EXPECT_EQ(status_other_than("LIVE1 IDLE\n"), "LIVE1 PRIVATE\n");
  fs::remove(data() / "paused");
}

TEST_P(LiveSession, OnlyTheSameUserGetsAnAnswer) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  ASSERT_NO_FATAL_FAILURE(start());
  auto reply = brumlet_test::ask_as(65534, 65534, socket(), "running?\n");
  ASSERT_TRUE(reply) << "the client could not run as nobody";
  EXPECT_EQ(*reply, "<no connection>") << "the live folder is private";
  // The owner still gets an answer, so the failed connection above was not due to a dead socket.
  EXPECT_EQ(ask(socket(), "running?\n"), "LIVE1 IDLE\n");
}

TEST_P(LiveSession, AKilledWrappersSocketIsSweptByTheNextSession) {
  ASSERT_NO_FATAL_FAILURE(start());
  // Both paths are taken while the wrapper lives, because a later socket() would find the next
  // session's file.
  const fs::path stale = socket();
  const fs::path stale_nonce = fs::path(stale).replace_extension("nonce");
  ASSERT_TRUE(fs::exists(stale_nonce));
  ::kill(term_->pid(), SIGKILL);
  // SIGKILL is 9, so the status is 137. wait_exit also reaps the wrapper and forgets its pid, so
  // the terminal's destructor will not signal or wait for it again.
  ASSERT_EQ(term_->wait_exit(), 128 + SIGKILL);
  EXPECT_TRUE(fs::exists(stale)) << "a killed wrapper cannot clean up";
  EXPECT_TRUE(fs::exists(stale_nonce));

  term_.reset();
  ASSERT_NO_FATAL_FAILURE(start());
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_FALSE(fs::exists(stale_nonce));
  // socket() also checks that exactly one socket is left, the new session's.
  EXPECT_NE(socket(), stale);
}

TEST_P(LiveSession, TheNonceGoesBackToTheSessionsShellAndExecKeepsRecording) {
  ASSERT_NO_FATAL_FAILURE(start());
  std::string file_text;
  {
    auto nonce_file = fs::path(socket()).replace_extension("nonce");
    std::ifstream in(nonce_file);
    std::getline(in, file_text);
  }
  // The nonce is the part of the first line before the first blank, or the whole line if it has
  // none.
  const std::string nonce = file_text.substr(0, file_text.find(' '));
  ASSERT_EQ(nonce.size(), 32u);

  // Inside the substitution $$ is still the pid of the session's shell, and the $? after it is the
  // substitution's exit status. Success therefore prints NONCE:, the 32 characters and :0.
  term_->send("echo \"NON\"\"CE:$(brumlet-shell --nonce $$):$?\"\r");
  auto told = term_->expect("NONCE:([0-9a-f]*):(\\d+)");
  ASSERT_TRUE(told);
  EXPECT_EQ((*told)[1], nonce);
  EXPECT_EQ((*told)[2], "0");
  // Process 1 is not the session's shell: nothing is printed and the status is 1.
  term_->send("echo \"OTH\"\"ER:$(brumlet-shell --nonce 1):$?\"\r");
  auto other = term_->expect("OTHER:([0-9a-f]*):(\\d+)");
  ASSERT_TRUE(other);
  EXPECT_EQ((*other)[1], "");
  EXPECT_EQ((*other)[2], "1");

  // From another terminal (none at all here), with the session's variables.
  term_->send("echo \"VA\"\"RS:$BRUMLET_SESSION:$BRUMLET_TTY:$$:\"\r");
  auto vars = term_->expect("VARS:([0-9a-f]+):([^:]+):(\\d+):");
  ASSERT_TRUE(vars);
  // The variables and the shell's pid are the real ones, so knowing them must not be enough to get
  // the nonce.
  auto elsewhere = brumlet_test::run({brumlet_test::kWrapper, "--nonce", (*vars)[3]},
                                     {"BRUMLET_SESSION=" + (*vars)[1], "BRUMLET_TTY=" + (*vars)[2],
                                      "BRUMLET_HOME=" + data().string()});
  EXPECT_EQ(elsewhere.status, 1);
  EXPECT_EQ(elsewhere.out, "");

  // The three echo commands must be stored before exec is typed, or the index used below would be
  // off.
  ASSERT_TRUE(wait_rows(4));
  term_->send("exec bash\r");
  ASSERT_TRUE(wait_rows(5)) << log();
  Row after = run("echo \"AF\"\"TER\"");
  EXPECT_EQ(after.cmd, "echo \"AF\"\"TER\"");
  EXPECT_EQ(after.status, "completed");
  auto all = rows();
  // Four rows came before, so index 4 is the exec. The shell that ran it was replaced, yet its row
  // must close as completed.
  EXPECT_EQ(all[4].cmd, "exec bash");
  EXPECT_EQ(all[4].status, "completed");
}

INSTANTIATE_TEST_SUITE_P(Bash, LiveSession, testing::Values(ShellCase{"bash", "/bin/bash", Shell::Bash}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
