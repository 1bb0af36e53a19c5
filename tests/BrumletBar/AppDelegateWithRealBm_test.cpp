// The delegate offscreen against the real bm over what the real brumlet-shell
// records from a real bash as the test types: the status item follows a
// running command through the real change observer, a long command finished
// while another application is in front is announced once, and a confirmed
// forget removes the command from bm's list. With another process writing
// the store, the copy shortcut waits for the recorder, bounded, and copies
// the command just run, or says the recorder is behind. A damaged output
// file is said in red on every copy road and never copied.
#include "BrumletBar/AppDelegate.hpp"

#include <QMessageBox>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "BrumletKit/BmJSON.hpp"
#include "BrumletKit/DataDirectory.hpp"
#include "BrumletKit/Defaults.hpp"
#include "tests/BrumletBar/rig/DelegateDoubles.hpp"
#include "tests/app/BrumletKit/BashHome.hpp"
#include "tests/app/BrumletKit/FakeBm.hpp"
#include "tests/shell/outer_terminal.hpp"
#include "tests/support/process.hpp"

namespace {

using BrumletBar::AppDelegate;
using BrumletKit::CommandInfo;
using brumlet_test::spinUntil;
using namespace brumlet_test::delegate;

// BRUMLET_BIN_DIR must come from the build. Both the bm and the brumlet-shell that these tests run
// are taken from this one directory.
const std::string kBin = BRUMLET_BIN_DIR;

/// A home whose bash loads the hook, recording into the store where the
/// delegate's change observer looks for it, and the real bm over it.
struct RecordedHome {
  // The order of the members is the order of setup: the bash home is prepared inside dir, env is
  // built from dir and data, and shellEnv and bm are built from env. Since dir comes first it is
  // also destroyed last, after everything that refers to its path.
  brumlet_test::TempDir dir;
  bool ready = brumlet_test::prepareBashHome(dir);
  QString data = BrumletKit::DataDirectory::path();
  BrumletKit::BmClient::Environment env =
      brumlet_test::bashEnvironment(QString::fromStdString(dir.path().string()), data);
  // The same environment as env in the form the process helpers take, so the shell that records
  // and the bm that is queried work on one home.
  std::vector<std::string> shellEnv = brumlet_test::environmentLines(env);
  BrumletKit::BmClient bm{QString::fromStdString(kBin) + "/bm", env, QString::fromStdString(kBin)};

