// Copy-latest from exactly the terminal window in front, end to end on a real
// X server: one "kitty" process owns two windows and runs the real
// brumlet-shell on a pty per window, each with its window's WINDOWID; window
// A's session records `echo one`, then window B's `echo two`. The test plays
// the window manager, the delegate runs its own start-up over the real bm,
// xdotool presses Ctrl+Alt+Super+C and xclip reads the clipboard. And the
// same with two real xterms, one process per window, and a fresh settings
// file.
#include <gtest/gtest.h>
#include <signal.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "BrumletBar/AppDelegate.hpp"
#include "BrumletBar/desktop/TimedQuery.hpp"
#include "BrumletBar/desktop/WindowMatch.hpp"
#include "BrumletBar/seams/WindowMatcher.hpp"
#include "BrumletKit/AppSettings.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/MainQueue.hpp"
#include "BrumletKit/Presentation.hpp"
#include "platform/proc_tree.hpp"
#include "tests/BrumletBar/rig/X11Desk.hpp"
#include "tests/app/BrumletKit/RealBm.hpp"

namespace {

using namespace std::chrono_literals;
using BrumletKit::CommandInfo;
using brumlet_test::spinUntil;
using brumlet_test::WatchedHud;
namespace fs = std::filesystem;
using brumlet_test::TwoWindowTerminal;

/// Every process below `root` now.
std::set<pid_t> descendants(pid_t root) {
  const auto processes = brumlet_platform::proc::list_processes(8192);
  std::set<pid_t> found{root};
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& p : processes)
      if (found.contains(p.ppid) && found.insert(p.pid).second) grew = true;
  }
  found.erase(root);
  return found;
}

/// Whether `pid` still runs (a zombie has ended).
bool running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  const auto close = text.rfind(") ");
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

/// The process-tree match, or while `hang` is set a probe that never answers
/// (held until the matcher goes) under a query of its own.
class SwitchableMatcher : public BrumletBar::WindowMatcher {
 public:
  SwitchableMatcher(const BrumletKit::Defaults& defaults, QString lateAnswer)
      : defaults_(defaults), real_(processTree(defaults)), lateAnswer_(std::move(lateAnswer)) {}

