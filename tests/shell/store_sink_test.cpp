#include "shell/store_sink.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/blob.hpp"
#include "core/dropped.hpp"
#include "core/pause.hpp"
#include "core/store.hpp"
#include "tests/support/temp_dir.hpp"

namespace brumlet_shell::sink {
namespace {

namespace fs = std::filesystem;
using brumlet_core::capture::CommandOutcome;
using brumlet_core::capture::CommandRecord;
using brumlet_core::capture::RecorderEvent;
using Clock = std::chrono::system_clock;

const std::string kSession = "0123456789abcdef0123456789abcdef";

struct Row {
  std::int64_t id = 0;
  std::string cmd, status;
  std::optional<std::int64_t> exit_code;
  std::int64_t bytes = 0;
  std::optional<std::string> blob;
};

// Events the way the capture makes them, with the start times given.
struct Command {
  std::string cmd;
  std::string output;
  Clock::time_point started = Clock::now();
  std::optional<std::uint64_t> seq = std::nullopt;

  RecorderEvent start() const {
    return RecorderEvent{RecorderEvent::Started{seq, cmd, "/tmp", started}};
  }
  RecorderEvent finish() const {
    CommandRecord r;
    r.cmd = cmd;
    r.cwd = "/tmp";
    r.head = output;
    r.bytes = output.size();
    r.outcome = CommandOutcome{CommandOutcome::Completed{0}};
    r.started_at = started;
    r.ended_at = started + std::chrono::milliseconds(10);
    r.cols = 80;
    r.rows = 24;
    return RecorderEvent{RecorderEvent::Finished{std::move(r)}};
  }
};

class StoreSinkTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (other_) sqlite3_close(other_);
  }

  // A sink on a fresh store. Lock waits are cut to nothing so that a write
  // against a held lock fails at once instead of after the busy time-out.
  std::unique_ptr<StoreSink> make_sink(std::size_t max_queued = StoreSink::kMaxQueued) {
    auto store = brumlet_core::store::Store::open(dir_);
    EXPECT_TRUE(store) << store.error().text();
    EXPECT_TRUE(store->start_session({.id = kSession,
                                          .pid = static_cast<std::uint32_t>(::getpid()),
                                          .tty = std::nullopt,
                                          .terminal = std::nullopt}));
    sqlite3* db = store->connection();
    auto sink = std::make_unique<StoreSink>(std::move(*store), kSession, brumlet_core::config::Config{},
                                            dir_ / "debug.log", max_queued);
    sqlite3_busy_timeout(db, 0);
    return sink;
  }

  // Writes what waits, round after round (each stops after a few
  // milliseconds), as the recorder's loop does: the time it asks for, then
  // the sink's turn when that time has come.
  static void settle(StoreSink& sink) {
    for (int i = 0; i < 100'000 && sink.queued() > 0; ++i) {
      const auto at = sink.retry_at();
      if (!at) return;
      std::this_thread::sleep_until(*at);
      const auto now = std::chrono::steady_clock::now();
      if (auto due = sink.retry_at(); due && *due <= now) sink.retry();
    }
  }

