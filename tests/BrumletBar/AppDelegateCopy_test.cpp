// The delegate's copy roads offscreen, over a fake bm that answers by its
// argument line and logs every run: what lands on the clipboard, the notice
// and where it is shown, the failure reports, the bm runs of every road, and
// the picker shortcut. The HUD, the overlays, the setup window, the picker
// and the application in front are doubles.
#include "BrumletBar/AppDelegate.hpp"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutex>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BrumletBar/seams/WindowMatcher.hpp"

#include "tests/BrumletBar/rig/LogCapture.hpp"

#include <QDBusConnection>

#include "BrumletBar/desktop/FrontApp.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/PresentationMode.hpp"
#include "tests/app/BrumletKit/FakeBm.hpp"

namespace {

using BrumletBar::AppDelegate;
using BrumletBar::FrontApplication;
using BrumletKit::OutputMode;
using BrumletKit::PresentationMode;
using brumlet_test::spinUntil;
using brumlet_test::write_file;

// ---- Doubles ----

struct Shown {
  QString text;
  bool isError = false;
  // How long the notice asks to stay up. It is compared exactly, so the same text for 1.2 and for
  // 1.8 seconds counts as two different notices.
  double seconds = 0;
  bool operator==(const Shown&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `Shown`. A failed comparison then prints {"text", plain, 1.2} instead of raw bytes.
void PrintTo(const Shown& s, std::ostream* os) {
  *os << "{\"" << s.text.toStdString() << "\", " << (s.isError ? "error" : "plain") << ", " << s.seconds << "}";
}

// What the doubles record and what they answer, in one value owned by the fixture. The doubles
// hold references into it, so `screen_ = {}` clears it in place and they go on writing to the same
// object; it must outlive the delegate that owns them.
struct Screen {
  std::vector<Shown> hud;
  std::vector<Shown> island;
  std::vector<Shown> edge;
  int islandToggles = 0;
  int edgeToggles = 0;
  int setupShown = 0;
  int pickerShown = 0;
  int pickerOrderedOut = 0;
  // Set by a test alone: the picker double counts `show` and `orderOut` but does not change this
  // flag.
  bool pickerVisible = false;
  bool islandHidden = false;  // over a full-screen application
  bool edgeHidden = false;
  std::vector<QString> clipboard;  // every write, in order
};

class FakeHud : public BrumletBar::MessageSurface {
 public:
  explicit FakeHud(Screen& s) : s_(s) {}
  void show(const QString& text, bool isError, double seconds) override { s_.hud.push_back({text, isError, seconds}); }

 private:
  Screen& s_;
};

// One double for both overlays: the references given to the constructor decide whether it records
// as the island or as the edge. Toggles and toasts are recorded; the other calls it receives leave
// no trace.
class FakePresenter : public BrumletBar::Presenter {
 public:
  FakePresenter(std::vector<Shown>& toasts, int& toggles, bool& hidden)
      : toasts_(toasts), toggles_(toggles), hidden_(hidden) {}
  void show(bool) override {}
  void collapse() override {}
  void orderOut() override {}
  void toggle() override { ++toggles_; }
  void toast(const QString& text, bool isError, double seconds) override { toasts_.push_back({text, isError, seconds}); }
  // Reads through the reference at the time of the call, so a test can change the answer after the
  // overlay was built.
  bool isHiddenOverFullScreen() const override { return hidden_; }
  void update(const BrumletKit::MenuState&, const std::optional<QString>&) override {}
  void preload() override {}
  void applySize() override {}
  void resetPosition() override {}
  void applyCaptureSharing() override {}

 private:
  std::vector<Shown>& toasts_;
  int& toggles_;
  bool& hidden_;
};

// Counts `show` alone. A call of `showIfNeeded` is not recorded, so `setupShown` stays zero unless
// the window is asked for outright.
class FakeOnboarding : public BrumletBar::SetupSurface {
 public:
  explicit FakeOnboarding(Screen& s) : s_(s) {}
  void show() override { ++s_.setupShown; }
  void showIfNeeded() override {}

 private:
  Screen& s_;
};

// Stands in for the picker panel: visibility is answered from the screen record, and requests to
// show or put it away are counted there. The close callback is dropped, so nothing here can
// simulate the user closing the panel.
class FakePicker : public BrumletBar::PickerSurface {
 public:
  explicit FakePicker(Screen& s) : s_(s) {}
  bool isPanelVisible() const override { return s_.pickerVisible; }
  void show() override { ++s_.pickerShown; }
  void orderOut() override { ++s_.pickerOrderedOut; }
  void setOnClose(std::function<void()>) override {}
  void applyCaptureSharing() override {}

 private:
  Screen& s_;
};

/// A desktop that grants every shortcut.
class FreeKeys : public BrumletBar::HotKeys::Backend {
 public:
  // Every shortcut is granted but none ever fires from here; the tests call `copyLatest` and
  // `pick` directly instead.
  bool grab(std::uint32_t, const BrumletKit::HotKeyCombo&) override { return true; }
  void release(std::uint32_t) override {}
};

// Answers with whatever `app` holds when it is asked; empty means no application in front. The
// delegate gets a pointer to it, so a test may set `app` after `start`.
class FakeFront : public BrumletBar::FrontApp {
 public:
  std::optional<FrontApplication> app;
  std::optional<FrontApplication> front() override { return app; }
};

// Without a name the executable serves as both, so application("kitty") is also named "kitty". The
// two numbers are the same for each application, so they cannot tell two of them apart.
FrontApplication application(const QString& executable, const QString& name = {}) {
  return {4242, executable, name.isEmpty() ? executable : name, 77};
}

// ---- bm's records ----

struct Row {
  // The last two arguments default to none: a row built without them has no text to copy and says
  // nothing about a screen.
  Row(std::int64_t id, QString session, QString cmd, std::optional<int> exit,
      std::optional<QString> markdown = std::nullopt, std::optional<bool> screen = std::nullopt)
      : id(id), session(std::move(session)), cmd(std::move(cmd)), exit(exit), markdown(std::move(markdown)),
        screen(screen) {}
  std::int64_t id;
  QString session;
  QString cmd;
  std::optional<int> exit;  // none: still running
  std::optional<QString> markdown;
  // True on the editor rows, whose running snapshot the tests expect to be passed over; none
  // leaves the key out of the JSON.
  std::optional<bool> screen;
};

// Builds a command record as the fake prints it, deriving times from the id: id 3 with exit 0
// starts at 3000 ms, ends at 3500 ms and reads "exit 0", so a higher id is a later command. A row
// without an exit code is "running". The line counts are fixed at one, which is why the expected
// notices for a single command say "1 line" whatever its text.
QJsonObject json(const Row& r) {
  QJsonObject o{{"id", qint64(r.id)},        {"session", r.session},
                {"cmd", r.cmd},              {"cwd", "/src"},
                {"status", r.exit ? "completed" : "running"},
                {"status_text", r.exit ? u"exit %1"_qs.arg(*r.exit) : u"running"_qs},
                {"started_at_ms", qint64(1000 * r.id)},
                {"bytes", 6},                {"has_output", true},
                {"original_lines", 1},       {"kept_lines", 1}};
  // A running command has neither key, rather than a null or zero value that could be read as a
  // finished one.
  if (r.exit) {
    o["exit_code"] = *r.exit;
    o["ended_at_ms"] = qint64(1000 * r.id + 500);
  }
  // Optional values that are none are likewise left out, so the reader meets a missing key and not
  // a null.
  if (r.markdown) o["markdown"] = *r.markdown;
  if (r.screen) o["screen"] = *r.screen;
  return o;
}

std::string one(const Row& r) { return QJsonDocument(json(r)).toJson(QJsonDocument::Compact).toStdString(); }

// Keeps the order it is given. Where the ids differ, the tests pass the newest command first.
std::string list(const std::vector<Row>& rows) {
  QJsonArray a;
  for (const Row& r : rows) a << json(r);
  return QJsonDocument(a).toJson(QJsonDocument::Compact).toStdString();
}

struct Session {
  Session(QString id, QString terminal, std::vector<Row> running = {})
      : id(std::move(id)), terminal(std::move(terminal)), running(std::move(running)) {}
  QString id;
  QString terminal;
  // Commands the session listing itself reports as running. They let a copy find a running command
  // even when the recent listing has failed.
  std::vector<Row> running;
};

// The tty is made from the id, so a window matcher that answers "/dev/pts/s1" points at session
// s1. Process id and start time are equal in each entry and cannot decide between sessions.
std::string sessions(const std::vector<Session>& all) {
  QJsonArray a;
  for (const Session& s : all) {
    QJsonArray running;
    for (const Row& r : s.running) running << json(r);
    a << QJsonObject{{"id", s.id},           {"short_id", s.id},       {"pid", 100},     {"tty", "/dev/pts/" + s.id},
                     {"terminal", s.terminal}, {"started_at_ms", 1}, {"running", running}};
  }
  return QJsonDocument(a).toJson(QJsonDocument::Compact).toStdString();
}

// ---- A fake bm that answers by its argument line ----

class RoutedBm {
 public:
  // Each run first appends its argument line to `calls`, then sources the file named after that
  // line's MD5, if there is one. The routed texts end the shell themselves, so the last two lines
  // run just for arguments no test has routed, which then fail with status 1. Logging comes before
  // the lookup, so a run that hangs or is killed is listed as well.
  RoutedBm() {
    fake_.script(
        "d=$(dirname \"$0\")\n"
        "printf '%s\\n' \"$*\" >> \"$d/calls\"\n"
        "k=$(printf '%s' \"$*\" | md5sum | cut -c1-32)\n"
        "[ -f \"$d/$k.sh\" ] && . \"$d/$k.sh\"\n"
        "echo \"bm: unexpected $*\" >&2\n"
        "exit 1\n");
  }

  /// `args` (joined by blanks) prints `out` and `err` and exits with `status`.
  void on(const std::string& args, const std::string& out, int status = 0, const std::string& err = "") {
    // The reply goes through files and `cat`, so JSON with quotes or non-ASCII text needs no shell
    // escaping.
    const std::string k = key(args);
    write_file(fake_.path(k + ".out"), out);
    write_file(fake_.path(k + ".err"), err);
    // Written last: the script is what makes the route exist, so a run that finds it also finds
    // the two files it prints.
    shell(args, "cat \"$d/" + k + ".err\" >&2; cat \"$d/" + k + ".out\"; exit " + std::to_string(status) + "\n");
  }
  /// `args` runs the shell text `body` (with $d the fake's folder).
  void shell(const std::string& args, const std::string& body) { write_file(fake_.path(key(args) + ".sh"), body); }

  BrumletKit::BmClient client() const { return fake_.client(); }
  std::string folder() const { return fake_.folder().toStdString(); }

  /// The runs of the copy roads so far, in order (the start-up's own runs left out).
  QStringList copyCalls() const {
    QFile file(fake_.folder() + "/calls");
    // The log appears with the first run, so a file that cannot be opened means an empty list.
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList calls;
    // The prefixes separate a copy's runs from the menu's refresh, which asks for `--list 100` and
    // for `sessions` without `--all`. The blank after 60 is part of the match.
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
      if (line.startsWith(u"--json --list 60 ") || line.startsWith(u"--json sessions --all") ||
          line.startsWith(u"--json --id ") || line.startsWith(u"--json --running ") ||
          line.startsWith(u"--json --global "))
        calls << line;
    return calls;
  }

 private:
  // Has to give the same name as `md5sum | cut -c1-32` in the script: 32 lower-case hex digits
  // over the argument line without a trailing newline. If the two differed, no route would be
  // found.
  static std::string key(const std::string& args) {
    return QCryptographicHash::hash(QByteArray::fromStdString(args), QCryptographicHash::Md5).toHex().toStdString();
  }
  brumlet_test::FakeBm fake_;
};


// ---- The fixture ----

class CopyRoads : public testing::Test {
 protected:
  std::optional<brumlet_test::LogCapture> log_;
  void SetUp() override {
    log_.emplace();
  }
  void TearDown() override {
    // The delegate goes before the log capture, so what it logs while being destroyed is still
    // caught.
    delegate_.reset();
    log_.reset();
  }

  /// Starts the delegate in `mode`, with doubles for everything it shows.
  void start(PresentationMode mode = PresentationMode::menuBar, bool withSetupWindow = true) {
    // A test may call `start` once per case. The old delegate has to go first, because it was
    // given a raw pointer to the defaults that are replaced below, and its client runs the old
    // fake.
    delegate_.reset();
    bm_ = std::make_unique<RoutedBm>();
    defaults_ = BrumletKit::Defaults::inMemory();
    // The mode reaches the delegate through the defaults alone, so it is saved before the delegate
    // is built.
    mode.save(*defaults_);
    AppDelegate::Wiring parts;
    parts.defaults = defaults_.get();
    BrumletKit::BmClient client = bm_->client();
    // Copied at this moment: a test that wants another limit sets `bmTimeout_` before it calls
    // `start`.
    client.timeout = bmTimeout_;
    // The lambda keeps its own copy of the client, so a lookup gives the same answer even after a
    // test has spoiled the file behind it.
    parts.locate = [client] { return std::optional(client); };
    // Handed over once. The pointer is null afterwards, so the next `start` leaves the wiring's
    // own matcher in place unless the test sets a new one.
    if (matcher_) parts.windowMatch = std::move(matcher_);
    parts.hud = std::make_unique<FakeHud>(screen_);
    parts.front = &front_;
    parts.setClipboard = [this](const QString& text) { screen_.clipboard.push_back(text); };
    parts.hasTray = [] { return true; };
    parts.makeIsland = [this](AppDelegate&) {
      return std::make_unique<FakePresenter>(screen_.island, screen_.islandToggles, screen_.islandHidden);
    };
    parts.makeEdge = [this](AppDelegate&) {
      return std::make_unique<FakePresenter>(screen_.edge, screen_.edgeToggles, screen_.edgeHidden);
    };
    if (withSetupWindow) {
      parts.makeOnboarding = [this](const BrumletKit::BmClient&) { return std::make_unique<FakeOnboarding>(screen_); };
    } else {
      // A null surface stands for a desktop without a setup window; the delegate then has to put
      // its message in a notice.
      parts.makeOnboarding = [](const BrumletKit::BmClient&) -> std::unique_ptr<BrumletBar::SetupSurface> {
        return nullptr;
      };
    }
    parts.makePicker = [this](AppDelegate&) { return std::make_unique<FakePicker>(screen_); };
    parts.hasNotch = [] { return false; };
    parts.hotKeys = std::make_unique<BrumletBar::HotKeys>(std::make_unique<FreeKeys>());
    // A connection looked up by a name that was never opened is a disconnected one, so no desktop
    // notification leaves the test.
    parts.makeNotifier = [](BrumletBar::Notifier::CopyAction copy) {
      return std::make_unique<BrumletBar::Notifier>(std::move(copy), QDBusConnection(u"no bus"_qs));
    };
    parts.status = std::make_unique<BrumletBar::StatusItemController>();
    // Borrowed before the ownership moves into the delegate, and valid until that delegate is
    // destroyed.
    status_ = parts.status.get();
    delegate_ = std::make_unique<AppDelegate>(std::move(parts));
    delegate_->applicationDidFinishLaunching();
    ASSERT_TRUE(delegate_->bm());
  }

  // The setup window counts as a notice, because one failure is answered by opening it and nothing
  // else. The clipboard does not count, so a test can wait for a failure that copies nothing.
  bool anythingShown() const {
    return !screen_.hud.empty() || !screen_.island.empty() || !screen_.edge.empty() || screen_.setupShown > 0;
  }
  // Copies finish asynchronously, so tests wait here before they look at the results. They read
  // the clipboard straight afterwards, which needs the delegate to write it before it shows the
  // notice.
  void waitForNotice() { ASSERT_TRUE(spinUntil([&] { return anythingShown(); })) << "no notice"; }

  /// The status menu's problem line, as its first entry shows it.
  std::string problemLine() {
    const QStringList titles = status_->renderedTitles();
    // Empty for a menu without entries and for one whose first entry is no problem, so waiting for
    // an empty string means waiting until the problem is gone.
    return titles.isEmpty() || !titles[0].startsWith(u"Not up to date") ? "" : titles[0].toStdString();
  }

  std::unique_ptr<RoutedBm> bm_;
  double bmTimeout_ = 10;  ///< seconds a fake run may take
  std::unique_ptr<BrumletBar::WindowMatcher> matcher_;  ///< the next start's exact-window matcher, if set
  BrumletBar::StatusItemController* status_ = nullptr;
  FakeFront front_;
  Screen screen_;
  std::unique_ptr<BrumletKit::Defaults> defaults_;
  // Declared last and so destroyed first: it holds pointers to members above it, and its doubles
  // write into `screen_`.
  std::unique_ptr<AppDelegate> delegate_;
};

// These lines have to match the delegate's arguments word for word. The fake looks them up by
// hash, so another order or one more blank ends in its "unexpected" answer.
const std::string kRecent = "--json --list 60 --global";
const std::string kSessions = "--json sessions --all";
const std::string kLatest = "--json --global --mode smart";
// byId(99, "full") gives "--json --id 99 --mode full", the stored record of a command; `runningId`
// asks for the snapshot of one that has not ended.
std::string byId(std::int64_t id, const char* mode = "smart") {
  return "--json --id " + std::to_string(id) + " --mode " + mode;
}
std::string runningId(std::int64_t id, const char* mode = "smart") {
  return "--json --running --id " + std::to_string(id) + " --mode " + mode;
}

QStringList calls(std::initializer_list<std::string> lines) {
  QStringList out;
  for (const std::string& l : lines) out << QString::fromStdString(l);
  return out;
}

// ---- Copy latest with a recorded terminal in front ----

TEST_F(CopyRoads, CopyLatestTakesTheFrontTerminalsCardAndNamesItWhenSeveralAreOpen) {
  struct Case {
    std::string name;
    std::vector<Session> sessions;
    std::vector<Row> recent;
    // The id expected in the fetch; `reply` is what the fake answers to it.
    std::int64_t fetched;
    Row reply;
    Shown notice;
  };
  const Row hello{1, u"s1"_qs, u"echo hello"_qs, 0, u"hello"_qs};
  const Row ls{2, u"s1"_qs, u"ls /nonexistent"_qs, 2, u"ls: no such file"_qs};
  const Row interrupted{3, u"s1"_qs, u"sleep 100"_qs, 130, u"^C"_qs};
  // Has the same id as `hello` but belongs to the other session, so it is the terminal name at the
  // end of the notice that shows which card was taken.
  const Row other{1, u"s2"_qs, u"make"_qs, 0, u"built"_qs};
  // The exit code decides the look of the notice: 0 gives ✓, 2 gives ✗ and an error, and 130,
  // which a shell reports after an interrupt (128 + signal 2), gives – and stays plain. The
  // terminal's name is added in the case with two sessions and left out with one.
  const std::vector<Case> cases = {
      {"one_open_card", {{"s1", "kitty"}}, {hello}, 1, hello, {"✓ echo hello · exit 0 · 1 line", false, 1.2}},
      {"two_open_cards",
       {{"s1", "kitty"}, {"s2", "ghostty"}},
       {hello, other},
       1,
       hello,
       {"✓ echo hello · exit 0 · 1 line · kitty", false, 1.2}},
      {"failed", {{"s1", "kitty"}}, {ls}, 2, ls, {"✗ ls /nonexistent · exit 2 · 1 line", true, 1.2}},
      {"interrupted_is_plain",
       {{"s1", "kitty"}},
       {interrupted},
       3,
       interrupted,
       {"– sleep 100 · exit 130 · 1 line", false, 1.2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen_ = {};
    start();
    front_.app = application(u"kitty"_qs);
    // Routes come after `start`, since `start` makes a new fake with none.
    bm_->on(kRecent, list(c.recent));
    bm_->on(kSessions, sessions(c.sessions));
    bm_->on(byId(c.fetched), one(c.reply));
    delegate_->copyLatest();
    waitForNotice();
    EXPECT_EQ(screen_.clipboard, std::vector<QString>{*c.reply.markdown});
    EXPECT_EQ(screen_.hud, std::vector<Shown>{c.notice});
    // Two listings and a single fetch: a second fetch, or one in the running form, would fail here
    // although the clipboard is right.
    EXPECT_EQ(bm_->copyCalls(), calls({kRecent, kSessions, byId(c.fetched)}));
  }
}

TEST_F(CopyRoads, RunningCardGivesItsOutputSoFarUnlessTheSnapshotIsUseless) {
  struct Case {
    std::string name;
    Row running;
    std::vector<Row> finished;   // of the same session
    // The argument line whose answer should reach the clipboard. If it is not the snapshot's, it
    // is also the one further run expected after it.
    std::string copiedFrom;
    QString copied;
  };
  const Row build{8, u"s1"_qs, u"npm run dev"_qs, std::nullopt, u"so far"_qs};
  const Row vim{8, u"s1"_qs, u"vim notes.txt"_qs, std::nullopt, u"screen"_qs, true};
  const Row earlier{4, u"s1"_qs, u"make"_qs, 0, u"built"_qs};
  // The snapshot of command 8 is asked for in each case. The build's text is used. The editor's is
  // passed over: command 4 of the same session is fetched if it exists, otherwise 8 again without
  // `--running`.
  const std::vector<Case> cases = {
      {"snapshot_used", build, {earlier}, runningId(8), u"so far"_qs},
      {"editor_falls_back_to_newest_finished", vim, {earlier}, byId(4), u"built"_qs},
      {"editor_without_finished_takes_its_own_id", vim, {}, byId(8), u"vim record"_qs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen_ = {};
    start();
    front_.app = application(u"kitty"_qs);
    // The running command is put first, as the newest one.
    std::vector<Row> recent{c.running};
    recent.insert(recent.end(), c.finished.begin(), c.finished.end());
    bm_->on(kRecent, list(recent));
    bm_->on(kSessions, sessions({{"s1", "kitty"}}));
    bm_->on(runningId(8), one(c.running));
    bm_->on(byId(4), one(earlier));
    // Same id, different text: `--running --id 8` prints "screen" and `--id 8` prints "vim
    // record", so the clipboard tells which of the two was used.
    Row vimRecord = vim;
    vimRecord.markdown = u"vim record"_qs;
    bm_->on(byId(8), one(vimRecord));
    delegate_->copyLatest();
    waitForNotice();
    EXPECT_EQ(screen_.clipboard, std::vector<QString>{c.copied});
    QStringList expected = calls({kRecent, kSessions, runningId(8)});
    // A fallback adds exactly one run after the snapshot; when the snapshot is used, three runs
    // are the whole list.
    if (c.copiedFrom != runningId(8)) expected << QString::fromStdString(c.copiedFrom);
    EXPECT_EQ(bm_->copyCalls(), expected);
  }
}

TEST_F(CopyRoads, CopyLatestFailuresRowByRow) {
  struct Case {
    std::string name;
    FrontApplication front;
    // Sets up the fake's answers. It takes the fake as an argument because each case gets a new
    // one from `start`.
    std::function<void(RoutedBm&)> routes;
    QStringList calls;
    std::vector<QString> clipboard;
    std::vector<Shown> hud;
    int setupShown = 0;
  };
  const Row make{5, u"s1"_qs, u"make"_qs, std::nullopt, u"compiling"_qs};
  const Row done{3, u"s2"_qs, u"ls"_qs, 0, u"a b"_qs};
  const Row tmuxPane{6, u"s3"_qs, u"cargo test"_qs, 0, u"ok"_qs};
  const QString notRecorded =
      u"kitty: none of its open windows is recorded. A tab opened before Brumlet was set up isn't: open a new tab, "
      u"or run `exec $SHELL` in it."_qs;
  const std::vector<Case> cases = {
      {"recent_failing_copy_goes_on",
       application(u"kitty"_qs),
       [&](RoutedBm& bm) {
         // The recent listing fails, but the session listing still names command 5 as running,
         // which is enough to copy it without an error notice.
         bm.on(kRecent, "", 1, "bm: database is locked");
         bm.on(kSessions, sessions({{"s1", "kitty", {make}}}));
         bm.on(runningId(5), one(make));
       },
       calls({kRecent, kSessions, runningId(5)}),
       {u"compiling"_qs},
       {{"… make · running · 1 line", false, 1.2}}},
      {"sessions_failing_newest_anywhere",
       application(u"kitty"_qs),
       [&](RoutedBm& bm) {
         // Without the session listing no command can be tied to the front terminal, so the copy
         // takes the newest one anywhere through `--global`.
         bm.on(kRecent, list({done}));
         bm.on(kSessions, "", 1, "bm: database is locked");
         bm.on(kLatest, one(done));
       },
       calls({kRecent, kSessions, kLatest}),
       {u"a b"_qs},
       {{"✓ ls · exit 0 · 1 line", false, 1.2}}},
      {"no_commands_yet",
       application(u"kitty"_qs),
       [&](RoutedBm& bm) {
         // Session s1 belongs to the terminal in front, but the one finished command is from s2.
         // Nothing is fetched from the other terminal, and the notice is plain since nothing went
         // wrong.
         bm.on(kRecent, list({done}));
         bm.on(kSessions, sessions({{"s1", "kitty"}, {"s2", "ghostty"}}));
       },
       calls({kRecent, kSessions}),
       {},
       {{"kitty: no command has finished in its recorded windows yet.", false, 3}}},
      {"not_recorded",
       application(u"kitty"_qs),
       [&](RoutedBm& bm) {
         // The sessions include none of the front terminal's, so this is an error with advice,
         // shown for 6 seconds instead of 3.
         bm.on(kRecent, list({done}));
         bm.on(kSessions, sessions({{"s2", "ghostty"}}));
       },
       calls({kRecent, kSessions}),
       {},
       {{notRecorded, true, 6}}},
      {"nothing_recorded_opens_setup",
       application(u"kitty"_qs),
       [&](RoutedBm& bm) {
         // An empty session list leads on to the `--global` fetch, and its "nothing recorded yet"
         // opens the setup window. The HUD stays empty, so the message is not given twice.
         bm.on(kRecent, "", 1, "bm: nothing recorded yet (run bm setup)");
         bm.on(kSessions, "[]");
         bm.on(kLatest, "", 1, "bm: nothing recorded yet (run bm setup)");
       },
       calls({kRecent, kSessions, kLatest}),
       {},
       {},
       1},
      {"emacs_in_front",
       application(u"emacs"_qs),
       [&](RoutedBm& bm) {
         // A command from another terminal exists but is not copied: the user is told why this
         // application has none.
         bm.on(kRecent, list({done}));
         bm.on(kSessions, sessions({{"s2", "ghostty"}}));
       },
       calls({kRecent, kSessions}),
       {},
       {{"Emacs isn't recorded: Brumlet doesn't record Warp, JetBrains IDE terminals or Emacs terminals. Use "
         "Ghostty, GNOME Terminal, Konsole, kitty, WezTerm, Alacritty, or the terminal of VS Code, Cursor or Zed.",
         true, 6}}},
      {"emacs_with_a_recorded_tmux_pane",
       application(u"emacs"_qs, u"GNU Emacs"_qs),
       [&](RoutedBm& bm) {
         // The same application in front, but a tmux session is recorded. Its command is taken
         // instead of the refusal, and the notice ends in "tmux" to say where the text came from.
         bm.on(kRecent, list({tmuxPane}));
         bm.on(kSessions, sessions({{"s3", "tmux"}}));
         bm.on(byId(6), one(tmuxPane));
       },
       calls({kRecent, kSessions, byId(6)}),
       {u"ok"_qs},
       {{"✓ cargo test · exit 0 · 1 line · tmux", false, 1.2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen_ = {};
    start();
    front_.app = c.front;
    c.routes(*bm_);
    delegate_->copyLatest();
    waitForNotice();
    EXPECT_EQ(bm_->copyCalls(), c.calls);
    EXPECT_EQ(screen_.clipboard, c.clipboard);
    EXPECT_EQ(screen_.hud, c.hud);
    // Zero by default, so this also checks that the other failures do not open the setup window.
    EXPECT_EQ(screen_.setupShown, c.setupShown);
  }
}

TEST_F(CopyRoads, OtherApplicationInFrontCopiesTheNewestCommandAnywhere) {
  struct Case {
    std::string name;
    std::optional<FrontApplication> front;
    std::vector<Row> recent;
    QStringList calls;
    QString copied;
  };
  const Row done{3, u"s2"_qs, u"ls"_qs, 0, u"a b"_qs};
  const Row tail{9, u"s2"_qs, u"npm run dev"_qs, std::nullopt, u"log so far"_qs};
  const Row vim{9, u"s2"_qs, u"vim x"_qs, std::nullopt, u"screen"_qs, true};
  // With no terminal in front the session listing is not asked for. A finished newest command is
  // fetched through `--global`. A running one, id 9, is asked for its snapshot first, and just the
  // editor's snapshot leads on to `--global`, which answers with command 3.
  const std::vector<Case> cases = {
      {"browser", application(u"firefox"_qs), {done}, calls({kRecent, kLatest}), u"a b"_qs},
      {"no_front_application", std::nullopt, {done}, calls({kRecent, kLatest}), u"a b"_qs},
      {"newest_still_runs", application(u"firefox"_qs), {tail, done}, calls({kRecent, runningId(9)}),
       u"log so far"_qs},
      {"newest_runs_an_editor", application(u"firefox"_qs), {vim, done}, calls({kRecent, runningId(9), kLatest}),
       u"a b"_qs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen_ = {};
    start();
    front_.app = c.front;
    bm_->on(kRecent, list(c.recent));
    bm_->on(kLatest, one(done));
    // In the two cases that ask for this route the first recent row is the running one. In the
    // others the route stays unused, and the call list would show a run of it.
    bm_->on(runningId(9), one(c.recent.front()));
    delegate_->copyLatest();
    waitForNotice();
    EXPECT_EQ(bm_->copyCalls(), c.calls);
    EXPECT_EQ(screen_.clipboard, std::vector<QString>{c.copied});
  }
}

TEST_F(CopyRoads, NothingSetUpWithoutASetupWindowStillSaysWhy) {
  start(PresentationMode::menuBar, /*withSetupWindow=*/false);
  bm_->on(byId(1), "", 1, "bm: nothing recorded yet (run bm setup)");
  delegate_->copy(1, OutputMode::smart);
  waitForNotice();
  // The tool's own "bm: " prefix is replaced by "Brumlet: ". With a setup window this kind of
  // failure opens it instead, as the row-by-row test expects.
  EXPECT_EQ(screen_.hud, (std::vector<Shown>{{"Brumlet: nothing recorded yet (run bm setup)", true, 3}}));
}

TEST_F(CopyRoads, BmGoneBadAfterTheStartIsSaidAndNamedInTheMenu) {
  const std::string notFound = "The bm command-line tool was not found.";
  // A file that lost its execute permission and a file that is gone are expected to read the same
  // to the user: the tool was not found.
  const struct {
    const char* name;
    std::function<void(const std::string& bm)> spoil;
  } cases[] = {
      {"not executable", [](const std::string& bm) { std::filesystem::permissions(bm, std::filesystem::perms::owner_read); }},
      {"removed", [](const std::string& bm) { std::filesystem::remove(bm); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    // The start-up's refresh meets a fake without routes, so a problem line is certain to appear.
    // Waiting for it keeps that late failure from landing after the refresh below and bringing the
    // line back.
    ASSERT_TRUE(spinUntil([&] { return problemLine() != ""; })) << "the start-up's refresh over the fake";
    // The two runs a menu refresh needs; with both answered, the problem line goes away.
    bm_->on("--json sessions", "[]");
    bm_->on("--json --list 100 --global", "[]");
    delegate_->refresh();
    ASSERT_TRUE(spinUntil([&] { return problemLine() == ""; }));
    // This loop does not reset the whole screen, and the previous case's notice would end the next
    // `waitForNotice` at once.
    screen_.hud.clear();

    c.spoil(bm_->folder() + "/bm");
    front_.app = application(u"kitty"_qs);
    delegate_->copyLatest();
    waitForNotice();
    EXPECT_EQ(screen_.hud, (std::vector<Shown>{{QString::fromStdString("Brumlet: " + notFound), true, 3}}));
    EXPECT_TRUE(screen_.clipboard.empty());
    // The menu is waited for separately, as its line may change after the notice is shown.
    EXPECT_TRUE(spinUntil([&] { return problemLine() == "Not up to date: " + notFound; })) << problemLine();
  }
}

// The exact-window question is asked when the shortcut fires, beside the bm
// runs, and only for a recorded terminal; its answer counts whether it comes
// before or after the listings.
class HeldMatcher : public BrumletBar::WindowMatcher {
 public:
  HeldMatcher(std::optional<QString> tty, bool hold, int& asked) : tty_(std::move(tty)), hold_(hold), asked_(asked) {}
  // Counts the question before anything else, so the count is right while the answer is still
  // held. Without `hold` the callback runs before this returns, which gives the earliest possible
  // answer.
  void frontTTY(const QString&, pid_t, std::uint32_t, QObject*, Answer done) override {
    ++asked_;
    if (!hold_) return done(tty_);
    held_ = std::move(done);
  }
  bool holding() const { return bool(held_); }
  // The stored callback is emptied before it is called, so `holding` is already false while the
  // delegate handles the answer, and one answer cannot be given twice. Needs an answer to be held.
  void release() { std::exchange(held_, nullptr)(tty_); }

 private:
  std::optional<QString> tty_;
  bool hold_;
  int& asked_;
  Answer held_;
};

TEST_F(CopyRoads, TheFrontWindowIsAskedAtThePressAndItsAnswerWaitedFor) {
  struct Case {
    std::string name;
    FrontApplication front;
    std::optional<QString> tty;
    // Passed to the matcher as `hold`: the answer then waits until the test releases it.
    bool answerAfterTheListings;
    int asked;
    QStringList calls;
    QString copied;
  };
  const Row inS1{1, u"s1"_qs, u"echo one"_qs, 0, u"one"_qs};
  const Row inS2{2, u"s2"_qs, u"echo two"_qs, 0, u"two"_qs};
  // Both sessions belong to the same terminal application and command 2 is the newer one. The tty
  // of s1 therefore has to pick command 1, whether it comes early or late; with no tty the newest,
  // command 2, is taken. The last two applications must not cause a question.
  const std::vector<Case> cases = {
      {"answered_at_once", application(u"kitty"_qs), u"/dev/pts/s1"_qs, false, 1,
       calls({kRecent, kSessions, byId(1)}), u"one"_qs},
      {"answered_after_the_listings", application(u"kitty"_qs), u"/dev/pts/s1"_qs, true, 1,
       calls({kRecent, kSessions, byId(1)}), u"one"_qs},
      {"no_answer_takes_the_most_recent_window", application(u"kitty"_qs), std::nullopt, true, 1,
       calls({kRecent, kSessions, byId(2)}), u"two"_qs},
      {"browser_is_not_asked", application(u"firefox"_qs), u"/dev/pts/s1"_qs, false, 0, calls({kRecent, kLatest}),
       u"two"_qs},
      {"unrecordable_terminal_is_not_asked", application(u"emacs"_qs), u"/dev/pts/s1"_qs, false, 0,
       calls({kRecent, kSessions}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen_ = {};
    int asked = 0;
    auto matcher = std::make_unique<HeldMatcher>(c.tty, c.answerAfterTheListings, asked);
    // Kept for calling `release` once the delegate owns the matcher.
    HeldMatcher* matching = matcher.get();
    matcher_ = std::move(matcher);
    start();
    front_.app = c.front;
    bm_->on(kRecent, list({inS2, inS1}));
    bm_->on(kSessions, sessions({{"s1", "kitty"}, {"s2", "kitty"}}));
    bm_->on(byId(1), one(inS1));
    bm_->on(byId(2), one(inS2));
    bm_->on(kLatest, one(inS2));
    delegate_->copyLatest();
    // Checked without waiting: the question has to be asked inside `copyLatest`, before another
    // window can come to the front.
    EXPECT_EQ(asked, c.asked) << "asked when the shortcut fired";
    if (c.answerAfterTheListings) {
      // Two lines in the log show that both listings have started, not that they were answered,
      // because the fake logs before it replies. The delay that follows gives the replies time to
      // arrive.
      ASSERT_TRUE(spinUntil([&] { return bm_->copyCalls().size() == 2; }));
      // The listings' answer reaches the delegate before the window's does.
      QTimer::singleShot(200, [matching] { matching->release(); });
      ASSERT_TRUE(spinUntil([&] { return !matching->holding(); }));
      // The fetch by id can start at the release at the earliest, so text on the clipboard here
      // would mean the delegate did not wait.
      EXPECT_TRUE(screen_.clipboard.empty()) << "copied before the window answered";
    }
    waitForNotice();
    EXPECT_EQ(bm_->copyCalls(), c.calls);
    // An empty `copied` stands for no write at all, which is different from writing an empty text.
    EXPECT_EQ(screen_.clipboard, c.copied.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.copied});
  }
}

// A bm run that fails or hangs at any step of copy-latest gives the notice
// its failure always gave, and leaves no process behind.
TEST_F(CopyRoads, CopyLatestWithABmThatHangsOrFails) {
  struct Case {
    std::string name;
    std::function<void(RoutedBm&)> routes;
    QStringList calls;
    std::vector<QString> clipboard;
    std::vector<Shown> hud;
  };
  const Row make{5, u"s1"_qs, u"make"_qs, 0, u"compiling"_qs};
  const Row building{6, u"s1"_qs, u"make"_qs, std::nullopt, u"so far"_qs};
  // Each misbehaving run leaves its process id behind.
  const std::string hang = "echo $$ >> \"$d/pids\"; exec sleep 30\n";
  const std::vector<Case> cases = {
      {"list_hangs",
       [&](RoutedBm& bm) {
         // The `exec` in the hanging text lets the sleep take over the shell's process id, so the
         // id left in `pids` is that of the process which has to be ended.
         bm.shell(kRecent, hang);
         bm.on(kSessions, sessions({{"s1", "kitty", {building}}}));
         bm.on(runningId(6), one(building));
       },
       calls({kRecent, kSessions, runningId(6)}),
       {u"so far"_qs},
       {{"… make · running · 1 line", false, 1.2}}},
      {"sessions_hang",
       [&](RoutedBm& bm) {
         bm.on(kRecent, list({make}));
         // A listing that times out counts like one that fails: the copy goes on through
         // `--global`.
         bm.shell(kSessions, hang);
         bm.on(kLatest, one(make));
       },
       calls({kRecent, kSessions, kLatest}),
       {u"compiling"_qs},
       {{"✓ make · exit 0 · 1 line", false, 1.2}}},
      {"fetch_hangs",
       [&](RoutedBm& bm) {
         bm.on(kRecent, list({make}));
         bm.on(kSessions, sessions({{"s1", "kitty"}}));
         // A hanging fetch has no further step to fall back on, so the time-out itself becomes the
         // notice and the clipboard stays as it was.
         bm.shell(byId(5), hang);
       },
       calls({kRecent, kSessions, byId(5)}),
       {},
       {{"Brumlet: bm did not respond in time.", true, 3}}},
      {"fetch_killed",
       [&](RoutedBm& bm) {
         bm.on(kRecent, list({make}));
         bm.on(kSessions, sessions({{"s1", "kitty"}}));
         // The shell kills itself, so the run ends by signal 9 and not by an exit; the notice
         // gives that number as the status.
         bm.shell(byId(5), "echo $$ >> \"$d/pids\"; kill -KILL $$\n");
       },
       calls({kRecent, kSessions, byId(5)}),
       {},
       {{"Brumlet: bm exited with status 9.", true, 3}}},
  };
  // Set before `start`, which copies it. Each hanging run lasts this one second instead of the
  // default ten, well short of the sleep's 30.
  bmTimeout_ = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen_ = {};
    start();
    front_.app = application(u"kitty"_qs);
    c.routes(*bm_);
    delegate_->copyLatest();
    waitForNotice();
    EXPECT_EQ(bm_->copyCalls(), c.calls);
    EXPECT_EQ(screen_.clipboard, c.clipboard);
    EXPECT_EQ(screen_.hud, c.hud);
    // Ended and reaped: no process and no zombie left of them.
    std::ifstream pids(std::filesystem::path(bm_->folder()) / "pids");
    int misbehaved = 0;
    // A process keeps its /proc entry after it has died until its parent collects it, so the entry
    // going away proves both steps.
    for (pid_t pid = 0; pids >> pid; ++misbehaved)
      EXPECT_TRUE(spinUntil([pid] { return !std::filesystem::exists("/proc/" + std::to_string(pid)); })) << pid;
    // Zero would mean the bad route never ran and the loop checked nothing; two would mean the run
    // was tried again.
    EXPECT_EQ(misbehaved, 1);
  }
}

// ---- Copy by id, running, several ----

TEST_F(CopyRoads, CopyByIdAndRunningPassTheModeAndReportFailures) {
  start();
  const Row tests{12, u"s1"_qs, u"go test ./..."_qs, std::nullopt, u"PASS so far"_qs};
  bm_->on(runningId(12, "errors"), one(tests));
  // 11 is the fallback. The snapshot of 12 can be used, so the call list must hold one run and
  // nothing for 11.
  delegate_->copyRunning(12, 11, OutputMode::errors);
  waitForNotice();
  EXPECT_EQ(screen_.clipboard, std::vector<QString>{u"PASS so far"_qs});
  EXPECT_EQ(bm_->copyCalls(), calls({runningId(12, "errors")}));

  // The same delegate goes on. Clearing the screen makes the next wait last until the second
  // notice.
  screen_ = {};
  bm_->on(byId(99, "full"), "", 1, "bm: no command with id 99");
  delegate_->copy(99, OutputMode::full);
  waitForNotice();
  EXPECT_TRUE(screen_.clipboard.empty());
  EXPECT_EQ(screen_.hud, (std::vector<Shown>{{"Brumlet: no command with id 99", true, 3}}));
  // The description may quote a command line: the log keeps it private.
  EXPECT_TRUE(brumlet_test::LogCapture::contains(u"copy failed: <private>"_qs));
  // Just the last line, since the log still holds the run of the first half.
  EXPECT_EQ(bm_->copyCalls().last(), QString::fromStdString(byId(99, "full")));
}

TEST_F(CopyRoads, RunningCommandWithUselessSnapshotCopiesItsFallback) {
  struct Case {
    std::string name;
    // The id to copy when the snapshot is no use; none makes the delegate ask for the running
    // command's own stored record.
    std::optional<std::int64_t> fallback;
    std::string fetched;
  };
  const std::vector<Case> cases = {
      {"fallback", 11, byId(11, "full")},
      {"no_fallback_takes_the_running_id", std::nullopt, byId(12, "full")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen_ = {};
    start();
    // Unlike the editor rows this one has no `screen` key, and its snapshot is still expected to
    // be passed over.
    bm_->on(runningId(12, "full"), one({12, u"s1"_qs, u"less log"_qs, std::nullopt, u"page"_qs}));
    // The same record answers in both cases, even when id 12 was asked for: the test checks the
    // text and the argument line, not the id in the reply.
    bm_->on(c.fetched, one({11, u"s1"_qs, u"cat log"_qs, 0, u"whole log"_qs}));
    delegate_->copyRunning(12, c.fallback, OutputMode::full);
    waitForNotice();
    EXPECT_EQ(screen_.clipboard, std::vector<QString>{u"whole log"_qs});
    EXPECT_EQ(bm_->copyCalls(), calls({runningId(12, "full"), c.fetched}));
  }
}

TEST_F(CopyRoads, CommandWithoutTextLeavesClipboardAndScreenAlone) {
  start();
  // No markdown, so the record has no text although it says it has output.
  bm_->on(byId(7), one({7, u"s1"_qs, u"cat image.png"_qs, 0, std::nullopt}));
  delegate_->copy(7, OutputMode::smart);
  // No notice comes to wait for, so the log line is what shows the copy has ended; before it, an
  // empty screen would prove nothing.
  ASSERT_TRUE(spinUntil([] { return brumlet_test::LogCapture::contains(u"nothing to copy for command 7"_qs); }));
  EXPECT_TRUE(screen_.clipboard.empty());
  EXPECT_FALSE(anythingShown());
}

TEST_F(CopyRoads, CopyManyJoinsTheTextsThatExist) {
  start();
  QJsonArray three{json({1, u"s1"_qs, u"make"_qs, 0, u"built"_qs}), json({2, u"s1"_qs, u"cat a.png"_qs, 0}),
                   json({3, u"s1"_qs, u"make test"_qs, 2, u"1 failed"_qs})};
  // Several ids go into one run, which answers with an array in the order asked.
  bm_->on("--json --id 1 --id 2 --id 3 --mode errors", QJsonDocument(three).toJson().toStdString());
  delegate_->copyMany({1, 2, 3}, OutputMode::errors);
  waitForNotice();
  // The command without text adds neither an empty line nor a second separator.
  EXPECT_EQ(screen_.clipboard, std::vector<QString>{u"built\n1 failed"_qs});
  // The count takes in the command without text: three commands of one line each give "3 lines".
  // One failure among them turns the whole notice into an error.
  EXPECT_EQ(screen_.hud, (std::vector<Shown>{{"✗ 3 commands · 1 failed · 3 lines", true, 1.2}}));
  EXPECT_EQ(bm_->copyCalls(), calls({"--json --id 1 --id 2 --id 3 --mode errors"}));
}

TEST_F(CopyRoads, TwoQuickPressesEachWriteTheClipboardWhenTheirFetchReturns) {
  start();
  front_.app = application(u"firefox"_qs);
  // No recent command, so each press goes on to the `--global` fetch.
  bm_->on(kRecent, "[]");
  // Whichever fetch starts first holds its answer until the other one is on
  // the clipboard.
  bm_->shell(kLatest,
            "if mkdir \"$d/first\" 2>/dev/null; then\n"
            "  while [ ! -f \"$d/release\" ]; do sleep 0.05; done\n"
            "  printf '%s' '" + one({2, u"s1"_qs, u"echo first"_qs, 0, u"first"_qs}) + "'\n"
            "else\n"
            "  printf '%s' '" + one({3, u"s1"_qs, u"echo second"_qs, 0, u"second"_qs}) + "'\n"
            "fi\n"
            "exit 0\n");
  // `mkdir` succeeds for exactly one of the two fetches. That one waits for the `release` file and
  // then prints "first"; the other finds the folder and prints "second" at once.
  delegate_->copyLatest();
  delegate_->copyLatest();
  ASSERT_TRUE(spinUntil([&] { return screen_.clipboard.size() == 1; }));
  // Released only after the quick answer is on the clipboard, which fixes the order of the two
  // writes.
  write_file(std::filesystem::path(bm_->folder()) / "release", "");
  ASSERT_TRUE(spinUntil([&] { return screen_.clipboard.size() == 2; }));
  // The slower fetch still writes when it returns: a newer copy does not cancel it, so "first"
  // ends up last.
  EXPECT_EQ(screen_.clipboard, (std::vector<QString>{u"second"_qs, u"first"_qs}));
  EXPECT_EQ(bm_->copyCalls(), calls({kRecent, kRecent, kLatest, kLatest}));
}

// ---- Where notices go ----

TEST_F(CopyRoads, NoticeGoesToTheModesOverlayUnlessItStepsAsideOverFullScreen) {
  struct Case {
    std::string name;
    PresentationMode mode;
    bool hidden;
    double seconds;
    std::vector<Shown> hud, island, edge;
  };
  // The island stretches a short notice to 1.8 seconds but leaves one of 6 alone, and the floating
  // mode uses the same overlay. When the overlay steps aside, the HUD gets the notice with the
  // time first asked for, 1.2. The edge case asks for 3 seconds and keeps them.
  const std::vector<Case> cases = {
      {"island", PresentationMode::island, false, 1.2, {}, {{"n", false, 1.8}}, {}},
      {"floating_long_notice_keeps_its_time", PresentationMode::floating, false, 6, {}, {{"n", false, 6}}, {}},
      {"island_over_full_screen", PresentationMode::island, true, 1.2, {{"n", false, 1.2}}, {}, {}},
      {"edge", PresentationMode::edge, false, 3, {}, {}, {{"n", false, 3}}},
      {"edge_over_full_screen", PresentationMode::edge, true, 3, {{"n", false, 3}}, {}, {}},
      {"menu_bar", PresentationMode::menuBar, false, 1.2, {{"n", false, 1.2}}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen_ = {};
    // Both overlays get the flag, so the case need not know which one its mode uses.
    screen_.islandHidden = screen_.edgeHidden = c.hidden;
    start(c.mode);
    delegate_->notice(u"n"_qs, false, c.seconds);
    // All three surfaces are compared, so a notice shown in two places would fail. There is no
    // wait: `notice` has to show it before it returns.
    EXPECT_EQ(screen_.hud, c.hud);
    EXPECT_EQ(screen_.island, c.island);
    EXPECT_EQ(screen_.edge, c.edge);
  }
}

TEST_F(CopyRoads, SuccessfulCopyInIslandModeIsAToast) {
  start(PresentationMode::island);
  bm_->on(byId(1), one({1, u"s1"_qs, u"echo hello"_qs, 0, u"hello"_qs}));
  delegate_->copy(1, OutputMode::smart);
  waitForNotice();
  // The copy asks for 1.2 seconds, as in the menu-bar tests; the island's minimum makes it 1.8.
  EXPECT_EQ(screen_.island, (std::vector<Shown>{{"✓ echo hello · exit 0 · 1 line", false, 1.8}}));
  EXPECT_TRUE(screen_.hud.empty());
}

// ---- The picker shortcut ----

TEST_F(CopyRoads, PickTogglesTheOverlayOrThePickerPanel) {
  struct Case {
    std::string name;
    PresentationMode mode;
    bool panelVisible;
    int islandToggles, edgeToggles, shown, orderedOut;
  };
  // With an overlay in use the panel is left alone, even in the floating case where it is visible.
  // In the menu-bar mode the shortcut turns the panel over: hidden gives one `show`, visible gives
  // one `orderOut`.
  const std::vector<Case> cases = {
      {"island", PresentationMode::island, false, 1, 0, 0, 0},
      {"floating", PresentationMode::floating, true, 1, 0, 0, 0},
      {"edge", PresentationMode::edge, false, 0, 1, 0, 0},
      {"menu_bar_hidden_panel", PresentationMode::menuBar, false, 0, 0, 1, 0},
      {"menu_bar_visible_panel", PresentationMode::menuBar, true, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen_ = {};
    // Set after the reset, which would clear it, and fixed for the whole case, as the double never
    // changes it.
    screen_.pickerVisible = c.panelVisible;
    start(c.mode);
    screen_.pickerOrderedOut = 0;  // leaving the menu-bar mode puts the panel away at start-up
    delegate_->pick();
    // The four counters together show that one surface reacted and the others did not.
    EXPECT_EQ(screen_.islandToggles, c.islandToggles);
    EXPECT_EQ(screen_.edgeToggles, c.edgeToggles);
    EXPECT_EQ(screen_.pickerShown, c.shown);
    EXPECT_EQ(screen_.pickerOrderedOut, c.orderedOut);
  }
}

}  // namespace
