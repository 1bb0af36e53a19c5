// The pumps on their own, with files, pipes and pseudo-terminals in place of
// the user's terminal and the shell.
#include "shell/proxy.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <thread>

namespace {

using namespace brumlet_shell;
using brumlet_platform::fd::UniqueFd;
using namespace std::chrono_literals;

// A file of `size` bytes that counts up, so a reordering or a lost byte shows.
UniqueFd counting_file(std::size_t size) {
  FILE* f = std::tmpfile();
  std::string data(size, '\0');
  // The added 0, 1 or 2 changes every 64 KiB, so swapped blocks differ too: byte 65536 is 'a' + 16
  // + 1 = 'r', where the plain alphabet would give 'q'.
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>('a' + i % 26 + (i / 65536) % 3);
  std::fwrite(data.data(), 1, data.size(), f);
  std::fflush(f);
  // fclose closes the stream's own descriptor. The duplicate keeps the unnamed file alive, and the
  // flush before it puts all bytes in the file.
  UniqueFd fd(::fcntl(::fileno(f), F_DUPFD_CLOEXEC, 0));
  std::fclose(f);
  ::lseek(fd.get(), 0, SEEK_SET);
  return fd;
}

std::string read_whole(int fd) {
  ::lseek(fd, 0, SEEK_SET);
  return *brumlet_platform::fd::read_all(fd, 1u << 30);
}

std::vector<std::string> outputs(channel::Receiver<record::Msg>& rx) {
  std::vector<std::string> out;
  std::optional<record::Msg> msg;
  // The deadline is now, so this takes what is already queued and does not wait. A message that is
  // not output makes std::get throw.
  while (rx.recv_until(std::chrono::steady_clock::now(), msg) == channel::Wait::Received)
    out.push_back(*std::get<record::Msg::Output>(msg->value).bytes);
  return out;
}

TEST(OutputPump, StreamReachesTheTerminalWholeAndTheRecorderCoalesced) {
  // The 100 extra bytes leave a short last message: 40 full ones of 256 KiB make 10 MiB, and the
  // rest is the 41st.
  const std::size_t size = 10 * 1024 * 1024 + 100;
  UniqueFd input = counting_file(size);
  UniqueFd output(::fileno(std::tmpfile()));
  output.reset(::fcntl(output.get(), F_DUPFD_CLOEXEC, 0));
  auto q = record::make_queue();
  // The pump returns at end of input, so it can run on the test's own thread, and all its messages
  // are queued before they are counted.
  proxy::pump_output(input.get(), q.handle, output.get());

  std::string expected = read_whole(input.get());
  EXPECT_EQ(read_whole(output.get()), expected);
  auto messages = outputs(q.receiver);
  ASSERT_EQ(messages.size(), 41u);
  for (std::size_t i = 0; i + 1 < messages.size(); ++i) EXPECT_EQ(messages[i].size(), proxy::kCoalesceSize);
  EXPECT_EQ(messages.back().size(), 100u);
  std::string joined;
  for (auto& m : messages) joined += m;
  EXPECT_EQ(joined, expected);
  EXPECT_FALSE(q.handle.dropped());
}

TEST(OutputPump, ShortBurstGoesToTheRecorderAsOneMessage) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  UniqueFd read_end(fds[0]), write_end(fds[1]);
  const std::string prompt = "user@host:~/src/brumlet$ \x1b[0m ";
  ASSERT_TRUE(brumlet_platform::fd::write_all(write_end.get(), prompt));
  // Without this close the pump would wait for more input and never return.
  write_end.reset();
  UniqueFd output(::fcntl(::fileno(std::tmpfile()), F_DUPFD_CLOEXEC, 0));
  auto q = record::make_queue();
  proxy::pump_output(read_end.get(), q.handle, output.get());
  EXPECT_EQ(read_whole(output.get()), prompt);
  EXPECT_EQ(outputs(q.receiver), std::vector<std::string>{prompt});
}

TEST(OutputPump, FullRecorderQueueDropsOutputButNeverTheTerminals) {
  const std::size_t size = 24 * 1024 * 1024;
  UniqueFd input = counting_file(size);
  UniqueFd output(::fcntl(::fileno(std::tmpfile()), F_DUPFD_CLOEXEC, 0));
  // At 256 KiB a message, 24 MiB would need 96 places. With four, the pump must drop the rest and
  // not wait for room.
  auto q = record::make_queue(4);  // nobody drains it: a recorder stuck in a write
  proxy::pump_output(input.get(), q.handle, output.get());
  EXPECT_EQ(read_whole(output.get()), read_whole(input.get()));
  EXPECT_TRUE(q.handle.dropped());
  EXPECT_EQ(q.receiver.size(), 4u);
}

TEST(OutputPump, StopsReadingWhenTheTerminalIsGone) {
  // Writing to a pipe without a reader raises SIGPIPE, which would kill the test program. Ignored,
  // it leaves the write to fail with an error the pump can act on.
  std::signal(SIGPIPE, SIG_IGN);
  UniqueFd endless(::open("/dev/zero", O_RDONLY | O_CLOEXEC));
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  ::close(fds[0]);  // nobody reads the terminal
  UniqueFd output(fds[1]);
  auto q = record::make_queue();
  proxy::pump_output(endless.get(), q.handle, output.get());  // returns instead of reading forever
  SUCCEED();
}

TEST(InputPump, EndOfInputReachesTheShellAsNewlineAndEndOfFile) {
  auto pair = brumlet_platform::pty::open({24, 80});
  ASSERT_TRUE(pair);
  auto writer = brumlet_platform::pty::take_writer(pair->master.get());
  ASSERT_TRUE(writer);
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  UniqueFd keys_read(fds[0]), keys_write(fds[1]);
  // The pump takes over both descriptors; release() keeps keys_read from closing its one a second
  // time.
  proxy::spawn_input_pump(std::move(*writer), keys_read.release());
  // No newline is typed. In canonical mode an end-of-file character after a partial line only
  // hands over that line, so the pump has to send a newline first for the reader to see a real end
  // of file.
  ASSERT_TRUE(brumlet_platform::fd::write_all(keys_write.get(), "ls"));
  keys_write.reset();

  // The slave is in canonical mode: "ls\n" is one line, then end of file.
  std::string got;
  for (auto deadline = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < deadline;) {
    struct pollfd p = {pair->slave.get(), POLLIN, 100};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[64];
    ssize_t n = ::read(pair->slave.get(), buf, sizeof buf);
    // A read of zero bytes is the end of file; the line "ls\n" came in a read before it.
    if (n == 0) break;
    if (n > 0) got.append(buf, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(got, "ls\n");
}

}  // namespace