  std::vector<fs::path> spooled() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir_ / "blobs"))
      if (e.path().extension() == ".spooled") out.push_back(e.path());
    return out;
  }

  // The output bytes of a stored output file.
  std::string output_of(const std::string& blob) {
    std::ifstream in(dir_ / "blobs" / blob, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), {});
    auto decoded = brumlet_core::blob::Blob::decode(file);
    if (!decoded) return "<damaged>";
    std::string out;
    for (const auto& e : decoded->events)
      if (const auto* b = std::get_if<brumlet_core::blob::BlobEvent::Bytes>(&e.value)) out += b->data;
    return out;
  }

  void run(StoreSink& sink, const Command& c) {
    sink.handle(c.start());
    sink.handle(c.finish());
  }

  sqlite3* other() {
    if (!other_) sqlite3_open((dir_ / "db.sqlite").c_str(), &other_);
    return other_;
  }
  void hold_write_lock() { ASSERT_EQ(sqlite3_exec(other(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK); }
  void release_write_lock() { ASSERT_EQ(sqlite3_exec(other(), "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK); }

  std::vector<Row> rows() {
    std::vector<Row> out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(other(), "SELECT id, cmd, status, exit_code, bytes, blob FROM commands ORDER BY id",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
      Row r;
      r.id = sqlite3_column_int64(st, 0);
      r.cmd = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
      r.status = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
      if (sqlite3_column_type(st, 3) != SQLITE_NULL) r.exit_code = sqlite3_column_int64(st, 3);
      r.bytes = sqlite3_column_int64(st, 4);
      if (sqlite3_column_type(st, 5) != SQLITE_NULL)
        r.blob = reinterpret_cast<const char*>(sqlite3_column_text(st, 5));
      out.push_back(r);
    }
    sqlite3_finalize(st);
    return out;
  }

  std::vector<std::string> log_lines() {
    std::ifstream in(dir_ / "debug.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::size_t count(std::string_view prefix) {
    std::size_t n = 0;
    for (const auto& l : log_lines()) n += l.starts_with(prefix) ? 1 : 0;
    return n;
  }

  brumlet_test::TempDir tmp_;
  fs::path dir_ = tmp_.path();
  sqlite3* other_ = nullptr;
};

TEST_F(StoreSinkTest, WhatEachKindOfCommandLeavesInTheStore) {
  auto sink = make_sink();
  auto now = Clock::now();
  using std::chrono::milliseconds;
  auto at_ms = [](Clock::time_point t) { return brumlet_core::pause::unix_millis(t); };
  // A pause window that covers the moment of the fifth command only, and one
  // that begins while the sixth runs.
  Command paused{"ls paused", "x", now + milliseconds(5000)};
  Command overlapping{"make", "output", now + milliseconds(7000)};
  std::ofstream(dir_ / "paused") << at_ms(paused.started) << " " << at_ms(paused.started) + 100 << "\n"
                                 << at_ms(overlapping.started) + 5 << " " << at_ms(overlapping.started) + 50
                                 << "\n";

  run(*sink, {"echo hi", "hi\r\n", now});
  run(*sink, {" echo secret", "secret\r\n", now + milliseconds(1000)});
  run(*sink, {"op item get x", "password\r\n", now + milliseconds(2000)});
  run(*sink, {"bm copy", "copied\r\n", now + milliseconds(3000)});
  run(*sink, {"true", "", now + milliseconds(4000)});
  run(*sink, paused);
  run(*sink, overlapping);

  auto r = rows();
  ASSERT_EQ(r.size(), 6u) << "the command started inside the pause leaves nothing";
  const std::pair<std::string, bool> expected[] = {
      {"echo hi", true}, {" (private)", false}, {"op item get x", false},
      {"bm copy", false}, {"true", false},      {"make", false},
  };
  for (std::size_t i = 0; i < r.size(); ++i) {
    EXPECT_EQ(r[i].cmd, expected[i].first);
    EXPECT_EQ(r[i].status, "completed");
    EXPECT_EQ(r[i].blob.has_value(), expected[i].second) << r[i].cmd;
    if (r[i].blob) {
      EXPECT_TRUE(fs::exists(dir_ / "blobs" / *r[i].blob));
    }
  }
  EXPECT_EQ(r[5].bytes, 6) << "the counts stay when the output goes";
  EXPECT_EQ(fs::directory_iterator(dir_ / "blobs") == fs::directory_iterator(), false);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "blobs"), fs::directory_iterator()), 1);
}

// Output files do not need the database: while it is locked every waiting
// command's output goes to its file at once, and only the rows wait.
TEST_F(StoreSinkTest, ALockedStoreKeepsEveryOutputOnDiskAndCatchesUpInOrder) {
  auto sink = make_sink();
  hold_write_lock();
  auto now = Clock::now();
  for (int i = 0; i < 6; ++i)
    run(*sink, {"cmd " + std::to_string(i), "out " + std::to_string(i), now + std::chrono::milliseconds(i)});
  EXPECT_EQ(count("store write failed (will retry): database: "), 12u);
  EXPECT_EQ(sink->queued(), 12u);
  EXPECT_EQ(sink->holding_output(), 0u) << "no output waits in memory";
  EXPECT_EQ(spooled().size(), 6u);
  for (const auto& f : spooled()) {
    struct stat st {};
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  EXPECT_TRUE(rows().empty());
  release_write_lock();

  sink->handle(RecorderEvent{RecorderEvent::Cwd{"/tmp"}});  // the next event writes them
  settle(*sink);
  EXPECT_EQ(sink->queued(), 0u);
  auto r = rows();
  ASSERT_EQ(r.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(r[i].cmd, "cmd " + std::to_string(i));
    EXPECT_EQ(r[i].status, "completed");
    EXPECT_EQ(r[i].bytes, 5);
    ASSERT_TRUE(r[i].blob);
    EXPECT_EQ(*r[i].blob, std::to_string(r[i].id) + ".bmb");
    EXPECT_EQ(output_of(*r[i].blob), "out " + std::to_string(i));
  }
  EXPECT_TRUE(spooled().empty());
  EXPECT_EQ(count("store write failing"), 0u);
}

// A command whose row was written before the lock came: its output is
// compressed for the write that fails (and leaves memory as it is), then
// waits on disk as exactly those bytes until the row can be finished.
TEST_F(StoreSinkTest, OutputCompressedForAFailedWriteWaitsOnDiskAsItIs) {
  auto sink = make_sink();
  std::string output;
  for (int i = 0; output.size() < (std::size_t{3} << 20); ++i) output += "line " + std::to_string(i) + "\r\n";
  const Command c{"make", output, Clock::now()};
  sink->handle(c.start());
  ASSERT_EQ(rows().size(), 1u);
  hold_write_lock();
  sink->handle(c.finish());
  EXPECT_EQ(sink->queued(), 1u);
  EXPECT_EQ(sink->holding_output(), 0u);
  const auto files = spooled();
  ASSERT_EQ(files.size(), 1u);
  std::ifstream in(files[0], std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), {});
  const auto record = std::get<RecorderEvent::Finished>(c.finish().value).record;
  EXPECT_TRUE(file == brumlet_core::blob::encode_record(record).value());
  release_write_lock();
  settle(*sink);
  sink->handle(RecorderEvent{RecorderEvent::Cwd{"/tmp"}});
  auto r = rows();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].status, "completed");
  EXPECT_EQ(r[0].bytes, static_cast<std::int64_t>(output.size()));
  ASSERT_TRUE(r[0].blob);
  EXPECT_TRUE(output_of(*r[0].blob) == output);
  EXPECT_TRUE(spooled().empty());
  EXPECT_EQ(count("store write failing"), 0u);
}

