// The picker's rules: which rows a query lists, arrow steps, marks, what a
// copy means, and the messages and preview of an empty or failed list.
#include <gtest/gtest.h>

#include "BrumletKit/Presentation.hpp"
#include "tests/app/BrumletKit/QtPrinting.hpp"

namespace {

using namespace BrumletKit;
using namespace BrumletKit::Presentation;
using Ids = QList<std::int64_t>;

// The defaults describe a command that finished with exit code 0, so a test states only what makes
// its row different.
CommandInfo row(std::int64_t id, QString cmd, QString cwd = "~") {
  CommandInfo c;
  c.id = id;
  c.cmd = std::move(cmd);
  c.cwd = std::move(cwd);
  c.status = CommandInfo::Status::completed;
  c.exitCode = 0;
  return c;
}

Ids ids(const QList<CommandInfo>& rows) {
  Ids out;
  for (const auto& r : rows) out << r.id;
  return out;
}

// Row 9 is still running and row 2 is a plain cd that succeeded, so neither may appear under any
// query.
TEST(PresentationPicker, RowsForAQuery) {
  CommandInfo running = row(9, "make app");
  running.status = CommandInfo::Status::running;
  const QList<CommandInfo> recent{running, row(3, "make app", "~/src/app"), row(2, "cd src"), row(1, "ls", "/tmp")};

  EXPECT_EQ(ids(pickerRows(recent, "", std::nullopt)), (Ids{3, 1}));  // copyable only
  // Row 2 has "src" in its command too, but the copyable rule applies before the match, so only
  // row 3 is left.
  EXPECT_EQ(ids(pickerRows(recent, "Src", std::nullopt)), (Ids{3}));  // by folder, any case
  EXPECT_EQ(ids(pickerRows(recent, "LS", std::nullopt)), (Ids{1}));
  EXPECT_EQ(ids(pickerRows(recent, "ls ", std::nullopt)), (Ids{}));  // the blank counts

  // A search result carries the query it answers and counts only while that is still the query
  // typed. Its rows pass the same copyable rule, which drops "cd y". For "gre" the result is
  // stale, so the list is empty although "grep x" would match.
  const SearchResult older{"grep", {row(40, "grep x"), row(41, "cd y")}};
  EXPECT_EQ(ids(pickerRows(recent, "grep", older)), (Ids{40}));
  EXPECT_EQ(ids(pickerRows(recent, "gre", older)), (Ids{}));
  // Recent matches win over a search result.
  EXPECT_EQ(ids(pickerRows(recent, "ls", SearchResult{"ls", {row(50, "ls -l")}})), (Ids{1}));
}

TEST(PresentationPicker, ArrowSteps) {
  // Steps move by position in the list and stop at the ends instead of wrapping. With no
  // selection, or with an id that has left the list such as 99, counting starts at the first row:
  // step 1 gives 20 and step 0 gives 10. The extreme steps must land on an end without
  // overflowing.
  const Ids list{10, 20, 30};
  struct Case {
    std::optional<std::int64_t> selected;
    std::int64_t step;
    std::optional<std::int64_t> expected;
  };
  const Case cases[] = {
      {20, 5, 30},         {20, -5, 10},     {20, 1, 30},     {20, 0, 20},    {std::nullopt, 1, 20},
      {std::nullopt, 0, 10}, {99, 1, 20},    {99, -1, 10},    {10, INT64_MAX, 30}, {30, INT64_MIN, 10},
  };
  for (const Case& c : cases)
    EXPECT_EQ(moved(c.selected, c.step, list), c.expected) << c.selected.value_or(-1) << " by " << c.step;
  // An empty list has no row to select, so the old selection is given up rather than kept.
  EXPECT_EQ(moved(10, 1, {}), std::nullopt);
}

TEST(PresentationPicker, MarksAndCopyActions) {
  // Toggling returns a new set and leaves its argument alone, which is why the next checks can all
  // start from the same marks.
  QSet<std::int64_t> marks = toggled({}, 7);
  EXPECT_EQ(marks, QSet<std::int64_t>{7});
  EXPECT_EQ(toggled(marks, 7), QSet<std::int64_t>{});
  EXPECT_EQ(toggled(marks, std::nullopt), marks);

  // Marks win over the selected row: 5 is selected but not marked, so it is not copied. A QSet has
  // no fixed order, so the ids are sorted by number, which puts 100 after 9.
  EXPECT_EQ(copyAction(5, {9, 3}), CopyAction::many({3, 9}));
  EXPECT_EQ(copyAction(std::nullopt, {9, 3, 100}), CopyAction::many({3, 9, 100}));
  EXPECT_EQ(copyAction(5, {}), CopyAction::one(5));
  EXPECT_EQ(copyAction(std::nullopt, {}), CopyAction::nothing());
  // Order is part of the value, so an unsorted list of ids would fail the checks above.
  EXPECT_NE(CopyAction::many({3, 9}), CopyAction::many({9, 3}));
}

TEST(PresentationPicker, Errors) {
  // A search error belongs to the query that caused it and disappears once the text changes to
  // "fo". A load error comes first whatever the query is.
  const SearchError failed{"foo", "bm exited with status 2."};
  EXPECT_EQ(pickerError(std::nullopt, failed, "foo"), "bm exited with status 2.");
  EXPECT_EQ(pickerError(std::nullopt, failed, "fo"), std::nullopt);
  EXPECT_EQ(pickerError(std::nullopt, SearchError{"", "x"}, ""), std::nullopt);
  EXPECT_EQ(pickerError("load failed", failed, "foo"), "load failed");
  EXPECT_EQ(pickerError(std::nullopt, std::nullopt, "foo"), std::nullopt);
}

TEST(PresentationPicker, EmptyListTexts) {
  struct Case {
    QString query;
    std::optional<QString> error;
    bool searching;
    QString text;
  };
  // An error is shown before the searching text, as the first case has both. The last query holds
  // "%1", which QString's arg() would treat as a place to fill in; it must come out as typed.
  const Case cases[] = {
      {"x", "nothing recorded yet", true, "Nothing recorded yet: open a new terminal tab and run a command."},
      {"", "nothing recorded yet (run bm setup)", false,
       "Brumlet isn't set up for your shell yet: choose “Set Up Terminal…” from Brumlet's menu."},
      {"", "bm did not respond in time.", false, "Brumlet: bm did not respond in time."},
      {"x", std::nullopt, true, "Searching older commands…"},
      {"", std::nullopt, true, "No finished commands yet. Run one in a terminal tab."},
      {"", std::nullopt, false, "No finished commands yet. Run one in a terminal tab."},
      {"%1 make", std::nullopt, false, "No recent command matches “%1 make”."},
  };
  for (const Case& c : cases) EXPECT_EQ(pickerEmpty(c.query, c.error, c.searching), c.text) << c.query.toStdString();
}

TEST(PresentationPicker, OutputTail) {
  // The text is split at each line break, so "a\nb\n" has three lines, the last one empty. The
  // last one is therefore "" and the last two are "b\n".
  EXPECT_EQ(tail("a\nb\nc", 2, true, 5), "b\nc");
  EXPECT_EQ(tail("a\nb\nc", 40, true, 5), "a\nb\nc");
  EXPECT_EQ(tail("a\nb\n", 1, true, 4), "");  // the empty last line counts
  EXPECT_EQ(tail("a\nb\n", 2, true, 4), "b\n");
  EXPECT_EQ(tail("", 40, true, 0), "No output.");
  // Without text, the flag is looked at before the size: true means a recording should exist and
  // can't be read, even at size 0. With false, a size above 0 means output that was not kept.
  EXPECT_EQ(tail(std::nullopt, 40, true, 0), "The recorded output can't be read: its file is missing or damaged.");
  EXPECT_EQ(tail(std::nullopt, 40, false, 12), "Output was not recorded.");
  EXPECT_EQ(tail(std::nullopt, 40, false, 0), "No output.");
}

}  // namespace
