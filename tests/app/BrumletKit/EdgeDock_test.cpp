/*
 * Pins the side dock's rules with tables of inputs and exact expected values. A phase decides the
 * dock's measures and its answer to the pointer, while a list of cards yields the status dots and
 * the peek rows, and a notice line is split into the parts of a toast. The EdgeSpot tests follow a
 * side and a fraction to a height on the screen, and into a stored string and back. Heights grow
 * upwards throughout. The last test changes the locale of the whole process and has to put it back
 * for the tests after it.
 */
#include "BrumletKit/EdgeDock.hpp"

#include <gtest/gtest.h>

#include <QLocale>
#include <clocale>
#include <cstdio>
#include <string>

#include "tests/app/BrumletKit/QtPrinting.hpp"

namespace {

using namespace BrumletKit;
using EdgeDock::Dot;
using EdgeDock::ToastKind;

TEST(EdgeDock, ShapeValuesPerPhase) {
  struct Case {
    EdgePhase phase;
    // The idle heights in the table are a body plus a shoulder at each end: 72 + 2·3 = 78 for the
    // sliver, 108 + 2·12 = 132 for the tab and 108 + 2·18 = 144 when expanded. Changing a shoulder
    // therefore means changing its height too.
    double shoulder, corner, width, idleHeight;
    int rank;
    bool idle;
  } const cases[] = {
      {EdgePhase::sliver, 3, 3, 6, 78, 0, true},      {EdgePhase::tab, 12, 14, 34, 132, 1, true},
      {EdgePhase::peek, 14, 16, 300, 136, 2, false},  {EdgePhase::toast, 14, 16, 360, 136, 2, false},
      {EdgePhase::expanded, 18, 20, 640, 144, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.phase));
    EXPECT_EQ(EdgeDock::shoulder(c.phase), c.shoulder);
    EXPECT_EQ(EdgeDock::corner(c.phase), c.corner);
    // The 640 passed in is used by the expanded phase alone; the other rows keep their own fixed
    // widths.
    EXPECT_EQ(EdgeDock::width(c.phase, 640), c.width);
    EXPECT_EQ(EdgeDock::idleHeight(c.phase), c.idleHeight);
    // Peek and toast share rank 2, so a comparison of ranks puts neither above the other.
    EXPECT_EQ(c.phase.rank(), c.rank);
    EXPECT_EQ(c.phase.isIdle(), c.idle);
  }
  EXPECT_EQ(EdgePhase::rest(true), EdgePhase::sliver);
  EXPECT_EQ(EdgePhase::rest(false), EdgePhase::tab);
}

TEST(EdgeDock, WindowSitsOnItsEdgeInsideTheVisibleFrame) {
  const Rect visible{0, 0, 1440, 800};
  // Centred on 780 it would reach past the top: lowered until the tops meet.
  EXPECT_EQ(EdgeDock::window(EdgeSide::left, 780, visible, {300, 400}), (Rect{0, 356, 300, 444}));
  // The window is 44 taller than its content, 22 for each end. Centred on 400 it starts at 400 -
  // 444/2 = 178, and its right edge meets the frame's at 1140 + 300 = 1440.
  EXPECT_EQ(EdgeDock::window(EdgeSide::right, 400, visible, {300, 400}), (Rect{1140, 178, 300, 444}));
  // Centred on 10 it would start at -212, so it is raised to the frame's bottom.
  EXPECT_EQ(EdgeDock::window(EdgeSide::right, 10, visible, {300, 400}), (Rect{1140, 0, 300, 444}));
  // Taller than the frame: fills it; wider: as wide as the frame.
  EXPECT_EQ(EdgeDock::window(EdgeSide::left, 780, visible, {300, 900}), (Rect{0, 0, 300, 800}));
  const Rect narrow{100, 50, 200, 600};
  // The width is cut from 300 to 200, which puts the left edge at 100. The height is 100 + 44 =
  // 144 and the start 300 - 72 = 228, so a frame that does not begin at zero is respected.
  EXPECT_EQ(EdgeDock::window(EdgeSide::right, 300, narrow, {300, 100}), (Rect{100, 228, 200, 144}));
}

TEST(EdgeDock, CenterStaysClearOfTheShoulderRoom) {
  struct Case {
    // The centre stays at least height/2 + 22 from both ends. With a height of 100 and a span of
    // 400 that allows 72 to 328, so an anchor of 10 gives 72 and one of 500 gives 328.
    double anchor, height, span, expected;
  } const cases[] = {
      {200, 100, 400, 200}, {10, 100, 400, 72}, {500, 100, 400, 328},
      {10, 100, 144, 72},   // exactly room for it
      {10, 100, 140, 70},   // span < height + 44: the middle
  };
  for (const auto& c : cases) EXPECT_EQ(EdgeDock::centerY(c.anchor, c.height, c.span), c.expected) << c.anchor << " " << c.span;
}

