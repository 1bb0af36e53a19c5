// The picker's keys as the user types them into the shown search field:
// which keys act, which reach the field as text, and that a handled key never
// moves the text cursor or the focus.
#include "BrumletBar/picker/PickerKeyMap.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "BrumletBar/picker/KeyHint.hpp"
#include "BrumletBar/picker/ModeChip.hpp"
#include "tests/BrumletBar/picker/PickerFixture.hpp"
#include "tests/BrumletBar/rig/Interaction.hpp"

namespace {

using brumlet_test::PickerFixture;
using Ids = QList<std::int64_t>;

// Looks the hint up by its key, so its place in the footer doesn't matter. With no Tab hint the
// result is an empty string, which fails the comparison with a mode label.
QString modeHint(BrumletBar::PickerView& view) {
  for (BrumletBar::KeyHint* hint : view.footerHints()) {
    if (hint->key() == QStringLiteral("Tab")) return hint->label();
  }
  return {};
}

TEST(PickerKeyMap, DigitsCopyATerminalOnlyWhenTheyNameOne) {
  struct Case {
    const char* name;
    QString before;  ///< typed first
    Qt::Key key;
    QString text;
    QString field;      ///< the field's text afterwards
    bool copiesCard2;
  };
  // Three terminals are on show, so 2 names one while 4 and 0 don't. A digit that names none is
  // left to the field as text, and so is 2 once a query has been started.
  const Case cases[] = {
      {"a terminal's number copies it", "", Qt::Key_2, "2", "", true},
      {"no such terminal", "", Qt::Key_4, "4", "4", false},
      {"zero names no terminal", "", Qt::Key_0, "0", "0", false},
      {"after a query", "x", Qt::Key_2, "2", "x2", false},
      {"a digit of another script", "", Qt::Key(0x0662), QStringLiteral("٢"), QStringLiteral("٢"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PickerFixture f;
    f.sample(brumlet_test::terminals(3, 2));
    f.show();
    QTest::keyClicks(&f.field(), c.before);
    // Read before the key is sent. With terminals(3, 2) the ids count down from 6 across the
    // cards, so t1, t2 and t3 have 6, 5 and 4 as their newest, and the second card should give
    // "copy 5 smart".
    const std::int64_t latest2 = *f.model.cards()[1].latestId();
    // Key and text are passed separately, so the digit of another script arrives with its own
    // character as well as its own key code.
    QTest::sendKeyEvent(QTest::Click, &f.field(), c.key, c.text, Qt::NoModifier);
    EXPECT_EQ(f.field().text(), c.field);
    const QStringList copied{"close", QStringLiteral("copy %1 smart").arg(latest2)};
    EXPECT_EQ(f.events, c.copiesCard2 ? copied : QStringList());
  }
}

TEST(PickerKeyMap, ArrowsWalkTheSelectionAndNeverTheTextCursor) {
  PickerFixture f;
  f.sample(brumlet_test::terminals(3, 2));
  f.show();
  // Two commands in each of three terminals make six stops. The indexes used below, up to ids[4],
  // rely on that.
  const Ids ids = f.model.navigationIds();
  ASSERT_EQ(ids.size(), 6);
  ASSERT_EQ(f.model.selected(), ids[0]);

  QTest::keyClick(&f.field(), Qt::Key_Down);
  EXPECT_EQ(f.model.selected(), ids[1]);
  // Held down: every auto-repeated press steps again.
  for (int i = 0; i < 3; ++i) {
    // The last argument marks the press as an auto-repeat, which keyClick doesn't offer. Three of
    // these take the selection from ids[1] to ids[4].
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(&f.field(), &repeat);
    EXPECT_TRUE(repeat.isAccepted());
  }
  EXPECT_EQ(f.model.selected(), ids[4]);
  QTest::keyClick(&f.field(), Qt::Key_Up);
  EXPECT_EQ(f.model.selected(), ids[3]);

  // Right and Left go from card to card while no query is typed.
  QTest::keyClick(&f.field(), Qt::Key_Left);
  EXPECT_EQ(f.model.selected(), f.model.cards()[0].commands[0].id);
  QTest::keyClick(&f.field(), Qt::Key_Right);
  EXPECT_EQ(f.model.selected(), f.model.cards()[1].commands[0].id);

  // With a query they are consumed and do nothing.
  QTest::keyClicks(&f.field(), "abc");
  // Between "a" and "bc" the cursor has room both ways, so an arrow that leaked through to the
  // field would show. At the end of the text, Right would prove nothing.
  f.field().setCursorPosition(1);
  const auto selected = f.model.selected();
  for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Left}) {
    QTest::keyClick(&f.field(), key);
    EXPECT_EQ(f.field().cursorPosition(), 1);
    EXPECT_EQ(f.model.selected(), selected);
  }
  EXPECT_EQ(f.field().text(), "abc");
}

TEST(PickerKeyMap, TabCyclesTheModeAndKeepsTheFocus) {
  PickerFixture f;
  // Loaded through the scripted source, not as a sample, because that source is what records the
  // preview requests checked below.
  f.load(brumlet_test::terminals(2, 2));
  f.show();
  // Focus can arrive some time after the window is shown; the later checks that it stays put mean
  // something only once the field has it.
  ASSERT_TRUE(brumlet_test::waitFor([&] { return f.field().hasFocus(); }));
  const std::int64_t selected = *f.model.selected();
  // The cycle starts from Smart, so the third Tab wraps round to it and the chip's click further
  // down gives Full again.
  for (const char* label : {"Full", "Errors only", "Smart"}) {
    SCOPED_TRACE(label);
    // Emptied before each Tab, so the comparison below holds only if that one key asked for
    // exactly one preview, of the same command in the new mode.
    f.previews.clear();
    QTest::keyClick(&f.field(), Qt::Key_Tab);
    EXPECT_EQ(f.model.mode().label(), label);
    EXPECT_EQ(f.view.modeChip()->text(), label);
    EXPECT_EQ(modeHint(f.view), label);
    EXPECT_EQ(f.previews, QStringList{QStringLiteral("%1 %2").arg(selected).arg(f.model.mode().rawValue())});
    EXPECT_EQ(QApplication::focusWidget(), &f.field());
  }
  EXPECT_EQ(f.field().text(), "");
  // The chip in the header does the same as Tab, and the field keeps the keys.
  f.previews.clear();
  brumlet_test::click(*f.view.modeChip(), f.view.modeChip()->rect().center());
  EXPECT_EQ(f.model.mode().label(), "Full");
  EXPECT_EQ(f.previews, QStringList{QStringLiteral("%1 full").arg(selected)});
  EXPECT_EQ(QApplication::focusWidget(), &f.field());
}

TEST(PickerKeyMap, EscapeCloses) {
  PickerFixture f;
  f.sample(brumlet_test::terminals(2, 2));
  f.show();
  QTest::keyClick(&f.field(), Qt::Key_Escape);
  // The whole list is compared, so Escape closing with a copy would fail too.
  EXPECT_EQ(f.events, QStringList{"close"});
  // Nothing to call: still consumed, nothing typed.
  f.model.onClose = nullptr;
  QTest::keyClick(&f.field(), Qt::Key_Escape);
  EXPECT_EQ(f.field().text(), "");
}

TEST(PickerKeyMap, ReturnCopiesAndCtrlReturnMarks) {
  PickerFixture f;
  f.sample(brumlet_test::terminals(3, 2));
  f.show();
  const Ids ids = f.model.navigationIds();
  // Reads the label afresh at each call, since it follows the number of marks. The hint is found
  // by position: it has to stay third in the footer.
  const auto copyLabel = [&] { return f.view.footerHints()[2]->label(); };
  EXPECT_EQ(copyLabel(), "Copy");

  QTest::keyClick(&f.field(), Qt::Key_Return, Qt::ControlModifier);
  // Marking doesn't move the selection, so the Down that follows steps from ids[0] to ids[1].
  EXPECT_EQ(f.model.marked(), QSet<std::int64_t>{ids[0]});
  EXPECT_EQ(copyLabel(), "Copy 1");
  QTest::keyClick(&f.field(), Qt::Key_Down);
  QTest::keyClick(&f.field(), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(copyLabel(), "Copy 2");
  // Again on a marked row: unmarked.
  QTest::keyClick(&f.field(), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(copyLabel(), "Copy 1");
  // Marks the second row once more, so two marks stand when the plain Return comes.
  QTest::keyClick(&f.field(), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_TRUE(f.events.isEmpty());

  QTest::keyClick(&f.field(), Qt::Key_Return);
  // The ids are expected in ascending order, whichever was marked first. minmax returns
  // references, which stay valid here because they point into ids.
  const auto [low, high] = std::minmax(ids[0], ids[1]);
  // Marked rows take precedence over the selected one: the selection is on ids[1] alone, yet both
  // are copied, after the panel has closed.
  EXPECT_EQ(f.events, (QStringList{"close", QStringLiteral("copy many %1,%2").arg(low).arg(high)}));
  EXPECT_EQ(f.field().text(), "");

  // Any other modifier copies too, the keypad's Enter as well.
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  const Case cases[] = {
      {"shift", Qt::Key_Return, Qt::ShiftModifier},
      {"alt", Qt::Key_Return, Qt::AltModifier},
      {"keypad enter", Qt::Key_Enter, Qt::KeypadModifier},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without marks, Return falls back to the selected row, so each case expects a single copy
    // instead of "copy many".
    f.model.setMarked({});
    f.events.clear();
    QTest::keyClick(&f.field(), c.key, c.modifiers);
    EXPECT_EQ(f.events, (QStringList{"close", QStringLiteral("copy %1 smart").arg(*f.model.selected())}));
  }
}

}  // namespace