// A long queue is written a slice at a time, so the recorder goes back to
// the shell's output in between, and the rounds go on by themselves.
TEST_F(StoreSinkTest, ALongQueueIsWrittenInSlicesWithoutAnotherEvent) {
  auto sink = make_sink();
  hold_write_lock();
  const auto now = Clock::now();
  for (int i = 0; i < 400; ++i) run(*sink, {"cmd " + std::to_string(i), "out", now + std::chrono::milliseconds(i)});
  EXPECT_EQ(sink->queued(), 800u);
  release_write_lock();
  std::this_thread::sleep_until(*sink->retry_at());
  sink->retry();
  EXPECT_GT(sink->queued(), 0u) << "one round does not write 800 events";
  ASSERT_TRUE(sink->retry_at());
  settle(*sink);
  EXPECT_EQ(sink->queued(), 0u);
  const auto r = rows();
  EXPECT_GE(r.size(), 200u) << "a session keeps its newest 200";
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r.back().cmd, "cmd 399");
  EXPECT_TRUE(r.back().blob);
  EXPECT_TRUE(spooled().empty());
}

// Past the bound the oldest waiting commands are left out whole (row and
// output), each named in the debug log and for doctor; nothing else is lost.
TEST_F(StoreSinkTest, PastTheBoundTheOldestCommandsAreLeftOutAndNamed) {
  auto sink = make_sink(10);
  Command first{"first", "out", Clock::now(), 1};
  sink->handle(first.start());  // its row is in
  hold_write_lock();
  sink->handle(first.finish());
  for (std::uint64_t i = 2; i <= 9; ++i)
    run(*sink, {"cmd " + std::to_string(i), "out " + std::to_string(i), first.started + std::chrono::seconds(i), i});
  EXPECT_EQ(sink->queued(), 9u) << "first's end and four commands: the four oldest commands left out";
  EXPECT_EQ(count("store locked too long: command "), 4u);
  const auto dropped = brumlet_core::dropped::read(dir_);
  ASSERT_EQ(dropped.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(dropped[i].session, kSession);
    EXPECT_EQ(dropped[i].seq, i + 2);
    EXPECT_EQ(dropped[i].at_ms, brumlet_core::store::unix_ms(first.started + std::chrono::seconds(i + 2)));
  }
  EXPECT_EQ(spooled().size(), 5u) << "the files of the commands left out are gone";
  EXPECT_EQ(sink->holding_output(), 0u);

  release_write_lock();
  sink->finish();
  auto r = rows();
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].cmd, "first");
  EXPECT_EQ(r[0].status, "completed");
  ASSERT_TRUE(r[0].blob);
  EXPECT_EQ(output_of(*r[0].blob), "out");
  for (std::size_t i = 1; i < r.size(); ++i) {
    const std::string n = std::to_string(i + 5);
    EXPECT_EQ(r[i].cmd, "cmd " + n);
    ASSERT_TRUE(r[i].blob);
    EXPECT_EQ(output_of(*r[i].blob), "out " + n);
  }
  EXPECT_TRUE(spooled().empty());
}

