// The picker's content as the user sees it: the footer's key hints, the left
// pane's choice between cards, search results and empty-state texts, the
// load error's place, the row clicks, the preview, recorded text shown as
// typed, rows kept across updates, lists scrolled to the selection, cards
// away from the view built before they are drawn and measured again only when
// their ages change, and a render of the whole picker.
#include "BrumletBar/picker/PickerView.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "BrumletBar/picker/CommandRow.hpp"
#include "BrumletBar/picker/KeyCap.hpp"
#include "BrumletBar/picker/KeyHint.hpp"
#include "BrumletBar/picker/PickerLists.hpp"
#include "BrumletBar/picker/PreviewPane.hpp"
#include "BrumletBar/picker/StatusDot.hpp"
#include "BrumletBar/picker/TerminalCardView.hpp"
#include "BrumletBar/widgets/ElidedLabel.hpp"
#include "BrumletBar/widgets/Motion.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "BrumletBar/widgets/NamedColors.hpp"
#include "BrumletKit/Presentation.hpp"
#include "tests/BrumletBar/picker/PickerFixture.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Interaction.hpp"
#include "tests/BrumletBar/rig/Spin.hpp"
#include "tests/BrumletBar/widgets/WidgetTest.hpp"

namespace {

using BrumletBar::CommandRow;
using BrumletBar::ElidedLabel;
using BrumletBar::KeyHint;
using BrumletBar::PickerView;
using BrumletBar::Render;
using BrumletBar::NamedColors;
using BrumletKit::BmClient;
using brumlet_test::finished;
using brumlet_test::PickerFixture;
using brumlet_test::running;
using brumlet_test::session;
using brumlet_test::terminals;
using brumlet_test::World;

// Joins each hint's key and label with one space, in footer order, so one comparison pins the
// texts, their number and their order: key "Esc" with label "Close" reads "Esc Close".
QStringList hints(const PickerView& view) {
  QStringList shown;
  for (const KeyHint* hint : view.footerHints()) shown << hint->key() + ' ' + hint->label();
  return shown;
}

// Looks through the cards first and the search results second, so an id present in both gives the
// card's row. An id that no row carries, such as one hidden behind a card's "more" button, gives
// null; callers check for that before using the row, or know that it is listed.
CommandRow* rowOf(const PickerView& view, std::int64_t id) {
  for (BrumletBar::TerminalCardView* card : view.cardViews()) {
    for (CommandRow* row : card->rows()) {
      if (row->fields().row.id == id) return row;
    }
  }
  for (CommandRow* row : view.searchRows()) {
    if (row->fields().row.id == id) return row;
  }
  return nullptr;
}

// The point is in the widget's own coordinates, so it must go to a click on that same widget and
// not on its parent.
QPoint middleOf(const QWidget& widget) { return widget.rect().center(); }

// Three worlds share the test: three cards, where a query comes and goes, twelve cards, where the
// number keys run out, and no cards at all.
TEST(PickerView, FooterHintsFollowTheCardsAndTheQuery) {
  PickerFixture f;
  f.sample(terminals(3, 2));
  f.show();
  // The range in the first hint comes from the number of cards, here three. The two hints about
  // terminals make sense with cards on show, and a query takes both away, which leaves four of the
  // six.
  EXPECT_EQ(hints(f.view), (QStringList{"1–3 Copy terminal", "←→ Terminal", "Return Copy", "Ctrl+Return Mark", "Tab Smart",
                                        "Esc Close"}));
  EXPECT_EQ(f.field().placeholderText(), "Search every terminal");
  QTest::keyClicks(&f.field(), "s");
  EXPECT_EQ(hints(f.view), (QStringList{"Return Copy", "Ctrl+Return Mark", "Tab Smart", "Esc Close"}));
  // Deleting the one typed letter empties the query, so the two terminal hints must come back.
  QTest::keyClick(&f.field(), Qt::Key_Backspace);
  EXPECT_EQ(f.view.footerHints().size(), 6);

  // There are nine number keys for twelve cards, so the range stops at 9. The card at index 8
  // carries the last cap, and those at indexes 9 to 11 have a null one.
  PickerFixture twelve;
  twelve.sample(terminals(12, 1));
  EXPECT_EQ(twelve.view.footerHints()[0]->key(), "1–9");
  const QList<BrumletBar::TerminalCardView*> cards = twelve.view.cardViews();
  ASSERT_EQ(cards.size(), 12);
  ASSERT_NE(cards[8]->numberCap(), nullptr);
  EXPECT_EQ(cards[8]->numberCap()->text(), "9");
  for (int i = 9; i < 12; ++i) EXPECT_EQ(cards[i]->numberCap(), nullptr) << i;

  // Without terminals the hints are the same four as during a search, and the placeholder no
  // longer speaks of terminals.
  PickerFixture none;
  none.sample({});
  EXPECT_EQ(hints(none.view), (QStringList{"Return Copy", "Ctrl+Return Mark", "Tab Smart", "Esc Close"}));
  EXPECT_EQ(none.field().placeholderText(), "Search commands");
}

// Checks the link between field and model in both directions: typing changes the query, and a
// reset of the model changes the field.
TEST(PickerView, TheFieldTakesTheFocusWhenShownAndEveryEditReachesTheModel) {
  PickerFixture f;
  f.load(terminals(2, 3));
  f.show();
  // The window system hands out focus some time after show(), so the test waits for it instead of
  // checking once.
  ASSERT_TRUE(brumlet_test::waitFor([&] { return f.field().hasFocus(); }));
  QTest::keyClicks(&f.field(), "step 5");
  EXPECT_EQ(f.model.query(), "step 5");
  EXPECT_EQ(f.view.left(), PickerView::Left::searchList);
  // queryChanged() ran: the one listed row is selected and its preview asked for.
  EXPECT_EQ(f.model.selected(), 5);
  // The fixture notes each preview request as id and mode, so the last entry shows both which row
  // was chosen and that smart mode was in force.
  EXPECT_EQ(f.previews.last(), "5 smart");
  ASSERT_EQ(f.view.searchRows().size(), 1);
  // The six characters "~/src " are the directory and the space after it: a search result names
  // its directory at the start of its meta text.
  EXPECT_EQ(f.view.searchRows()[0]->metaText().left(6), "~/src ");

  // A reset from outside empties the field and shows the cards again.
  f.model.reset();
  EXPECT_EQ(f.field().text(), "");
  EXPECT_EQ(f.view.left(), PickerView::Left::cards);
}

// A press on either list must not move the focus, or the next letters typed would miss the search
// field.
TEST(PickerView, APressOnTheListsLeavesTheKeysWithTheField) {
  PickerFixture f;
  f.load(terminals(2, 3));
  f.show();
  ASSERT_TRUE(brumlet_test::waitFor([&] { return f.field().hasFocus(); }));
  QWidget* viewport = f.view.cardList()->viewport();
  brumlet_test::click(*viewport, QPoint(viewport->width() / 2, 2));
  EXPECT_TRUE(f.field().hasFocus());
  // The keys go to whichever widget has the focus, not to the field by name. Had the press moved
  // the focus, the text would land elsewhere and the query would stay empty.
  QTest::keyClicks(QApplication::focusWidget(), "step 5");
  EXPECT_EQ(f.model.query(), "step 5");
  // The search list too.
  ASSERT_EQ(f.view.left(), PickerView::Left::searchList);
  brumlet_test::click(*f.view.searchList()->viewport(), QPoint(2, 2));
  EXPECT_TRUE(f.field().hasFocus());
}

// Runs the same search twice, once answered with rows and once with an empty list. Both runs pass
// through the same waiting text, in the left pane and in the preview, before the answer replaces
// it.
TEST(PickerView, SearchingOlderCommands) {
  for (const bool found : {true, false}) {
    SCOPED_TRACE(found ? "found" : "no match");
    PickerFixture f;
    f.load(terminals(2, 2));
    // The loaded commands are named "step" and a number, so "zz" matches none of them and the
    // result depends on the older search alone.
    QTest::keyClicks(&f.field(), "zz");
    EXPECT_EQ(f.view.emptyText(), "Searching older commands…");
    EXPECT_EQ(f.view.previewPane()->text(), "Searching older commands…");
    // The fixture's queue stands in for time: the search goes out once the queue has moved on by a
    // quarter of a second. The two keystrokes lead to a single search, for the full "zz" and not
    // for the first "z".
    f.queue.advance(0.25);
    ASSERT_EQ(f.searches.size(), 1);
    EXPECT_EQ(f.searches[0].first, "zz");
    QList<brumlet_test::CommandInfo> rows;
    if (found) rows << finished(90, "old", "echo zz") << finished(80, "old", "ls zz");
    // The answer arrives when the test gives it, which is why the waiting text could be checked
    // above without a race.
    f.answerSearch(rows);
    if (found) {
      ASSERT_EQ(f.view.searchRows().size(), 2);
      EXPECT_EQ(f.view.searchRows()[0]->headlineText(), "echo zz");
      EXPECT_TRUE(f.view.searchRows()[0]->fields().showDirectory);
      // The first row of the answer becomes the selection without a key press, and the preview
      // checked below is therefore that of command 90.
      EXPECT_TRUE(f.view.searchRows()[0]->fields().selected);
      EXPECT_EQ(f.view.emptyText(), "");
      EXPECT_EQ(f.view.previewPane()->text(), "out 90 smart");
    } else {
      EXPECT_TRUE(f.view.searchRows().isEmpty());
      EXPECT_EQ(f.view.emptyText(), "No recent command matches “zz”.");
      EXPECT_EQ(f.view.previewPane()->text(), "No recent command matches “zz”.");
    }
  }
}

TEST(PickerView, TheLoadErrorIsShownWhereItBelongs) {
  // One row of the table: whether a good load comes before the failing one, the message of the
  // failure, and what the left pane and the footer must then show. An empty text means that the
  // place stays blank.
  struct Case {
    const char* name;
    bool cardsFirst;
    QString message;
    PickerView::Left left;
    QString leftText;
    QString footer;
  };
  // This advice replaces the raw message when it tells of a missing setup, and it comes without
  // the "Brumlet: " prefix that other errors get in the left pane.
  const QString setup = "Brumlet isn't set up for your shell yet: choose “Set Up Terminal…” from Brumlet's menu.";
  const Case cases[] = {
      {"with cards: the footer", true, "store locked", PickerView::Left::cards, "", "store locked"},
      {"without cards: the left pane", false, "store locked", PickerView::Left::empty, "Brumlet: store locked", ""},
      {"not set up", false, "nothing recorded yet (run bm setup)", PickerView::Left::empty, setup, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PickerFixture f;
    // A good load first gives the view cards to keep. The failing load must leave them in place
    // and move its error to the footer.
    if (c.cardsFirst) f.load(terminals(2, 2));
    f.loadFailure = BmClient::Failure::exited(1, c.message);
    f.model.load();
    f.show();
    EXPECT_EQ(f.view.left(), c.left);
    EXPECT_EQ(f.view.emptyText(), c.leftText);
    EXPECT_EQ(f.view.footerError(), c.footer);
    if (!c.footer.isEmpty()) {
      // The view hands out the error's text but not its label, so the label is found among the
      // children by that text in order to check its colour.
      const QList<ElidedLabel*> labels = f.view.findChildren<ElidedLabel*>();
      const auto error = std::ranges::find_if(labels, [&](ElidedLabel* l) { return l->text() == c.footer; });
      ASSERT_NE(error, labels.end());
      EXPECT_EQ((*error)->color(), NamedColors::color(NamedColors::Color::Red, f.view.palette()));
    }
  }
}

// Plain, Ctrl and double clicks run in turn on the same fixture, so each step starts from the
// selection and marks that the one before it left.
TEST(PickerView, RowClicks) {
  PickerFixture f;
  f.load(terminals(2, 3));
  f.show();
  const QList<std::int64_t> ids = f.model.navigationIds();
  ASSERT_GE(ids.size(), 4);
  // Drops the requests made while loading, so that the list compared below holds what the click
  // alone caused.
  f.previews.clear();

  // A click selects and loads the preview.
  brumlet_test::click(*rowOf(f.view, ids[2]), middleOf(*rowOf(f.view, ids[2])));
  EXPECT_EQ(f.model.selected(), ids[2]);
  EXPECT_EQ(f.previews, QStringList{QStringLiteral("%1 smart").arg(ids[2])});
  EXPECT_EQ(f.view.previewPane()->text(), QStringLiteral("out %1 smart").arg(ids[2]));

  // Ctrl-click marks and unmarks, the selection stays.
  brumlet_test::click(*rowOf(f.view, ids[3]), middleOf(*rowOf(f.view, ids[3])), Qt::ControlModifier);
  EXPECT_EQ(f.model.marked(), QSet<std::int64_t>{ids[3]});
  EXPECT_EQ(f.model.selected(), ids[2]);
  EXPECT_TRUE(rowOf(f.view, ids[3])->fields().marked);
  // Index 2 is the Return hint, after the two terminal hints. With one command marked its label
  // changes from "Copy" to "Copy 1".
  EXPECT_EQ(f.view.footerHints()[2]->label(), "Copy 1");
  brumlet_test::click(*rowOf(f.view, ids[3]), middleOf(*rowOf(f.view, ids[3])), Qt::ControlModifier);
  EXPECT_TRUE(f.model.marked().isEmpty());
  // The fixture logs closing and copying as events. An empty log shows that neither the plain
  // click nor the two Ctrl-clicks did either.
  EXPECT_TRUE(f.events.isEmpty());

  // A double click copies the row.
  brumlet_test::click(*rowOf(f.view, ids[1]), middleOf(*rowOf(f.view, ids[1])), Qt::NoModifier, true);
  EXPECT_EQ(f.model.selected(), ids[1]);
  EXPECT_EQ(f.events, (QStringList{"close", QStringLiteral("copy %1 smart").arg(ids[1])}));

  // ... or the marked ones, when any are marked.
  f.events.clear();
  // The double click below lands on a row that is not marked. The marked pair is copied and the
  // clicked row is left out.
  f.model.setMarked({ids[3], ids[0]});
  brumlet_test::click(*rowOf(f.view, ids[2]), middleOf(*rowOf(f.view, ids[2])), Qt::NoModifier, true);
  // The ids are copied from low to high, whatever order they were marked or listed in, so the
  // expected text is built from the smaller and the larger of the two.
  const auto [low, high] = std::minmax(ids[0], ids[3]);
  EXPECT_EQ(f.events, (QStringList{"close", QStringLiteral("copy many %1,%2").arg(low).arg(high)}));
}

// A card starts with four of its commands, so six leave two for the button to announce. Expanding
// is kept per card id in the model, which is why the second card still has its own button
// afterwards.
TEST(PickerView, MoreShowsACardsHiddenCommands) {
  PickerFixture f;
  f.sample(terminals(2, 6));
  f.show();
  BrumletBar::TerminalCardView* card = f.view.cardViews()[0];
  ASSERT_NE(card->moreButton(), nullptr);
  EXPECT_EQ(card->moreButton()->text(), "2 more…");
  EXPECT_EQ(card->rows().size(), 4);
  card->moreButton()->click();
  EXPECT_EQ(f.model.expandedCards(), QSet<QString>{card->fields().card.id});
  EXPECT_EQ(card->rows().size(), 6);
  EXPECT_EQ(card->moreButton(), nullptr);
  EXPECT_NE(f.view.cardViews()[1]->moreButton(), nullptr);
}

TEST(PickerView, RecordedTextIsShownAsTyped) {
  // The tag, the quotes and the ampersands would all suffer if a label took the text for markup:
  // "<b>x</b>" would show as a bold x without its tags.
  const QString cmd = QStringLiteral("echo \"<b>x</b>\" && ls");
  PickerFixture f;
  // The same text serves as the command and as its output, so the row, the preview's header and
  // the preview's body are all tested with it.
  f.sample({{session("t1")}, {finished(1, "t1", cmd)}}, cmd);
  f.show();
  ASSERT_NE(rowOf(f.view, 1), nullptr);
  EXPECT_EQ(rowOf(f.view, 1)->headlineText(), cmd);
  EXPECT_TRUE(f.view.previewPane()->headerShown());
  EXPECT_EQ(f.view.previewPane()->headlineText(), cmd);
  EXPECT_EQ(f.view.previewPane()->statusText(), "exit 0");
  EXPECT_EQ(f.view.previewPane()->text(), cmd);
  // The document's plain text would lack the tags if the view had parsed the output as HTML, so
  // this checks the widget itself beyond what the pane reports.
  EXPECT_EQ(f.view.previewPane()->textView()->document()->toPlainText(), cmd);
  EXPECT_TRUE(f.view.previewPane()->textView()->isReadOnly());
}

TEST(PickerView, PreviewHeaderFollowsTheSelection) {
  // The switch is static and outlives this test, so it is turned on again at the end for the tests
  // that follow in the same process.
  BrumletBar::Motion::setAnimationsEnabled(false);
  PickerFixture f;
  World world = terminals(1, 2);
  // The running command is put in before the world is handed over. It is what the view selects
  // first, ahead of the two finished ones.
  world.sessions[0].running = {running(50, "t1", "sleep 100")};
  f.sample(world);
  f.show();
  BrumletBar::PreviewPane& pane = *f.view.previewPane();
  ASSERT_EQ(f.model.selected(), 50);
  EXPECT_EQ(pane.headlineText(), "sleep 100");
  EXPECT_EQ(pane.dot()->look()->color, NamedColors::Color::Blue);
  EXPECT_TRUE(pane.dot()->look()->animating);
  // One step down leads from the running command to the newer of the finished ones, and the dot
  // must change its colour and also stop animating.
  QTest::keyClick(&f.field(), Qt::Key_Down);
  EXPECT_EQ(pane.headlineText(), "step 2");
  EXPECT_EQ(pane.dot()->look()->color, NamedColors::Color::Green);
  EXPECT_FALSE(pane.dot()->look()->animating);
  // Nothing navigable: no header, and the empty-state text instead of a preview.
  QTest::keyClicks(&f.field(), "qq");
  EXPECT_FALSE(pane.headerShown());
  EXPECT_EQ(pane.text(), "Searching older commands…");
  BrumletBar::Motion::setAnimationsEnabled(true);
}

// The issue behind this: rows kept across updates showed the age they had when
// they first appeared ("16m ago" for a command 20 minutes old).
TEST(PickerView, AgesFollowTheClockWhileShownAndAtEachShowing) {
  PickerFixture f;
  // The lambda holds the variable by reference, so assigning to it moves the view's clock. The
  // time is fixed, ten minutes after the fixture's base, and the result does not depend on the
  // real time of day.
  QDateTime now = QDateTime::fromMSecsSinceEpoch(brumlet_test::kBaseMs + 10 * 60'000, Qt::UTC);
  f.view.setClock([&now] { return now; });
  f.load(terminals(2, 3));
  QTest::keyClicks(&f.field(), "step");  // the search list, then the cards
  QTest::keyClick(&f.field(), Qt::Key_Backspace);
  f.show();
  // Works out each command's age from the test's clock and compares it with the end of the row's
  // meta text. Commands without a row are skipped. The optional list collects the rows that
  // differ, for the failure message.
  const auto agesRight = [&f, &now](QStringList* wrong = nullptr) {
    bool right = true;
    for (const BrumletKit::CommandInfo& command : f.world.recent) {
      const CommandRow* row = rowOf(f.view, command.id);
      if (!row) continue;
      const QString age = BrumletKit::Presentation::relativeAge(*command.endedAtMs, now);
      if (!row->metaText().endsWith(age)) {
        right = false;
        if (wrong) *wrong << row->metaText() + " for " + age;
      }
    }
    return right;
  };
  // Since missing rows are skipped, the age check would pass over an empty view. This makes sure
  // that there is at least one row to compare.
  ASSERT_NE(rowOf(f.view, 6), nullptr);
  EXPECT_TRUE(agesRight());
  ASSERT_TRUE(f.view.ageTimer()->isActive());
  EXPECT_EQ(f.view.ageTimer()->interval(), 60'000);

  // Five minutes on screen, a tick of the timer each minute (made quick here).
  f.view.ageTimer()->start(1);
  for (int minute = 1; minute <= 5; ++minute) {
    now = now.addSecs(60);
    QStringList wrong;
    // The part after the "or" runs only when the wait has failed. It repeats the check to fill the
    // list of wrong rows, and the comma then yields false, so the assertion still fails and prints
    // them.
    EXPECT_TRUE(brumlet_test::spinUntil([&] { return agesRight(); }, 5000) || (agesRight(&wrong), false))
        << "minute " << minute << ": " << wrong.join(" | ").toStdString();
  }

  // Closed, then opened again later over the same rows: right at once.
  f.view.hide();
  EXPECT_FALSE(f.view.ageTimer()->isActive());
  // Puts the usual interval back while the timer is stopped. With quick ticks still on, a late
  // tick could correct the ages and hide a showing that had not done so itself.
  f.view.ageTimer()->setInterval(PickerView::kAgeInterval);
  now = now.addSecs(4 * 60);
  f.model.load();
  f.show();
  QStringList wrong;
  // No waiting here, unlike in the loop above: the ages must already be right when show() returns,
  // without help from a tick.
  EXPECT_TRUE(agesRight(&wrong)) << wrong.join(" | ").toStdString();
}

// The tests of identity compare pointers, not texts: a row rebuilt with equal content would look
// the same but would fail here.
TEST(PickerView, RowsAndCardsAreKeptAcrossUpdates) {
  PickerFixture f;
  f.load(terminals(3, 3));
  f.show();
  const QList<BrumletBar::TerminalCardView*> cards = f.view.cardViews();
  CommandRow* row = rowOf(f.view, 9);
  ASSERT_NE(row, nullptr);
  // A new command arrives in the last terminal; everything else stays put.
  f.world.recent.prepend(finished(10, "t3", "step 10"));
  f.model.load();
  ASSERT_NE(rowOf(f.view, 10), nullptr);
  EXPECT_EQ(rowOf(f.view, 9), row);
  // Looks for each old card anywhere in the new list, so a change in the order of the cards would
  // be accepted but a rebuilt card would not.
  for (BrumletBar::TerminalCardView* card : cards) EXPECT_TRUE(f.view.cardViews().contains(card));

  QTest::keyClicks(&f.field(), "step");
  CommandRow* searched = rowOf(f.view, 8);
  ASSERT_NE(searched, nullptr);
  QTest::keyClick(&f.field(), Qt::Key_Down);
  // The added space and its removal are two further updates of the query, and the row found before
  // them must come through both.
  QTest::keyClicks(&f.field(), " ");
  QTest::keyClick(&f.field(), Qt::Key_Backspace);
  EXPECT_EQ(rowOf(f.view, 8), searched);
}

TEST(PickerView, ListsScrollToTheSelection) {
  PickerFixture f;
  f.sample(terminals(12, 2));
  // The view is made too low for twelve cards, which gives the list something to scroll. The range
  // appears after layout, hence the wait below.
  f.view.resize(900, 400);
  f.show();
  QScrollBar* bar = f.view.cardList()->verticalScrollBar();
  ASSERT_TRUE(brumlet_test::waitFor([&] { return bar->maximum() > 0; }));
  EXPECT_EQ(bar->value(), 0);
  // A row counts as visible when its whole rectangle lies in the viewport; one cut off at an edge
  // does not. Search rows are looked up directly, because rowOf() prefers a card's row with the
  // same id, which sits in the other list.
  const auto visible = [&](QScrollArea* list, std::int64_t id) {
    CommandRow* row = nullptr;
    if (list == f.view.searchList()) {
      for (CommandRow* r : f.view.searchRows()) {
        if (r->fields().row.id == id) row = r;
      }
    } else {
      row = rowOf(f.view, id);
    }
    if (!row) return false;
    const QRect inViewport(row->mapTo(list->viewport(), QPoint(0, 0)), row->size());
    return list->viewport()->rect().contains(inViewport);
  };
  // From the first card, eleven steps to the right reach the one at index 11, the last of twelve,
  // and select its first command.
  for (int i = 0; i < 11; ++i) QTest::keyClick(&f.field(), Qt::Key_Right);
  const std::int64_t last = *f.model.selected();
  EXPECT_EQ(last, f.model.cards()[11].commands[0].id);
  // The spring moves the list; it ends with the row in view.
  ASSERT_TRUE(brumlet_test::waitFor([&] { return visible(f.view.cardList(), last); }));
  QTest::keyClick(&f.field(), Qt::Key_Up);
  ASSERT_TRUE(brumlet_test::waitFor([&] { return visible(f.view.cardList(), *f.model.selected()); }));

  // The search list jumps at once.
  QTest::keyClicks(&f.field(), "step");
  QScrollBar* searchBar = f.view.searchList()->verticalScrollBar();
  ASSERT_TRUE(brumlet_test::waitFor([&] { return searchBar->maximum() > 0; }));
  // Twelve terminals with two commands each give 24 matches for "step", so 23 steps down from the
  // first end on the last. The check that follows does not wait, because this list moves without a
  // spring.
  for (int i = 0; i < 23; ++i) QTest::keyClick(&f.field(), Qt::Key_Down);
  EXPECT_TRUE(visible(f.view.searchList(), *f.model.selected()));
  EXPECT_GT(searchBar->value(), 0);
}

TEST(PickerView, CardsAwayFromTheViewAreBuiltBeforeTheyAreDrawn) {
  BrumletBar::Motion::setAnimationsEnabled(false);
  // Builds the same world anew for each of the two fixtures. The running command makes the second
  // card differ from its neighbours.
  const auto many = [] {
    World world = terminals(30, 6);
    world.sessions[1].running = {running(500, "t2", "npm run dev")};
    return world;
  };
  PickerFixture f;
  f.sample(many());
  f.model.setMarked({150, 31});
  f.model.setExpandedCards({"t25"});
  f.view.resize(900, 500);
  f.show();
  QScrollBar* bar = f.view.cardList()->verticalScrollBar();
  ASSERT_TRUE(brumlet_test::waitFor([&] { return bar->maximum() > 0; }));
  const QList<BrumletBar::TerminalCardView*> cards = f.view.cardViews();
  ASSERT_EQ(cards.size(), 30);
  const auto built = [&] {
    return std::ranges::count_if(cards, [](const BrumletBar::TerminalCardView* card) { return card->built(); });
  };
  EXPECT_TRUE(cards[0]->built());
  // A view 500 pixels high has room for a few of the thirty cards. The bound leaves some margin
  // and still fails if the view builds them all up front.
  EXPECT_LT(built(), 12);
  // The stand-ins keep the places and the scroll range of the built cards.
  const auto places = [&] {
    QList<QRect> at;
    for (const BrumletBar::TerminalCardView* card : cards) at << card->geometry();
    return at;
  };
  const QList<QRect> before = places();
  const int range = bar->maximum();

  // Down the list half a view at a time: what is drawn is built.
  QList<QImage> first;
  const int step = f.view.cardList()->viewport()->height() / 2;
  // The limit lets the last round reach or pass the end of the range, where std::min holds it.
  // With a range of 1000 and a step of 230 the values run 0, 230 and so on to 920, then 1150,
  // which is held at 1000.
  for (int at = 0; at <= range + step - 1; at += step) {
    bar->setValue(std::min(at, range));
    // Card geometry is relative to the scrolled content, so the viewport's rectangle is moved down
    // by the scroll value before the two are compared.
    const QRect shown(0, bar->value(), f.view.cardList()->viewport()->width(), f.view.cardList()->viewport()->height());
    for (const BrumletBar::TerminalCardView* card : cards) {
      if (card->geometry().intersects(shown)) {
        EXPECT_TRUE(card->built()) << "at " << at;
      }
    }
    first << Render::grab(f.view);
  }
  EXPECT_EQ(built(), 30);
  EXPECT_EQ(places(), before);
  EXPECT_EQ(bar->maximum(), range);
  brumlet_test::saveArtifact(first[first.size() / 2], "picker-view-middle-of-thirty");
  // By now all thirty cards are built. Each position is drawn again and must equal its first
  // picture, which shows that a card was already complete when it first came into view.
  for (qsizetype i = 0; i < first.size(); ++i) {
    bar->setValue(std::min(static_cast<int>(i) * step, range));
    EXPECT_EQ(Render::grab(f.view), first[i]) << "at " << i * step;
  }

  // The keys reach a card never seen: it is built and scrolled to.
  bar->setValue(0);
  PickerFixture keys;
  keys.sample(many());
  keys.view.resize(900, 500);
  keys.show();
  ASSERT_TRUE(brumlet_test::waitFor([&] { return keys.view.cardList()->verticalScrollBar()->maximum() > 0; }));
  ASSERT_FALSE(keys.view.cardViews()[29]->built());
  for (int i = 0; i < 29; ++i) QTest::keyClick(&keys.field(), Qt::Key_Right);
  EXPECT_TRUE(keys.view.cardViews()[29]->built());
  CommandRow* last = rowOf(keys.view, *keys.model.selected());
  ASSERT_NE(last, nullptr);
  ASSERT_TRUE(brumlet_test::waitFor([&] {
    const QRect inViewport(last->mapTo(keys.view.cardList()->viewport(), QPoint(0, 0)), last->size());
    return keys.view.cardList()->viewport()->rect().contains(inViewport);
  }));

  BrumletBar::Motion::setAnimationsEnabled(true);
}

// Each showing and each minute retimes every row; the stand-ins, measured by
// the list's update, are measured again only when the clock changes their ages.
TEST(PickerView, StandInsAreMeasuredAgainOnlyWhenTheirAgesChange) {
  BrumletBar::Motion::setAnimationsEnabled(false);
  PickerFixture f;
  // Every command ended 2 h 27 min to 2 h 30 min before: "2h ago" for the next half hour.
  QDateTime now = QDateTime::fromMSecsSinceEpoch(brumlet_test::kBaseMs + 150 * 60'000, Qt::UTC);
  f.view.setClock([&now] { return now; });
  f.load(terminals(30, 6));
  f.view.resize(900, 500);
  f.show();
  QScrollBar* bar = f.view.cardList()->verticalScrollBar();
  ASSERT_TRUE(brumlet_test::waitFor([&] { return bar->maximum() > 0; }));
  const QList<BrumletBar::TerminalCardView*> cards = f.view.cardViews();
  const auto standIns = [&] {
    return std::ranges::count_if(cards, [](const BrumletBar::TerminalCardView* card) { return !card->built(); });
  };
  const auto measurements = [&f] { return f.view.standIns().measurements(); };
  ASSERT_GT(standIns(), 10);
  const int measured = measurements();

  // A minute on screen, then closed and opened again over a new load.
  now = now.addSecs(60);
  f.view.setClock([&now] { return now; });
  f.view.hide();
  f.model.load();
  f.show();
  EXPECT_EQ(measurements(), measured);
  EXPECT_EQ(f.view.cardViews(), cards);

  // An hour later every age reads "3h ago": each stand-in is measured once.
  now = now.addSecs(3600);
  f.view.setClock([&now] { return now; });
  EXPECT_EQ(measurements(), measured + standIns());
  BrumletBar::Motion::setAnimationsEnabled(true);
}

// Puts a running, a failed and a marked command and a load error into one picture, then looks for
// the colours that should show them.
TEST(PickerView, RenderOfThePicker) {
  BrumletBar::Motion::setAnimationsEnabled(false);
  PickerFixture f;
  World world;
  world.sessions = {session("t1", {running(40, "t1", "npm run dev")}), session("t2"), session("t3")};
  world.recent = {finished(9, "t1", "make test", 2), finished(8, "t2", "git status"),
                  finished(7, "t3", "cargo build"),  finished(6, "t1", "ls -la"),
                  finished(5, "t2", "git log --oneline"), finished(4, "t3", "echo done")};
  world.recent[0].statusText = "exit 2";
  f.sample(world, "line 1\nline 2\nerror: the build failed");
  f.model.setMarked({8});
  // The failure is set after the world is in, so the cards stay and the error appears in the
  // footer, where the pixel check expects it.
  f.loadFailure = BmClient::Failure::exited(1, "bm could not open the store");
  f.model.load();
  f.view.resize(980, 560);
  f.show();
  // A short preview needs no scroll bar, once the text is laid out.
  QScrollBar* previewBar = f.view.previewPane()->textView()->verticalScrollBar();
  ASSERT_TRUE(brumlet_test::waitFor([&] {
    return f.view.isVisible() && f.view.previewPane()->textView()->viewport()->height() > 100 && !previewBar->isVisible();
  }));
  const QImage image = Render::grab(f.view);
  brumlet_test::saveArtifact(image, "picker-view");

  EXPECT_EQ(f.view.footerError(), "bm could not open the store");
  // A red pixel of the error text in the footer; an accent one of the check mark.
  const auto anyNear = [&](const QRect& area, const QColor& colour) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        if (Render::near(image.pixelColor(x, y), colour, 40)) return true;
      }
    }
    return false;
  };
  // The right half of the lowest 30 pixels. At 980 by 560 that is x from 490 to 979 and y from 530
  // to 559.
  const QRect footer(f.view.width() / 2, f.view.height() - 30, f.view.width() / 2, 30);
  EXPECT_TRUE(anyNear(footer, NamedColors::color(NamedColors::Color::Red, f.view.palette())));
  CommandRow* marked = rowOf(f.view, 8);
  ASSERT_NE(marked, nullptr);
  // Limited to the first 28 pixels of the row, where the check mark stands, so that accent colour
  // further along the row cannot satisfy the check.
  const QRect markArea(marked->mapTo(&f.view, QPoint(0, 0)), QSize(28, marked->height()));
  EXPECT_TRUE(anyNear(markArea, NamedColors::color(NamedColors::Color::Accent, f.view.palette())));
  // The selected running row is tinted; the preview shows the sample output.
  CommandRow* runningRow = rowOf(f.view, 40);
  ASSERT_NE(runningRow, nullptr);
  EXPECT_TRUE(runningRow->fields().selected);
  EXPECT_EQ(f.view.previewPane()->text(), "line 1\nline 2\nerror: the build failed");
  // The dividers: the left pane ends at 470.
  EXPECT_EQ(f.view.cardList()->parentWidget()->width(), 470);
  BrumletBar::Motion::setAnimationsEnabled(true);
}

}  // namespace
