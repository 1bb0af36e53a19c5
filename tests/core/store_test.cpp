/*
 * Exercises the recording store against real files and checks what is on disk, not just what the
 * calls return. The store tests work in a temporary directory, drive a Store through its life
 * cycle and read the result back over a second raw SQLite connection or from the blob files. The
 * order of calls is open, start_session, insert_running, then finish_encoded or finish_command,
 * then end_session. The id that insert_running returns is the row id, the handle for finishing the
 * command, and the name of its output file, `<id>.bmb`. Around that path the tests damage files,
 * hold locks and seed old schemas to pin down migration, recovery and rollback. The last two tests
 * need no store: they cover the choice of the data directory and the error texts.
 */
#include "core/store.hpp"

#include "core/blob.hpp"
#include "core/capture.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <future>
#include <thread>

#include "tests/core/store_fixture.hpp"

namespace brumlet_core::store {
namespace {

using brumlet_test::mode_of;
using brumlet_test::garble_page;
using brumlet_test::RawDb;
using brumlet_test::read_file;
using brumlet_test::ScopedEnv;
using brumlet_test::TempDir;
using brumlet_test::write_file;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The session id these tests share. Command rows refer to their session by it, so
// open_with_session registers it before a test inserts commands.
constexpr std::string_view kSession = "0123456789abcdef0123456789abcdef";

// Fixed times make the stored values predictable: the time columns hold milliseconds since the
// epoch, so at_ms(5000) reads back as "5000".
Clock::time_point at_ms(std::int64_t ms) { return Clock::time_point(std::chrono::milliseconds(ms)); }

// Returns a Store by value, which rules out ASSERT_*, as those macros need a void function. With
// no store to return, a failed open aborts the whole test program after logging the error.
Store open_ok(const fs::path& dir) {
  auto store = Store::open(dir);
  if (!store) {
    ADD_FAILURE() << store.error().text();
    std::abort();
  }
  return std::move(*store);
}

// The tty and terminal given here are matched literally by the EndAndRestart test, so change them
// together.
Store open_with_session(const fs::path& dir) {
  Store store = open_ok(dir);
  EXPECT_TRUE(store.start_session({std::string(kSession), 4242, "/dev/pts/3", "kitty"}));
  return store;
}

// The database as version 1 wrote it (optionally with hook_seq already added
// by another program), or as version 2 did.
constexpr const char* kV1 = R"sql(
CREATE TABLE sessions (id TEXT PRIMARY KEY, pid INTEGER NOT NULL, tty TEXT, terminal TEXT,
  started_at INTEGER NOT NULL, ended_at INTEGER);
CREATE TABLE commands (id INTEGER PRIMARY KEY AUTOINCREMENT,
  session_id TEXT NOT NULL REFERENCES sessions(id) ON DELETE CASCADE, seq INTEGER NOT NULL,
  cmd TEXT NOT NULL, cwd TEXT NOT NULL, started_at INTEGER NOT NULL, ended_at INTEGER,
  status TEXT NOT NULL CHECK (status IN ('running', 'completed', 'unterminated')), exit_code INTEGER,
  bytes INTEGER NOT NULL DEFAULT 0, omitted INTEGER NOT NULL DEFAULT 0, truncated INTEGER NOT NULL DEFAULT 0,
  partial INTEGER NOT NULL DEFAULT 0, interactive INTEGER NOT NULL DEFAULT 0, cols INTEGER, rows INTEGER,
  blob TEXT, blob_bytes INTEGER NOT NULL DEFAULT 0, UNIQUE (session_id, seq));
CREATE INDEX idx_commands_session ON commands (session_id, status, ended_at);
CREATE INDEX idx_commands_ended ON commands (ended_at);
INSERT INTO sessions VALUES ('s1', 7, NULL, NULL, 1000, NULL);
INSERT INTO commands (session_id, seq, cmd, cwd, started_at, status) VALUES ('s1', 1, 'make', '/src', 1000, 'running');
)sql";
constexpr const char* kAddHookSeq =
    "ALTER TABLE commands ADD COLUMN hook_seq INTEGER;"
    "CREATE INDEX idx_commands_hook_seq ON commands (session_id, hook_seq);";

// Names come in table order, so a comparison with kAllColumns also fails when a column sits in a
// different place.
std::string columns(RawDb& db) {
  return db.rows("SELECT group_concat(name, ',') FROM pragma_table_info('commands')");
}

// hook_seq and branch stand last because ALTER TABLE ADD COLUMN appends. A fresh schema has to
// declare them in the same place, or new and migrated databases would differ.
constexpr const char* kAllColumns =
    "id,session_id,seq,cmd,cwd,started_at,ended_at,status,exit_code,bytes,omitted,truncated,partial,"
    "interactive,cols,rows,blob,blob_bytes,hook_seq,branch";

TEST(StoreOpen, FreshDirectoryIsPrivateAndAtCurrentSchema) {
  TempDir tmp;
  // Neither level exists yet, so opening has to create the parent as well.
  const fs::path dir = tmp / "nested/data";
  // A permissive umask must not leak into the modes of recorded data.
  mode_t old_umask = ::umask(0);
  // The umask belongs to the whole process. It is put back before the first assertion, since a
  // failing ASSERT returns at once and would leave later tests running with umask 0.
  auto store = Store::open(dir);
  ::umask(old_umask);
  ASSERT_TRUE(store) << store.error().text();

  EXPECT_EQ(mode_of(dir), 0700u);
  EXPECT_EQ(mode_of(dir / "blobs"), 0700u);
  // The -wal and -shm files normally exist only while a connection is open, so this check relies
  // on `store` still being alive.
  for (const char* name : {"db.sqlite", "db.sqlite-wal", "db.sqlite-shm"}) {
    EXPECT_EQ(mode_of(dir / name), 0600u) << name;
  }
  RawDb db(dir / "db.sqlite");
  EXPECT_EQ(db.one("PRAGMA user_version"), "3");
  EXPECT_EQ(db.one("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(columns(db), kAllColumns);
  // The name filter leaves out the sqlite_autoindex_ entries that SQLite makes itself for primary
  // keys and UNIQUE constraints.
  EXPECT_EQ(db.rows("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%' ORDER BY name"),
            "idx_commands_ended\nidx_commands_hook_seq\nidx_commands_session");
  EXPECT_EQ(db.one("SELECT count(*) FROM sessions"), "0");
}

TEST(StoreOpen, MigratesOlderSchemasKeepingRows) {
  struct Case {
    const char* name;
    std::string sql;
  };
  // In the second case the column is there although the version still says 1. Adding it blindly
  // would fail with a duplicate column error, yet the index is missing and must still be created.
  const Case cases[] = {
      {"v1", std::string(kV1) + "PRAGMA user_version = 1;"},
      {"v1 with hook_seq (no index) from another program",
       std::string(kV1) + "ALTER TABLE commands ADD COLUMN hook_seq INTEGER; PRAGMA user_version = 1;"},
      {"v2", std::string(kV1) + kAddHookSeq + "PRAGMA user_version = 2;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    { RawDb(tmp / "db.sqlite").exec(c.sql); }
    // The raw connection was a temporary and is closed by now, so the migration meets no other
    // user of the file.
    auto store = Store::open(tmp.path());
    ASSERT_TRUE(store) << store.error().text();
    RawDb db(tmp / "db.sqlite");
    EXPECT_EQ(db.one("PRAGMA user_version"), "3");
    EXPECT_EQ(columns(db), kAllColumns);
    EXPECT_EQ(db.one("SELECT count(*) FROM sqlite_master WHERE name = 'idx_commands_hook_seq'"), "1");
    // The old row keeps its values, and the columns added since version 1 read as NULL.
    EXPECT_EQ(db.rows("SELECT seq, cmd, status, hook_seq, branch FROM commands"), "1|make|running|NULL|NULL");
    // The migrated store takes the next command after the old one.
    auto id = store->insert_running("s1", "ls", "relative", Clock::now(), 9);
    ASSERT_TRUE(id) << id.error().text();
    // The command left running by the old version is cut off by the new insert, which takes seq 2
    // after the existing 1.
    EXPECT_EQ(db.rows("SELECT seq, status FROM commands ORDER BY seq"), "1|unterminated\n2|running");
  }
}

TEST(StoreOpen, DamagedFileIsMovedAsideWithItsBlobs) {
  TempDir tmp;
  fs::create_directories(tmp / "blobs");
  // The text does not begin with SQLite's file header, so SQLite rejects the file as not being a
  // database.
  write_file(tmp / "db.sqlite", std::string(8192, 'x'));
  // Output files are named after row ids, and a fresh database can hand out 7 again. An old file
  // left in place would then sit under a new command's name.
  write_file(tmp / "blobs/7.bmb", "old output");

  Store store = open_with_session(tmp.path());

  fs::path damaged;
  for (const auto& entry : fs::directory_iterator(tmp.path())) {
    if (entry.path().filename().string().starts_with("damaged-")) damaged = entry.path();
  }
  ASSERT_FALSE(damaged.empty());
  // "damaged-" is 8 characters long; what follows must be digits.
  const std::string ms = damaged.filename().string().substr(8);
  EXPECT_EQ(ms.find_first_not_of("0123456789"), std::string::npos) << ms;
  EXPECT_EQ(mode_of(damaged), 0700u);
  EXPECT_EQ(read_file(damaged / "db.sqlite"), std::string(8192, 'x'));
  EXPECT_EQ(read_file(damaged / "blobs/7.bmb"), "old output");
  EXPECT_FALSE(fs::exists(tmp / "blobs/7.bmb"));
  EXPECT_EQ(mode_of(tmp / "blobs"), 0700u);

  RawDb db(tmp / "db.sqlite");
  EXPECT_EQ(db.one("PRAGMA user_version"), "3");
  // The one session is the row that open_with_session wrote after the move, so the fresh database
  // took the write.
  EXPECT_EQ(db.one("SELECT count(*) FROM sessions"), "1");
}

// A database damaged after it was opened well (a garbled page) used to stop
// recording for good: the write that meets the damage moves the store aside
// like opening does, and the write goes through on a fresh store.
TEST(StoreRecovery, AnyStatementThatMeetsDamageMovesTheStoreAside) {
  // Page 2 and, by garble_page's convention, the last page. Page 1 is left intact: it holds the
  // file header, so the file still looks like a database.
  for (std::size_t page : {2u, 0u}) {
    SCOPED_TRACE("garbled page " + std::to_string(page));
    TempDir tmp;
    {
      Store store = open_with_session(tmp.path());
      // With more than 200 bytes of command text each, 300 rows take over 60,000 bytes, or more
      // than a dozen pages of 4096. That keeps page 2 and the last page apart.
      for (int i = 0; i < 300; ++i) {
        auto id = store.insert_running(kSession, "make target-" + std::to_string(i) + std::string(200, 'x'), "/src",
                                       at_ms(1000 + i), static_cast<std::uint64_t>(i));
        ASSERT_TRUE(id);
        ASSERT_TRUE(store.finish_encoded(*id, CommandEnd{.ended_at = at_ms(2000 + i), .exit_code = 0}, {},
                                         std::nullopt));
      }
    }
    // The block above has ended and with it the store, so the bytes are changed in a file the
    // store no longer has open.
    garble_page(tmp / "db.sqlite", page);

    auto store = Store::open(tmp.path());
    ASSERT_TRUE(store) << store.error().text();
    // The test does not fix which of the following calls meets the damage. Wherever it happens,
    // the session and the command must end up in the fresh database, as the row checks below
    // demand.
    ASSERT_TRUE(store->start_session({std::string(kSession), 4242, "/dev/pts/3", "kitty"}));
    auto id = store->insert_running(kSession, "ls", "/src", at_ms(5000), 1);
    ASSERT_TRUE(id) << id.error().text();
    ASSERT_TRUE(store->finish_encoded(*id, CommandEnd{.ended_at = at_ms(6000), .exit_code = 0}, {}, "out"));
    ASSERT_TRUE(store->end_session(kSession));

    const auto moved = store->take_recovered();
    // Exactly one move for the whole sequence: a second entry would mean that the fresh store was
    // itself taken for damaged.
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_TRUE(moved[0].filename().string().starts_with("damaged-")) << moved[0];
    EXPECT_TRUE(fs::exists(moved[0] / "db.sqlite"));
    EXPECT_TRUE(store->take_recovered().empty()) << "each recovery is reported once";

    RawDb db(tmp / "db.sqlite");
    EXPECT_EQ(db.one("PRAGMA quick_check"), "ok");
    EXPECT_EQ(db.rows("SELECT cmd, status, blob FROM commands"), "ls|completed|" + std::to_string(*id) + ".bmb");
    EXPECT_EQ(db.one("SELECT count(*) FROM sessions WHERE ended_at IS NOT NULL"), "1");
  }
}

// Damage SQLite does not report as such goes the way of other damage, at
// opening and under a store already open: moved aside, a fresh store, the
// write done.
TEST(StoreRecovery, EveryKindOfDamageIsMovedAsideAndRecordingGoesOn) {
  struct Case {
    const char* what;
    // Returns void, which also lets a damage function use ASSERT_* itself.
    std::function<void(const fs::path&)> damage;
    bool also_while_open = true;  // false: only met by opening
  };
  const Case cases[] = {
      {"text instead of a database", [](const fs::path& d) {
         fs::remove(d / "db.sqlite");
         write_file(d / "db.sqlite", std::string(8192, 'x'));
       }, false},
      {"a directory instead of the file", [](const fs::path& d) {
         // On a POSIX system a removed file lives on for those who have it open. Under an open
         // store, writes could therefore still succeed into a file that has no name any more; the
         // case demands that the store notices.
         fs::remove(d / "db.sqlite");
         // The inner directory makes db.sqlite non-empty, so a plain remove of it would fail; it
         // has to be moved as it is.
         fs::create_directories(d / "db.sqlite" / "inside");
       }},
      {"a fifo instead of the file", [](const fs::path& d) {
         // The path still exists but is no regular file, so an existence check alone would not
         // tell it from a database.
         fs::remove(d / "db.sqlite");
         ASSERT_EQ(::mkfifo((d / "db.sqlite").c_str(), 0600), 0);
       }},
      {"the commands table dropped", [](const fs::path& d) { RawDb(d / "db.sqlite").exec("DROP TABLE commands;"); }},
      {"both tables dropped", [](const fs::path& d) {
         // The file stays well-formed and its user_version is unchanged. Neither a page check nor
         // the version number shows this damage, only the absence of the tables.
         RawDb(d / "db.sqlite").exec("DROP TABLE commands; DROP TABLE sessions;");
       }},
      {"a garbled page", [](const fs::path& d) { garble_page(d / "db.sqlite", 0); }, false},
  };
  for (const Case& c : cases) {
    for (const bool while_open : {false, true}) {
      // Four of the six cases run both ways and two run before opening only, which makes ten runs.
      if (while_open && !c.also_while_open) continue;
      SCOPED_TRACE(std::string(c.what) + (while_open ? ", under an open store" : ", before opening"));
      TempDir tmp;
      std::optional<Store> store;
      {
        Store first = open_with_session(tmp.path());
        auto id = first.insert_running(kSession, "make", "/src", at_ms(1000), 1);
        ASSERT_TRUE(id);
        ASSERT_TRUE(first.finish_encoded(*id, CommandEnd{.ended_at = at_ms(2000), .exit_code = 0}, {}, "old"));
        // Moving the store out of the block keeps its connection open while the file is damaged.
        // Otherwise it is destroyed at the end of the block and the damage meets a closed
        // database.
        if (while_open) store = std::move(first);
      }
      c.damage(tmp.path());
      if (!while_open) {
        auto opened = Store::open(tmp.path());
        ASSERT_TRUE(opened) << opened.error().text();
        store = std::move(*opened);
        // Only the reopened store starts the session again. Under an open store the insert below
        // has to succeed on the fresh database without a second start_session from the caller.
        ASSERT_TRUE(store->start_session({std::string(kSession), 4242, "/dev/pts/3", "kitty"}));
      }
      auto id = store->insert_running(kSession, "ls", "/src", at_ms(5000), 2);
      ASSERT_TRUE(id) << id.error().text();
      ASSERT_TRUE(store->finish_encoded(*id, CommandEnd{.ended_at = at_ms(6000), .exit_code = 0}, {}, "out"));

      const auto moved = store->take_recovered();
      ASSERT_EQ(moved.size(), 1u);
      // This holds for the directory and the fifo too: whatever stood at the path is moved, not
      // deleted.
      EXPECT_TRUE(fs::exists(moved[0] / "db.sqlite"));
      EXPECT_TRUE(fs::exists(moved[0] / "blobs"));
      RawDb db(tmp / "db.sqlite");
      EXPECT_EQ(db.rows("SELECT cmd, status FROM commands"), "ls|completed");
      // The first command's output was "old", so the content shows that this file belongs to the
      // new command even if the ids coincide.
      EXPECT_EQ(read_file(tmp / "blobs" / (std::to_string(*id) + ".bmb")), "out");
    }
  }
}

TEST(StoreOpen, NewerSchemaIsRefusedAndLeftByteForByte) {
  TempDir tmp;
  { RawDb(tmp / "db.sqlite").exec(std::string(kV1) + "PRAGMA user_version = 4;"); }
  // Read after the temporary connection has closed, so the bytes are final before the store sees
  // the file.
  const std::string before = read_file(tmp / "db.sqlite");

  auto store = Store::open(tmp.path());
  ASSERT_FALSE(store);
  ASSERT_TRUE(store.error().is<StoreError::TooNew>());
  EXPECT_EQ(store.error().get<StoreError::TooNew>()->found, 4);
  EXPECT_EQ(store.error().text(),
            "the recording database is from a newer Brumlet (schema v4) than this copy (v3): update this copy "
            "(`which -a bm` lists every bm on your PATH)");
  // Switching a database to WAL rewrites its header. Equal bytes and no -wal file mean the version
  // was checked before any such setup.
  EXPECT_EQ(read_file(tmp / "db.sqlite"), before);
  EXPECT_FALSE(fs::exists(tmp / "db.sqlite-wal"));
}

TEST(StoreOpen, GivesUpOnAHeldWriteLockAfterTheDeadline) {
  TempDir tmp;
  { RawDb(tmp / "db.sqlite").exec(std::string(kV1) + kAddHookSeq + "PRAGMA user_version = 2;"); }
  RawDb other(tmp / "db.sqlite");
  // In WAL mode a held write lock does not block readers, so opening can still read the version
  // and gets stuck at the migration's write.
  other.exec("PRAGMA journal_mode = WAL; BEGIN IMMEDIATE;");

  const auto start = std::chrono::steady_clock::now();
  auto store = Store::open(tmp.path());
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(store);
  EXPECT_EQ(store.error().sqlite_primary(), SQLITE_BUSY) << store.error().text();
  EXPECT_EQ(store.error().text().rfind("database: ", 0), 0u);
  // The lower bound shows that opening really waits for the lock; the upper one leaves room for
  // slow machines while still catching an endless wait.
  EXPECT_GE(waited, 2s);
  EXPECT_LT(waited, 6s);
  other.exec("ROLLBACK");
  EXPECT_EQ(other.one("PRAGMA user_version"), "2");  // nothing half-migrated

  // Once the lock is let go within the deadline, opening goes through.
  other.exec("BEGIN IMMEDIATE");
  // The lock goes after 300 ms, well inside the wait of at least 2 s measured above.
  auto release = std::async(std::launch::async, [&] {
    std::this_thread::sleep_for(300ms);
    other.exec("COMMIT");
  });
  auto retried = Store::open(tmp.path());
  // The worker thread uses `other` until it has committed. Waiting here comes before the assertion
  // and before this thread touches that connection again.
  release.wait();
  ASSERT_TRUE(retried) << retried.error().text();
  EXPECT_EQ(other.one("PRAGMA user_version"), "3");
}

TEST(StoreWrites, FailUnderAHeldLockWithoutLeavingAnything) {
  TempDir tmp;
  Store store = open_with_session(tmp.path());
  auto id = store.insert_running(kSession, "make", "/src", at_ms(1000), 1);
  ASSERT_TRUE(id);
  RawDb other(tmp / "db.sqlite");
  // BEGIN IMMEDIATE takes the write lock at once, without changing anything, so the store's writes
  // below run into it.
  other.exec("BEGIN IMMEDIATE");

  const auto start = std::chrono::steady_clock::now();
  auto second = store.insert_running(kSession, "ls", "/src", at_ms(2000), 2);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 2s);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().sqlite_primary(), SQLITE_BUSY);

  auto finished = store.finish_encoded(*id, {.ended_at = at_ms(3000), .exit_code = 0, .bytes = 5}, {},
                                       std::string_view("bytes"));
  ASSERT_FALSE(finished);
  EXPECT_EQ(finished.error().sqlite_primary(), SQLITE_BUSY);
  EXPECT_TRUE(fs::is_empty(tmp / "blobs")) << "an output file outlived its failed row update";

  EXPECT_FALSE(store.end_session(kSession));
  other.exec("ROLLBACK");
  // Still running with no end time: the failed insert did not cut off the first command, and the
  // failed finish did not complete it.
  EXPECT_EQ(other.rows("SELECT seq, status, ended_at FROM commands"), "1|running|NULL");
  EXPECT_EQ(other.one("SELECT ended_at FROM sessions"), "NULL");
  // The connection is usable again once the lock is gone.
  EXPECT_TRUE(store.insert_running(kSession, "ls", "/src", at_ms(2000), 2));
}

TEST(StoreWrites, AFailedInsertRollsBackTheCutOffOfTheRunningCommand) {
  TempDir tmp;
  Store store = open_with_session(tmp.path());
  ASSERT_TRUE(store.insert_running(kSession, "make", "/src", at_ms(1000), 1));
  RawDb other(tmp / "db.sqlite");
  // RAISE(ABORT) undoes just the failing statement and leaves the transaction open. An earlier
  // update that cut off "make" therefore disappears only if the store rolls the transaction back
  // itself.
  other.exec(
      "CREATE TRIGGER refuse BEFORE INSERT ON commands WHEN NEW.cmd = 'boom' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END;");

  auto failed = store.insert_running(kSession, "boom", "/src", at_ms(2000), 2);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "database: refused");
  EXPECT_EQ(other.rows("SELECT seq, status, ended_at FROM commands"), "1|running|NULL");
}

TEST(StoreWrites, InsertRunningStoresWhatTheRecorderMeans) {
  struct Case {
    std::string cmd;
    std::optional<std::uint64_t> hook_seq;
    std::string stored_cmd, stored_seq;
  };
  // A leading space marks a command as private and its text is replaced, while a leading tab does
  // not. The last two numbers straddle the largest signed 64-bit integer: 9223372036854775807 is
  // stored, and one more does not fit an SQLite INTEGER and becomes NULL.
  const Case cases[] = {
      {"make -j4", 12, "make -j4", "12"},
      {" export TOKEN=x", 1, " (private)", "1"},
      {"", std::nullopt, "", "NULL"},
      {"\tls", 9223372036854775807ull, "\tls", "9223372036854775807"},
      {"ls", 9223372036854775808ull, "ls", "NULL"},
  };
  TempDir tmp;
  Store store = open_with_session(tmp.path());
  RawDb db(tmp / "db.sqlite");
  std::int64_t previous = 0;
  std::int64_t started = 1000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cmd);
    auto id = store.insert_running(kSession, c.cmd, "host:/srv", at_ms(++started), c.hook_seq);
    ASSERT_TRUE(id) << id.error().text();
    EXPECT_GT(*id, previous);
    const std::string row = "SELECT cmd, hook_seq, seq, status FROM commands WHERE id = " + std::to_string(*id);
    // The id also serves as the expected seq. In a fresh database with a single session both start
    // at 1 and rise together.
    EXPECT_EQ(db.rows(row), c.stored_cmd + "|" + c.stored_seq + "|" + std::to_string(*id) + "|running");
    if (previous) {
      // The command before was cut off when this one started.
      EXPECT_EQ(db.rows("SELECT status, ended_at FROM commands WHERE id = " + std::to_string(previous)),
                "unterminated|" + std::to_string(started));
    }
    // Each command ends the one before it at its own start time: the second starts at 1002, so the
    // first row gets ended_at 1002.
    previous = *id;
  }
}

