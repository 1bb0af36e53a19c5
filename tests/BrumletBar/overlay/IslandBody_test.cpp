// The picker inside the overlay: the card list's counted height and its
// bound, nine cards at most, eight search rows at most, the empty text with
// the load error, the preview's headline and last lines, the footer's keys,
// the overlay menu's items and their order of calls, and the focus taken on
// every new opening.
#include "BrumletBar/overlay/IslandBody.hpp"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "BrumletBar/island/IslandView.hpp"
#include "BrumletBar/picker/CommandRow.hpp"
#include "BrumletBar/picker/KeyHint.hpp"
#include "BrumletBar/picker/PickerLists.hpp"
#include "BrumletBar/picker/TerminalCardView.hpp"
#include "BrumletBar/widgets/Motion.hpp"
#include "tests/BrumletBar/island/IslandFixture.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Interaction.hpp"

namespace {

using BrumletBar::IslandBody;
using BrumletBar::KeyHint;
using brumlet_test::finished;
using brumlet_test::IslandFixture;
using brumlet_test::running;
using brumlet_test::session;
using brumlet_test::terminals;
using brumlet_test::World;

// Joins each key and its label in footer order, so a test compares the whole row at once and also
// catches a missing or extra hint.
QStringList hints(const IslandBody& body) {
  QStringList shown;
  for (const KeyHint* hint : body.footerHints()) shown << hint->key() + ' ' + hint->label();
  return shown;
}

QStringList menuItems(const IslandBody& body) {
  // QMenu emits this just before it opens; emitting it by hand runs the body's preparation of the
  // items without putting a popup on the screen.
  emit body.menu()->aboutToShow();
  QStringList items;
  for (const QAction* action : body.menu()->actions()) items << (action->isSeparator() ? "—" : action->text());
  return items;
}

void choose(const IslandBody& body, const QString& item) {
  emit body.menu()->aboutToShow();
  for (QAction* action : body.menu()->actions()) {
    // Returns right after the trigger, so the loop does not go on through the menu's actions once
    // a handler has run.
    if (action->text() == item) return action->trigger();
  }
  ADD_FAILURE() << "no item " << item.toStdString();
}

/// The body of an expanded island in a shown view, as the island builds it.
struct Expanded {
  // Declared before the view, which is built on its model, so the model also outlives the view.
  IslandFixture f;
  BrumletBar::IslandView view{f.model};