  /// The ten newest commands as bm lists them (empty when it fails).
  QList<CommandInfo> listed() const {
    // Runs bm to completion on each call, so a caller that polls through spinUntil gets a fresh
    // reading of the store every time. A command pushed out of the ten newest is no longer found.
    const brumlet_test::RunResult r = brumlet_test::run({kBin + "/bm", "--json", "--list", "10", "--global"}, shellEnv);
    auto rows = BrumletKit::BmJSON::decode<QList<CommandInfo>>(
        QByteArrayView(r.out.data(), static_cast<qsizetype>(r.out.size())));
    return rows ? *rows : QList<CommandInfo>{};
  }
  /// The newest finished command whose line is `cmd`.
  std::optional<CommandInfo> stored(const std::string& cmd) const {
    for (const CommandInfo& row : listed())
      if (row.cmd.toStdString() == cmd && row.exitCode) return row;
    return std::nullopt;
  }
};

// Follows one "sleep 3" from start to removal. The status item's tooltip shows it running and then
// finished, the recording notifier shows the announcement, and bm's own list shows that the forget
// reached the store.
TEST(AppDelegateWithRealBm, RunningCountNotificationAndForgetFollowTheRecordedShell) {
  const RecordedHome recorded;
  if (!recorded.ready) GTEST_SKIP() << "no bash";
  const std::vector<std::string>& shellEnv = recorded.shellEnv;
  const BrumletKit::BmClient& bm = recorded.bm;
  const auto listed = [&] { return recorded.listed(); };

  brumlet_test::OuterTerminal term({kBin + "/brumlet-shell"}, shellEnv);
  ASSERT_TRUE(term.expect("\\$ ")) << term.output();

  Screen screen;
  FakeFront front;
  front.executable = u"firefox"_qs;
  std::unique_ptr<BrumletKit::Defaults> defaults = BrumletKit::Defaults::inMemory();
  // With the threshold at 1 second, the "sleep 3" below runs long enough to be announced and also
  // long enough for the tooltip to be seen while it runs.
  defaults->set(u"notifyAfterSeconds"_qs, 1);
  AppDelegate::Wiring parts;
  parts.defaults = defaults.get();
  parts.locate = [&] { return std::optional(bm); };
  parts.hud = std::make_unique<FakeHud>(screen);
  // The delegate gets plain pointers to front and defaults, so both are declared before it and
  // outlive it.
  parts.front = &front;
  parts.makeIsland = [&](AppDelegate&) { return std::make_unique<FakeIsland>(screen); };
  parts.hasTray = [] { return true; };
  parts.makeOnboarding = [&](const BrumletKit::BmClient&) { return std::make_unique<FakeOnboarding>(screen); };
  parts.makePicker = [&](AppDelegate&) { return std::make_unique<FakePicker>(screen); };
  parts.hotKeys = std::make_unique<BrumletBar::HotKeys>(std::make_unique<FreeKeys>());
  parts.makeNotifier = [&](BrumletBar::Notifier::CopyAction copy) {
    return std::make_unique<RecordingNotifier>(screen, std::move(copy));
  };
  // Stands in for the user's answer, so forget() goes ahead without a message box waiting for a
  // click.
  parts.confirmForget = [](QMessageBox&) { return true; };
  auto item = std::make_unique<BrumletBar::StatusItemController>();
  // The reference is taken before the pointer is moved into parts. Moving a unique_ptr leaves the
  // object where it is, so the reference still names the same controller afterwards.
  BrumletBar::StatusItemController& status = *item;
  parts.status = std::move(item);
  AppDelegate delegate(std::move(parts));
  delegate.applicationDidFinishLaunching();
  // The first update must have arrived before anything is typed, so that the running command
  // reaches the delegate as a later change and not as part of its start.
  ASSERT_TRUE(spinUntil([&] { return screen.updates >= 1; }));
  const auto toolTip = [&] { return status.item().toolTip().toStdString(); };

  term.send("sleep 3\r");
  ASSERT_TRUE(spinUntil([&] { return toolTip() == "Brumlet — 1 command running"; })) << toolTip() << term.output();
  // The tooltip and the notification may change in either order, so one wait covers both. The size
  // check after it catches a command announced twice by then.
  ASSERT_TRUE(spinUntil([&] { return toolTip() == "Brumlet" && !screen.posted.empty(); })) << toolTip();
  ASSERT_EQ(screen.posted.size(), 1u);
  ASSERT_FALSE(status.recent().isEmpty());
  // A copy, because the list of recent commands may change once the command is forgotten while its
  // id is still needed for the comparison below.
  const CommandInfo last = status.recent().first();
  EXPECT_EQ(last.cmd, u"sleep 3"_qs);
  EXPECT_EQ(screen.posted.front(), last.id);

  delegate.forget(last);
  // Asks bm and not the status item, so the command must be gone from the store's listing and not
  // just from the menu.
  EXPECT_TRUE(spinUntil([&] {
    const QList<CommandInfo> rows = listed();
    return std::none_of(rows.begin(), rows.end(), [&](const CommandInfo& row) { return row.id == last.id; });
  })) << "the forgotten command is still listed";
}

/// The delegate over `bm` with doubles for what it shows, the clipboard
/// recorded, the real status item, and `application` in front.
struct CopyDesk {
  // Calls parts() while the object is still being built, which works because the members that
  // parts() uses are declared before delegate and so already exist.
  CopyDesk(const BrumletKit::BmClient& bm, const QString& application)
      : defaults(BrumletKit::Defaults::inMemory()), delegate(parts(bm, application)) {}