  ~SwitchableMatcher() override {
    {
      std::lock_guard guard(held_->lock);
      held_->release = true;
    }
    held_->changed.notify_all();
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (query_.busy() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  }

  void frontTTY(const QString& terminal, pid_t pid, std::uint32_t window, QObject* context, Answer done) override {
    if (!hang) return real_->frontTTY(terminal, pid, window, context, std::move(done));
    auto never = [held = held_, answer = lateAnswer_](pid_t, std::uint32_t) -> std::optional<QString> {
      ++held->calls;
      std::unique_lock lock(held->lock);
      held->changed.wait_for(lock, 120s, [&] { return held->release; });
      return answer;  // a late answer that would change the choice, were it not dropped
    };
    BrumletBar::WindowMatch::frontTTY(terminal, pid, window, defaults_, context, std::move(done), never, &query_);
  }

  int probes() const { return held_->calls; }
  bool hang = false;

 private:
  struct Held {
    std::mutex lock;
    std::condition_variable changed;
    bool release = false;
    std::atomic<int> calls{0};
  };
  const BrumletKit::Defaults& defaults_;
  std::unique_ptr<WindowMatcher> real_;
  QString lateAnswer_;
  BrumletBar::TimedQuery query_{BrumletKit::MainQueue::main()};
  std::shared_ptr<Held> held_ = std::make_shared<Held>();
};

/// A real xterm running the real brumlet-shell with `env`; it takes typing
/// sent to its window (xdotool types through XSendEvent).
class XTerm {
 public:
  XTerm(const std::string& title, const std::vector<std::string>& env) : title_(title) {
    process_.setProcessEnvironment(brumlet_test::displayEnvironment(env));
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(u"xterm"_qs, {u"-xrm"_qs, u"XTerm*allowSendEvents: true"_qs, u"-T"_qs, QString::fromStdString(title),
                                 u"-e"_qs, QString::fromStdString(std::string(BRUMLET_BIN_DIR) + "/brumlet-shell")});
    spinUntil([&] {
      QProcess search;
      search.start(u"xdotool"_qs, {u"search"_qs, u"--name"_qs, QString::fromStdString("^" + title + "$")});
      search.waitForFinished(10'000);
      window_ = QString::fromUtf8(search.readAllStandardOutput()).split(u'\n').value(0).toUInt();
      return window_ != 0 || process_.state() == QProcess::NotRunning;
    });
  }
  ~XTerm() {
    process_.terminate();
    if (!process_.waitForFinished(10'000)) {
      process_.kill();
      process_.waitForFinished(10'000);
    }
  }
  std::uint32_t window() const { return window_; }
  pid_t pid() const { return static_cast<pid_t>(process_.processId()); }
  void type(const std::string& line) {
    const QString id = QString::number(window_);
    QProcess::execute(u"xdotool"_qs, {u"type"_qs, u"--window"_qs, id, QString::fromStdString(line)});
    QProcess::execute(u"xdotool"_qs, {u"key"_qs, u"--window"_qs, id, u"Return"_qs});
  }

 private:
  std::string title_;
  QProcess process_;
  std::uint32_t window_ = 0;
};

class ExactWindowX11 : public brumlet_test::RealBm {
 protected:
  /// `row` as bm copies it, text included.
  CommandInfo copyOf(const CommandInfo& row) {
    return decoded<CommandInfo>({"--json", "--id", std::to_string(row.id), "--mode", "smart"});
  }
  /// Presses the copy shortcut with `front` active; checks that `expected`
  /// reached the clipboard and gives the notice.
  static QString pressCopy(std::uint32_t front, WatchedHud& watched, const CommandInfo& expected) {
    brumlet_test::activateWindow(front);
    watched.shown.clear();
    QGuiApplication::clipboard()->setText(u"stale"_qs);
    EXPECT_EQ(QProcess::execute("xdotool", {"key", "ctrl+alt+super+c"}), 0);
    if (!spinUntil([&] { return !watched.shown.isEmpty(); })) return u"(no notice)"_qs;
    EXPECT_EQ(brumlet_test::pastedClipboard().toStdString(), expected.markdown->toStdString());
    EXPECT_EQ(watched.shown.size(), 1);
    return watched.shown[0];
  }
};

TEST_F(ExactWindowX11, TwoXtermsAFreshSettingsFileEachWindowCopiesItsOwn) {
  if (QStandardPaths::findExecutable(u"xterm"_qs).isEmpty()) GTEST_SKIP() << "no xterm";
  std::set<pid_t> started;
  {
    XTerm a("brumlet-A", env());
    XTerm b("brumlet-B", env());
    ASSERT_NE(a.window(), 0u);
    ASSERT_NE(b.window(), 0u);
    // Each in turn, so the newest command of all is always B's.
    const std::pair<XTerm*, std::string> lines[] = {
        {&a, "echo a-one"}, {&b, "echo b-one"}, {&a, "echo a-two"}, {&b, "echo b-two"}};
    for (int done = 0; const auto& [term, line] : lines) {
      term->type(line);
      ASSERT_EQ(finished(++done).size(), done) << line;
    }
    const QList<CommandInfo> rows = finished(4);
    ASSERT_EQ(rows[0].cmd, "echo b-two");
    ASSERT_EQ(rows[1].cmd, "echo a-two");
    const CommandInfo aTwo = copyOf(rows[1]);
    const CommandInfo bTwo = copyOf(rows[0]);
    ASSERT_TRUE(aTwo.markdown && bTwo.markdown);

    // A fresh settings file: nothing stored, exact windows on.
    auto defaults = BrumletKit::Defaults::inMemory();
    auto hud = std::make_unique<WatchedHud>();
    WatchedHud* watched = hud.get();
    BrumletBar::AppDelegate delegate(brumlet_test::realBmParts(kBin + "/bm", env(), *defaults, std::move(hud)));
    delegate.applicationDidFinishLaunching();
    ASSERT_TRUE(delegate.bm());
    ASSERT_FALSE(defaults->contains(BrumletKit::preciseWindows.name()));

    const auto press = [&](const XTerm& front, const CommandInfo& expected) {
      const QString notice = pressCopy(front.window(), *watched, expected);
      EXPECT_TRUE(notice.startsWith(BrumletKit::Presentation::hud(expected))) << notice.toStdString();
    };
    {
      SCOPED_TRACE("A in front: A's newest command, though B's is newer");
      press(a, aTwo);
    }
    {
      SCOPED_TRACE("B in front: B's");
      press(b, bTwo);
    }
    brumlet_test::activateWindow(0);
    started = descendants(a.pid());
    started.merge(descendants(b.pid()));
    EXPECT_GE(started.size(), 4u) << "two brumlet-shells and their shells";
  }
  EXPECT_TRUE(spinUntil([&] { return std::ranges::none_of(started, running); }));
}

TEST_F(ExactWindowX11, ShortcutCopiesTheFrontWindowsCommandWhenAsked) {
  std::vector<std::string> shellEnv = env();
  shellEnv.push_back("KITTY_WINDOW_ID=1");
  auto kitty = std::make_unique<TwoWindowTerminal>(home_.path(), "kitty", kBin + "/brumlet-shell", shellEnv);
  ASSERT_TRUE(kitty->valid()) << kitty->output();
  kitty->type(0, "echo one");
  ASSERT_EQ(finished(1).size(), 1) << kitty->output();
  kitty->type(1, "echo two");
  const QList<CommandInfo> rows = finished(2);
  ASSERT_EQ(rows.size(), 2) << kitty->output();
  ASSERT_EQ(rows[0].cmd, "echo two");
  ASSERT_EQ(rows[1].cmd, "echo one");
  const CommandInfo one = copyOf(rows[1]);
  const CommandInfo two = copyOf(rows[0]);
  ASSERT_TRUE(one.markdown && two.markdown);

  auto defaults = BrumletKit::Defaults::inMemory();
  auto hud = std::make_unique<WatchedHud>();
  WatchedHud* watched = hud.get();
  BrumletBar::AppDelegate::Wiring parts = brumlet_test::realBmParts(kBin + "/bm", env(), *defaults, std::move(hud));
  // A late answer would pick window A's command over the usual choice.
  auto matcher = std::make_unique<SwitchableMatcher>(*defaults, kitty->tty(0));
  SwitchableMatcher* matching = matcher.get();
  parts.windowMatch = std::move(matcher);
  BrumletBar::AppDelegate delegate(std::move(parts));
  delegate.applicationDidFinishLaunching();
  ASSERT_TRUE(delegate.bm());
  brumlet_test::activateWindow(kitty->window(0));

  // Both windows are kitty's, so the note names it whichever card is taken.
  const auto press = [&](const CommandInfo& expected) {
    EXPECT_EQ(pressCopy(kitty->window(0), *watched, expected).toStdString(),
              (BrumletKit::Presentation::hud(expected) + u" · kitty"_qs).toStdString());
  };
  {
    SCOPED_TRACE("a fresh settings file: exact windows on, window A's own latest command");
    ASSERT_FALSE(defaults->contains(BrumletKit::preciseWindows.name()));
    press(one);
  }
  {
    SCOPED_TRACE("exact windows off: the terminal's most recently active window");
    defaults->set(BrumletKit::preciseWindows.name(), false);
    press(two);
  }
  {
    SCOPED_TRACE("a probe that never answers: the usual choice, and no second probe while it hangs");
    defaults->set(BrumletKit::preciseWindows.name(), true);
    matching->hang = true;
    press(two);
    EXPECT_EQ(matching->probes(), 1);
    press(two);
    EXPECT_EQ(matching->probes(), 1);
  }

  // The terminal ends what it started when it ends.
  const std::set<pid_t> started = descendants(kitty->pid());
  EXPECT_GE(started.size(), 4u) << "two brumlet-shells and their shells";
  kitty.reset();
  EXPECT_TRUE(spinUntil([&] { return std::ranges::none_of(started, running); }));
}

}  // namespace
