// The shortcut recorder as the user drives it: a click, then one key. What
// it stores (the exact JSON) and shows, which keys it refuses with the hint,
// the delegate's two notifications in order with the value stored before
// "changed", that no window shortcut fires on the key being recorded, and
// that every way out (a key, the button, Reset, hiding, destruction) removes
// the key filter, so keys reach the window again.
#include "BrumletBar/settings/HotKeyRecorder.hpp"

#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BrumletBar/appearance/AppAppearance.hpp"
#include "BrumletKit/AppNotifications.hpp"
#include "BrumletKit/Defaults.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Interaction.hpp"

namespace BrumletBar::settings {
namespace {

using BrumletKit::AppNotifications;
using BrumletKit::HotKeyCombo;

constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kSuper = Qt::MetaModifier;

const QString kKey = u"hotkeyCopy"_qs;
const QByteArray kStoredJ = R"({"keyCode":38,"modifiers":6144,"key":"J"})";

/// A window with the copy recorder over its own defaults and hub, a line
/// edit that takes keys when nothing records, and a window shortcut Ctrl+2.
/// The hub's posts are noted with what the defaults held at that moment.
struct Rig {
  std::unique_ptr<BrumletKit::Defaults> defaults = BrumletKit::Defaults::inMemory();
  AppNotifications hub;
  QWidget window;
  HotKeyRecorder* recorder;
  QLineEdit* field;
  int shortcutFired = 0;
  /// "suspend" or "changed <stored bytes>".
  std::vector<std::string> posts;

  Rig() {
    recorder = new HotKeyRecorder(u"doc.on.clipboard.fill"_qs, BrumletBar::NamedColors::Color::Blue,
                                  Text::plain(u"Copy latest output"_qs), Text::plain(u"From the front."_qs), kKey,
                                  HotKeyCombo::defaultCopy, {defaults.get(), &hub});
    field = new QLineEdit;
    auto* column = new QVBoxLayout(&window);
    column->addWidget(recorder);
    column->addWidget(field);
    auto* shortcut = new QShortcut(QKeySequence(u"Ctrl+2"_qs), &window);
    QObject::connect(shortcut, &QShortcut::activated, &window, [this] { ++shortcutFired; });
    hub.observe(AppNotifications::brumletHotKeysSuspend, &window, [this] { posts.push_back("suspend"); });
    hub.observe(AppNotifications::brumletHotKeysChanged, &window, [this] {
      posts.push_back("changed " + defaults->data(kKey).value_or(QByteArray("nothing")).toStdString());
    });
    window.resize(560, window.sizeHint().height());
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
  }