TEST(EdgeDock, GripAndHover) {
  // Both ends belong to the grip: 90 and 154 hit, 89 and 155 miss.
  EXPECT_FALSE(EdgeDock::onGrip(89));
  EXPECT_TRUE(EdgeDock::onGrip(90));
  EXPECT_TRUE(EdgeDock::onGrip(154));
  EXPECT_FALSE(EdgeDock::onGrip(155));

  using H = EdgeDock::Hover;
  // Without expands, the sliver turns into the tab and no second phase follows. With it, the first
  // phase stays what it was and peek comes as the second value.
  struct Case {
    EdgePhase from;
    bool expands;
    H expected;
  } const cases[] = {
      {EdgePhase::sliver, false, {EdgePhase::tab, std::nullopt}},
      {EdgePhase::sliver, true, {EdgePhase::sliver, EdgePhase::peek}},
      {EdgePhase::tab, false, {EdgePhase::tab, std::nullopt}},
      {EdgePhase::tab, true, {EdgePhase::tab, EdgePhase::peek}},
  };
  for (const auto& c : cases) EXPECT_EQ(EdgeDock::hover(c.from, c.expands), c.expected) << int(c.from) << c.expands;
  // A dock that is already open does not react to hovering, whatever the flag says.
  for (EdgePhase open : {EdgePhase::peek, EdgePhase::toast, EdgePhase::expanded})
    for (bool expands : {false, true}) EXPECT_EQ(EdgeDock::hover(open, expands), (H{open, std::nullopt}));
}

// The least a card offers the dock.
struct Card {
  bool isOpen = true;
  // May be set on a closed card as well: such a card gets no dot, but its command still appears
  // among the peek rows.
  std::optional<CommandInfo> running;
  // The dot tests list the newest command first, while the peek test appends the oldest first, so
  // the order of the peek rows has to come from the times.
  QList<CommandInfo> commands;
};

// Also builds records that never ended: without an end time and an exit code, the status tells
// running from unterminated.
CommandInfo finished(std::int64_t id, std::int64_t startedAt, std::optional<std::int64_t> endedAt,
                     std::optional<std::int32_t> exit = 0, CommandInfo::Status status = CommandInfo::Status::completed) {
  CommandInfo c;
  c.id = id;
  c.status = status;
  c.exitCode = exit;
  c.startedAtMs = startedAt;
  c.endedAtMs = endedAt;
  return c;
}

CommandInfo running(std::int64_t id, std::int64_t startedAt) {
  return finished(id, startedAt, std::nullopt, std::nullopt, CommandInfo::Status::running);
}

