// The row layouts that fold in a narrow window: beside each other while
// there is room, stacked when not, each taking the height it reports for
// its width so nothing is drawn over the next row.
#include "BrumletBar/settings/FoldingLayouts.hpp"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdlib>

#include <gtest/gtest.h>

#include "BrumletBar/widgets/Render.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"

namespace BrumletBar::settings {
namespace {

QWidget* fixedBox(QSize size) {
  auto* box = new QWidget;
  box->setFixedSize(size);
  return box;
}

/// Lays `host` out at `width` and the height it asks for there.
void layOut(QWidget& host, int width) {
  host.resize(width, host.heightForWidth(width));
  host.layout()->activate();
}

TEST(FoldingLayouts, ARowPutsItsControlUnderItsTextsOnlyWhenTheyLackRoom) {
  QWidget host;
  auto* line = new RowLine;
  line->setSpacing(12);
  QWidget* well = fixedBox({26, 26});
  line->addLeading(well);
  auto* texts = new QVBoxLayout;
  auto* title = new QLabel(u"A title of several words that wraps when it must"_qs);
  title->setWordWrap(true);
  texts->addWidget(title);
  line->addTexts(texts);
  QWidget* control = fixedBox({200, 24});
  line->addTrailing(control);
  host.setLayout(line);
  host.show();

  struct Case {
    int width;
    bool folded;
  };
  for (const Case c : {Case{640, false}, Case{26 + 12 + RowLine::kTextRoom + 12 + 200, false},
                       Case{26 + 12 + RowLine::kTextRoom + 12 + 199, true}, Case{300, true}, Case{220, true}}) {
    SCOPED_TRACE(c.width);
    layOut(host, c.width);
    EXPECT_EQ(line->folds(c.width), c.folded);
    EXPECT_EQ(Render::cutTexts(host), QStringList());
    EXPECT_FALSE(title->geometry().intersects(control->geometry()));
    EXPECT_LE(control->geometry().bottom(), host.height() - 1);
    EXPECT_LE(title->geometry().bottom(), host.height() - 1);
    if (c.folded) {
      // Under the texts, from their leading edge, or from the row's when it is wider than they are.
      EXPECT_GT(control->y(), title->geometry().bottom());
      EXPECT_EQ(control->x(), c.width - 38 >= 200 ? 38 : 0);
      EXPECT_EQ(title->width(), c.width - 38);
    } else {
      // At the trailing edge, centred against the texts.
      EXPECT_EQ(control->geometry().right(), c.width - 1);
      EXPECT_LE(title->geometry().right(), control->x() - 12);
      EXPECT_LE(std::abs(control->geometry().center().y() - title->geometry().center().y()), 1);
    }
    EXPECT_EQ(well->x(), 0);
    EXPECT_EQ(title->x(), 38);
  }
  // The smallest width it can be given holds the longest word and the control.
  EXPECT_LT(line->minimumSize().width(), 26 + 12 + 200 + 12 + title->minimumSizeHint().width());
  EXPECT_GE(line->minimumSize().width(), 200);
}

TEST(FoldingLayouts, CardsGoTwoAndTwoWhenTheyDontFitSideBySide) {
  QWidget host;
  auto* line = new CardLine(&host);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(12);
  QList<QLabel*> cards;
  for (int i = 0; i < 4; ++i) {
    auto* card = new QLabel(u"Card %1, with a detail that wraps over lines"_qs.arg(i));
    card->setWordWrap(true);
    card->setMinimumWidth(120);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    cards << card;
    line->addWidget(card, 1);
  }
  host.show();

  struct Case {
    int width;
    int columns;
  };
  for (const Case c : {Case{4 * 120 + 3 * 12, 4}, Case{4 * 120 + 3 * 12 - 1, 2}, Case{2 * 120 + 12, 2},
                       Case{2 * 120 + 11, 1}}) {
    SCOPED_TRACE(c.width);
    layOut(host, c.width);
    EXPECT_EQ(line->columns(c.width), c.columns);
    EXPECT_EQ(Render::cutTexts(host), QStringList());
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      const QRect at = cards[i]->geometry();
      EXPECT_GE(at.left(), 0);
      EXPECT_LE(at.right(), c.width - 1);
      EXPECT_LE(at.bottom(), host.height() - 1);
      // Row by row: the next card in its row beside it, the next row below.
      if (i + 1 < 4 && (i + 1) % c.columns != 0) {
        EXPECT_EQ(cards[i + 1]->y(), at.y());
      }
      if (i + c.columns < 4) {
        EXPECT_GE(cards[i + c.columns]->y(), at.bottom() + 12);
      }
    }
  }
  EXPECT_EQ(line->minimumSize().width(), 120);
}

}  // namespace
}  // namespace BrumletBar::settings