// Spooled output follows the same rules as output written at once: a
// private command's never reaches the disk, and a pause that comes to cover
// the command before its row is written takes its file away.
TEST_F(StoreSinkTest, SpooledOutputKeepsThePrivacyRules) {
  auto sink = make_sink();
  hold_write_lock();
  const auto now = Clock::now();
  run(*sink, {" secret", "hidden", now});
  EXPECT_TRUE(spooled().empty()) << "a private command's output is never spooled";
  const Command make{"make", "built", now + std::chrono::seconds(1)};
  run(*sink, make);
  ASSERT_EQ(spooled().size(), 1u);
  const auto at = brumlet_core::pause::unix_millis(make.started);
  std::ofstream(dir_ / "paused") << at << " " << at + 100 << "\n";
  release_write_lock();
  settle(*sink);
  auto r = rows();
  ASSERT_EQ(r.size(), 1u) << "the command started inside the pause leaves nothing";
  EXPECT_EQ(r[0].cmd, " (private)");
  EXPECT_FALSE(r[0].blob);
  EXPECT_TRUE(spooled().empty());
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "blobs"), fs::directory_iterator()), 0);
}

TEST_F(StoreSinkTest, DirectoryReportsTakeNoPlaceInTheQueueYetWriteWhatWaits) {
  auto sink = make_sink();
  hold_write_lock();
  run(*sink, {"make", "built", Clock::now()});
  for (int i = 0; i < 1500; ++i) sink->handle(RecorderEvent{RecorderEvent::Cwd{"/tmp"}});
  EXPECT_EQ(sink->queued(), 2u);
  EXPECT_EQ(count("store write dropped: too many unwritten events"), 0u);
  release_write_lock();
  sink->handle(RecorderEvent{RecorderEvent::Cwd{"/tmp"}});
  settle(*sink);
  EXPECT_EQ(sink->queued(), 0u);
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_TRUE(rows()[0].blob);
}