TEST(StoreWrites, InsertRunningRecordsTheGitBranch) {
  TempDir tmp;
  fs::create_directories(tmp / "repo/.git");
  fs::create_directories(tmp / "repo/src");
  write_file(tmp / "repo/.git/HEAD", "ref: refs/heads/feature/x\n");
  Store store = open_with_session(tmp / "data");
  // The working directory is repo/src, which has no .git of its own, so the branch is found only
  // by going up to the parent. Of the ref, "refs/heads/" is dropped and the slash in "feature/x"
  // stays.
  auto id = store.insert_running(kSession, "ls", (tmp / "repo/src").string(), Clock::now(), std::nullopt);
  ASSERT_TRUE(id);
  RawDb db(tmp / "data/db.sqlite");
  EXPECT_EQ(db.one("SELECT branch FROM commands"), "feature/x");
}

TEST(StoreWrites, FinishStoresTheOutcomeAndWritesTheOutputFileOnlyWhenKept) {
  struct Case {
    const char* name;
    CommandEnd end;
    FinishFlags flags;
    std::optional<std::string_view> output;
    std::string row;  // status|exit_code|bytes|omitted|truncated|partial|interactive|cols|rows|blob|blob_bytes
  };
  // The status follows from exit_code: a value gives completed, none gives unterminated. bytes is
  // the count passed in (9), whereas blob_bytes is the size of the file written: "encoded" has 7
  // characters.
  const Case cases[] = {
      {"completed with output",
       {.ended_at = at_ms(5000), .exit_code = 2, .bytes = 9, .omitted = 3, .truncated = true, .cols = 120, .rows = 40},
       {},
       "encoded",
       "completed|2|9|3|1|0|0|120|40|{id}.bmb|7"},
      {"no_output keeps counts only",
       {.ended_at = at_ms(5000), .exit_code = 0, .bytes = 9, .omitted = 1, .cols = 80, .rows = 24},
       {.no_output = true, .partial = true, .interactive = true},
       "encoded",
       "completed|0|9|1|0|1|1|80|24|NULL|0"},
      {"unterminated without output",
       {.ended_at = at_ms(5000), .exit_code = std::nullopt, .bytes = 0, .cols = 80, .rows = 24},
       {},
       std::nullopt,
       "unterminated|NULL|0|0|0|0|0|80|24|NULL|0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    Store store = open_with_session(tmp.path());
    auto id = store.insert_running(kSession, "make", "/src", at_ms(1000), 1);
    ASSERT_TRUE(id);
    ASSERT_TRUE(store.finish_encoded(*id, c.end, c.flags, c.output));

    std::string expected = c.row;
    // The row id is known only at run time, so the 4 characters of "{id}" are replaced by it; rows
    // without a blob have no placeholder.
    if (auto at = expected.find("{id}"); at != std::string::npos) expected.replace(at, 4, std::to_string(*id));
    RawDb db(tmp / "db.sqlite");
    EXPECT_EQ(db.rows("SELECT status, exit_code, bytes, omitted, truncated, partial, interactive, cols, rows, "
                      "blob, blob_bytes FROM commands"),
              expected);
    EXPECT_EQ(db.one("SELECT ended_at FROM commands"), "5000");
    const fs::path file = tmp / "blobs" / (std::to_string(*id) + ".bmb");
    if (c.output && !c.flags.no_output) {
      EXPECT_EQ(read_file(file), *c.output);
      EXPECT_EQ(mode_of(file), 0600u);
    }
    // Nothing but the final file: no temporary name left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp / "blobs"), {}), (c.output && !c.flags.no_output) ? 1 : 0);
  }
}

TEST(StoreWrites, FinishCommandStoresTheRecordAndItsBlob) {
  using capture::CommandOutcome;
  // The counts agree with each other: 5 bytes of head, 5 of tail and 7 omitted make 17.
  capture::CommandRecord record{
      .seq = 4,
      .cmd = "make",
      .cwd = "/src",
      .resizes = {{.offset = 2, .cols = 100, .rows = 30}},
      .head = "hello",
      .tail = "world",
      .omitted = 7,
      .bytes = 17,
      .outcome = CommandOutcome{CommandOutcome::Completed{3}},
      .started_at = at_ms(1000),
      .ended_at = at_ms(2500),
      .cols = 80,
      .rows = 24,
      .truncated = true,
  };
  struct Case {
    const char* name;
    CommandOutcome outcome;
    std::uint64_t bytes;
    FinishFlags flags;
    std::string row;  // status|exit_code|bytes|blob
    bool file;
  };
  // The last case sets bytes to 0 although the record still holds head and tail. The byte count
  // alone decides that no file is written.
  const Case cases[] = {
      {"completed", CommandOutcome{CommandOutcome::Completed{3}}, 17, {}, "completed|3|17|{id}.bmb", true},
      {"cut off", CommandOutcome{CommandOutcome::Unterminated{}}, 17, {}, "unterminated|NULL|17|{id}.bmb", true},
      {"no output wanted", CommandOutcome{CommandOutcome::Completed{0}}, 17, {.no_output = true},
       "completed|0|17|NULL", false},
      {"no output bytes", CommandOutcome{CommandOutcome::Completed{0}}, 0, {}, "completed|0|0|NULL", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    Store store = open_with_session(tmp.path());
    auto id = store.insert_running(kSession, record.cmd, record.cwd, record.started_at, record.seq);
    ASSERT_TRUE(id);
    // The record is shared by the cases, so each one sets both fields that vary. The others stay
    // fixed, which is why one literal row can be expected below for every case.
    record.outcome = c.outcome;
    record.bytes = c.bytes;
    ASSERT_TRUE(store.finish_command(*id, record, c.flags));

    std::string expected = c.row;
    if (auto at = expected.find("{id}"); at != std::string::npos) expected.replace(at, 4, std::to_string(*id));
    RawDb db(tmp / "db.sqlite");
    EXPECT_EQ(db.rows("SELECT status, exit_code, bytes, blob FROM commands"), expected);
    EXPECT_EQ(db.rows("SELECT ended_at, omitted, truncated, cols, rows FROM commands"), "2500|7|1|80|24");
    const fs::path file = tmp / "blobs" / (std::to_string(*id) + ".bmb");
    ASSERT_EQ(fs::exists(file), c.file);
    if (c.file) {
      const std::string bytes = read_file(file);
      // blob_bytes is the length of the encoded file, not the 17 bytes of output that the command
      // produced.
      EXPECT_EQ(db.one("SELECT blob_bytes FROM commands"), std::to_string(bytes.size()));
      auto decoded = blob::Blob::decode(bytes);
      ASSERT_TRUE(decoded);
      EXPECT_EQ(*decoded, blob::Blob::from_record(record));
    }
  }
}

TEST(StoreWrites, FinishOfAnUnknownRowKeepsNoFile) {
  TempDir tmp;
  Store store = open_with_session(tmp.path());
  // An UPDATE that matches no row is no error in SQLite, so the call succeeds. The output must
  // still not stay behind, as no row would ever refer to it.
  EXPECT_TRUE(store.finish_encoded(99, {.ended_at = at_ms(1), .exit_code = 0, .bytes = 1}, {}, "x"));
  EXPECT_TRUE(fs::is_empty(tmp / "blobs"));
}

TEST(StoreWrites, FinishWithAnUnwritableBlobDirectoryFailsAsStorage) {
  TempDir tmp;
  Store store = open_with_session(tmp.path());
  auto id = store.insert_running(kSession, "make", "/src", at_ms(1000), 1);
  ASSERT_TRUE(id);
  // The plain remove works because no command has been finished yet and the directory is empty.
  // With a regular file in its place, creating anything below that path fails with "Not a
  // directory".
  fs::remove(tmp / "blobs");
  write_file(tmp / "blobs", "not a directory");
  auto finished = store.finish_encoded(*id, {.ended_at = at_ms(2), .exit_code = 0, .bytes = 1}, {}, "x");
  ASSERT_FALSE(finished);
  EXPECT_TRUE(finished.error().is<StoreError::Io>());
  EXPECT_EQ(finished.error().text(), "storage: Not a directory");
  RawDb db(tmp / "db.sqlite");
  // The row must not be marked completed when its output could not be stored.
  EXPECT_EQ(db.one("SELECT status FROM commands"), "running");
}

TEST(StoreSessions, EndAndRestart) {
  TempDir tmp;
  Store store = open_with_session(tmp.path());
  ASSERT_TRUE(store.insert_running(kSession, "sleep 9", "/", at_ms(1000), 1));
  RawDb db(tmp / "db.sqlite");
  const std::string started = db.one("SELECT started_at FROM sessions");

  ASSERT_TRUE(store.end_session(kSession));
  const std::string ended = db.one("SELECT ended_at FROM sessions");
  EXPECT_NE(ended, "NULL");
  // The command still running gets the very same end time as its session.
  EXPECT_EQ(db.rows("SELECT status, ended_at FROM commands"), "unterminated|" + ended);
  // Times are stored in milliseconds, so the pause makes sure that a second end, if it were
  // written, would differ from the first.
  std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(store.end_session(kSession));
  EXPECT_EQ(db.one("SELECT ended_at FROM sessions"), ended);  // the first end stays

  ASSERT_TRUE(store.start_session({std::string(kSession), 99, std::nullopt, std::nullopt}));
  // Starting a known session again replaces the pid and clears the end. A missing tty or terminal
  // keeps the stored value, and the first start time stays.
  EXPECT_EQ(db.rows("SELECT pid, tty, terminal, started_at, ended_at FROM sessions"),
            "99|/dev/pts/3|kitty|" + started + "|NULL");
}

TEST(StoreOpen, ScrubsOlderPrivateCommandLines) {
  TempDir tmp;
  { Store store = open_with_session(tmp.path()); }
  {
    RawDb db(tmp / "db.sqlite");
    // Inserted past the store, because insert_running would replace the private text itself. The
    // second row already has the replacement and must come through unchanged.
    db.exec(
        "INSERT INTO commands (session_id, seq, cmd, cwd, started_at, status) VALUES "
        "('" + std::string(kSession) + "', 1, ' export TOKEN=hunter2', '/', 1, 'completed'), "
        "('" + std::string(kSession) + "', 2, ' (private)', '/', 2, 'completed'), "
        "('" + std::string(kSession) + "', 3, 'ls', '/', 3, 'completed')");
  }
  // No call asks for the clean-up; opening the store does it.
  Store store = open_ok(tmp.path());
  RawDb db(tmp / "db.sqlite");
  EXPECT_EQ(db.rows("SELECT cmd FROM commands ORDER BY seq"), " (private)\n (private)\nls");
  // The old text is gone from the files, not only from the table.
  db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
  // The checkpoint has copied the log into the main file and emptied it, so searching this one
  // file is enough. An UPDATE alone may leave old text in the unused space of a page, where a
  // query does not show it but this search does.
  EXPECT_EQ(read_file(tmp / "db.sqlite").find("hunter2"), std::string::npos);
}

TEST(DefaultDir, FollowsTheEnvironment) {
  struct Case {
    const char* brumlet_home;
    const char* xdg_data_home;
    const char* home;
    std::optional<std::string> expected;
  };
  // BRUMLET_HOME wins over XDG_DATA_HOME, which wins over HOME. A relative BRUMLET_HOME is joined
  // to the current directory, but a relative XDG_DATA_HOME is passed over in favour of HOME. With
  // none usable there is no directory.
  const Case cases[] = {
      {"/srv/b", "/x", "/home/u", "/srv/b"},
      {"data", nullptr, "/home/u", "/tmp/data"},         // relative: against the current directory
      {"../d/./e", nullptr, nullptr, "/tmp/../d/./e"},  // lexically, nothing resolved
      {"", "/xdg", "/home/u", "/xdg/brumlet"},          // empty counts as unset
      {nullptr, "relative", "/home/u", "/home/u/.local/share/brumlet"},
      {nullptr, "", "/home/u", "/home/u/.local/share/brumlet"},
      {nullptr, nullptr, "/home/u", "/home/u/.local/share/brumlet"},
      {nullptr, nullptr, nullptr, std::nullopt},
      {nullptr, nullptr, "", std::nullopt},
  };
  const fs::path cwd = fs::current_path();
  // The expected paths for relative values start with /tmp, so the process moves there and goes
  // back after the loop.
  fs::current_path("/tmp");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.brumlet_home ? c.brumlet_home : "(unset)");
    // The three guards last for one iteration, so each case starts from the real environment. A
    // null value removes the variable, which is not the same input as an empty one.
    ScopedEnv a("BRUMLET_HOME", c.brumlet_home), b("XDG_DATA_HOME", c.xdg_data_home), h("HOME", c.home);
    auto dir = default_dir();
    EXPECT_EQ(dir ? std::optional(dir->string()) : std::nullopt, c.expected);
  }
  fs::current_path(cwd);
}

TEST(StoreError, Texts) {
  // The prefix tells the source of the error: "database: " for SQLite and "storage: " for the file
  // system, the latter followed by the system's own message. The other two kinds carry no prefix.
  EXPECT_EQ(StoreError(StoreError::Sqlite{SQLITE_BUSY, "database is locked"}).text(), "database: database is locked");
  EXPECT_EQ(StoreError(StoreError::Io{std::make_error_code(std::errc::permission_denied)}).text(),
            "storage: Permission denied");
  EXPECT_EQ(StoreError(StoreError::Other{"no data directory"}).text(), "no data directory");
  EXPECT_EQ(StoreError(StoreError::StillCreating{}).text(), "the recording database is still being created");
}

}  // namespace
}  // namespace brumlet_core::store
