/*
 * Feeds the recorder loop with terminal output that carries shell markers, and checks what its
 * sinks, its replies and the stored session hold afterwards. The first tests hand messages to a
 * loop on their own thread, so each effect can be checked as soon as the call returns. The later
 * ones queue all messages, close the sending side and run the whole thread body until it ends;
 * then they read the debug log, the working directory or the database. Markers and recorders share
 * one nonce throughout.
 */
#include "shell/record_loop.hpp"
#include "shell/storage.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/redact.hpp"
#include "core/store.hpp"
#include "tests/support/temp_dir.hpp"

namespace brumlet_shell::record {
namespace {

namespace fs = std::filesystem;
using brumlet_core::capture::CommandOutcome;
using brumlet_core::capture::CommandRecord;
using brumlet_core::capture::RecorderEvent;
using namespace std::chrono_literals;

constexpr std::string_view kNonce = "0123456789abcdef0123456789abcdef";

// Builds an escape sequence from ESC ] to BEL. For end(2) the part after the nonce is
// "end;2;~/tmp".
std::string marker(std::string_view payload) {
  return "\x1b]7717;bm;" + std::string(kNonce) + ";" + std::string(payload) + "\a";
}
// The ~ is a prefix of the text fields and not a home folder: "~/tmp" is recorded as "/tmp". A
// second command in a test passes its own sequence number.
std::string start(std::string_view cmd, std::string_view seq = "1") {
  return marker("start;~" + std::string(cmd) + ";~/tmp;" + std::string(seq));
}
// Besides the exit code it reports the folder the shell is in now, which gives the sinks a "cwd"
// event after "finished".
std::string end(int exit, std::string_view cwd = "/tmp") {
  return marker("end;" + std::to_string(exit) + ";~" + std::string(cwd));
}

// Times count from a fixed moment, so the expected values do not depend on the clock.
WallTime at(int seconds) { return WallTime(std::chrono::seconds(1'700'000'000 + seconds)); }

Msg output(std::string bytes, WallTime when = at(0)) {
  return Msg{Msg::Output{std::make_shared<const std::string>(std::move(bytes)), when}};
}

// Writes what each sink saw, in the order it saw it, to one shared tape.
class Tape final : public Sink {
 public:
  // The tape and the event list belong to the caller and must outlive the sink. Without a list
  // only the kinds are noted.
  Tape(std::string name, std::vector<std::string>& tape, std::vector<RecorderEvent>* events = nullptr)
      : name_(std::move(name)), tape_(tape), events_(events) {}
  void handle(RecorderEvent event) override {
    // The labels follow the order of the alternatives in the event's variant, since index() picks
    // them; a change there must be repeated here.
    static constexpr const char* kKinds[] = {"started", "finished", "cwd"};
    tape_.push_back(name_ + ":" + kKinds[event.value.index()]);
    // This comes last because it moves the event away, after its kind has been read.
    if (events_) events_->push_back(std::move(event));
  }
  void finish() override { tape_.push_back(name_ + ":finish"); }

 private:
  std::string name_;
  std::vector<std::string>& tape_;
  std::vector<RecorderEvent>* events_;
};

class Loop : public ::testing::Test {
 protected:
  // Two sinks write to one tape to show the order between them. Only "a" keeps the events, so each
  // finished command is found once in events_.
  Loop() {
    Sinks sinks;
    sinks.push_back(std::make_unique<Tape>("a", tape_, &events_));
    sinks.push_back(std::make_unique<Tape>("b", tape_));
    loop_.emplace(brumlet_core::capture::Recorder(std::string(kNonce), {80, 24}), std::move(sinks));
  }
  bool send(Msg msg, bool dropped = false) { return loop_->on_message(msg, dropped); }
  // The record lies inside events_. A later send() may grow that vector and leave the reference
  // dangling, so use it before sending more.
  const CommandRecord& finished(std::size_t i) {
    // Counts finished events only: for finished(1) the first one raises `seen` to 1 and the second
    // one matches.
    std::size_t seen = 0;
    for (const auto& e : events_)
      if (auto* f = std::get_if<RecorderEvent::Finished>(&e.value); f && seen++ == i) return f->record;
    throw std::out_of_range("no such finished command");
  }
  template <class T>
  std::optional<T> ask(Msg msg, std::shared_ptr<channel::Reply<std::optional<T>>> reply) {
    // The loop runs on this thread, so the reply is already filled when send() returns; the wait
    // only bounds a failure.
    EXPECT_TRUE(send(std::move(msg)));
    auto answer = reply->wait_until(std::chrono::steady_clock::now() + 1s);
    EXPECT_TRUE(answer.has_value()) << "the recorder answers at once";
    // The outer optional is empty if no answer came, the inner one if there is nothing to tell.
    // Both come back as nullopt, and the check above tells them apart.
    return answer.value_or(std::nullopt);
  }
  std::optional<RunningCommand> running() {
    auto reply = std::make_shared<channel::Reply<std::optional<RunningCommand>>>();
    return ask(Msg{Msg::Running{reply}}, reply);
  }
  std::optional<CommandRecord> snapshot() {
    auto reply = std::make_shared<channel::Reply<std::optional<CommandRecord>>>();
    return ask(Msg{Msg::Snapshot{reply}}, reply);
  }

  std::vector<std::string> tape_;
  std::vector<RecorderEvent> events_;
  // Declared last and so destroyed first, while the tape and the events its sinks refer to still
  // exist.
  std::optional<RecorderLoop> loop_;
};

TEST_F(Loop, EventsReachEverySinkInOrderAndTheEndCutsOffTheRunningCommand) {
  // One message holds a whole command, the prompt and the start of the next, so a single call has
  // to yield several events. The "$ " between the commands belongs to neither.
  EXPECT_TRUE(send(output(start("make") + "building\n" + end(2) + "$ " + start("sleep 9", "2"))));
  // False tells the caller to stop. Closing the open command and finishing the sinks is left to
  // end() below.
  EXPECT_FALSE(send(Msg{Msg::End{}}));
  loop_->end(at(5));
  EXPECT_EQ(tape_, (std::vector<std::string>{"a:started", "b:started", "a:finished", "b:finished",
                                             "a:cwd", "b:cwd", "a:started", "b:started",
                                             "a:finished", "b:finished", "a:finish", "b:finish"}));
  EXPECT_EQ(finished(0).head, "building\n");
  EXPECT_EQ(finished(0).outcome, CommandOutcome{CommandOutcome::Completed{2}});
  EXPECT_EQ(finished(1).cmd, "sleep 9");
  EXPECT_EQ(finished(1).outcome, CommandOutcome{CommandOutcome::Unterminated{}});
  // The time given to end() becomes the end of the command that was cut off.
  EXPECT_EQ(finished(1).ended_at, at(5));
}

// A sink that says it never reads output (the working-directory follower)
// is not handed a copy of megabytes: it sees the counts, the owner the bytes.
TEST(LoopSinks, OnlySinksThatReadOutputAreHandedIt) {
  class Blind final : public Sink {
   public:
    explicit Blind(std::vector<RecorderEvent>& seen) : seen_(seen) {}
    void handle(RecorderEvent event) override { seen_.push_back(std::move(event)); }
    bool reads_output() const override { return false; }

   private:
    std::vector<RecorderEvent>& seen_;
  };
  std::vector<std::string> tape;
  std::vector<RecorderEvent> blind_seen, reader_seen, owner_seen;
  Sinks sinks;
  // The blind sink stands first, so taking the output out of its copy must not empty what the two
  // after it get.
  sinks.push_back(std::make_unique<Blind>(blind_seen));
  sinks.push_back(std::make_unique<Tape>("reader", tape, &reader_seen));
  sinks.push_back(std::make_unique<Tape>("owner", tape, &owner_seen));
  RecorderLoop loop(brumlet_core::capture::Recorder(std::string(kNonce), {80, 24}), std::move(sinks));
  Msg msg = output(start("cat big") + "all of the output\n" + end(0));
  ASSERT_TRUE(loop.on_message(msg, false));

  auto record_of = [](const std::vector<RecorderEvent>& seen) {
    for (const auto& e : seen)
      if (auto* f = std::get_if<RecorderEvent::Finished>(&e.value)) return f->record;
    // Notes the failure and returns an empty record, so the comparisons below still run.
    ADD_FAILURE() << "no finished command";
    return CommandRecord{};
  };
  const CommandRecord blind = record_of(blind_seen), reader = record_of(reader_seen), owner = record_of(owner_seen);
  EXPECT_EQ(owner.head, "all of the output\n");
  EXPECT_EQ(reader, owner);
  EXPECT_TRUE(blind.head.empty() && blind.tail.empty());
  // The byte count must survive although the bytes themselves were not handed over.
  EXPECT_EQ(blind.bytes, owner.bytes);
  EXPECT_EQ(blind.cmd, "cat big");
  EXPECT_EQ(blind.outcome, owner.outcome);
}

TEST_F(Loop, DroppedOutputMarksOnlyTheCommandInFlight) {
  send(output("prompt$ "), /*dropped=*/true);  // lost at the prompt: nobody's
  send(output(start("one")));
  // The flag comes while "one" runs and marks it. "two" starts later and must stay unmarked, so
  // the flag may not carry over to the next command.
  send(output("x"), /*dropped=*/true);
  send(output(end(0)));  // the very next message closes it
  send(output(start("two", "2") + "y" + end(0)));
  EXPECT_TRUE(finished(0).truncated);
  EXPECT_FALSE(finished(1).truncated);
}

TEST_F(Loop, WindowChangesMarkTheRunningCommandAtItsOffset) {
  // This sets the size "top" starts with, 100 by 30. No command runs, so it leaves no mark.
  send(Msg{Msg::Resize{100, 30}});  // at the prompt: only the size
  send(output(start("top") + "12345"));
  send(Msg{Msg::Resize{120, 40}});
  send(output("678" + end(0)));
  EXPECT_EQ(finished(0).cols, 100);
  EXPECT_EQ(finished(0).rows, 30);
  ASSERT_EQ(finished(0).resizes.size(), 1u);
  // The offset counts the command's output before the change: the five bytes "12345", without the
  // start marker.
  EXPECT_EQ(finished(0).resizes[0], (brumlet_core::capture::ResizeMark{5, 120, 40}));
  // The recorder moves on to the new size, while the command's own cols and rows stay at those of
  // its start.
  EXPECT_EQ(loop_->recorder().size(), (brumlet_core::capture::WindowSize{120, 40}));
}

TEST_F(Loop, QuestionsAreAnsweredFromTheCommandInFlight) {
  EXPECT_EQ(running(), std::nullopt);
  EXPECT_EQ(snapshot(), std::nullopt);
  send(output(start("tail -f log"), at(1)));
  send(output("line 1\n", at(2)));
  auto now = running();
  ASSERT_TRUE(now);
  EXPECT_EQ(now->text, "tail -f log");
  // The start is the time of the message with the start marker, at(1), and not of the latest
  // output, at(2).
  EXPECT_EQ(now->started, at(1));
  auto copy = snapshot();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->head, "line 1\n");
  // A copy of a command that is still running has no exit code, so it looks like one that was cut
  // off.
  EXPECT_EQ(copy->outcome, CommandOutcome{CommandOutcome::Unterminated{}});
  send(output("line 2\n" + end(0)));
  EXPECT_EQ(finished(0).head, "line 1\nline 2\n") << "a snapshot leaves the capture alone";
  EXPECT_EQ(running(), std::nullopt);
}

TEST_F(Loop, ACommandWhoseTextIsPendingIsNotShown) {
  // Its text decides whether it is private: until it comes, nothing is told.
  send(output(marker("pending;1") + "secret?\n", at(1)));
  // The answers are the same as at an idle prompt, so the asker cannot even tell that something
  // runs.
  EXPECT_EQ(running(), std::nullopt);
  EXPECT_EQ(snapshot(), std::nullopt);
  EXPECT_TRUE(events_.empty());
  // The text comes a second after the command began. The start time stays that of the pending
  // marker, and the output printed in between is kept.
  send(output(start("(make)"), at(2)));
  auto now = running();
  ASSERT_TRUE(now);
  EXPECT_EQ(now->text, "(make)");
  EXPECT_EQ(now->started, at(1));
  auto copy = snapshot();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->head, "secret?\n");
}

TEST_F(Loop, AnAskerThatLeftIsNoProblem) {
  send(output(start("x")));
  // The message holds the only pointer to the reply, as when the asker gave up waiting.
  Msg msg{Msg::Running{std::make_shared<channel::Reply<std::optional<RunningCommand>>>()}};
  EXPECT_TRUE(send(std::move(msg)));  // nobody holds the reply any more
  // A missing reply must be tolerated too, and the loop must go on.
  Msg nobody{Msg::Snapshot{nullptr}};
  EXPECT_TRUE(send(std::move(nobody)));
}

// The whole thread body over a real queue, with the environment pointed at
// temporary folders: set-up messages, and the end when every sender left.
class RecorderThread : public ::testing::Test {
 protected:
  void SetUp() override {
    // The thread body follows the shell's folder by changing that of this process, so it has to be
    // put back afterwards.
    cwd_ = fs::current_path();
    // With all of these cleared, the settings of the machine cannot leak in, and there is no data
    // directory unless a test sets BRUMLET_HOME.
    for (auto name : {"HOME", "BRUMLET_HOME", "XDG_DATA_HOME", "BRUMLET_CONFIG", "XDG_CONFIG_HOME",
                      "BRUMLET_DEBUG_LOG"}) {
      if (const char* v = ::getenv(name)) saved_.emplace_back(name, v);
      ::unsetenv(name);
    }
    ::setenv("BRUMLET_DEBUG_LOG", (dir_ / "debug.log").c_str(), 1);
  }
  void TearDown() override {
    // Runs before tmp_ is destroyed, so the process has left the temporary folder by then.
    fs::current_path(cwd_);
    for (auto name : {"HOME", "BRUMLET_HOME", "BRUMLET_CONFIG", "BRUMLET_DEBUG_LOG"})
      ::unsetenv(name);
    // Only variables that were set before are in saved_; the others stay unset.
    for (auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }
  std::string log() {
    // If there is no log file, the result is an empty string.
    std::ifstream in(dir_ / "debug.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Runs the thread body over `messages`, then lets every sender go.
  void run(std::vector<Msg> messages, std::shared_ptr<Storage> storage = nullptr) {
    Queue q = make_queue();
    // Everything is queued before anyone receives, so the messages must fit in the queue; a
    // refused one stops the run here.
    for (auto& m : messages) ASSERT_EQ(q.handle.try_send(m), channel::TrySend::Sent);
    // Must come before run_recorder, which runs on this thread and returns only when the queue is
    // drained and no sender is left.
    q.handle.close();
    RecorderSetup setup{std::string(32, 'a'), std::string(kNonce), std::nullopt, 80, 24, std::move(storage)};
    run_recorder(setup, q.receiver, q.handle.dropped());
  }

  brumlet_test::TempDir tmp_;
  // dir_ is initialised from tmp_ and has to stay declared after it.
  fs::path dir_ = tmp_.path(), cwd_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(RecorderThread, WithoutADataDirectoryOnlyFollowingAndTheLogWork) {
  fs::create_directories(dir_ / "work");
  run({output(start("cd work") + end(0, (dir_ / "work").string()))});
  // The end marker named the new folder, and the process itself must have moved there, even
  // without storage.
  EXPECT_EQ(fs::current_path(), dir_ / "work");
  std::string text = log();
  EXPECT_TRUE(text.starts_with("storage disabled: no data directory (HOME unset)\n")) << text;
  EXPECT_NE(text.find("start cmd=\"cd work\" cwd=\"/tmp\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("prompt cwd=\"" + (dir_ / "work").string() + "\"\n"), std::string::npos);
}

TEST_F(RecorderThread, ConfigurationWarningsGoToTheLogOnly) {
  ::setenv("BRUMLET_CONFIG", (dir_ / "config.toml").c_str(), 1);
  // A number does not fit this setting and causes the warning. The temporary stream closes at the
  // end of the statement, so the file is complete before the run.
  std::ofstream(dir_ / "config.toml") << "[record]\nignore = 5\n";
  // No messages are needed, as the configuration is read during set-up. Its warning comes even
  // before the line about disabled storage.
  run({});
  EXPECT_TRUE(log().starts_with("config: ")) << log();
}

// The user's redaction patterns are the process's from the session's start,
// with or without a debug log. They can be set once per process: the case
// runs in a fresh one.
TEST_F(RecorderThread, UserPatternsAreInstalledWithoutADebugLog) {
  // In this style the child starts the test program anew instead of only forking, so no earlier
  // test can have set the patterns.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ::setenv("BRUMLET_CONFIG", (dir_ / "config.toml").c_str(), 1);
  // The escapes are undone twice, by C++ and by TOML, which leaves the pattern token-\w+.
  std::ofstream(dir_ / "config.toml") << "[redact]\npatterns = [\"token-\\\\w+\"]\n";
  ::unsetenv("BRUMLET_DEBUG_LOG");
  const auto start_and_redact = [] {
    RecorderSetup setup{std::string(32, 'a'), std::string(kNonce), std::nullopt, 80, 24, nullptr};
    (void)make_sinks(setup, std::nullopt);
    // The accented letter checks that \w covers more than ASCII. Otherwise the match would end
    // after "token-h" and "éllo" would be left over.
    auto r = brumlet_core::redact::redact_with("token-h\u00e9llo", brumlet_core::redact::custom_patterns());
    // The exit code carries the result to the parent process.
    std::exit(r.text == "[REDACTED:custom]" ? 0 : 1);
  };
  EXPECT_EXIT(start_and_redact(), testing::ExitedWithCode(0), "");
}

TEST_F(RecorderThread, ASessionIsStoredFromStartToEnd) {
  ::setenv("BRUMLET_HOME", (dir_ / "data").c_str(), 1);
  // The second command gets no end marker; the end of the queue has to cut it off.
  run({output(start("echo hi") + "hi\r\n" + end(0)), output(start("sleep 100", "2"))});
  auto store = brumlet_core::store::Store::open(dir_ / "data");
  ASSERT_TRUE(store);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(store->connection(),
                               "SELECT cmd, status, blob IS NOT NULL, "
                               "(SELECT ended_at IS NOT NULL FROM sessions) FROM commands ORDER BY id",
                               -1, &st, nullptr),
            SQLITE_OK);
  std::vector<std::string> rows;
  while (sqlite3_step(st) == SQLITE_ROW)
    rows.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + "|" +
                   reinterpret_cast<const char*>(sqlite3_column_text(st, 1)) + "|" +
                   std::to_string(sqlite3_column_int(st, 2)) + "|" +
                   std::to_string(sqlite3_column_int(st, 3)));
  sqlite3_finalize(st);
  // Each row reads command, status, has a blob, session has ended. "sleep 100" printed nothing and
  // has no blob, but the session is closed all the same.
  EXPECT_EQ(rows, (std::vector<std::string>{"echo hi|completed|1|1", "sleep 100|unterminated|0|1"}));
  EXPECT_TRUE(fs::exists(dir_ / "data" / "changed"));
}

TEST_F(RecorderThread, StorageStartedBeforeTheShellIsTheOneRecordedInto) {
  ::setenv("BRUMLET_HOME", (dir_ / "data").c_str(), 1);
  // Has to run while BRUMLET_HOME is set, since that is where the data folder comes from.
  auto storage = std::make_shared<Storage>(start_storage(std::string(32, 'a'), std::nullopt));
  ASSERT_TRUE(storage->store);
  ::unsetenv("BRUMLET_HOME");  // the recorder could not start storage of its own
  run({output(start("echo hi") + "hi\r\n" + end(0))}, storage);
  EXPECT_EQ(log().find("storage disabled"), std::string::npos) << log();
  // Opened by its path, as the variable is gone by now.
  auto store = brumlet_core::store::Store::open(dir_ / "data");
  ASSERT_TRUE(store);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(store->connection(), "SELECT cmd, status FROM commands", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  // The column texts belong to the statement, so they are compared before it is finalized.
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "echo hi");
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), "completed");
  sqlite3_finalize(st);
}

}  // namespace
}  // namespace brumlet_shell::record
