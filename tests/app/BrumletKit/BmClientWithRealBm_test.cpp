// The client against the real bm: first over an empty data directory, then
// over a store that the real brumlet-shell recorded from a real bash.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>

#include "BrumletKit/BmClient.hpp"
#include "BrumletKit/BmResult.hpp"
#include "tests/app/BrumletKit/BashHome.hpp"
#include "tests/app/BrumletKit/FakeBm.hpp"
#include "tests/shell/outer_terminal.hpp"

namespace {

using namespace BrumletKit;
using brumlet_test::answer;
using brumlet_test::spinUntil;
using Failure = BmClient::Failure;

// Where the built programs are; bm and brumlet-shell are both started from here.
const std::string kBin = BRUMLET_BIN_DIR;

// Gives the test a temporary home that the client and the recorded shell share, so what the shell
// records is what bm reads.
class RealBm : public testing::Test {
 protected:
  // A skip in SetUp also keeps the test body from running.
  void SetUp() override {
    if (!brumlet_test::prepareBashHome(home_)) GTEST_SKIP() << "no bash";
  }

  // Home, configuration and data directories all lie in the temporary home, which keeps the
  // developer's own store and startup files out of the test. The built programs come first on
  // PATH, so they win over installed ones.
  BmClient::Environment environment() const {
    const QString home = QString::fromStdString(home_.path().string());
    return {{"PATH", QString::fromStdString(kBin) + ":/usr/local/bin:/usr/bin:/bin"},
            {"HOME", home},
            {"SHELL", "/bin/bash"},
            {"TERM", "xterm-256color"},
            {"LANG", "C.UTF-8"},
            {"XDG_CONFIG_HOME", home + "/.config"},
            {"XDG_DATA_HOME", home + "/.local/share"},
            {"BRUMLET_HOME", home + "/data"},
            {"BRUMLET_CONFIG", home + "/config.toml"}};
  }

  std::vector<std::string> shellEnvironment() const {
    std::vector<std::string> out;
    const auto env = environment();
    // The map is held in a local because a second call of environment() would return another copy,
    // and the two iterators would not belong together.
    for (auto it = env.cbegin(); it != env.cend(); ++it) out.push_back((it.key() + '=' + it.value()).toStdString());
    return out;
  }

  BmClient client() const {
    const QString bin = QString::fromStdString(kBin);
    return BmClient(bin + "/bm", environment(), bin);
  }

  brumlet_test::TempDir home_;
  // Passed as the context of the client calls; it lives as long as the fixture.
  QObject context_;
};

// The steps depend on their order: an empty store, three recorded commands, queries on their ids,
// and the erasing only when nothing needs those ids any more.
TEST_F(RealBm, EveryOperationOverARealRecording) {
  const BmClient bm = client();
  QObject* x = &context_;

  // Before anything was recorded: a failure that lists read as empty.
  auto before = answer<QList<SessionInfo>>([&](auto done) { bm.sessions(false, x, done); });
  // Two layers are checked: the outer one says that an answer came, the inner one whether it is a
  // value or a Failure.
  ASSERT_TRUE(before && !*before);
  EXPECT_EQ(before->error(), Failure::exited(1, "nothing recorded yet (run bm setup)"));
  // Turns this one failure into an empty list, so a fresh install shows no error.
  auto empty = BmResult::unlessNothingRecorded(*before);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->isEmpty());