  /// A click on the record button, as the window system delivers it.
  void clickRecord() {
    QCoreApplication::processEvents();  // the layout follows the button's new text first, as on screen
    brumlet_test::click(*recorder->recordButton(), recorder->recordButton()->rect().center());
  }
  /// One key press and release to the focused widget, through the
  /// application's shortcut handling.
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
  }
  QByteArray stored() const { return defaults->data(kKey).value_or(QByteArray()); }
};

TEST(HotKeyRecorder, CtrlAltKIsStoredShownAndAnnouncedAfterItIsStored) {
  Rig rig;
  EXPECT_EQ(rig.recorder->recordButton()->text(), u"Ctrl+Alt+Super+C"_qs);
  EXPECT_TRUE(rig.recorder->resetButton()->isHidden());
  rig.clickRecord();
  ASSERT_TRUE(rig.recorder->recording());
  EXPECT_EQ(rig.recorder->recordButton()->text(), u"Press a shortcut…"_qs);
  EXPECT_EQ(rig.posts, std::vector<std::string>{"suspend"});

  // Ctrl, then Alt, then K: the lone modifiers keep it waiting.
  QTest::keyPress(QApplication::focusWidget(), Qt::Key_Control, kCtrl);
  QTest::keyPress(QApplication::focusWidget(), Qt::Key_Alt, kCtrl | kAlt);
  EXPECT_TRUE(rig.recorder->recording());
  rig.press(Qt::Key_K, kCtrl | kAlt);

  const QByteArray json = R"({"keyCode":40,"modifiers":6144,"key":"K"})";
  EXPECT_EQ(rig.stored(), json);
  EXPECT_EQ(rig.posts, (std::vector<std::string>{"suspend", "changed " + json.toStdString()}));
  EXPECT_FALSE(rig.recorder->recording());
  EXPECT_EQ(rig.recorder->recordButton()->text(), u"Ctrl+Alt+K"_qs);
  EXPECT_FALSE(rig.recorder->resetButton()->isHidden());
  EXPECT_EQ(rig.recorder->current(), HotKeyCombo(40, 6144, u"K"_qs));
  EXPECT_FALSE(rig.recorder->hint());
  EXPECT_EQ(rig.recorder->subtitle()->text(), u"From the front."_qs);
  EXPECT_TRUE(rig.field->text().isEmpty()) << "the key went to the recorder only";
}

TEST(HotKeyRecorder, EachKeyIsStoredOrRefusedByTheRule) {
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QByteArray stored;  // empty: refused with the hint, the old one kept
    const char* shown;
  };
  const std::vector<Case> cases = {
      {"super_c", Qt::Key_C, kSuper, {}, "Ctrl+Alt+J"},
      {"shift_super_c", Qt::Key_C, kShift | kSuper, {}, "Ctrl+Alt+J"},
      {"bare_c", Qt::Key_C, Qt::NoModifier, {}, "Ctrl+Alt+J"},
      {"ctrl_c", Qt::Key_C, kCtrl, {}, "Ctrl+Alt+J"},
      {"ctrl_shift_c", Qt::Key_C, kCtrl | kShift, {}, "Ctrl+Alt+J"},
      {"return", Qt::Key_Return, Qt::NoModifier, {}, "Ctrl+Alt+J"},
      // A key the shortcut table does not hold (Shift+2 is "@" here) cannot be grabbed.
      {"ctrl_alt_at", Qt::Key_At, kCtrl | kAlt | kShift, {}, "Ctrl+Alt+J"},
      {"ctrl_super_k", Qt::Key_K, kCtrl | kSuper, R"({"keyCode":40,"modifiers":4352,"key":"K"})", "Ctrl+Super+K"},
      {"alt_f5", Qt::Key_F5, kAlt, R"({"keyCode":96,"modifiers":2048,"key":"F5"})", "Alt+F5"},
      {"ctrl_alt_shift_p", Qt::Key_P, kCtrl | kAlt | kShift, R"({"keyCode":35,"modifiers":6656,"key":"P"})",
       "Ctrl+Alt+Shift+P"},
      {"ctrl_alt_keypad_2", Qt::Key_2, kCtrl | kAlt | Qt::KeypadModifier,
       R"({"keyCode":84,"modifiers":6144,"key":"2"})", "Ctrl+Alt+2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.defaults->set(kKey, kStoredJ);
    rig.recorder->hide();
    rig.recorder->show();  // shown again: loads what is stored
    ASSERT_EQ(rig.recorder->recordButton()->text(), u"Ctrl+Alt+J"_qs);
    rig.posts.clear();
    rig.clickRecord();
    rig.press(c.key, c.modifiers);
    EXPECT_FALSE(rig.recorder->recording());
    const QByteArray expected = c.stored.isEmpty() ? kStoredJ : c.stored;
    EXPECT_EQ(rig.stored(), expected);
    EXPECT_EQ(rig.posts, (std::vector<std::string>{"suspend", "changed " + expected.toStdString()}));
    EXPECT_EQ(rig.recorder->recordButton()->text(), QString::fromUtf8(c.shown));
    if (c.stored.isEmpty()) {
      ASSERT_TRUE(rig.recorder->hint());
      EXPECT_EQ(*rig.recorder->hint(), u"Include Alt, or Ctrl with Super: Ctrl alone is every app's own shortcut."_qs);
      EXPECT_EQ(rig.recorder->subtitle()->text(), *rig.recorder->hint());
      // The settings palette's orange, in place of the muted subtitle.
      EXPECT_EQ(static_cast<ToneLabel*>(rig.recorder->subtitle())->tone(), Theme::Color::Amber);
    } else {
      EXPECT_FALSE(rig.recorder->hint());
    }
    EXPECT_TRUE(rig.field->text().isEmpty());
  }
}

TEST(HotKeyRecorder, EscapeCancelsWhateverIsHeldAndAHintLastsUntilTheNextStart) {
  Rig rig;
  rig.clickRecord();
  rig.press(Qt::Key_C, kCtrl);  // refused
  ASSERT_TRUE(rig.recorder->hint());
  rig.clickRecord();
  EXPECT_FALSE(rig.recorder->hint()) << "a new recording clears the hint";
  EXPECT_EQ(rig.recorder->subtitle()->text(), u"From the front."_qs);
  EXPECT_EQ(static_cast<ToneLabel*>(rig.recorder->subtitle())->tone(), Theme::Color::Muted);
  rig.press(Qt::Key_Escape, kCtrl | kAlt);
  EXPECT_FALSE(rig.recorder->recording());
  EXPECT_FALSE(rig.recorder->hint());
  EXPECT_FALSE(rig.defaults->contains(kKey));
  EXPECT_EQ(rig.recorder->recordButton()->text(), u"Ctrl+Alt+Super+C"_qs);
  EXPECT_EQ(rig.posts, (std::vector<std::string>{"suspend", "changed nothing", "suspend", "changed nothing"}));
}

TEST(HotKeyRecorder, NoWindowShortcutFiresOnTheKeyBeingRecorded) {
  Rig rig;
  rig.clickRecord();
  rig.press(Qt::Key_2, kCtrl);
  EXPECT_EQ(rig.shortcutFired, 0);
  EXPECT_TRUE(rig.recorder->hint()) << "Ctrl+2 is refused";
  // Recording over, the window's shortcut and the field have their keys back.
  rig.press(Qt::Key_2, kCtrl);
  EXPECT_EQ(rig.shortcutFired, 1);
  rig.field->setFocus();
  rig.press(Qt::Key_X);
  EXPECT_EQ(rig.field->text(), u"x"_qs);
}

TEST(HotKeyRecorder, EveryOtherWayOutAnnouncesChangedAndGivesTheKeysBack) {
  struct Case {
    const char* name;
    std::function<void(Rig&)> leave;
    QByteArray stored;
  };
  const std::vector<Case> cases = {
      {"button_again", [](Rig& rig) { rig.clickRecord(); }, kStoredJ},
      {"reset", [](Rig& rig) { rig.recorder->resetButton()->click(); }, HotKeyCombo::defaultCopy.toJson()},
      {"row_hidden", [](Rig& rig) { rig.recorder->hide(); }, kStoredJ},
      {"window_closed", [](Rig& rig) { rig.window.close(); }, kStoredJ},
      {"row_destroyed", [](Rig& rig) { delete rig.recorder; }, kStoredJ},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.defaults->set(kKey, kStoredJ);
    rig.recorder->hide();
    rig.recorder->show();
    rig.posts.clear();
    rig.clickRecord();
    ASSERT_TRUE(rig.recorder->recording());
    c.leave(rig);
    EXPECT_EQ(rig.stored(), c.stored);
    EXPECT_EQ(rig.posts, (std::vector<std::string>{"suspend", "changed " + c.stored.toStdString()}));
    if (std::string(c.name) == "reset") {
      EXPECT_EQ(rig.recorder->recordButton()->text(), u"Ctrl+Alt+Super+C"_qs);
      EXPECT_TRUE(rig.recorder->resetButton()->isHidden());
    }
    // Nothing takes the keys any more: they reach the focused field.
    rig.window.show();
    rig.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&rig.window));
    rig.field->setFocus();
    rig.press(Qt::Key_X);
    EXPECT_EQ(rig.field->text(), u"x"_qs);
  }
}

