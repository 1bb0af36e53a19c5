// The extra terminals' model over a fake bm: the list it takes from bm's
// answers and hands to the terminal cards, the failures it shows, answers
// that overlap or come too late, and the choice of candidates among the
// running applications.
#include "BrumletBar/settings/ExtraTerminals.hpp"

#include <unistd.h>

#include <QSignalSpy>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BrumletBar/desktop/DesktopApps.hpp"
#include "BrumletKit/TerminalCards.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Spin.hpp"
#include "tests/app/BrumletKit/QtPrinting.hpp"
#include "tests/support/fake_bm.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

namespace BrumletBar::settings {
namespace {

namespace TerminalCards = BrumletKit::TerminalCards;
using brumlet_test::FakeBmTool;
using brumlet_test::spinUntil;
using Argv = FakeBmTool::Argv;

const Argv kList = {"--json", "config", "--terminals"};
Argv added(const std::string& id) { return {"--json", "config", "--add-terminal", id}; }

// The desktop entry for "a" is written before DesktopApps is built, and the cards are cleared on
// both sides of a test because their settings outlive the model.
class Model : public testing::Test {
 protected:
  void SetUp() override {
    TerminalCards::setCustomTerminals({});
    TerminalCards::setAppNames({});
    // "a" is installed under a name of its own.
    std::filesystem::create_directories(brumlet_test::appDirs().dataHome / "applications");
    brumlet_test::write_file(brumlet_test::appDirs().dataHome / "applications/a.desktop",
                             "[Desktop Entry]\nType=Application\nName=Alpha\nExec=a\n");
    apps_ = std::make_unique<DesktopApps>();
  }
  void TearDown() override {
    TerminalCards::setCustomTerminals({});
    TerminalCards::setAppNames({});
  }

  // No list of running applications is given: these tests hand add() an application themselves.
  // The model keeps a plain pointer to `apps_`, so it must not outlive the fixture.
  std::unique_ptr<ExtraTerminals> make() {
    BrumletKit::BmClient client(QString::fromStdString(bm_.tool().string()));
    return std::make_unique<ExtraTerminals>(client, nullptr, apps_.get());
  }