TEST(EdgeDock, DotsForTheFirstFourOpenCards) {
  const Card ok{true, std::nullopt, {finished(1, 0, 1, 0)}};
  // Exit 130, the shell's code for a command stopped by Ctrl-C, counts as ok rather than as a
  // failure.
  const Card interrupted{true, std::nullopt, {finished(2, 0, 1, 130)}};
  // A command without an exit code is no failure either.
  const Card unterminated{true, std::nullopt, {finished(3, 0, std::nullopt, std::nullopt, CommandInfo::Status::unterminated)}};
  const Card failedNewest{true, std::nullopt, {finished(4, 5, 6, 2), finished(5, 0, 1, 0)}};
  const Card failedOlder{true, std::nullopt, {finished(6, 5, 6, 0), finished(7, 0, 1, 1)}};
  // The running command outweighs the failed one before it.
  const Card busy{true, running(8, 9), {finished(9, 0, 1, 1)}};
  const Card empty{true, std::nullopt, {}};
  const Card closed{false, running(10, 9), {}};

  // Closed cards are skipped before the limit of four is applied. In the last row the closed card
  // takes no place, so the second ok becomes the fourth dot, and the failed card after it is not
  // shown.
  struct Case {
    QList<Card> cards;
    std::vector<Dot> dots;
  } const cases[] = {
      {{}, {}},
      {{closed}, {}},
      {{ok, interrupted, unterminated, failedNewest}, {Dot::ok, Dot::ok, Dot::ok, Dot::failed}},
      {{closed, failedOlder, busy, empty}, {Dot::ok, Dot::running, Dot::idle}},
      {{ok, busy, closed, empty, ok, failedNewest, ok}, {Dot::ok, Dot::running, Dot::idle, Dot::ok}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(EdgeDock::dots(cases[i].cards), cases[i].dots) << i;
}

std::vector<std::int64_t> ids(const std::vector<CommandInfo>& rows) {
  std::vector<std::int64_t> out;
  for (const auto& r : rows) out.push_back(r.id);
  return out;
}

TEST(EdgeDock, PeekShowsRunningCommandsThenTheNewestFinished) {
  QList<Card> cards{{true, running(100, 50), {}}, {false, running(101, 70), {}}, {true, std::nullopt, {}}};
  // Command i ends at 10 + i, so number 9 ended last. The two running commands fill two of the
  // three rows and leave one for it.
  for (int i = 0; i < 10; ++i) cards[i % 3].commands.push_back(finished(i, i, 10 + i));
  // Running ones by start, newest first, even from a closed card.
  EXPECT_EQ(ids(EdgeDock::peekRows(cards)), (std::vector<std::int64_t>{101, 100, 9}));

  // Finished ones by end time (start time without one); equal times keep card order.
  QList<Card> idle{{true, std::nullopt, {finished(1, 5, 20), finished(2, 30, std::nullopt)}},
                   {true, std::nullopt, {finished(3, 0, 20), finished(4, 0, 25)}}};
  // The times compared are 20, 30, 20 and 25 for commands 1 to 4. Commands 2 and 4 lead, and of
  // the tied 1 and 3 the earlier one takes the last row.
  EXPECT_EQ(ids(EdgeDock::peekRows(idle)), (std::vector<std::int64_t>{2, 4, 1}));
  EXPECT_TRUE(EdgeDock::peekRows(QList<Card>{}).empty());
}

TEST(EdgeDock, ToastPartsSplitANoticeLineAfterItsSymbol) {
  using P = EdgeDock::ToastParts;
  // A symbol counts only with a blank after it, so "✓x" stays whole, and a line without a symbol
  // is not split even where it contains " · ". Only the first " · " divides, later ones stay in
  // the detail, and an empty detail becomes no detail. isError turns the kind into failure but
  // leaves the split alone.
  struct Case {
    const char* text;
    bool isError;
    P parts;
  } const cases[] = {
      {"✓ pnpm build · exit 0 · 3,200 → 240 lines · 1 redacted", false,
       {ToastKind::success, "pnpm build", u"exit 0 · 3,200 → 240 lines · 1 redacted"_qs}},
      {"✓ pnpm build · exit 0 · 3,200 → 240 lines · 1 redacted", true,
       {ToastKind::failure, "pnpm build", u"exit 0 · 3,200 → 240 lines · 1 redacted"_qs}},
      {"✗ make · exit 2", false, {ToastKind::failure, "make", u"exit 2"_qs}},
      {"… npm test · still running", false, {ToastKind::success, "npm test", u"still running"_qs}},
      {"– nothing · 0 lines", false, {ToastKind::success, "nothing", u"0 lines"_qs}},
      {"✓ pnpm build", false, {ToastKind::success, "pnpm build", std::nullopt}},
      {"✓ pnpm build · ", false, {ToastKind::success, "pnpm build", std::nullopt}},
      {"✓ ", false, {ToastKind::success, "", std::nullopt}},
      {"✓x", false, {ToastKind::info, "✓x", std::nullopt}},
      {"Copied · 3 lines", false, {ToastKind::info, "Copied · 3 lines", std::nullopt}},
      {"", false, {ToastKind::info, "", std::nullopt}},
      {"", true, {ToastKind::failure, "", std::nullopt}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EdgeDock::toastParts(QString::fromUtf8(c.text), c.isError), c.parts) << c.text << " " << c.isError;
}

TEST(EdgeSpot, StoredFormReadsBackOnlyASideAndAFiniteNumber) {
  EXPECT_EQ(EdgeSpot(EdgeSide::left, 0.5).saved(), u"left,0.500"_qs);
  EXPECT_EQ(EdgeSpot::initial.saved(), u"right,0.620"_qs);
  // The constructor clamps the fraction to 0 … 1.
  EXPECT_EQ(EdgeSpot(EdgeSide::right, 1.7).fraction(), 1);
  EXPECT_EQ(EdgeSpot(EdgeSide::right, -0.2).fraction(), 0);

  // After empty pieces are dropped, exactly two must remain. A fraction somewhat out of range is
  // clamped, as 1.7 to 1 and -3 to 0, but a huge one such as 1e300 is refused, like nan and inf.
  // The side must match in case.
  struct Case {
    const char* text;
    std::optional<EdgeSpot> spot;
  } const cases[] = {
      {"left,0.5", EdgeSpot(EdgeSide::left, 0.5)},
      {"left,,0.5", EdgeSpot(EdgeSide::left, 0.5)},
      {"right,0.620", EdgeSpot(EdgeSide::right, 0.62)},
      {"right,1.7", EdgeSpot(EdgeSide::right, 1)},
      {"right,-3", EdgeSpot(EdgeSide::right, 0)},
      {"left", std::nullopt},
      {"right,x", std::nullopt},
      {"up,0.5", std::nullopt},
      {"Left,0.5", std::nullopt},
      {"left,0,5", std::nullopt},  // a comma-decimal fraction is three pieces
      {"left,nan", std::nullopt},
      {"left,inf", std::nullopt},
      {"left,1e300", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(EdgeSpot::fromSaved(QString::fromUtf8(c.text)), c.spot) << c.text;
}

TEST(EdgeSpot, AnchorAndDropUseTheBandClearOfBothEnds) {
  const Rect visible{0, 100, 1440, 800};  // band 176 … 824
  // The band leaves 76 free at each end: 100 + 76 = 176 and 900 - 76 = 824. Half of its 648 above
  // 176 is 500.
  EXPECT_EQ(EdgeSpot(EdgeSide::left, 0).anchorY(visible), 176);
  EXPECT_EQ(EdgeSpot(EdgeSide::left, 0.5).anchorY(visible), 500);
  EXPECT_EQ(EdgeSpot(EdgeSide::left, 1).anchorY(visible), 824);
  EXPECT_EQ(EdgeSpot::dropped({100, 500}, visible), EdgeSpot(EdgeSide::left, 0.5));
  // The exact middle, 720 of 1440, goes to the right side, and a drop above the band is clamped to
  // fraction 1.
  EXPECT_EQ(EdgeSpot::dropped({720, 2000}, visible), EdgeSpot(EdgeSide::right, 1));
  EXPECT_EQ(EdgeSpot::dropped({1300, 0}, visible), EdgeSpot(EdgeSide::right, 0));

  // At a height of 152 the two margins of 76 use up the band, and at 100 they overlap. There is
  // then no length to divide by, so a drop gives 0.5 and the anchor stays at 76 for any fraction.
  for (double height : {152.0, 100.0}) {
    const Rect low{0, 0, 1440, height};
    EXPECT_EQ(EdgeSpot::dropped({10, 140}, low), EdgeSpot(EdgeSide::left, 0.5)) << height;
    EXPECT_EQ(EdgeSpot(EdgeSide::left, 0.9).anchorY(low), 76) << height;
  }
}

TEST(EdgeSpot, ComesBackThroughTheDefaults) {
  auto defaults = Defaults::inMemory();
  EXPECT_EQ(EdgeSpot::load(*defaults), std::nullopt);
  EdgeSpot(EdgeSide::left, 0.25).save(*defaults);
  EXPECT_EQ(defaults->string("edgeDockSpot"), u"left,0.250"_qs);
  EXPECT_EQ(EdgeSpot::load(*defaults), EdgeSpot(EdgeSide::left, 0.25));
  // An unreadable stored value loads like a missing one.
  defaults->set("edgeDockSpot", "up,0.5");
  EXPECT_EQ(EdgeSpot::load(*defaults), std::nullopt);
  EXPECT_EQ(EdgeSide(EdgeSide::left).label(), u"Left"_qs);
  EXPECT_EQ(EdgeSide::fromRawValue(u"right"), EdgeSide::right);
}

// The user's locale writes "0,620" for "%.3f"; the stored forms must not follow it.
TEST(EdgeSpot, StoredFormsIgnoreACommaDecimalLocale) {
  // Copied into a string because a later setlocale call may overwrite the text this pointer refers
  // to.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  // A failed setlocale changes nothing, so the skip leaves no locale to restore.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
  const QLocale qtBefore;
  // Qt keeps its own default locale apart from the C library's, so both are switched.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  char printed[16];
  std::snprintf(printed, sizeof printed, "%.3f", 0.62);
  EXPECT_STREQ(printed, "0,620");  // the locale is in force

  EXPECT_EQ(EdgeSpot::initial.saved(), u"right,0.620"_qs);
  EXPECT_EQ(EdgeSpot::fromSaved(u"left,0.5"), EdgeSpot(EdgeSide::left, 0.5));
  EXPECT_EQ(EdgeSpot::fromSaved(u"left,0,5"), std::nullopt);

  // Both locales belong to the process. The checks above are EXPECTs, which carry on after a
  // failure, so this point is still reached.
  QLocale::setDefault(qtBefore);
  std::setlocale(LC_ALL, before.c_str());
}

}  // namespace