  // Started only now, since the checks above need a store without any recording.
  brumlet_test::OuterTerminal term({kBin + "/brumlet-shell"}, shellEnvironment());
  // The quotes split the word, so the typed line shows RE""ADY on screen and only the command's
  // output holds READY. Without them the wait could match the echo of the typing before the shell
  // had run anything.
  term.send("echo \"RE\"\"ADY\"\r");
  ASSERT_TRUE(term.expect("READY\r\n")) << term.output();
  // Asks bm repeatedly until at least this many commands are finished, because the store may lag
  // behind the screen. After 20 seconds it returns an empty list, which fails the size check of
  // the caller.
  const auto finished = [&](int count) {
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         std::chrono::steady_clock::now() < deadline;) {
      auto list = answer<QList<CommandInfo>>([&](auto done) { bm.recent(10, x, done); });
      if (list && *list && std::ranges::count_if(**list, &CommandInfo::isFinished) >= count) return **list;
    }
    return QList<CommandInfo>{};
  };
  // The second command: the READY line was recorded as the first, and "false" below becomes the
  // third.
  term.send("echo one\r");
  // A line typed while the one before still runs is echoed by the terminal
  // into that command's output, as it would be on screen.
  ASSERT_EQ(finished(2).size(), 2) << term.output();
  term.send("false\r");

  const QList<CommandInfo> recent = finished(3);
  ASSERT_GE(recent.size(), 3) << term.output();
  // The list is newest first, so "false" is at 0 and "echo one" at 1.
  const CommandInfo falseCmd = recent[0], echo = recent[1];
  EXPECT_EQ(falseCmd.cmd, "false");
  EXPECT_TRUE(falseCmd.failed());
  EXPECT_EQ(echo.cmd, "echo one");

  auto latest = answer<CommandInfo>([&](auto done) { bm.latest(OutputMode::smart, x, done); });
  ASSERT_TRUE(latest && *latest) << latest->error().errorDescription().toStdString();
  EXPECT_EQ((*latest)->id, falseCmd.id);

  auto one = answer<CommandInfo>([&](auto done) { bm.command(echo.id, OutputMode::full, x, done); });
  ASSERT_TRUE(one && *one);
  // Just the output, without the prompt, the typed line or the final line break.
  EXPECT_EQ((*one)->text, "one");

  auto both = answer<QList<CommandInfo>>(
      [&](auto done) { bm.commands({echo.id, falseCmd.id}, OutputMode::smart, x, done); });
  ASSERT_TRUE(both && *both);
  EXPECT_EQ((*both)->size(), 2);

  auto found = answer<QList<CommandInfo>>([&](auto done) { bm.search("echo one", 20, x, done); });
  ASSERT_TRUE(found && *found);
  ASSERT_FALSE((*found)->isEmpty());
  EXPECT_EQ((*found)->front().id, echo.id);

  auto open = answer<QList<SessionInfo>>([&](auto done) { bm.sessions(false, x, done); });
  ASSERT_TRUE(open && *open);
  // The shell is still running, so its session is in the list of open ones and is also the only
  // one in the full list.
  ASSERT_EQ((*open)->size(), 1);
  EXPECT_EQ((*open)->front().id, echo.session);
  auto all = answer<QList<SessionInfo>>([&](auto done) { bm.sessions(true, x, done); });
  ASSERT_TRUE(all && *all);
  EXPECT_EQ((*all)->size(), 1);

  // The command has already finished, so asking for it as a running one must fail, with a message
  // that can be shown.
  auto running = answer<CommandInfo>([&](auto done) { bm.running(echo.id, OutputMode::smart, x, done); });
  ASSERT_TRUE(running && !*running);
  EXPECT_EQ(running->error().kind, Failure::Kind::exited);
  EXPECT_FALSE(running->error().errorDescription().isEmpty());

  // Kept as a lambda because it is asked twice: the "pause" check must be absent before pausing
  // and present after it.
  auto doctor = [&] { return answer<QList<DoctorCheck>>([&](auto done) { bm.doctor(x, done); }); };
  auto checks = doctor();  // this home has no setup: some check is not ok
  ASSERT_TRUE(checks && *checks) << checks->error().errorDescription().toStdString();
  EXPECT_FALSE(std::ranges::any_of(**checks, [](const DoctorCheck& c) { return c.id == "pause"; }));

  auto paused = answer<void>([&](auto done) { bm.pause("15m", x, done); });
  ASSERT_TRUE(paused && *paused);
  checks = doctor();
  ASSERT_TRUE(checks && *checks);
  EXPECT_TRUE(std::ranges::any_of(**checks, [](const DoctorCheck& c) { return c.id == "pause"; }));
  auto resumed = answer<void>([&](auto done) { bm.resume(x, done); });
  ASSERT_TRUE(resumed && *resumed);

  auto preview = answer<QString>([&](auto done) { bm.setupPreview(x, done); });
  ASSERT_TRUE(preview && *preview);
  EXPECT_TRUE((*preview)->contains(QString::fromStdString(kBin))) << (*preview)->toStdString();
  // The preview comes from a dry run, but the closing notice saying so must not reach the caller.
  EXPECT_FALSE((*preview)->contains("(dry run: nothing written)"));

  auto config = answer<QString>([&](auto done) { bm.configInit(x, done); });
  ASSERT_TRUE(config && *config);
  // The returned path is the one set through BRUMLET_CONFIG.
  EXPECT_EQ(**config, QString::fromStdString((home_ / "config.toml").string()));
  // Adding and removing both answer with the resulting list, so the separate listing must equal
  // what the addition returned.
  auto added = answer<QStringList>([&](auto done) { bm.addTerminal("org.example.Term", x, done); });
  ASSERT_TRUE(added && *added);
  EXPECT_TRUE((*added)->contains("org.example.Term"));
  auto listed = answer<QStringList>([&](auto done) { bm.terminals(x, done); });
  ASSERT_TRUE(listed && *listed);
  EXPECT_EQ(**listed, **added);
  auto removed = answer<QStringList>([&](auto done) { bm.removeTerminal("org.example.Term", x, done); });
  ASSERT_TRUE(removed && *removed);
  EXPECT_FALSE((*removed)->contains("org.example.Term"));

  auto forgot = answer<void>([&](auto done) { bm.forget(echo.id, x, done); });
  ASSERT_TRUE(forgot && *forgot);
  auto gone = answer<CommandInfo>([&](auto done) { bm.command(echo.id, OutputMode::smart, x, done); });
  // A forgotten id is a failure, not an empty command.
  ASSERT_TRUE(gone && !*gone);

  auto erased = answer<void>([&](auto done) { bm.forgetAll(x, done); });
  ASSERT_TRUE(erased && *erased);
  auto after = answer<QList<CommandInfo>>([&](auto done) { bm.recent(10, x, done); });
  ASSERT_TRUE(after);
  // The shell is still alive after the erasing, so the test does not insist on an empty store. No
  // rows, with or without an error, or rows without the two old ids are all accepted.
  auto rows = BmResult::rowsOrError(*after);
  EXPECT_TRUE(rows.rows.isEmpty() || std::ranges::none_of(rows.rows, [&](const CommandInfo& c) {
    return c.id == echo.id || c.id == falseCmd.id;
  }));

  // Last of all, the setup is applied for real; HOME and the configuration paths still point into
  // the temporary directory.
  auto applied = answer<QString>([&](auto done) { bm.applySetup(x, done); });
  ASSERT_TRUE(applied && *applied) << applied->error().errorDescription().toStdString();
}

}  // namespace

// A main of its own, because the client's callbacks need a Qt application that exists for the
// whole run.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