  brumlet_test::TempDir folder_;
  FakeBmTool bm_{folder_.path()};
  std::unique_ptr<DesktopApps> apps_;
};

TEST_F(Model, ListsFirstOccurrencesAndHandsThemToTheTerminalCards) {
  auto model = make();
  // The spy is connected before load(), so the signal cannot be missed.
  QSignalSpy ids(model.get(), &ExtraTerminals::idsChanged);
  bm_.answer(kList, {R"(["a", "b", "a"])"});
  model->load();
  ASSERT_TRUE(spinUntil([&] { return !ids.isEmpty(); }));
  EXPECT_EQ(model->ids(), (QStringList{"a", "b"}));
  EXPECT_EQ(TerminalCards::customTerminals(), (QSet<QString>{"a", "b"}));
  // "a" takes its name from the desktop entry, while "b" has none and falls back to its id.
  EXPECT_EQ(TerminalCards::appNames(), (QMap<QString, QString>{{"a", "Alpha"}, {"b", "b"}}));
  EXPECT_EQ(TerminalCards::displayName(u"a"_qs), "Alpha");

  // A failure first, then an empty list: everything cleared, the error too.
  bm_.answer(kList, {"", 1, "bm: boom\n"});
  model->load();
  ASSERT_TRUE(spinUntil([&] { return model->error() == "boom"; }));
  bm_.answer(kList, {"[]"});
  model->load();
  // The failure left "a" and "b" listed, so this wait can end only when the empty answer has been
  // applied.
  ASSERT_TRUE(spinUntil([&] { return model->ids().isEmpty(); }));
  EXPECT_EQ(model->error(), "");
  EXPECT_TRUE(TerminalCards::customTerminals().isEmpty());
  EXPECT_TRUE(TerminalCards::appNames().isEmpty());
}

TEST_F(Model, AFailureKeepsTheListAndShowsItsTextUntilTheNextSuccess) {
  // For a failed run the error is what bm wrote, without its "bm: " prefix and line end. The last
  // case exits with 0 but gives an object where a list is expected; more text may follow its
  // prefix, so the test compares beginnings.
  const struct Case {
    const char* name;
    FakeBmTool::Answer answer;
    QString error;
  } cases[] = {
      {"exit 1", {"", 1, "bm: boom\n"}, "boom"},
      {"refused id", {"", 1, "bm: a terminal id cannot begin with \"-\"\n"}, "a terminal id cannot begin with \"-\""},
      {"bad JSON", {"{\"not\": \"a list\"}"}, "Unexpected output from bm: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto model = make();
    bm_.answer(kList, {R"(["a"])"});
    model->load();
    ASSERT_TRUE(spinUntil([&] { return model->ids() == QStringList{"a"}; }));

    bm_.answer(added("x"), c.answer);
    model->add(RunningApp{.pid = 7, .bundleId = u"x"_qs, .name = u"x"_qs, .regular = true});
    ASSERT_TRUE(spinUntil([&] { return !model->error().isEmpty(); }));
    EXPECT_TRUE(model->error().startsWith(c.error)) << model->error().toStdString();
    EXPECT_EQ(model->ids(), QStringList{"a"});
    EXPECT_EQ(TerminalCards::customTerminals(), QSet<QString>{"a"});

    // The answer set for kList still stands, so this load succeeds. The ids are the same as
    // before, and only the cleared error shows that it finished.
    model->load();
    ASSERT_TRUE(spinUntil([&] { return model->error().isEmpty(); }));
    EXPECT_EQ(model->ids(), QStringList{"a"});
  }
}

TEST_F(Model, ABmThatHangsIsEndedAndSaidSo) {
  // The process itself sleeps, so ending it leaves nothing behind.
  const auto hung = folder_.path() / "hung-bm";
  brumlet_test::write_file(hung, "#!/bin/sh\nexec sleep 30\n", 0755);
  BrumletKit::BmClient client(QString::fromStdString(hung.string()));
  // Set before the client is handed to the model, so that the model's runs use it.
  client.timeout = 1;
  ExtraTerminals model(client, nullptr, nullptr);
  model.load();
  ASSERT_TRUE(spinUntil([&] { return !model.error().isEmpty(); }));
  EXPECT_EQ(model.error(), "bm did not respond in time.");
  EXPECT_TRUE(model.ids().isEmpty());
}

TEST_F(Model, AnApplicationWithoutAnIdIsNotAdded) {
  auto model = make();
  model->add(RunningApp{.pid = 7, .regular = true});
  // A run started after it and answered shows that nothing ran before it.
  bm_.answer(kList, {R"(["later"])"});
  model->load();
  ASSERT_TRUE(spinUntil([&] { return model->ids() == QStringList{"later"}; }));
  // Exactly one run, the later load: the add without an id never started bm.
  EXPECT_EQ(bm_.runs(), (std::vector<Argv>{kList}));
}

TEST_F(Model, OverlappingAnswersApplyInTheOrderTheyFinish) {
  auto model = make();
  // The last value delays the answer, so the add starts first but finishes second. The list goes
  // from "fast" to "slow", which shows that the order of starting does not count.
  bm_.answer(added("slow"), {R"(["slow"])", 0, "", 3.0});
  bm_.answer(kList, {R"(["fast"])"});
  model->add(RunningApp{.pid = 7, .bundleId = u"slow"_qs, .regular = true});
  model->load();
  ASSERT_TRUE(spinUntil([&] { return model->ids() == QStringList{"fast"}; }));
  ASSERT_TRUE(spinUntil([&] { return model->ids() == QStringList{"slow"}; })) << "the last to finish wins";
  EXPECT_EQ(TerminalCards::customTerminals(), QSet<QString>{"slow"});
}

TEST_F(Model, AnAnswerAfterTheModelIsGoneIsDropped) {
  auto model = make();
  bm_.answer(kList, {R"(["late"])", 0, "", 0.5});
  model->load();
  // Waits until bm has recorded the run, so the model is destroyed while its answer is still on
  // the way and not before the process began.
  ASSERT_TRUE(spinUntil([&] { return bm_.runs().size() == 1; }));
  model.reset();
  // A run as slow, started after it and answered, shows the dropped answer came first.
  const Argv later = {"--json", "version"};
  bm_.answer(later, {"{}", 0, "", 0.5});
  bool answered = false;
  QObject context;
  // The client is a temporary and is gone after this statement, yet its callback still arrives. It
  // is `context` that has to live until then, along with `answered`, which the callback writes to.
  BrumletKit::BmClient(QString::fromStdString(bm_.tool().string()))
      .run({u"version"_qs}, &context, [&answered](BrumletKit::BmClient::Result<QByteArray>) { answered = true; });
  ASSERT_TRUE(spinUntil([&] { return answered; }));
  // SetUp left the cards empty, so "late" here would mean that the dropped answer had still been
  // applied.
  EXPECT_TRUE(TerminalCards::customTerminals().isEmpty());
}

RunningApp app(pid_t pid, const char* id, const char* name, bool regular = true) {
  return RunningApp{.pid = pid, .bundleId = QString::fromUtf8(id), .name = QString::fromUtf8(name), .regular = regular};
}

// Each entry is there for a reason of its own. The first has an id that is otherwise offered and
// is left out only by its process id; "st" is left out only for not being a regular application.
// The ids with a leading hyphen, a line break, a tab or nothing at all are ones that cannot be
// added.
TEST(Candidates, NeverTheKnownTheUnsupportedTheListedOrWhatBmRefuses) {
  const pid_t self = ::getpid();
  const std::vector<RunningApp> running = {
      app(self, "urxvt", "this process"),
      app(10, "BrumletBar", "Brumlet"),
      app(11, "kitty", "kitty"),
      app(12, "gnome-terminal-server", "Terminal"),
      app(13, "sakura", "Sakura"),
      app(14, "com.apple.Terminal", "Terminal"),
      app(15, "dev.brumlet.app", "Brumlet"),
      app(16, "emacs", "Emacs"),
      app(17, "dev.warp.Warp-Stable", "Warp"),
      app(18, "st", "st", false),
      app(19, "listed", "Listed"),
      app(20, "-rf", "-rf"),
      app(21, "new\nline", "new line"),
      app(22, "", "nameless"),
      app(23, "tab\there", "tab"),
  };
  EXPECT_TRUE(ExtraTerminals::candidates(running, {u"listed"_qs}, self).empty());

  // The same list with one acceptable application added, to show that the empty result above does
  // not come from refusing everything. It shares its id with the first entry and differs from it
  // in the process id.
  std::vector<RunningApp> offered = running;
  offered.push_back(app(30, "urxvt", "URxvt"));
  const auto got = ExtraTerminals::candidates(offered, {u"listed"_qs}, self);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].pid, 30);
}

TEST(Candidates, SortedByNameAsPlainTextKeepingTheSystemsOrderForEqualNames) {
  // By character code the names order as "", "B", "a", "a", "b", because capitals come before
  // small letters. That gives 5, 3, 2, 4, 1: the two named "a" stay in the order given, and an
  // empty name is still offered as long as there is an id. The own process id of 0 matches none of
  // them.
  const auto got = ExtraTerminals::candidates(
      {app(1, "b1", "b"), app(2, "a1", "a"), app(3, "B1", "B"), app(4, "a2", "a"), app(5, "e", "")}, {}, 0);
  std::vector<pid_t> pids;
  for (const RunningApp& a : got) pids.push_back(a.pid);
  EXPECT_EQ(pids, (std::vector<pid_t>{5, 3, 2, 4, 1}));
}

}  // namespace
}  // namespace BrumletBar::settings
