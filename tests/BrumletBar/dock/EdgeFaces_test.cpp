// The side dock's faces: the peek card's rows, meta texts, empty state and
// copy shortcut (read again at every paint, named the desktop's way); the
// status colour of the sliver and the tab's cursor; the tab's dots and grip;
// the toast card's kinds; recorded text shown as typed, on one line.
#include "BrumletBar/dock/EdgeFaces.hpp"

#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>
#include <QTimeZone>

#include <gtest/gtest.h>

#include "BrumletBar/dock/EdgeStyle.hpp"
#include "BrumletBar/picker/KeyHint.hpp"
#include "BrumletBar/widgets/ElidedLabel.hpp"
#include "BrumletBar/widgets/Motion.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "BrumletKit/HotKeyCombo.hpp"
#include "tests/BrumletBar/picker/PickerFixture.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"

namespace {

using BrumletBar::EdgePeekFace;
using BrumletBar::EdgeSliverFace;
using BrumletBar::EdgeTabFace;
using BrumletBar::EdgeToastFace;
using BrumletBar::ElidedLabel;
using BrumletBar::Motion;
using BrumletBar::Render;
namespace EdgeStyle = BrumletBar::EdgeStyle;
using BrumletKit::CommandInfo;
using BrumletKit::HotKeyCombo;
using BrumletKit::MenuState;
using Dot = BrumletKit::EdgeDock::Dot;
using brumlet_test::finished;
using brumlet_test::kBaseMs;

// The animation switch is shared by the whole process, so each test turns it off on the way in and
// on again on the way out, or later tests would inherit it.
class EdgeFacesTest : public testing::Test {
 protected:
  void SetUp() override { Motion::setAnimationsEnabled(false); }
  void TearDown() override {
    Motion::setAnimationsEnabled(true);
    // The footer test stores its own copy shortcut in the shared defaults. Clearing it here also
    // works after a failed ASSERT, and tests that expect the default Ctrl+Alt+Super+C depend on
    // it.
    BrumletKit::Defaults::standard().remove(QStringLiteral("hotkeyCopy"));
  }
};

/// Every text a face shows, its key hints' keys too.
QStringList texts(const QWidget& face) {
  QStringList all;
  // The search is recursive, so labels nested in rows or footers count too. Labels come before key
  // hints whatever their place on screen, so look for texts with contains, not by position.
  for (const ElidedLabel* l : face.findChildren<ElidedLabel*>()) all << l->text();
  for (const BrumletBar::KeyHint* h : face.findChildren<BrumletBar::KeyHint*>()) all << h->key();
  return all;
}

TEST_F(EdgeFacesTest, MetaTextByStatus) {
  // Command 1 counts as started 1000 ms after the base time; the further 42,000 ms become the
  // "42s" expected below.
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(kBaseMs + 1000 + 42'000, QTimeZone::utc());
  CommandInfo noDuration = finished(3, "t1", "vim");
  // With no duration to show, the meta text falls back to the status text alone.
  noDuration.durationMs.reset();
  noDuration.statusText = QStringLiteral("unterminated");
  EXPECT_EQ(EdgePeekFace::meta(brumlet_test::running(1, "t1", "make"), now), "running · 42s");
  // Only the nine characters up to and including the separator are compared; what follows depends
  // on the command's times.
  EXPECT_EQ(EdgePeekFace::meta(finished(2, "t1", "ls"), now).left(9), "exit 0 · ");
  EXPECT_EQ(EdgePeekFace::meta(noDuration, now), "unterminated");
}

TEST_F(EdgeFacesTest, EmptyPeekSaysSoAboveTheFooter) {
  EdgePeekFace face({});
  ASSERT_NE(face.emptyText(), nullptr);
  EXPECT_EQ(face.emptyText()->text(), "No commands yet");
  EXPECT_TRUE(face.rows().isEmpty());
  EXPECT_EQ(face.footerHint()->label(), "Copy latest");
  EXPECT_TRUE(texts(face).contains("Click for all terminals"));
  // Child geometry means nothing until the layout has run, and adjustSize makes it run without
  // showing the face.
  face.adjustSize();
  EXPECT_LT(face.emptyText()->geometry().bottom(), face.footerHint()->geometry().top());
  EXPECT_EQ(face.width(), 300);
}

TEST_F(EdgeFacesTest, PeekRowsTheirDotsAndTextAsTyped) {
  CommandInfo unterminated = finished(4, "t2", "tail -f log");
  // A command that ended without an exit code must not look failed: its dot is expected green and
  // still.
  unterminated.status = CommandInfo::Status::unterminated;
  unterminated.exitCode.reset();
  // The label must keep all 10,000 characters as its text even though only a few fit in the row;
  // cutting is left to painting.
  const QString longCommand = QString(10'000, QChar('x'));
  struct Case {
    CommandInfo command;
    QColor color;
    bool pulsing;
    QString headline;
  };
  // Red needs a real failure: exit 2 gives red, but 130, the shell's code for an interrupt (128 +
  // 2), stays green. The markup in the echo command must come back as typed, not as bold text.
  const std::vector<Case> cases{
      {brumlet_test::running(9, "t1", "make && make install"), EdgeStyle::cyan, true, "make && make install"},
      {finished(8, "t1", "sleep 100", 130), EdgeStyle::green, false, "sleep 100"},
      {finished(7, "t1", "echo <b>bold</b>", 2), EdgeStyle::red, false, "echo <b>bold</b>"},
      {unterminated, EdgeStyle::green, false, "tail -f log"},
      {finished(6, "t1", longCommand), EdgeStyle::green, false, longCommand},
  };
  // The face shows the rows it is given (the kit keeps them to three); check them three at a time.
  for (std::size_t start = 0; start < cases.size(); start += 3) {
    std::vector<CommandInfo> rows;
    // Five cases make two faces, cases 0 to 2 and then 3 and 4; the min keeps the second batch
    // from running past the end.
    for (std::size_t i = start; i < std::min(cases.size(), start + 3); ++i) rows.push_back(cases[i].command);
    EdgePeekFace face(rows);
    face.show();
    // Delivers the pending layout requests at once, so the geometry checks below see final
    // positions without an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Fatal on a mismatch, because the loop below uses the row index to look up the case as well.
    ASSERT_EQ(face.rows().size(), static_cast<int>(rows.size()));
    EXPECT_EQ(face.emptyText(), nullptr);
    for (int i = 0; i < face.rows().size(); ++i) {
      const Case& c = cases[start + i];
      const EdgePeekFace::Row& row = face.rows()[i];
      SCOPED_TRACE(c.headline.left(30).toStdString());
      EXPECT_EQ(row.dot->look()->color, BrumletBar::PulseLight::Color(c.color));
      // The look says whether the dot should pulse, and it does so even though the fixture has
      // switched animations off.
      EXPECT_EQ(row.dot->look()->animating, c.pulsing);
      EXPECT_EQ(row.dot->look()->size, QSizeF(6, 6));
      EXPECT_EQ(row.headline->text(), c.headline);
      EXPECT_EQ(row.headline->mode().maxLines, 0) << "one line";
      EXPECT_LE(row.headline->geometry().right(), row.meta->geometry().left()) << "cut before the meta";
      EXPECT_LE(row.meta->geometry().right(), face.width() - 14);
      // Less than two line heights proves that the long command was cut and not wrapped.
      EXPECT_LT(row.headline->height(), 2 * row.headline->fontMetrics().height());
    }
  }
}

TEST_F(EdgeFacesTest, APeekOfOnlyRunningCommandsPulsesOnEveryRow) {
  EdgePeekFace face({brumlet_test::running(3, "t1", "make"), brumlet_test::running(2, "t2", "npm run dev"),
                     brumlet_test::running(1, "t3", "cargo watch")});
  ASSERT_EQ(face.rows().size(), 3);
  for (const EdgePeekFace::Row& row : face.rows()) {
    EXPECT_EQ(row.dot->look()->color, BrumletBar::PulseLight::Color(EdgeStyle::cyan));
    EXPECT_TRUE(row.dot->look()->animating);
    EXPECT_TRUE(row.meta->text().startsWith("running · ")) << row.meta->text().toStdString();
  }
}

TEST_F(EdgeFacesTest, TheFooterFollowsTheStoredCopyShortcutNamedTheDesktopWay) {
  BrumletKit::Defaults& defaults = BrumletKit::Defaults::standard();
  EdgePeekFace face({finished(1, "t1", "ls")});
  EXPECT_EQ(face.footerHint()->key(), "Ctrl+Alt+Super+C");
  // The key label is stored in lower case and shown in upper case, after the modifiers.
  HotKeyCombo(15, HotKeyCombo::control | HotKeyCombo::shift, QStringLiteral("r")).save(defaults, "hotkeyCopy");
  Render::grab(face);  // a paint reads it again
  EXPECT_EQ(face.footerHint()->key(), "Ctrl+Shift+R");
  // An empty list is a stored value that holds no shortcut, so the footer must return to the
  // default instead of keeping Ctrl+Shift+R or going blank.
  defaults.set(QStringLiteral("hotkeyCopy"), QByteArray("[]"));
  Render::grab(face);
  EXPECT_EQ(face.footerHint()->key(), "Ctrl+Alt+Super+C");
}

TEST_F(EdgeFacesTest, TheFooterFitsTheDesktopsKeyNamesAtTheCardsWidth) {
  // The longest default on this desktop, and the peek card at its 300 px.
  EdgePeekFace face({finished(1, "t1", "ls"), brumlet_test::running(2, "t1", "make")});
  // The width checks below only prove something while the long default is showing, so stop here if
  // another key is.
  ASSERT_EQ(face.footerHint()->key(), "Ctrl+Alt+Super+C");
  const QImage image = Render::grab(face);
  brumlet_test::saveArtifact(image, "edge_peek_footer");
  EXPECT_EQ(face.width(), 300);
  BrumletBar::ElidedLabel* click = face.clickText();
  ASSERT_NE(click, nullptr);
  EXPECT_EQ(click->text(), "Click for all terminals");
  // The size hint is the room the whole text wants; any less width would mean an ellipsis.
  EXPECT_GE(click->width(), click->sizeHint().width()) << "the click hint is cut";
  EXPECT_GE(face.footerHint()->width(), face.footerHint()->sizeHint().width()) << "the key hint is cut";
  EXPECT_LE(click->geometry().right(), face.width() - 14);
}

TEST_F(EdgeFacesTest, SliverAndCursorTakeTheStatusColour) {
  const QString problem = QStringLiteral("bm not found");
  struct Case {
    MenuState state;
    QColor color;
  };
  // The cases fix the order of precedence: a problem gives dim even with three commands running,
  // running gives cyan even after a failure, then a failure gives red, and green is what remains.
  for (const Case& c : {Case{{0, false, std::nullopt}, EdgeStyle::green}, Case{{0, true, std::nullopt}, EdgeStyle::red},
                        Case{{2, true, std::nullopt}, EdgeStyle::cyan}, Case{{3, false, problem}, EdgeStyle::dim},
                        Case{{0, false, problem}, EdgeStyle::dim}}) {
    EdgeSliverFace sliver(EdgeStyle::status(c.state), c.state.running > 0);
    EXPECT_EQ(sliver.light()->look()->color, BrumletBar::PulseLight::Color(c.color));
    EXPECT_EQ(sliver.light()->look()->size, QSizeF(2, 40));
    EXPECT_EQ(sliver.sizeHint(), QSize(6, 72));
    EdgeTabFace tab(c.state, {}, false, false);
    EXPECT_EQ(tab.cursor()->look()->color, BrumletBar::PulseLight::Color(c.color));
    EXPECT_EQ(tab.cursor()->look()->size, QSizeF(5.5, 10));
  }
}

TEST_F(EdgeFacesTest, TabDotsGripAndAccessibleName) {
  EdgeTabFace tab({1, false, std::nullopt}, {Dot::running, Dot::ok, Dot::failed, Dot::idle}, false, false);
  EXPECT_EQ(tab.accessibleName(), "Brumlet");
  QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&tab);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->text(QAccessible::Name), "Brumlet");
  // A screen reader should meet the tab as one named element, not as a string of unnamed dots and
  // lights.
  EXPECT_EQ(element->childCount(), 0) << "one element, its parts hidden";
  EXPECT_EQ(tab.size(), QSize(34, 108));
  ASSERT_EQ(tab.dots().size(), 4);
  EXPECT_EQ(tab.dots()[0]->look()->color, BrumletBar::PulseLight::Color(EdgeStyle::cyan));
  EXPECT_EQ(tab.dots()[2]->look()->color, BrumletBar::PulseLight::Color(EdgeStyle::red));
  EXPECT_EQ(tab.dots()[3]->look()->color, BrumletBar::PulseLight::Color(QColor::fromRgbF(1, 1, 1, 0.35F)));
  EXPECT_EQ(tab.dots()[0]->look()->size, QSizeF(5, 5));

  // Hidden at rest, 0.45 on hover, 0.95 on the grip (or while dragged).
  EXPECT_EQ(tab.gripOpacity(), 0);
  // The first argument shows the grip and the second strengthens it: opacity goes from 0 to 1,
  // while the white level moves from 0.45 to 0.95.
  tab.setGrip(true, false);
  EXPECT_EQ(tab.gripOpacity(), 1);
  EXPECT_EQ(tab.gripWhite(), 0.45);
  tab.setGrip(true, true);
  EXPECT_EQ(tab.gripWhite(), 0.95);
  const QRectF grip = tab.gripRect();
  // QRectF's bottom is the true lower edge, without QRect's one-pixel offset, so the grip ends
  // exactly 13 above the tab's end, at 95.
  EXPECT_EQ(grip.bottom(), 108 - 13);
  EXPECT_EQ(grip.width(), 12);
}

TEST_F(EdgeFacesTest, ToastKinds) {
  // An error without a notice mark: a red exclamation mark, the whole text wrapped.
  const QString error = QStringLiteral("The recorder is behind: the store is locked by another process for too long");
  EdgeToastFace failure(error, true);
  EXPECT_EQ(failure.symbol(), "exclamationmark");
  EXPECT_EQ(failure.kindColor(), EdgeStyle::red);
  ASSERT_EQ(failure.labels().size(), 1);
  EXPECT_EQ(failure.labels()[0]->text(), error);
  // Wrapping has a limit: a very long error may fill six lines and no more.
  EXPECT_EQ(failure.labels()[0]->mode().maxLines, 6);

  // A copy notice: "Copied", the headline, the detail line.
  EdgeToastFace copied(QStringLiteral("✓ cargo build · exit 0 · 240 lines"), false);
  EXPECT_EQ(copied.symbol(), "checkmark");
  EXPECT_EQ(copied.kindColor(), EdgeStyle::green);
  ASSERT_EQ(copied.labels().size(), 3);
  EXPECT_EQ(copied.labels()[0]->text(), "Copied");
  // Title and detail are compared with the toast's own split of the message, so this checks that
  // each part reaches its label, not where the split falls.
  EXPECT_EQ(copied.labels()[1]->text(), copied.parts().title);
  EXPECT_EQ(copied.labels()[2]->text(), *copied.parts().detail);
  copied.adjustSize();
  EXPECT_GE(copied.height(), 60);
  EXPECT_EQ(copied.width(), 360);

  // A mark alone and a plain message.
  EdgeToastFace bare(QStringLiteral("✓ "), false);
  // With nothing after the mark there is no headline to show, yet the card must not come out
  // empty.
  EXPECT_FALSE(bare.labels().isEmpty());
  EdgeToastFace info(QStringLiteral("Nothing to copy yet"), false);
  // Neither an error nor marked, so it takes the neutral kind.
  EXPECT_EQ(info.symbol(), "info");
  EXPECT_EQ(info.kindColor(), EdgeStyle::cyan);
}

TEST_F(EdgeFacesTest, NoMacGlyphInAnyFace) {
  // The peek matters most here, as its footer names the copy shortcut: the four code points sought
  // are the Mac signs for Control, Option, Command and Shift.
  const EdgePeekFace peek({brumlet_test::running(1, "t1", "make"), finished(2, "t1", "ls")});
  const EdgeToastFace toast(QStringLiteral("✓ ls · exit 0"), false);
  const EdgeTabFace tab({}, {Dot::ok}, true, true);
  for (const QWidget* face : std::initializer_list<const QWidget*>{&peek, &toast, &tab})
    for (const QString& text : texts(*face))
      for (const QChar glyph : {QChar(0x2303), QChar(0x2325), QChar(0x2318), QChar(0x21E7)})
        EXPECT_FALSE(text.contains(glyph)) << text.toStdString();
}

}  // namespace
