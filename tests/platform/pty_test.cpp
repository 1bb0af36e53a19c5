#include "platform/pty.hpp"

#include <gtest/gtest.h>

#include <poll.h>
#include <termios.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <regex>

namespace {

namespace pty = brumlet_platform::pty;
using namespace std::chrono_literals;

// Everything the slave side shows until end of file.
std::string drain(int master) {
  std::string out;
  char buf[4096];
  for (auto deadline = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < deadline;) {
    struct pollfd p = {master, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO once the slave is closed everywhere
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

std::vector<std::string> sh(std::string script) { return {"/bin/sh", "-c", std::move(script)}; }

TEST(Pty, ExitStatusAndDeathBySignal) {
  struct Case {
    std::string script;
    std::uint32_t code;
    std::optional<int> signal;
  } cases[] = {{"exit 0", 0, std::nullopt}, {"exit 3", 3, std::nullopt}, {"exit 255", 255, std::nullopt},
               {"kill -TERM $$", 1, SIGTERM}};
  for (const auto& c : cases) {
    auto pair = pty::open({24, 80});
    ASSERT_TRUE(pair);
    auto child = pty::spawn(pair->slave, {"/bin/sh", sh(c.script), {}, std::nullopt});
    ASSERT_TRUE(child) << c.script;
    auto status = child->wait();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, c.code) << c.script;
    EXPECT_EQ(status->signal, c.signal) << c.script;
    EXPECT_FALSE(child->pid()) << "reaped";
  }
}

// The wait a wake-up can cut short: the status of a process that ends, or
// none, with the process left running, once the descriptor is readable.
TEST(Pty, WaitUnlessAWakeUpComes) {
  auto pair = pty::open({24, 80});
  ASSERT_TRUE(pair);
  int wake[2];
  ASSERT_EQ(::pipe(wake), 0);

  auto quick = pty::spawn(pair->slave, {"/bin/sh", sh("exit 4"), {}, std::nullopt});
  ASSERT_TRUE(quick);
  auto ended = quick->wait_unless(wake[0]);
  ASSERT_TRUE(ended);
  ASSERT_TRUE(*ended);
  EXPECT_EQ((*ended)->code, 4u);
  EXPECT_FALSE(quick->pid()) << "reaped";

  auto slow = pty::spawn(pair->slave, {"/bin/sh", sh("sleep 60"), {}, std::nullopt});
  ASSERT_TRUE(slow);
  ASSERT_EQ(::write(wake[1], "x", 1), 1);
  auto woken = slow->wait_unless(wake[0]);
  ASSERT_TRUE(woken);
  EXPECT_FALSE(*woken);
  ASSERT_TRUE(slow->pid()) << "still there to be waited for";
  ::kill(*slow->pid(), SIGKILL);
  auto killed = slow->wait();
  ASSERT_TRUE(killed);
  EXPECT_EQ(killed->signal, SIGKILL);
  ::close(wake[0]);
  ::close(wake[1]);
}

TEST(Pty, ExecFailureIsReportedByTheSpawn) {
  auto pair = pty::open({24, 80});
  ASSERT_TRUE(pair);
  auto missing = pty::spawn(pair->slave, {"/nonexistent/shell", {}, {}, std::nullopt});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().value(), ENOENT);
  auto not_a_program = pty::spawn(pair->slave, {"/etc/passwd", {}, {}, std::nullopt});
  ASSERT_FALSE(not_a_program);
  EXPECT_EQ(not_a_program.error().value(), EACCES);
}

TEST(Pty, ChildGetsTheTerminalAndNothingElseOfOurs) {
  // What we would leak: a blocked signal, an ignored SIGPIPE, a descriptor
  // without close-on-exec.
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  auto old_pipe = ::signal(SIGPIPE, SIG_IGN);
  int leaky = ::dup(STDERR_FILENO);

  auto pair = pty::open({33, 101});
  ASSERT_TRUE(pair);
  auto child = pty::spawn(pair->slave, {"/bin/sh",
                                        sh("tty; stty size; ls /proc/self/fd | tr '\\n' ' '; echo; "
                                           "grep -E '^Sig(Blk|Ign)' /proc/self/status; pwd"),
                                        {"PATH=/usr/bin:/bin"},
                                        "/"});
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ::signal(SIGPIPE, old_pipe);
  ::close(leaky);
  ASSERT_TRUE(child);
  pair->slave.reset();
  std::string out = drain(pair->master.get());
  ASSERT_TRUE(child->wait());

  EXPECT_NE(out.find(pair->slave_name), std::string::npos) << out;
  EXPECT_NE(out.find("33 101"), std::string::npos) << out;
  // ls itself opens one directory descriptor (3): nothing else may be there.
  EXPECT_TRUE(std::regex_search(out, std::regex("\r\n0 1 2 3 \r\n"))) << out;
  EXPECT_TRUE(std::regex_search(out, std::regex("SigBlk:\\s+0+\r\n"))) << out;
  EXPECT_TRUE(std::regex_search(out, std::regex("SigIgn:\\s+0+\r\n"))) << out;
  EXPECT_NE(out.find("\r\n/\r\n"), std::string::npos) << out;
}

TEST(Pty, WriterClosesWithTheTerminalsEndOfFileCharacter) {
  auto pair = pty::open({24, 80});
  ASSERT_TRUE(pair);
  struct termios modes;
  ASSERT_EQ(::tcgetattr(pair->slave.get(), &modes), 0);
  modes.c_lflag &= ~(ICANON | ECHO | ISIG);  // see the bytes themselves
  modes.c_cc[VEOF] = 0x01;  // not the default, so it must be read
  ASSERT_EQ(::tcsetattr(pair->slave.get(), TCSANOW, &modes), 0);

  auto writer = pty::take_writer(pair->master.get());
  ASSERT_TRUE(writer);
  ASSERT_TRUE(writer->write("x"));
  writer->close();
  writer->close();  // once only
  // The line discipline takes the bytes in asynchronously: read until all
  // three are there (or the deadline passes).
  std::string got;
  for (auto deadline = std::chrono::steady_clock::now() + 5s;
       got.size() < 3 && std::chrono::steady_clock::now() < deadline;) {
    struct pollfd p = {pair->slave.get(), POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[16];
    ssize_t n = ::read(pair->slave.get(), buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(got, "x\n\x01");
}

}  // namespace
