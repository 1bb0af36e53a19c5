// The change observer: bursts of signals become one call 0.15 s after the
// last (on a fake clock), and the real watch on a data directory, including
// one that does not exist yet when the observer starts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>

#include <memory>

#include "BrumletKit/ChangeObserver.hpp"
#include "BrumletKit/FakeMainQueue.hpp"
#include "tests/app/BrumletKit/FakeBm.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace BrumletKit;
using brumlet_test::spinUntil;
using brumlet_test::TempDir;

// Paths are handled as std::filesystem values, while the observer takes and reports QString, so
// every path passes through here before it is handed over or compared.
QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// A missing folder keeps the tests on the fake clock free of real events.
const QString kNowhere = QStringLiteral("/nonexistent/brumlet-data");

// Each notify starts the 0.15 s wait afresh. The ten signals come 0.05 s apart, at 0 to 0.45 s, so
// no wait runs out inside the loop even though it spans 0.5 s.
TEST(ChangeObserver, ABurstBecomesOneCallAfterTheLastSignal) {
  FakeMainQueue clock;
  int calls = 0;
  ChangeObserver observer(kNowhere, [&] { ++calls; }, clock);
  for (int i = 0; i < 10; ++i) {
    observer.notify();
    clock.advance(0.05);
  }
  EXPECT_EQ(calls, 0);
  // The loop already ended 0.05 s after the tenth signal, so this step reaches 0.149 s and the
  // next one 0.151 s. Stopping a millisecond either side of 0.15 keeps the result independent of
  // how the sums of doubles round.
  clock.advance(0.099);
  EXPECT_EQ(calls, 0) << "0.15 s after the tenth, not before";
  clock.advance(0.002);
  EXPECT_EQ(calls, 1);
  // A long quiet stretch shows that a burst is used up by its one call and nothing repeats.
  clock.advance(5);
  EXPECT_EQ(calls, 1);
}

// 0.2 s is longer than the 0.15 s delay, so the first call has been made before the second signal
// arrives and the two cannot merge.
TEST(ChangeObserver, SignalsFurtherApartThanTheDelayCallOnceEach) {
  FakeMainQueue clock;
  int calls = 0;
  ChangeObserver observer(kNowhere, [&] { ++calls; }, clock);
  observer.notify();
  clock.advance(0.2);
  observer.notify();
  clock.advance(0.2);
  EXPECT_EQ(calls, 2);
}

// The observer goes away 0.1 s after the signal, with 0.05 s of the wait left. The empty queue
// shows that the waiting entry was withdrawn, not left behind to run and do nothing.
TEST(ChangeObserver, AReleasedObserverMakesNoWaitingCall) {
  FakeMainQueue clock;
  int calls = 0;
  auto observer = std::make_unique<ChangeObserver>(kNowhere, [&] { ++calls; }, clock);
  observer->notify();
  clock.advance(0.1);
  observer.reset();
  clock.advance(1);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(clock.pendingCount(), 0);
}

// Both share one clock but wait separately. At 0.2 s b is 0.2 s past its only signal and has
// called, while a, signalled again at 0.1 s, is only 0.1 s past its last. Destroying b at that
// point must leave a's waiting call in place, which comes due by 0.3 s.
TEST(ChangeObserver, ObserversAreIndependent) {
  FakeMainQueue clock;
  int first = 0, second = 0;
  ChangeObserver a(kNowhere, [&] { ++first; }, clock);
  auto b = std::make_unique<ChangeObserver>(kNowhere, [&] { ++second; }, clock);
  a.notify();
  b->notify();
  clock.advance(0.1);
  a.notify();
  clock.advance(0.1);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(first, 0);
  b.reset();
  clock.advance(0.1);
  EXPECT_EQ(first, 1);
}

