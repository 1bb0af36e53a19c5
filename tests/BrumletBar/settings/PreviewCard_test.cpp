// The picture cards as a user meets them: a click past a rounded corner
// picks nothing, a selected card picks again, hover fades only an
// unselected card's border, the picture never shows the selection, and the
// style cards' islands are as wide as their style. Renders of a row of cards
// in dark and light.
#include "BrumletBar/settings/PreviewCard.hpp"

#include <QApplication>
#include <QHoverEvent>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "BrumletBar/appearance/AppAppearance.hpp"
#include "BrumletBar/settings/ModePreview.hpp"
#include "BrumletBar/settings/StyleCard.hpp"
#include "BrumletBar/settings/Surfaces.hpp"
#include "BrumletBar/widgets/Motion.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Interaction.hpp"
#include "tests/BrumletBar/widgets/WidgetTest.hpp"

namespace BrumletBar::settings {
namespace {

using BrumletKit::IslandStyle;
using BrumletKit::PresentationMode;
using Scheme = BrumletBar::NamedColors::Scheme;

const char* nameOf(Scheme scheme) { return scheme == Scheme::Dark ? "dark" : "light"; }

void hover(QWidget& widget, bool in) {
  QHoverEvent event(in ? QEvent::HoverEnter : QEvent::HoverLeave, QPointF(20, 20), QPointF(20, 20),
                    in ? QPointF(-1, -1) : QPointF(20, 20));
  QCoreApplication::sendEvent(&widget, &event);
}

/// A card alone in a window on the settings background.
struct Host {
  QWidget window;
  PreviewCard* card;
  int picks = 0;