  // Passing false leaves out the update item, which the menu test checks.
  explicit Expanded(bool withUpdates = true) : f(withUpdates) {
    view.resize(680, 900);
  }
  // Most tests load their sample before this call. The returned body belongs to the view, so the
  // reference is good only while this struct lives.
  IslandBody& open() {
    f.model.setPhase(BrumletKit::IslandPhase::expanded);
    view.show();
    // Delivers the posted layout requests now, so that heights and positions can be read straight
    // after. It does not wait for timers.
    QCoreApplication::sendPostedEvents();
    return *view.body();
  }
};

class IslandBodyTest : public testing::Test {
 protected:
  // With animations off, sizes are final as soon as the island is open.
  void SetUp() override { BrumletBar::Motion::setAnimationsEnabled(false); }
  void TearDown() override { BrumletBar::Motion::setAnimationsEnabled(true); }
};

TEST_F(IslandBodyTest, TheCardListIsAsHighAsItsCardsWithinItsBound) {
  // One card of 3 finished commands.
  {
    Expanded e;
    e.f.picker.sample(terminals(1, 3));
    IslandBody& body = e.open();
    EXPECT_EQ(body.list(), IslandBody::List::cards);
    EXPECT_EQ(body.cardList()->height(), body.cardsHeight());
    // With a single card there are no gaps to count, so the list's height is the card's own plus 8
    // for its margins.
    EXPECT_EQ(body.cardsHeight(), body.cardViews().first()->height() + 8);
  }
  // 6 commands and a running one (not expanded), and 12 expanded commands.
  Expanded e;
  World world;
  world.sessions = {session("t1", {running(100, "t1", "sleep 9")}), session("t2")};
  // The numbers run from 90 down to 85 here and from 80 down to 69 below, so no two commands share
  // one.
  for (int i = 0; i < 6; ++i) world.recent << finished(90 - i, "t1", QStringLiteral("a %1").arg(i));
  for (int i = 0; i < 12; ++i) world.recent << finished(80 - i, "t2", QStringLiteral("b %1").arg(i));
  e.f.picker.sample(world);
  // Set before opening, so that all twelve commands of the second card count towards the height.
  e.f.picker.model.setExpandedCards({QStringLiteral("t2")});
  IslandBody& body = e.open();
  EXPECT_GT(body.cardsHeight(), 410);
  // The cards need more than this, so the list stops at its upper bound and scrolls the rest.
  EXPECT_EQ(body.cardList()->height(), 410);
  // The bound follows the island's size while it is open: at 360 high the list must shrink from
  // 410 to 130 or less without a new opening.
  e.f.model.setSize(BrumletKit::IslandLayout::Size(600, 360));
  EXPECT_LE(body.cardList()->height(), 130);
  EXPECT_EQ(IslandBody::cardListHeight(300, 591), 120) << "the floor";

}

TEST_F(IslandBodyTest, CardsAreDrawnAsHighAsTheListReservesSoAListThatFitsHasNothingToScroll) {
  struct Case {
    int terminals;
    int commands;
  };
  // One card, one with hidden commands ("more…"), two cards.
  for (const Case c : {Case{1, 1}, Case{1, 3}, Case{1, 6}, Case{2, 2}}) {
    SCOPED_TRACE(std::to_string(c.terminals) + " × " + std::to_string(c.commands));
    Expanded e;
    e.f.picker.sample(terminals(c.terminals, c.commands));
    IslandBody& body = e.open();
    // Laying out the view can post further layout requests; a second round settles them before the
    // geometry is read.
    QCoreApplication::sendPostedEvents();
    // Has to stop the test on a mismatch, since first() and last() below need a list that is not
    // empty.
    ASSERT_EQ(body.cardViews().size(), c.terminals);
    const BrumletBar::TerminalCardView* first = body.cardViews().first();
    const BrumletBar::TerminalCardView* last = body.cardViews().last();
    // What the cards occupy in the list, its margins included.
    const int drawn = last->geometry().bottom() + 1 - first->geometry().top() + 8;
    // Measured from the first card's top to the last one's bottom, so gaps between cards count
    // too. A single card 100 high at y 4 gives 103 + 1 - 4 + 8 = 108.
    EXPECT_EQ(drawn, body.cardList()->height());
    EXPECT_EQ(body.cardList()->verticalScrollBar()->maximum(), 0) << "a scroll bar for cards that fit";
  }
}

TEST_F(IslandBodyTest, TheCardListFollowsTheSelection) {
  Expanded e;
  e.f.picker.sample(terminals(6, 4));
  IslandBody& body = e.open();
  QScrollBar* bar = body.cardList()->verticalScrollBar();
  // Without this the test would prove nothing: if all the cards fitted, every row would be visible
  // with no scrolling.
  ASSERT_GT(bar->maximum(), 0) << "the cards need more room than the list has";
  EXPECT_EQ(bar->value(), 0);
  // True only when the whole selected row lies inside the viewport. A row that is not drawn counts
  // as not shown, so the wait goes on; there must be a selection, as it is dereferenced.
  const auto selectedRowShown = [&] {
    BrumletBar::CommandRow* row = BrumletBar::PickerLists::rowShowing(*e.f.picker.model.selected(), body.cardViews());
    if (!row) return false;
    const QRect inViewport(row->mapTo(body.cardList()->viewport(), QPoint(0, 0)), row->size());
    return body.cardList()->viewport()->rect().contains(inViewport);
  };
  // Five steps lead from the first of the six cards to the last, and the -5 below goes back in one
  // call. The scrolling may come on a later turn of the event loop, hence the waits.
  for (int i = 0; i < 5; ++i) e.f.picker.model.moveCard(1);
  EXPECT_TRUE(brumlet_test::waitFor(selectedRowShown));
  EXPECT_GT(bar->value(), 0);
  e.f.picker.model.moveCard(-5);
  EXPECT_TRUE(brumlet_test::waitFor(selectedRowShown));
}

TEST_F(IslandBodyTest, NineCardsAtMostAndTheirKeys) {
  Expanded e;
  e.f.picker.sample(terminals(12, 1));
  IslandBody& body = e.open();
  EXPECT_EQ(body.cardViews().size(), 9);
  EXPECT_EQ(hints(body), (QStringList{"1–9 Copy terminal", "←→ Terminal", "Return Copy", "Tab Smart", "Esc Close"}));
  // The arrows still walk the cards that are not drawn.
  for (int i = 0; i < 11; ++i) e.f.picker.model.moveCard(1);
  // Eleven moves go from the first card to the twelfth, three past the last one drawn; its only
  // command has id 1, and the preview follows it there.
  EXPECT_EQ(e.f.picker.model.selected(), 1);
  EXPECT_EQ(body.previewHeadline(), "step 1");
}

TEST_F(IslandBodyTest, ASearchListsEightRowsAtMostAndNothingWithoutAMatch) {
  Expanded e;
  e.f.picker.sample(terminals(2, 10));
  IslandBody& body = e.open();
  // Typing into the field is what turns the cards into search rows.
  QTest::keyClicks(body.searchField(), "step");
  EXPECT_EQ(body.list(), IslandBody::List::rows);
  // Two terminals of ten commands give up to twenty matches, of which eight are listed. The test
  // stops on a mismatch because rows are indexed below.
  ASSERT_EQ(body.rows().size(), 8);
  EXPECT_TRUE(body.rows()[0]->isVisible());
  EXPECT_EQ(hints(body), (QStringList{"Return Copy", "Tab Smart", "Esc Close"}));

  // A click selects, with Ctrl too; a double click copies.
  BrumletBar::CommandRow* third = body.rows()[2];
  // Unlike Ctrl+Return in the field, a click with Ctrl marks nothing; it only moves the selection.
  brumlet_test::click(*third, QPoint(5, 5), Qt::ControlModifier);
  EXPECT_EQ(e.f.picker.model.selected(), third->fields().row.id);
  EXPECT_TRUE(e.f.picker.model.marked().isEmpty());
  brumlet_test::click(*third, QPoint(5, 5), Qt::NoModifier, true);
  EXPECT_EQ(e.f.picker.events.last(), QStringLiteral("copy %1 smart").arg(third->fields().row.id));

  // The keys are added to what is already typed, so the query becomes "stepzzz", which no command
  // matches.
  QTest::keyClicks(body.searchField(), "zzz");
  EXPECT_TRUE(body.rows().isEmpty());
  EXPECT_EQ(body.emptyText(), "");
}

TEST_F(IslandBodyTest, TheFieldCarriesThePickersKeys) {
  Expanded e;
  e.f.picker.sample(terminals(3, 2));
  IslandBody& body = e.open();
  QLineEdit& field = *body.searchField();
  // In a plain line edit Tab would move the focus away; here it must switch the output mode and
  // leave the focus alone.
  QTest::keyClick(&field, Qt::Key_Tab);
  EXPECT_EQ(e.f.picker.model.mode(), BrumletKit::OutputMode::full);
  EXPECT_EQ(hints(body).at(3), "Tab Full");
  // Marks the selected command instead of copying it, and the Return hint then carries the number
  // of marked commands.
  QTest::keyClick(&field, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(e.f.picker.model.marked().size(), 1);
  EXPECT_EQ(hints(body).at(2), "Return Copy 1");
  QTest::keyClick(&field, Qt::Key_Escape);
  QTest::keyClick(&field, Qt::Key_2);
  // Escape gives the first "close"; the digit gives the second, followed by its copy, so the
  // picker closes before the copy is made. The copy is "full" because of the Tab above.
  EXPECT_EQ(e.f.picker.events, (QStringList{"close", "close", "copy 5 full"}));
  EXPECT_EQ(field.text(), "") << "a digit that copied is no typing";
}

TEST_F(IslandBodyTest, ThePreviewShowsTheHeadlineAndTheLastSixLines) {
  Expanded e;
  World world = terminals(1, 1);
  // The headline must stay on the first line and stop at 70 characters, the ellipsis included: 69
  // of the 100 letters remain.
  world.recent[0].cmd = QString(100, u'm') + QStringLiteral("\nsecond line");
  e.f.picker.sample(world, "1\n2\n3\n\n5\n6\n7\n8\n");
  IslandBody& body = e.open();
  const QString headline = body.previewHeadline();
  EXPECT_EQ(headline.size(), 70);
  EXPECT_TRUE(headline.endsWith(u'…'));
  // Split at the newlines, the output has nine pieces, the last one empty after the final newline.
  // The last six are "", 5, 6, 7, 8 and "", which join to this text.
  EXPECT_EQ(body.previewLines(), "\n5\n6\n7\n8\n") << "empty lines count";
  // With fewer than six lines the text comes back unchanged.
  EXPECT_EQ(IslandBody::lastLines("a\nb"), "a\nb");
}

TEST_F(IslandBodyTest, WithoutCardsTheLoadErrorIsTheText) {
  Expanded e;
  // The failure is set before load(), which is the call that meets it.
  e.f.picker.loadFailure = BrumletKit::BmClient::Failure::exited(1, "bm could not open the store");
  e.f.picker.load({});
  IslandBody& body = e.open();
  EXPECT_EQ(body.list(), IslandBody::List::empty);
  EXPECT_EQ(body.emptyText(), BrumletKit::Presentation::pickerEmpty(QString(), e.f.picker.model.error(), false));
  // Checks the message itself as well, since the comparison above would also hold if both sides
  // had lost it.
  EXPECT_TRUE(body.emptyText().contains("bm could not open the store"));
  EXPECT_EQ(body.previewHeadline(), "");
  EXPECT_EQ(hints(body), (QStringList{"Return Copy", "Tab Smart", "Esc Close"}));
}

TEST_F(IslandBodyTest, TheOverlayMenuClosesTheIslandBeforeAWindowOpens) {
  {
    Expanded e(false);
    IslandBody& body = e.open();
    EXPECT_EQ(menuItems(body),
              (QStringList{"Forget Latest Command…", "Set Up Terminal…", "Settings…", "—", "Quit Brumlet"}));
  }
  Expanded e;
  IslandBody& body = e.open();
  EXPECT_EQ(menuItems(body), (QStringList{"Forget Latest Command…", "Set Up Terminal…", "Check for Updates…",
                                          "Settings…", "—", "Quit Brumlet"}));
  struct Case {
    const char* item;
    QStringList events;
  };
  // "leave" has to come before the window's own event, so that the island is out of the way when
  // the window opens. Forgetting and quitting do not leave first.
  const Case cases[] = {
      {"Settings…", {"leave", "settings"}},
      {"Set Up Terminal…", {"leave", "setup"}},
      {"Check for Updates…", {"leave", "updates"}},
      {"Forget Latest Command…", {"forget"}},
      {"Quit Brumlet", {"quit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // The log is emptied for each item, so the comparison of the whole list catches a wrong order
    // as well as an extra call.
    e.f.events.clear();
    choose(body, QString::fromUtf8(c.item));
    EXPECT_EQ(e.f.events, c.events);
  }
  // Forgetting with nothing to forget leaves the island as it was.
  EXPECT_EQ(e.f.model.phase(), BrumletKit::IslandPhase::expanded);
  // The same body object is still there, so none of the choices made the view build a new one.
  EXPECT_EQ(e.view.body(), &body);
}

TEST_F(IslandBodyTest, EveryNewOpeningPutsTheCursorInTheSearchField) {
  Expanded e;
  e.f.picker.sample(terminals(2, 2));
  IslandBody& body = e.open();
  // A widget has the focus only while its window is the active one, so the view is activated
  // before the focus is checked.
  QApplication::setActiveWindow(&e.view);
  ASSERT_TRUE(brumlet_test::waitFor([&] { return body.searchField()->hasFocus(); }));
  // Something else takes the focus; the next opening brings it back.
  QLineEdit elsewhere(&e.view);
  elsewhere.show();
  elsewhere.setFocus();
  ASSERT_TRUE(elsewhere.hasFocus());
  // Any change of the tick stands for a new opening; the phase stays expanded throughout.
  e.f.model.setFocusTick(e.f.model.focusTick() + 1);
  EXPECT_FALSE(body.searchField()->hasFocus()) << "on the next turn of the event loop";
  EXPECT_TRUE(brumlet_test::waitFor([&] { return body.searchField()->hasFocus(); }));
}

TEST_F(IslandBodyTest, APressOnTheCardsLeavesTheKeysWithTheSearchField) {
  Expanded e;
  e.f.picker.sample(terminals(2, 2));
  IslandBody& body = e.open();
  QApplication::setActiveWindow(&e.view);
  ASSERT_TRUE(brumlet_test::waitFor([&] { return body.searchField()->hasFocus(); }));
  // The list's ground above the first card, and a card's own ground.
  QWidget* viewport = body.cardList()->viewport();
  brumlet_test::click(*viewport, QPoint(viewport->width() / 2, 1));
  auto* card = body.cardList()->findChild<BrumletBar::TerminalCardView*>();
  ASSERT_NE(card, nullptr);
  // Near the left edge at half height, to press the card's own ground and not one of its rows.
  brumlet_test::click(*card, QPoint(2, card->height() / 2));
  EXPECT_TRUE(body.searchField()->hasFocus()) << "focus: " << (QApplication::focusWidget()
                                                                     ? QApplication::focusWidget()->metaObject()->className()
                                                                     : "none");
  // The keys go to whatever widget has the focus, not to the search field by name, so the query
  // shows where typing really ends up after the presses.
  QTest::keyClicks(QApplication::focusWidget(), "step");
  EXPECT_EQ(e.f.picker.model.query(), "step");
}

}  // namespace
