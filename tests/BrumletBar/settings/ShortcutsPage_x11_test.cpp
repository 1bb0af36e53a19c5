// A shortcut recorded on the Shortcuts page works from then on, on a real X
// server and without a restart: brumlet-shell records a real bash, the
// delegate runs its own start-up with the real X11 shortcuts over the real
// bm, xdotool types Ctrl+Alt+J into the focused page while it records, and
// then the new shortcut copies (xclip reads the clipboard) while the old
// one is no longer grabbed and reaches the focused window like any key.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "BrumletBar/AppDelegate.hpp"
#include "BrumletBar/settings/ShortcutsPage.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/Presentation.hpp"
#include "tests/BrumletBar/rig/Interaction.hpp"
#include "tests/BrumletBar/rig/X11Desk.hpp"
#include "tests/app/BrumletKit/RealBm.hpp"
#include "tests/shell/outer_terminal.hpp"

namespace {

using BrumletKit::CommandInfo;
using brumlet_test::spinUntil;
using brumlet_test::WatchedHud;

/// Notes the key presses with Ctrl and Alt held that reach any widget.
class KeySpy : public QObject {
 public:
  KeySpy() { qApp->installEventFilter(this); }
  ~KeySpy() override { qApp->removeEventFilter(this); }
  QList<int> keys;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if ((key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == (Qt::ControlModifier | Qt::AltModifier))
        keys << key->key();
    }
    return false;
  }
};

class ShortcutsPageX11 : public brumlet_test::RealBm {};

TEST_F(ShortcutsPageX11, ARecordedShortcutCopiesAtOnceAndTheOldOneIsLetGo) {
  brumlet_test::OuterTerminal shell({kBin + "/brumlet-shell"}, env());
  shell.send("echo recorded-\"output\"\r");
  ASSERT_TRUE(shell.expect("recorded-output\r\n")) << shell.output();
  const QList<CommandInfo> rows = finished(1);
  ASSERT_EQ(rows.size(), 1);
  const auto record = decoded<CommandInfo>({"--json", "--id", std::to_string(rows[0].id), "--mode", "smart"});
  ASSERT_TRUE(record.markdown);

  auto defaults = BrumletKit::Defaults::inMemory();
  // The setup window of a fresh home would take the keys meant for the page.
  defaults->set(u"onboardingDismissed"_qs, true);
  auto hud = std::make_unique<WatchedHud>();
  WatchedHud* watched = hud.get();
  BrumletBar::AppDelegate delegate(brumlet_test::realBmParts(kBin + "/bm", env(), *defaults, std::move(hud)));
  delegate.applicationDidFinishLaunching();
  ASSERT_TRUE(delegate.bm());
  ASSERT_TRUE(watched->shown.isEmpty()) << watched->shown.join(u" | "_qs).toStdString();

  // The page in a window of its own, with the keyboard.
  QWidget window;
  auto* page = new BrumletBar::settings::ShortcutsPage({defaults.get()});
  (new QVBoxLayout(&window))->addWidget(page);
  window.resize(640, window.sizeHint().height());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  BrumletBar::settings::HotKeyRecorder* copy = page->copyRecorder();
  brumlet_test::click(*copy->recordButton(), copy->recordButton()->rect().center());
  ASSERT_TRUE(copy->recording());
  ASSERT_EQ(QProcess::execute("xdotool", {"key", "ctrl+alt+j"}), 0);
  ASSERT_TRUE(spinUntil([&] { return !copy->recording(); }));
  EXPECT_EQ(defaults->data(u"hotkeyCopy"_qs), QByteArray(R"({"keyCode":38,"modifiers":6144,"key":"J"})"));
  EXPECT_EQ(copy->recordButton()->text(), u"Ctrl+Alt+J"_qs);

  // Another application in front: the newest command anywhere is copied.
  brumlet_test::AppWindow browser(home_.path(), "firefox");
  ASSERT_TRUE(browser.valid());
  browser.activate();
  ASSERT_EQ(QProcess::execute("xdotool", {"key", "ctrl+alt+j"}), 0);
  ASSERT_TRUE(spinUntil([&] { return !watched->shown.isEmpty(); })) << "no notice";
  EXPECT_EQ(brumlet_test::pastedClipboard(), *record.markdown);
  EXPECT_EQ(watched->shown, QStringList{BrumletKit::Presentation::hud(record)});

  // The old shortcut is nobody's grab any more: like any key it reaches
  // the focused window (a grab would have kept it from there), and nothing
  // is copied.
  watched->shown.clear();
  KeySpy spy;
  ASSERT_EQ(QProcess::execute("xdotool", {"key", "ctrl+alt+super+c"}), 0);
  ASSERT_TRUE(spinUntil([&] { return spy.keys.contains(Qt::Key_C); })) << "the key did not reach the window";
  EXPECT_TRUE(watched->shown.isEmpty()) << watched->shown.join(u" | "_qs).toStdString();
  EXPECT_EQ(brumlet_test::pastedClipboard(), *record.markdown);
}

}  // namespace
