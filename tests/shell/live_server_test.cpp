/*
 * Checks the files and the socket through which a session answers questions about its running
 * command. The LiveDir tests cover the private "live" folder, the nonce and hook files that last
 * as long as their owner object, the sweep of sockets left by dead sessions, and a full start with
 * a recorder thread behind it. The Server tests run serve() on a thread with a plain listener and
 * a counting responder, then connect as well-behaved, short, silent and foreign clients.
 */
#include "shell/live_server.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/live_files.hpp"
#include "tests/shell/live_client.hpp"
#include "tests/support/temp_dir.hpp"

namespace brumlet_shell::live {
namespace {

namespace fs = std::filesystem;
using brumlet_platform::fd::UniqueFd;
using namespace std::chrono_literals;

std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

using brumlet_test::ask;
using brumlet_test::connect_to;

std::string read_reply(int s) { return brumlet_test::read_to_end(s); }

class LiveDir : public ::testing::Test {
 protected:
  // Uses lstat, so a symbolic link is reported as itself and not as its target. A path that cannot
  // be read gives 0, which matches none of the modes expected here.
  static mode_t mode_of(const fs::path& p) {
    struct stat st{};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode : 0;
  }
  brumlet_test::TempDir tmp_;
  fs::path dir_ = tmp_.path();
};

TEST_F(LiveDir, FolderIsMadePrivateAndMustBeOurOwnDirectory) {
  auto live = live_dir(dir_ / "data");
  ASSERT_TRUE(live);
  EXPECT_EQ(*live, dir_ / "data" / "live");
  EXPECT_EQ(mode_of(*live) & 07777, 0700u);

  ::chmod(live->c_str(), 0755);
  // A folder of our own with looser permissions is accepted and tightened back to 0700, not
  // refused.
  EXPECT_TRUE(live_dir(dir_ / "data"));
  EXPECT_EQ(mode_of(*live) & 07777, 0700u);

  fs::create_directories(dir_ / "elsewhere");
  fs::create_directories(dir_ / "linked");
  // The link leads to a real directory of the same user, so it is the link itself that must be
  // refused.
  fs::create_directory_symlink(dir_ / "elsewhere", dir_ / "linked" / "live");
  EXPECT_EQ(live_dir(dir_ / "linked"), std::nullopt);

  // Only root can give a folder away to another user, so this part is left out for other users.
  if (::geteuid() == 0) {
    fs::create_directories(dir_ / "foreign" / "live");
    ASSERT_EQ(::chown((dir_ / "foreign" / "live").c_str(), 65534, 65534), 0);
    EXPECT_EQ(live_dir(dir_ / "foreign"), std::nullopt);
  }
  EXPECT_EQ(live_dir(fs::path()), std::nullopt);
}

TEST_F(LiveDir, SessionFilesArePrivateReplaceOldOnesAndGoWithTheirOwner) {
  const std::string session = "0123456789abcdef0123456789abcdef";
  struct Case {
    fs::path path;
    // Writes the file and returns a copy of its path; the owner object dies on return, so what the
    // caller checks is the state after its end.
    std::function<std::optional<fs::path>()> write;
    std::string text;
  };
  const std::vector<Case> cases = {
      {brumlet_core::live::nonce_path(dir_, session),
       [&]() -> std::optional<fs::path> {
         auto f = write_nonce_file(dir_, session, "feedface", 4242);
         return f ? std::optional(f->path()) : std::nullopt;
       },
       "feedface 4242\n"},
      {brumlet_core::live::hook_path(dir_, session, "bash"),
       [&]() -> std::optional<fs::path> {
         auto f = write_hook_file(dir_, session, brumlet_core::hooks::Shell::Bash, "hook text\n");
         return f ? std::optional(f->path()) : std::nullopt;
       },
       "hook text\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.filename().string());
    fs::path target = dir_ / "target";
    // Stands for a file that a planted link points at. It must still read "keep" afterwards, which
    // shows that the write replaced the link and did not follow it.
    std::ofstream(target) << "keep";
    // Makes the "live" folder first, as the link below needs a place to stand.
    ASSERT_TRUE(live_dir(dir_));
    fs::create_symlink(target, c.path);  // planted before the session starts
    // The owner lives for the call only: the file goes with it.
    EXPECT_EQ(c.write(), c.path);
    EXPECT_FALSE(fs::exists(c.path));
    EXPECT_EQ(read_file(target), "keep");
  }
  // While it is owned: a regular file of the text, 0600.
  auto hook = write_hook_file(dir_, session, brumlet_core::hooks::Shell::Zsh, "zsh text");
  ASSERT_TRUE(hook);
  // The name takes the first 16 of the session's 32 characters, then the shell as its extension.
  EXPECT_EQ(hook->path().filename(), "0123456789abcdef.zsh");
  EXPECT_EQ(read_file(hook->path()), "zsh text");
  EXPECT_TRUE(S_ISREG(mode_of(hook->path())));
  EXPECT_EQ(mode_of(hook->path()) & 07777, 0600u);
  auto nonce = write_nonce_file(dir_, session, "feedface", 4242);
  ASSERT_TRUE(nonce);
  EXPECT_EQ(read_file(nonce->path()), "feedface 4242\n");
  EXPECT_EQ(mode_of(nonce->path()) & 07777, 0600u);
}

TEST_F(LiveDir, StaleSocketsAreSweptWithTheirSessionFilesLiveOnesStay) {
  auto live = live_dir(dir_);
  ASSERT_TRUE(live);
  auto dead = bind_published(*live / "dead.sock");
  ASSERT_TRUE(dead);
  dead->reset();  // its wrapper died: the file stays, nobody listens
  auto alive = bind_published(*live / "alive.sock");
  ASSERT_TRUE(alive);
  // Files belong to a socket by their stem: dead.nonce and dead.bash go with dead.sock, while
  // other.txt has no socket beside it and must be left alone.
  for (auto name : {"dead.nonce", "dead.bash", "alive.nonce", "alive.zsh", "other.txt"})
    std::ofstream(*live / name) << "x";

  remove_stale_sockets(*live);
  for (auto name : {"dead.sock", "dead.nonce", "dead.bash"}) EXPECT_FALSE(fs::exists(*live / name)) << name;
  for (auto name : {"alive.sock", "alive.nonce", "alive.zsh", "other.txt"}) EXPECT_TRUE(fs::exists(*live / name)) << name;
}

TEST_F(LiveDir, SocketIsPublishedListeningAndPrivate) {
  auto live = live_dir(dir_);
  ASSERT_TRUE(live);
  auto listener = bind_published(*live / "k.sock");
  ASSERT_TRUE(listener);
  EXPECT_TRUE(S_ISSOCK(mode_of(*live / "k.sock")));
  EXPECT_EQ(mode_of(*live / "k.sock") & 07777, 0600u);
  // No file under the name k.new may remain beside the published socket.
  EXPECT_FALSE(fs::exists(*live / "k.new"));
  EXPECT_TRUE(connect_to(*live / "k.sock"));

  // A Unix socket path has 108 bytes on Linux. The 100 characters here and "/k.sock" already make
  // 107 before the folders in front, so the path cannot fit and must be refused, not cut short.
  fs::path long_dir = *live / std::string(100, 'x');
  fs::create_directories(long_dir);
  EXPECT_EQ(bind_published(long_dir / "k.sock"), std::nullopt);
}

TEST_F(LiveDir, StartSweepsStaleSocketsThenPublishesAndServesTheSession) {
  const std::string session = "0123456789abcdef0123456789abcdef";
  auto live = live_dir(dir_);
  ASSERT_TRUE(live);
  ASSERT_TRUE(bind_published(*live / "deadbeefdeadbeef.sock"));  // closed at once: stale
  std::ofstream(*live / "deadbeefdeadbeef.nonce") << "x";

  auto queue = record::make_queue();
  // Stands in for the recorder, without which the question below would wait out its limit. It
  // returns on an End message, so the test has to send one before joining.
  std::thread recorder([&] {  // nothing ever runs in this session
    while (auto msg = queue.receiver.recv()) {
      if (auto* q = std::get_if<record::Msg::Running>(&msg->value)) q->reply->set(std::nullopt);
      if (std::holds_alternative<record::Msg::End>(msg->value)) return;
    }
  });
  fs::path socket = brumlet_core::live::socket_path(dir_, session);
  {
    auto server = start(dir_, session, queue.handle);
    ASSERT_TRUE(server);
    EXPECT_EQ(server->path(), socket);
    EXPECT_FALSE(fs::exists(*live / "deadbeefdeadbeef.sock"));
    EXPECT_FALSE(fs::exists(*live / "deadbeefdeadbeef.nonce"));
    EXPECT_EQ(ask(socket, "running?\n"), "LIVE1 IDLE\n");
  }
  EXPECT_FALSE(fs::exists(socket)) << "the session's end unlinks the socket";
  EXPECT_EQ(ask(socket, "running?\n"), "<no connection>");
  record::Msg end{record::Msg::End{}};
  // Sent after the server has gone, so no question can come behind it; the join below relies on
  // it.
  queue.handle.try_send(end);
  recorder.join();
}

// `--nonce` answers only a shell of the session's own terminal: the test puts
// a pseudo-terminal on its standard input for the time of the test.
TEST_F(LiveDir, SessionNonceIsToldToTheSessionsShellOnly) {
  const std::string session = "0123456789abcdef0123456789abcdef";
  int master = -1, slave = -1;
  char name[256];
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  // Owns both ends, so the terminal stays open for the whole test, and keeps a copy of the real
  // standard input to put back at the end.
  UniqueFd master_fd(master), slave_fd(slave), saved_stdin(::dup(STDIN_FILENO));
  ASSERT_EQ(::dup2(slave, STDIN_FILENO), STDIN_FILENO);
  ::setenv("BRUMLET_HOME", dir_.c_str(), 1);
  ::setenv("BRUMLET_SESSION", session.c_str(), 1);
  ::setenv("BRUMLET_TTY", name, 1);

  auto file = write_nonce_file(dir_, session, "feedface", 4242);
  ASSERT_TRUE(file);
  // The argument must equal the number in the nonce file, 4242, compared as a number: "+4242"
  // passes too. 4294967296 is 2^32, one past the largest unsigned 32-bit value, and must be
  // refused rather than wrapped to 0.
  const std::pair<std::optional<std::string_view>, std::optional<std::string>> args[] = {
      {"4242", "feedface"},  {"+4242", "feedface"}, {"4243", std::nullopt}, {"-1", std::nullopt},
      {"4294967296", std::nullopt}, {"", std::nullopt}, {std::nullopt, std::nullopt},
  };
  for (const auto& [arg, nonce] : args) EXPECT_EQ(session_nonce(arg), nonce) << arg.value_or("(none)");

  ::setenv("BRUMLET_TTY", "/dev/pts/99999", 1);  // another terminal
  // The file and the number still match; the terminal on standard input is no longer the one
  // named, and that alone must refuse the answer.
  EXPECT_EQ(session_nonce("4242"), std::nullopt);
  ::setenv("BRUMLET_TTY", name, 1);
  ::unsetenv("BRUMLET_SESSION");
  EXPECT_EQ(session_nonce("4242"), std::nullopt);
  ::setenv("BRUMLET_SESSION", session.c_str(), 1);
  // Destroying the owner removes the nonce file, so the same question finds nothing to read.
  file.reset();  // the session ended
  EXPECT_EQ(session_nonce("4242"), std::nullopt);

  ::dup2(saved_stdin.get(), STDIN_FILENO);
  for (auto v : {"BRUMLET_HOME", "BRUMLET_SESSION", "BRUMLET_TTY"}) ::unsetenv(v);
}

// A server thread on a listener of its own, with a responder that answers
// each request by name.
class Server : public LiveDir {
 protected:
  void SetUp() override {
    // World-reachable, so that a client of another user can connect and the
    // peer check itself is what refuses it.
    ::chmod(dir_.c_str(), 0755);
    socket_ = dir_ / "s.sock";
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socket_.c_str(), sizeof addr.sun_path - 1);
    listener_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_EQ(::bind(listener_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Connecting to a Unix socket needs write permission on it, so the socket is opened up like
    // its folder.
    ASSERT_EQ(::chmod(socket_.c_str(), 0777), 0);
    ASSERT_EQ(::listen(listener_.get(), 16), 0);
    thread_ = std::thread([this] {
      serve(
          listener_.get(),
          [this](Request r) -> std::optional<std::string> {
            // Counts the requests that got as far as the responder, so a test can tell a refused
            // client from one answered with nothing.
            ++answered_;
            return r == Request::Snapshot ? "SNAP\n" : "RUN\n";
          },
          Limits{300ms});
    });
  }
  void TearDown() override {
    ::shutdown(listener_.get(), SHUT_RDWR);  // ends serve()
    // serve() uses the listener and this fixture, so its thread must have ended before the members
    // are destroyed.
    thread_.join();
  }
  fs::path socket_;
  UniqueFd listener_;
  std::thread thread_;
  // Atomic because the server thread raises it while the test thread reads it.
  std::atomic<int> answered_{0};
};

TEST_F(Server, AnswersTheTwoRequestsAndClosesOnAnythingElse) {
  // Both requests are 9 bytes long with their newline. "snapshotX" has the full length but the
  // wrong last byte, and case counts, so neither it nor "SNAPSHOT" reaches the responder.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"snapshot\n", "SNAP\n"},
      {"running?\n", "RUN\n"},
      {"snapshotX", ""},
      {"SNAPSHOT\n", ""},
      {"running?\nextra", "RUN\n"},  // one request per connection
  };
  for (auto [request, reply] : cases) EXPECT_EQ(ask(socket_, request), reply) << request;
  // The snapshot and the two running requests, one of them with extra text behind it.
  EXPECT_EQ(answered_, 3);
}

TEST_F(Server, ShortOrSilentClientsAreClosedAndTheNextOneIsServed) {
  UniqueFd early = connect_to(socket_);
  ASSERT_TRUE(early);
  // Sends 8 of the 9 bytes and then ends its side: the newline is missing, so the server must
  // close without a reply.
  ASSERT_TRUE(brumlet_platform::fd::write_all(early.get(), "snapshot"));
  ::shutdown(early.get(), SHUT_WR);
  EXPECT_EQ(read_reply(early.get()), "");

  // Sends nothing and keeps the connection open. The server gives up after 300 ms, well within the
  // 5 s for which the read waits; a later close would add "<timed out>" to the text and fail the
  // check.
  UniqueFd silent = connect_to(socket_);
  ASSERT_TRUE(silent);
  // The silent client holds the server for its time-out only.
  EXPECT_EQ(read_reply(silent.get()), "");
  EXPECT_EQ(ask(socket_, "running?\n"), "RUN\n");
  EXPECT_EQ(answered_, 1);
}

TEST_F(Server, RefusesAPeerOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  // An empty reply means that the child did connect and was turned away: a failed change of user
  // gives nullopt and a failed connection its own text, and neither equals "".
  EXPECT_EQ(brumlet_test::ask_as(65534, 65534, socket_, "running?\n"), "");
  EXPECT_EQ(answered_, 0);
  // The refusal must not end the server: a client of the right user is still answered.
  EXPECT_EQ(ask(socket_, "running?\n"), "RUN\n");
}

}  // namespace
}  // namespace brumlet_shell::live