  AppDelegate::Wiring parts(const BrumletKit::BmClient& bm, const QString& application) {
    front.executable = application;
    AppDelegate::Wiring p;
    p.defaults = defaults.get();
    // Captures bm by value, so the lambda does not depend on the constructor's argument staying
    // alive.
    p.locate = [bm] { return std::optional(bm); };
    p.hud = std::make_unique<FakeHud>(screen);
    p.front = &front;
    // This and the factories below capture this, so a CopyDesk has to stay at the address where it
    // was built.
    p.setClipboard = [this](const QString& text) { clipboard.push_back(text); };
    p.makeOnboarding = [this](const BrumletKit::BmClient&) { return std::make_unique<FakeOnboarding>(screen); };
    p.makePicker = [this](AppDelegate&) { return std::make_unique<FakePicker>(screen); };
    p.hotKeys = std::make_unique<BrumletBar::HotKeys>(std::make_unique<FreeKeys>());
    p.makeNotifier = [this](BrumletBar::Notifier::CopyAction copy) {
      return std::make_unique<RecordingNotifier>(screen, std::move(copy));
    };
    auto item = std::make_unique<BrumletBar::StatusItemController>();
    statusItem = item.get();
    p.status = std::move(item);
    return p;
  }

  Screen screen;
  FakeFront front;
  std::unique_ptr<BrumletKit::Defaults> defaults;
  std::vector<QString> clipboard;
  // Must stay above delegate: parts() fills it in while delegate is initialised, and a later
  // position would let the nullptr initialiser overwrite it. status comes last because it binds to
  // the object this points to.
  BrumletBar::StatusItemController* statusItem = nullptr;
  AppDelegate delegate;
  BrumletBar::StatusItemController& status = *statusItem;
};

/// Another process in the middle of a write: sqlite3 holding the store's
/// write lock until release().
class StoreWriter {
 public:
  explicit StoreWriter(const QString& db) {
    process_.start(u"sqlite3"_qs, {db});
    process_.waitForStarted();
    // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first write, and still
    // lets other processes read, so bm can be queried meanwhile. The timeout gives a write already
    // under way up to 5 seconds to finish. The SELECT comes after it and prints the word that
    // holding() looks for.
    process_.write(".timeout 5000\nBEGIN IMMEDIATE;\nSELECT 'held';\n");
    process_.waitForBytesWritten();
  }
  // Ends the transaction also when a failed ASSERT leaves the block early.
  ~StoreWriter() { release(); }
  /// Whether the lock is held (waits for sqlite3 to say so).
  bool holding() {
    QByteArray out;
    for (QDeadlineTimer deadline(20000); !out.contains("held") && !deadline.hasExpired();) {
      process_.waitForReadyRead(100);
      out += process_.readAllStandardOutput();
    }
    return out.contains("held");
  }
  // May be called more than once: after the process has ended, or if it never started, it returns
  // at once. Otherwise COMMIT ends the transaction, which changed nothing, and closing the input
  // lets sqlite3 exit. A process that lingers for 20 seconds is killed, which drops the lock too.
  void release() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.write("COMMIT;\n");
    process_.closeWriteChannel();
    if (!process_.waitForFinished(20000)) process_.kill();
    process_.waitForFinished();
  }

 private:
  QProcess process_;
};