// The ASSERT needs a function returning void, and on failure it leaves only this helper: the
// calling test goes on.
void stamp(const std::filesystem::path& dir) {
  // As the recorder stamps: open for writing (created the first time), new mtime.
  int fd = ::open((dir / "changed").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  // The first entry is the access time, left alone, and the second the modification time, set to
  // now. Nothing is written to the file, so without this an existing file would keep its old time
  // after being opened.
  const struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
  ::futimens(fd, times);
  ::close(fd);
}

TEST(ChangeObserverOnDisk, StampsOfTheChangedFileAreSeenAndOthersAreNot) {
  TempDir data;
  brumlet_test::write_file(data / "changed", "");  // an old stamp is no news
  int calls = 0;
  ChangeObserver observer(q(data.path()), [&] { ++calls; });
  EXPECT_EQ(observer.watchedDirectory(), q(data.path()));

  brumlet_test::write_file(data / "paused", "1 2\n");
  brumlet_test::write_file(data / "db.sqlite", "x");
  QCoreApplication::processEvents();
  EXPECT_FALSE(spinUntil([&] { return calls > 0; }, 1)) << "other files are not the signal";

  // Two stamps in a row fall within one delay and make one call. The third waits until that call
  // has been seen, so it starts a burst of its own.
  stamp(data.path());
  stamp(data.path());
  ASSERT_TRUE(spinUntil([&] { return calls == 1; }));
  stamp(data.path());
  ASSERT_TRUE(spinUntil([&] { return calls == 2; }));
  EXPECT_FALSE(spinUntil([&] { return calls > 2; }, 1));
}

// The observer watches the nearest folder that exists and moves closer to the data directory as
// folders appear. Neither share nor brumlet exists at first, so it begins at home.
TEST(ChangeObserverOnDisk, AMissingDataDirectoryIsWatchedUntilItAppears) {
  TempDir home;
  const auto data = home / "share/brumlet";
  int calls = 0;
  ChangeObserver observer(q(data), [&] { ++calls; });
  EXPECT_EQ(observer.watchedDirectory(), q(home.path()));

  std::filesystem::create_directories(home / "share");
  ASSERT_TRUE(spinUntil([&] { return observer.watchedDirectory() == q(home / "share"); }));
  // The stamp follows at once, without waiting for the watch to reach the new folder, so a file
  // made before the watch arrives must still count. Folder and stamp together give one call.
  std::filesystem::create_directories(data);
  stamp(data);
  ASSERT_TRUE(spinUntil([&] { return calls == 1; }));
  EXPECT_EQ(observer.watchedDirectory(), q(data));
  EXPECT_FALSE(spinUntil([&] { return calls > 1; }, 1));

  // Deleted and made again: still followed.
  std::filesystem::remove_all(data);
  // Only the last folder was removed, so the watch falls back one level, to share. Waiting for
  // that matters: otherwise the later wait for the data path could be met by the watch from before
  // the deletion.
  ASSERT_TRUE(spinUntil([&] { return observer.watchedDirectory() == q(home / "share"); }));
  std::filesystem::create_directories(data);
  ASSERT_TRUE(spinUntil([&] { return observer.watchedDirectory() == q(data); }));
  stamp(data);
  EXPECT_TRUE(spinUntil([&] { return calls == 2; }));
}

// The status is available only once the tool has ended, so the data folder and its stamp already
// exist when the wait begins. However many files the pause touches, one call is expected.
TEST(ChangeObserverOnDisk, TheFirstPauseOfTheRealToolIsSeen) {
  TempDir home;
  const auto data = home / "data";
  int calls = 0;
  ChangeObserver observer(q(data), [&] { ++calls; });
  auto r = brumlet_test::run({std::string(BRUMLET_BIN_DIR) + "/bm", "pause", "--for", "15m"},
                             {"HOME=" + home.path().string(), "BRUMLET_HOME=" + data.string(),
                              "BRUMLET_CONFIG=" + (home / "config.toml").string(), "BRUMLET_SESSION"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(spinUntil([&] { return calls == 1; }));
  EXPECT_FALSE(spinUntil([&] { return calls > 1; }, 1));
}

}  // namespace

// The tests on disk need a running Qt event loop, hence an application object that exists before
// any test and outlives them all; gtest's stock main would not create one.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