  Host(bool selected, Scheme scheme = Scheme::Dark) {
    window.setPalette(AppAppearance::palette(scheme));
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(20, 20, 20, 20);
    card = new PreviewCard(u"Floating bubble"_qs, u"A small bubble above every app."_qs, selected, [this] { ++picks; },
                           new ModePreview(PresentationMode::floating));
    column->addWidget(card);
    window.resize(240, 200);
    window.show();
    QCoreApplication::processEvents();
  }
};

class PreviewCardTest : public testing::Test {
 protected:
  void SetUp() override { Motion::setAnimationsEnabled(false); }
  void TearDown() override { Motion::setAnimationsEnabled(true); }
};

TEST_F(PreviewCardTest, OnlyTheRoundedShapeTakesClicksAndASelectedCardPicksAgain) {
  for (const bool selected : {false, true}) {
    SCOPED_TRACE(selected ? "selected" : "unselected");
    Host host(selected);
    brumlet_test::click(*host.card, QPoint(2, 2));  // outside the radius-12 corner
    brumlet_test::click(*host.card, QPoint(host.card->width() - 2, host.card->height() - 2));
    EXPECT_EQ(host.picks, 0);
    brumlet_test::click(*host.card, QPoint(12, 12));
    brumlet_test::click(*host.card, host.card->titleLabel()->geometry().center());  // the title is the card too
    EXPECT_EQ(host.picks, 2);
    // The card does not decide its selection: clicks leave it as it was.
    EXPECT_EQ(host.card->selected(), selected);
    EXPECT_EQ(host.card->isChecked(), selected);
  }
}

TEST_F(PreviewCardTest, HoverFadesOnlyAnUnselectedBorderAndASelectedOneKeepsItsAccentWidth) {
  const QColor accent = Theme::color(Theme::Color::Accent, Scheme::Dark);
  const QColor line = Theme::color(Theme::Color::Line, Scheme::Dark);
  const QColor dim = Theme::color(Theme::Color::Dim, Scheme::Dark);

  Host plain(false);
  const QPointF top(plain.card->width() / 2.0, 0.5);
  EXPECT_EQ(probe(Render::grab(*plain.card), {{top, line, 2}}), "");
  hover(*plain.card, true);
  EXPECT_TRUE(plain.card->hovering());
  EXPECT_EQ(plain.card->borderWidth(), 1.0);
  EXPECT_EQ(probe(Render::grab(*plain.card), {{top, dim, 2}}), "");
  hover(*plain.card, false);
  EXPECT_EQ(probe(Render::grab(*plain.card), {{top, line, 2}}), "");

  Host chosen(true);
  hover(*chosen.card, true);
  EXPECT_TRUE(chosen.card->hovering());
  EXPECT_EQ(chosen.card->borderWidth(), 1.5);
  // At ratio 2 the third device row (1.25 in) is still border only when it is 1.5 wide.
  const QImage image = Render::grab(*chosen.card, 2.0);
  brumlet_test::saveArtifact(image, "card-selected-hovered");
  EXPECT_EQ(probe(image, {{top, accent, 2}, {{chosen.card->width() / 2.0, 1.25}, accent, 2}}), "");
}

TEST_F(PreviewCardTest, ThePictureIsTheSameSelectedOrNot) {
  for (const Scheme scheme : {Scheme::Dark, Scheme::Light}) {
    SCOPED_TRACE(nameOf(scheme));
    Host host(false, scheme);
    const QImage before = Render::grab(*host.card->preview());
    host.card->setSelected(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(Render::grab(*host.card->preview()), before);
    // The selection shows on the card: its fill and the radio mark's accent.
    const QImage card = Render::grab(*host.card);
    const QPointF mark = host.card->preview()->geometry().topLeft() + QPointF(6 + 6.5, 6 + 6.5 + 2.5);
    EXPECT_EQ(probe(card, {{mark, Theme::color(Theme::Color::Accent, scheme), 40}}), "");
  }
}

TEST_F(PreviewCardTest, StyleCardIslandsAreSeventyAndOneHundredTwentyWide) {
  for (const IslandStyle style : IslandStyle::allCases) {
    SCOPED_TRACE(style.rawValue().toStdString());
    QWidget window;
    window.setPalette(AppAppearance::palette(Scheme::Light));
    auto* card = new StyleCard(style, false, [] {});
    (new QVBoxLayout(&window))->addWidget(card);
    window.resize(300, 200);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(card->titleLabel()->text(), style.label());
    EXPECT_EQ(card->detailLabel()->text(), style.detail());
    const QRect picture = card->preview()->geometry();
    EXPECT_EQ(picture.height(), 54);
    const qreal centre = picture.left() + picture.width() / 2.0;
    const QImage image = Render::grab(*card);
    brumlet_test::saveArtifact(image, "style-card-" + style.rawValue().toStdString());
    const QColor black(0, 0, 0);
    const bool wide = style == IslandStyle::detailed;
    for (const qreal dx : {-50.0, 50.0}) {
      const QColor seen = Render::pixel(image, {centre + dx, picture.top() + 1.0});
      EXPECT_EQ(Render::near(seen, black, 6), wide) << dx << " " << seen.name().toStdString();
    }
    // Inside either island, off its dots.
    EXPECT_EQ(probe(image, {{{centre - 25, picture.top() + 1.0}, black, 6}}), "");
    // Only the detailed one draws the command's white bar in its right wing.
    const QColor bar = Render::pixel(image, {centre + 40, picture.top() + 6.0});
    EXPECT_EQ(bar.lightness() > 150, wide) << bar.name().toStdString();
  }
}

TEST_F(PreviewCardTest, ARowOfCardsInDarkAndLight) {
  for (const Scheme scheme : {Scheme::Dark, Scheme::Light}) {
    SCOPED_TRACE(nameOf(scheme));
    QWidget window;
    window.setPalette(AppAppearance::palette(scheme));
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(24, 24, 24, 24);
    QList<PreviewCard*> cards;
    for (const PresentationMode mode : PresentationMode::allCases) {
      cards << new PreviewCard(mode.label(), mode.detail(), mode == PresentationMode::edge, [] {},
                               new ModePreview(mode));
    }
    auto* row = new CardRow(cards);
    column->addWidget(new SettingsGroup(u"Show Brumlet as"_qs, std::nullopt, row));
    window.resize(720, 260);
    window.show();
    QCoreApplication::processEvents();
    const QImage image = Render::grab(window);
    brumlet_test::saveArtifact(image, std::string("card-row-") + nameOf(scheme));
    // Cards share the width and stand 12 apart, each as tall as the tallest.
    for (int i = 1; i < cards.size(); ++i) {
      EXPECT_EQ(cards[i]->geometry().left() - cards[i - 1]->geometry().right() - 1, CardRow::kSpacing);
      EXPECT_NEAR(cards[i]->width(), cards[0]->width(), 1);
      EXPECT_EQ(cards[i]->height(), cards[0]->height());
    }
    const QPoint selectedTop = cards[2]->mapTo(&window, QPoint(cards[2]->width() / 2, 0));
    const QPoint otherTop = cards[0]->mapTo(&window, QPoint(cards[0]->width() / 2, 0));
    EXPECT_EQ(probe(image, {{QPointF(selectedTop) + QPointF(0.5, 0.5), Theme::color(Theme::Color::Accent, scheme), 4},
                            {QPointF(otherTop) + QPointF(0.5, 0.5), Theme::color(Theme::Color::Line, scheme), 4}}),
              "");
  }
}

}  // namespace
}  // namespace BrumletBar::settings