TEST(AppDelegateWithRealBm, CopyShortcutWhileTheStoreIsBeingWritten) {
  const RecordedHome recorded;
  if (!recorded.ready) GTEST_SKIP() << "no bash";
  if (QStandardPaths::findExecutable(u"sqlite3"_qs).isEmpty()) GTEST_SKIP() << "no sqlite3";
  const QString& data = recorded.data;
  const std::vector<std::string>& shellEnv = recorded.shellEnv;
  const BrumletKit::BmClient& bm = recorded.bm;
  const auto stored = [&](const std::string& cmd) { return recorded.stored(cmd).has_value(); };

  brumlet_test::OuterTerminal term({kBin + "/brumlet-shell"}, shellEnv);
  ASSERT_TRUE(term.expect("\\$ ")) << term.output();
  term.send("echo one\r");
  // Leaves an older finished command in the store. A copy that did not wait for the recorder would
  // pick up "echo one" and fail the check for "echo two" below.
  ASSERT_TRUE(spinUntil([&] { return stored("echo one"); })) << term.output();

  CopyDesk desk(bm, u"firefox"_qs);
  Screen& screen = desk.screen;
  std::vector<QString>& clipboard = desk.clipboard;
  AppDelegate& delegate = desk.delegate;
  delegate.applicationDidFinishLaunching();
  const QString db = data + u"/db.sqlite"_qs;

  {
    SCOPED_TRACE("released within the bound: the command just run");
    StoreWriter writer(db);
    ASSERT_TRUE(writer.holding());
    term.send("echo two\r");
    // Its end marker, then the next prompt: the recorder has seen it end.
    ASSERT_TRUE(term.expect("two\r\n[^$]*end;0;[^$]*\\$ ")) << term.output();
    // Shows that the lock really keeps the command out of the store. Without this check the copy
    // could succeed with nothing to wait for.
    ASSERT_FALSE(stored("echo two"));
    screen.hud.clear();
    delegate.copyLatest();
    // Armed after copyLatest() has returned, so the lock is still held when the copy is asked for
    // and is released 700 ms later at the earliest. The timer needs a running event loop to fire.
    QTimer::singleShot(700, [&] { writer.release(); });
    // Waits for either outcome, so an unexpected notice ends the wait and its text appears in the
    // failure message.
    ASSERT_TRUE(spinUntil([&] { return !clipboard.empty() || !screen.hud.empty(); }));
    ASSERT_EQ(clipboard.size(), 1u) << (screen.hud.empty() ? "" : screen.hud[0].text.toStdString());
    EXPECT_TRUE(clipboard[0].contains(u"echo two"_qs)) << clipboard[0].toStdString();
  }
  {
    SCOPED_TRACE("held past the bound: the red notice, and the clipboard left alone");
    StoreWriter writer(db);
    ASSERT_TRUE(writer.holding());
    term.send("echo three\r");
    // [^$]* cannot run past a dollar sign, so the end marker and the prompt must follow this
    // command's output with no other prompt between them.
    ASSERT_TRUE(term.expect("three\r\n[^$]*end;0;[^$]*\\$ ")) << term.output();
    clipboard.clear();
    screen.hud.clear();
    // Nothing releases the lock this time until the notice has been checked, so the copy has to
    // give up by its own limit.
    delegate.copyLatest();
    ASSERT_TRUE(spinUntil([&] { return !clipboard.empty() || !screen.hud.empty(); }));
    EXPECT_TRUE(clipboard.empty());
    ASSERT_EQ(screen.hud.size(), 1u);
    EXPECT_EQ(screen.hud[0], (Shown{u"Brumlet: the recorder is behind: the newest command is not stored yet (try "
                                    u"again in a moment)"_qs,
                                    true, 3}));
    writer.release();
    // The command was delayed and not lost: once the lock is gone it must still reach the store.
    EXPECT_TRUE(spinUntil([&] { return stored("echo three"); })) << "the recorder catches up";
  }
}