TEST(HotKeyRecorder, ResetWhileIdleStoresTheFallbackAndHidingIdleTellsNobody) {
  Rig rig;
  rig.defaults->set(kKey, kStoredJ);
  rig.recorder->hide();
  EXPECT_TRUE(rig.posts.empty()) << "hiding a row that records nothing changes no shortcut";
  rig.recorder->show();
  ASSERT_FALSE(rig.recorder->resetButton()->isHidden());
  rig.recorder->resetButton()->click();
  EXPECT_EQ(rig.stored(), HotKeyCombo::defaultCopy.toJson());
  EXPECT_EQ(rig.posts, std::vector<std::string>{"changed " + HotKeyCombo::defaultCopy.toJson().toStdString()});
  EXPECT_TRUE(rig.recorder->resetButton()->isHidden());
}

TEST(HotKeyRecorder, AStoredValueThatIsNotValidShowsTheFallbackAndStaysAsItIs) {
  Rig rig;
  for (const QByteArray& bad : {QByteArray("not json"), QByteArray(R"({"keyCode":8,"modifiers":256,"key":"C"})"),
                                QByteArray(R"({"keyCode":8,"modifiers":6144,"key":""})")}) {
    SCOPED_TRACE(bad.toStdString());
    rig.defaults->set(kKey, bad);
    rig.recorder->hide();
    rig.recorder->show();
    EXPECT_EQ(rig.recorder->current(), HotKeyCombo::defaultCopy);
    EXPECT_TRUE(rig.recorder->resetButton()->isHidden());
    EXPECT_EQ(rig.stored(), bad);
  }
}

}  // namespace
}  // namespace BrumletBar::settings
