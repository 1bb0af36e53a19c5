// The status card: its state line for every status (a pure table), and the
// card over a model in the states a user meets: checking, recording with
// running commands, paused while problems wait, a failed first count load
// while the checks run, a later failed load, a large count. Rendered dark
// and light, the state dot probed in the status colour.
#include "BrumletBar/settings/OverviewCard.hpp"

#include <QCoreApplication>
#include <QPushButton>

#include <gtest/gtest.h>

#include "BrumletBar/appearance/AppAppearance.hpp"
#include "BrumletBar/settings/Rows.hpp"
#include "BrumletBar/widgets/Motion.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/settings/ScriptedOverview.hpp"
#include "tests/BrumletBar/widgets/WidgetTest.hpp"

namespace BrumletBar::settings {
namespace {

using BrumletKit::DoctorCheck;
using BrumletKit::OverviewStatus;
using Kind = OverviewStatus::Kind;
using Level = DoctorCheck::Level;
using Scheme = BrumletBar::NamedColors::Scheme;
using brumlet_test::ScriptedOverview;

// The parameters run in another order than the braces below: the running count comes before the
// check, so most calls can leave the check out. status(Kind::recording, {}, 2) is recording with
// two running commands and no check.
OverviewStatus status(Kind kind, const QString& text = {}, int running = 0,
                      std::optional<DoctorCheck> check = std::nullopt) {
  return {kind, text, std::move(check), running};
}

// No card or model is needed here: stateText gets its line from the status and the loaded flag
// alone.
TEST(OverviewCardText, StateLineForEachStatus) {
  // The two checks lead to different openings for the same kind of status: "Setup needs attention"
  // for rc, "Recordings need attention" for outputs. The check's own text follows the colon.
  const DoctorCheck rc = ScriptedOverview::check(u"rc"_qs, Level::fail, u"no start-up lines in ~/.bashrc"_qs);
  const DoctorCheck damaged =
      ScriptedOverview::check(u"outputs"_qs, Level::warn, u"the output file of command 12 is damaged"_qs);
  // loaded is handed to stateText as its second argument. In the table it decides the wording of a
  // failed load: true gives "Not updated", false gives "Couldn't read the recordings".
  struct Case {
    const char* what;
    OverviewStatus status;
    bool loaded;
    QString line;
  };
  // For a pause, what follows the first "for another " is kept whole and gets " left": "paused for
  // another 14m" becomes "14m left". Text without that exact phrase, even if only a capital
  // differs, reads "until resumed".
  const Case cases[] = {
      {"checking", status(Kind::checking), false, u"Checking setup…"_qs},
      {"paused until resumed", status(Kind::paused, u"recording is paused"_qs), true,
       u"Recording paused · until resumed"_qs},
      {"paused for a while", status(Kind::paused, u"paused for another 14m"_qs), true,
       u"Recording paused · 14m left"_qs},
      {"the first occurrence counts", status(Kind::paused, u"paused for another 1h for another 2h"_qs), true,
       u"Recording paused · 1h for another 2h left"_qs},
      {"the phrase is matched by case", status(Kind::paused, u"paused For another 5m"_qs), true,
       u"Recording paused · until resumed"_qs},
      {"a failing check", status(Kind::needsAttention, {}, 0, rc), true,
       u"Setup needs attention: no start-up lines in ~/.bashrc"_qs},
      {"damaged outputs are no setup problem", status(Kind::needsAttention, {}, 0, damaged), true,
       u"Recordings need attention: the output file of command 12 is damaged"_qs},
      {"a later failed load", status(Kind::notUpdated, u"bm did not respond in time."_qs), true,
       u"Not updated: bm did not respond in time."_qs},
      {"a first failed load", status(Kind::notUpdated, u"bm did not respond in time."_qs), false,
       u"Couldn't read the recordings: bm did not respond in time."_qs},
      {"recording, nothing running", status(Kind::recording), true, u"Recording, all checks pass"_qs},
      {"recording, two running", status(Kind::recording, {}, 2), true, u"Recording, all checks pass · 2 running"_qs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(OverviewCard::stateText(c.status, c.loaded), c.line);
  }
}

// Tests script the answers in overview_, call load() on its model and then look at a card made by
// card(). A card that is already up follows later loads too, which the tests with a second load()
// rely on.
class OverviewCardTest : public testing::Test {
 protected:
  // The switch is global to the process, so TearDown turns animations on again for the tests that
  // run after this one.
  void SetUp() override { Motion::setAnimationsEnabled(false); }
  void TearDown() override { Motion::setAnimationsEnabled(true); }

  /// The card over the model as it stands now.
  std::unique_ptr<OverviewCard> card(Scheme scheme = Scheme::Dark) {
    // The callback holds this fixture and counts into setups_, so a card must not outlive the test
    // that made it; the tests keep it in a local variable.
    auto made = std::make_unique<OverviewCard>(overview_.model, [this] { ++setups_; });
    made->setPalette(AppAppearance::palette(scheme));
    made->resize(560, made->sizeHint().height());
    made->show();
    // Lets the pending show and layout events run, so that visibility and geometry are settled
    // before a test reads them.
    QCoreApplication::processEvents();
    return made;
  }

  std::vector<QString> tileValues(const OverviewCard& card) const {
    std::vector<QString> values;
    for (const StatTile* tile : card.tiles()) values.push_back(tile->value());
    return values;
  }

  /// The dot rings in the glow's colour (and shows a still dot otherwise).
  static bool ringing(const OverviewCard& card) {
    // The look is compared with what PulseLight resolves for the same glow, first without the
    // ring, then with it. A look that matches neither fails the calling test through the
    // expectation, whatever is returned.
    const auto& look = card.dot()->look();
    if (look == PulseLight::resolve(PulseDot::fields(card.glow(), false))) return false;
    EXPECT_EQ(look, PulseLight::resolve(PulseDot::fields(card.glow(), true)));
    return look && look->animating;
  }

  // True only when every tile is a placeholder, so a false result means that at least one tile
  // shows something else.
  bool placeholders(const OverviewCard& card) const {
    for (const StatTile* tile : card.tiles())
      if (!tile->placeholder()) return false;
    return true;
  }

  /// The state dot's centre in the card's render is the status colour.
  void expectDot(OverviewCard& card, Theme::Color colour, Scheme scheme, const std::string& name) {
    const QImage image = Render::grab(card, 2);
    brumlet_test::saveArtifact(image, name + (scheme == Scheme::Dark ? "-dark" : "-light"));
    // The dot's geometry is in its parent's coordinates, so the parent's origin within the card is
    // added. QRectF keeps the half pixel that QRect's integer centre would lose.
    const QPointF centre = QRectF(card.dot()->geometry()).center() + QPointF(card.dot()->parentWidget()->mapTo(&card, QPoint()));
    EXPECT_EQ(probe(image, {{centre, Theme::color(colour, scheme), 24}}), "");
  }

  // Declared in the fixture so that it outlives the cards, which work on its model until the test
  // body ends.
  ScriptedOverview overview_;
  int setups_ = 0;
};

// load() is not called, so this is the card's state before any answer. The tiles hold placeholders
// here, not the dashes of a failed load.
TEST_F(OverviewCardTest, BeforeAnythingLoadsItChecksWithPlaceholders) {
  const auto shown = card();
  EXPECT_EQ(shown->state()->text(), u"Checking setup…"_qs);
  EXPECT_FALSE(ringing(*shown));
  EXPECT_EQ(shown->glow(), Theme::Color::Dim);
  EXPECT_TRUE(placeholders(*shown));
  EXPECT_FALSE(shown->fixButton()->isVisible());
  EXPECT_FALSE(shown->failureRow()->isVisible());
}

TEST_F(OverviewCardTest, RecordingWithRunningCommandsRingsInTheAccent) {
  // One session carrying 2 keeps the two numbers apart: the state line says "2 running" while the
  // terminal tile counts 1.
  overview_.sessions = QList{ScriptedOverview::session(2)};
  overview_.recent = QList{ScriptedOverview::command(1)};
  overview_.checks = QList{ScriptedOverview::check(u"rc"_qs, Level::ok, u"fine"_qs)};
  overview_.model.load();
  for (const Scheme scheme : {Scheme::Dark, Scheme::Light}) {
    const auto shown = card(scheme);
    EXPECT_EQ(shown->state()->text(), u"Recording, all checks pass · 2 running"_qs);
    EXPECT_TRUE(ringing(*shown));
    // The third value is taken from the card itself: the comparison fixes the first two values and
    // the number of tiles, and leaves the third open.
    EXPECT_EQ(tileValues(*shown), (std::vector<QString>{u"1"_qs, u"1"_qs, shown->tiles()[2]->value()}));
    // The captions count along (English's plural forms come from the rig's translation).
    EXPECT_EQ(shown->tiles()[0]->label(), u"terminal recorded"_qs);
    EXPECT_EQ(shown->tiles()[1]->label(), u"command today"_qs);
    EXPECT_FALSE(placeholders(*shown));
    EXPECT_FALSE(shown->fixButton()->isVisible());
    expectDot(*shown, Theme::Color::Accent, scheme, "overview-recording");
  }
}

TEST_F(OverviewCardTest, PausedWithProblemsShowsAmberAndTheFix) {
  // A pause and a failing check together: the pause takes the state line and the amber glow, and
  // the failing check shows only through the fix button.
  overview_.checks = QList{ScriptedOverview::check(u"pause"_qs, Level::warn, u"paused for another 14m"_qs),
                           ScriptedOverview::check(u"rc"_qs, Level::fail, u"no start-up lines"_qs)};
  overview_.model.load();
  for (const Scheme scheme : {Scheme::Dark, Scheme::Light}) {
    const auto shown = card(scheme);
    EXPECT_EQ(shown->state()->text(), u"Recording paused · 14m left"_qs);
    EXPECT_EQ(shown->glow(), Theme::Color::Amber);
    ASSERT_TRUE(shown->fixButton()->isVisible());
    EXPECT_EQ(shown->fixButton()->text(), u"Fix Setup…"_qs);
    expectDot(*shown, Theme::Color::Amber, scheme, "overview-paused-problems");
  }
  // The cards of the loop are gone by now, so the click needs a new one, which stays up for the
  // reload below.
  const auto shown = card();
  shown->fixButton()->click();
  EXPECT_EQ(setups_, 1);

  // The button follows the problems as they come and go.
  overview_.checks = QList{ScriptedOverview::check(u"rc"_qs, Level::ok, u"fine"_qs)};
  overview_.model.load();
  EXPECT_FALSE(shown->fixButton()->isVisible());
}

TEST_F(OverviewCardTest, AFailedFirstLoadWhileCheckingSaysSoUnderDashes) {
  // Only the sessions fail and no checks are scripted, so the state line stays at "Checking
  // setup…" and the failure needs a row of its own.
  overview_.sessions = std::unexpected(ScriptedOverview::failure(u"the store is <locked>"_qs));
  overview_.model.load();
  const auto shown = card();
  EXPECT_EQ(shown->state()->text(), u"Checking setup…"_qs);
  // Dashes stand for a load that ended without counts, which is why the tiles are no longer
  // placeholders.
  EXPECT_EQ(tileValues(*shown), (std::vector<QString>{u"—"_qs, u"—"_qs, u"—"_qs}));
  EXPECT_FALSE(placeholders(*shown));
  ASSERT_TRUE(shown->failureRow()->isVisible());
  EXPECT_EQ(shown->failure()->text(), u"Couldn't read the recordings: the store is <locked>"_qs);
  // The message contains "<locked>", which rich text could take for a tag and drop.
  EXPECT_EQ(shown->failure()->textFormat(), Qt::PlainText);
  const QImage image = Render::grab(*shown, 2);
  brumlet_test::saveArtifact(image, "overview-checking-failed-load");
  // The label's geometry is relative to its row, so the row's position is added to search in the
  // card's coordinates.
  const QRectF line = QRectF(shown->failure()->geometry()).translated(shown->failureRow()->pos());
  // Where the letters' strokes fall depends on the font, so one near-coral pixel anywhere in the
  // label is enough. Steps of 0.5 visit each device pixel at ratio 2.
  bool coral = false;
  for (qreal x = line.left(); x < line.right() && !coral; x += 0.5)
    for (qreal y = line.top(); y < line.bottom() && !coral; y += 0.5)
      coral = Render::near(Render::pixel(image, {x, y}), Theme::color(Theme::Color::Coral, Scheme::Dark), 30);
  EXPECT_TRUE(coral) << "the failure line is drawn in coral";
}

TEST_F(OverviewCardTest, ALaterFailedLoadKeepsTheCountsAndSaysItOnce) {
  QList<BrumletKit::CommandInfo> today;
  for (int i = 0; i < 12345; ++i) today << ScriptedOverview::command(i);
  overview_.recent = today;
  // An empty list is an answer without findings, unlike checks that were never set: the state line
  // can move on from checking.
  overview_.checks = QList<DoctorCheck>{};
  overview_.model.load();
  const auto shown = card();
  EXPECT_EQ(shown->tiles()[1]->value(), u"12345"_qs) << "no digit grouping";

  // Only the sessions fail this time, after a good load: the command tile keeps 12345 and does not
  // fall back to a dash.
  overview_.sessions = std::unexpected(ScriptedOverview::failure(u"bm crashed"_qs));
  overview_.model.load();
  EXPECT_EQ(shown->state()->text(), u"Not updated: bm crashed"_qs);
  EXPECT_EQ(shown->glow(), Theme::Color::Coral);
  EXPECT_EQ(shown->tiles()[1]->value(), u"12345"_qs);
  EXPECT_FALSE(shown->failureRow()->isVisible()) << "the state line says it already";

  // A problem takes the state line: the failure line says the load again.
  overview_.checks = QList{ScriptedOverview::check(u"rc"_qs, Level::fail, u"no start-up lines"_qs)};
  overview_.model.load();
  EXPECT_EQ(shown->state()->text(), u"Setup needs attention: no start-up lines"_qs);
  EXPECT_EQ(shown->state()->textFormat(), Qt::PlainText) << "a finding of bm is shown as typed";
  ASSERT_TRUE(shown->failureRow()->isVisible());
  EXPECT_EQ(shown->failure()->text(), u"Not updated: bm crashed"_qs);
}

}  // namespace
}  // namespace BrumletBar::settings