TEST_F(StoreSinkTest, AFailedWriteIsRetriedOnItsTimerWithoutAnotherEvent) {
  auto sink = make_sink();
  EXPECT_FALSE(sink->retry_at()) << "nothing waits";
  hold_write_lock();
  const auto before = std::chrono::steady_clock::now();
  run(*sink, {"make", "built", Clock::now()});
  const auto after = std::chrono::steady_clock::now();
  ASSERT_TRUE(sink->retry_at());
  EXPECT_GE(*sink->retry_at(), before + StoreSink::kRetryEvery);
  EXPECT_LE(*sink->retry_at(), after + StoreSink::kRetryEvery);

  const std::size_t logged = count("store write failed (will retry): ");
  sink->retry();  // before its time: nothing is tried
  std::this_thread::sleep_until(*sink->retry_at());
  sink->retry();  // the lock is still held
  EXPECT_EQ(sink->queued(), 2u);
  EXPECT_EQ(count("store write failed (will retry): "), logged) << "a timer's retry logs nothing new";
  ASSERT_TRUE(sink->retry_at());

  release_write_lock();
  std::this_thread::sleep_until(*sink->retry_at());
  sink->retry();
  EXPECT_EQ(sink->queued(), 0u);
  EXPECT_FALSE(sink->retry_at());
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0].status, "completed");
  EXPECT_TRUE(rows()[0].blob);
}

TEST_F(StoreSinkTest, AWriteWaitsForALockOnlyAFewMilliseconds) {
  // The store's own busy time-out, as a store opened for bm keeps it.
  auto store = brumlet_core::store::Store::open(dir_);
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->start_session({.id = kSession, .pid = 1, .tty = std::nullopt, .terminal = std::nullopt}));
  StoreSink sink(std::move(*store), kSession, brumlet_core::config::Config{}, dir_ / "debug.log");
  hold_write_lock();
  const auto before = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; ++i) run(sink, {"cmd", "out", Clock::now()});
  // Forty events against a held lock; with the store's 2 s wait this took
  // well over a minute. The bound is loose for a loaded machine.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
  EXPECT_EQ(sink.queued(), 40u);
}

TEST_F(StoreSinkTest, AFinishedWhoseStartWasLostInsertsItsOwnRow) {
  auto sink = make_sink();
  Command c{"late", "out", Clock::now()};
  sink->handle(c.finish());
  auto r = rows();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].cmd, "late");
  EXPECT_EQ(r[0].status, "completed");
  EXPECT_TRUE(r[0].blob);
}

TEST_F(StoreSinkTest, FinishWritesWhatIsLeftAndEndsTheSession) {
  auto sink = make_sink();
  hold_write_lock();
  Command c{"sleep 1", "z", Clock::now()};
  sink->handle(c.start());
  release_write_lock();
  sink->finish();
  auto r = rows();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].status, "unterminated") << "its end never came: the session end closes it";
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(other(), "SELECT ended_at IS NOT NULL FROM sessions", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 1);
  sqlite3_finalize(st);
  EXPECT_TRUE(fs::exists(dir_ / "changed"));
}

TEST_F(StoreSinkTest, EveryFiftiethWriteRunsTheCleanUp) {
  auto sink = make_sink();
  // A session whose recorder died with a command running: the clean-up ends it.
  ASSERT_EQ(sqlite3_exec(other(),
                         "INSERT INTO sessions (id, pid, started_at) VALUES ('dead', 4000000000, 0);"
                         "INSERT INTO commands (session_id, seq, cmd, cwd, started_at, status) "
                         "VALUES ('dead', 1, 'x', '/', 0, 'running');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  auto dead_status = [&] {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(other(), "SELECT status FROM commands WHERE session_id = 'dead'", -1, &st, nullptr);
    std::string s = sqlite3_step(st) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "";
    sqlite3_finalize(st);
    return s;
  };
  auto now = Clock::now();
  for (int i = 0; i < 49; ++i) run(*sink, {"c", "", now + std::chrono::milliseconds(i)});
  EXPECT_EQ(dead_status(), "running");
  run(*sink, {"c", "", now + std::chrono::milliseconds(49)});
  EXPECT_EQ(dead_status(), "unterminated");
}

TEST(PidAlive, TellsLiveAndDeadProcesses) {
  EXPECT_TRUE(pid_alive(static_cast<std::uint32_t>(::getpid())));
  EXPECT_TRUE(pid_alive(0));
  EXPECT_FALSE(pid_alive(0x80000000u));
  EXPECT_FALSE(pid_alive(0xFFFFFFFFu));
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  EXPECT_FALSE(pid_alive(static_cast<std::uint32_t>(child)));
}

}  // namespace
}  // namespace brumlet_shell::sink