TEST(AppDelegateWithRealBm, DamagedOutputIsSaidOnEveryCopyRoadAndTheClipboardKeepsWhatItHeld) {
  const RecordedHome recorded;
  if (!recorded.ready) GTEST_SKIP() << "no bash";
  const QString& data = recorded.data;
  const std::vector<std::string>& shellEnv = recorded.shellEnv;
  const BrumletKit::BmClient& bm = recorded.bm;
  const auto stored = [&](const std::string& cmd) { return recorded.stored(cmd); };

  brumlet_test::OuterTerminal term({kBin + "/brumlet-shell"}, shellEnv);
  ASSERT_TRUE(term.expect("\\$ ")) << term.output();
  term.send("echo kept\r");
  std::optional<CommandInfo> kept;
  // The assignment inside the condition keeps the record that ended the wait, whose id is needed
  // for the copies below.
  ASSERT_TRUE(spinUntil([&] { return (kept = stored("echo kept")).has_value(); })) << term.output();
  term.send("seq 1 50\r");
  std::optional<CommandInfo> broken;
  ASSERT_TRUE(spinUntil([&] { return (broken = stored("seq 1 50")).has_value(); })) << term.output();
  ASSERT_TRUE(broken->hasOutput);
  // Flipped bytes in place of the compressed output.
  const std::filesystem::path blob =
      std::filesystem::path(data.toStdString()) / "blobs" / (std::to_string(broken->id) + ".bmb");
  // The file must exist already, which proves that the write replaces the recorded output and does
  // not create a stray file at a wrong path. For a command with id 2 the path ends in blobs/2.bmb.
  ASSERT_TRUE(std::filesystem::is_regular_file(blob));
  brumlet_test::write_file(blob.string(), "not an output file\n");

  CopyDesk desk(bm, u"firefox"_qs);
  Screen& screen = desk.screen;
  std::vector<QString>& clipboard = desk.clipboard;
  AppDelegate& delegate = desk.delegate;
  delegate.applicationDidFinishLaunching();
  const Shown said{u"Brumlet: the output file of command %1 is damaged"_qs.arg(broken->id), true, 3};

  struct Road {
    const char* name;
    std::function<void()> copy;
  } const roads[] = {
      {"the copy shortcut", [&] { delegate.copyLatest(); }},
      {"the picker and a notification's Copy", [&] { delegate.copy(broken->id, BrumletKit::OutputMode::smart); }},
      {"the picker's marked commands", [&] { delegate.copyMany({kept->id, broken->id}, BrumletKit::OutputMode::smart); }},
  };
  // "seq 1 50" is the newest command, so the shortcut meets the damaged file without being given
  // an id. The marked commands pair a readable output with the damaged one: the damage must stop
  // the whole copy, with no partial text. The clipboard is not cleared between rounds, so it has
  // to stay empty through all three.
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    screen.hud.clear();
    road.copy();
    ASSERT_TRUE(spinUntil([&] { return !clipboard.empty() || !screen.hud.empty(); }));
    EXPECT_TRUE(clipboard.empty()) << clipboard.front().toStdString();
    ASSERT_EQ(screen.hud.size(), 1u);
    EXPECT_EQ(screen.hud[0], said);
  }

  // A readable output still goes to the clipboard.
  screen.hud.clear();
  // The counterpart to the loop: the same desk copies an undamaged command, so the empty clipboard
  // above was due to the damaged file and not to the wiring.
  delegate.copy(kept->id, BrumletKit::OutputMode::smart);
  ASSERT_TRUE(spinUntil([&] { return !clipboard.empty(); }));
  EXPECT_TRUE(clipboard[0].contains(u"$ echo kept"_qs)) << clipboard[0].toStdString();
}

// Needs neither bash nor a recorded command, since the failure comes from the path itself. The
// same reason must appear in the notice and in the menu.
TEST(AppDelegateWithRealBm, DataFolderUnusableIsSaidAndNamedInTheMenu) {
  brumlet_test::TempDir homeDir;
  // A file where the data folder should be.
  const std::string notAFolder = (homeDir.path() / "data").string();
  brumlet_test::write_file(notAFolder, "not a folder\n");
  BrumletKit::BmClient::Environment env = brumlet_test::bashEnvironment(QString::fromStdString(homeDir.path().string()),
                                                                       QString::fromStdString(notAFolder));
  env.insert(u"BRUMLET_HOME"_qs, QString::fromStdString(notAFolder));
  const BrumletKit::BmClient bm(QString::fromStdString(kBin) + "/bm", env, QString::fromStdString(kBin));

  CopyDesk desk(bm, u"xterm"_qs);
  Screen& screen = desk.screen;
  std::vector<QString>& clipboard = desk.clipboard;
  BrumletBar::StatusItemController& status = desk.status;
  AppDelegate& delegate = desk.delegate;
  delegate.applicationDidFinishLaunching();

  delegate.copyLatest();
  ASSERT_TRUE(spinUntil([&] { return !screen.hud.empty(); }));
  // The system's error text for a path that goes through a plain file as if it were a folder, here
  // data/db.sqlite where data is a file.
  const QString reason = u"cannot read %1/db.sqlite: Not a directory"_qs.arg(QString::fromStdString(notAFolder));
  EXPECT_EQ(screen.hud[0], (Shown{u"Brumlet: "_qs + reason, true, 3}));
  EXPECT_TRUE(clipboard.empty());
  // The menu may be refreshed later than the notice, so its first title is polled. The check for
  // an empty list guards the index while nothing has been rendered.
  EXPECT_TRUE(spinUntil([&] {
    const QStringList titles = status.renderedTitles();
    return !titles.isEmpty() && titles[0] == u"Not up to date: "_qs + reason;
  })) << status.renderedTitles().value(0).toStdString();
}

}  // namespace
