// The settings' surfaces follow the application's appearance as it changes:
// a panel and a status dot built once recolour under AppAppearance::apply,
// without being rebuilt (on a private session bus with no portal, so only
// the explicit choices decide).
#include <QCoreApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "BrumletBar/appearance/AppAppearance.hpp"
#include "BrumletBar/settings/Surfaces.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "BrumletKit/AppearanceChoice.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/widgets/WidgetTest.hpp"

namespace BrumletBar::settings {
namespace {

using BrumletKit::AppearanceChoice;
using Scheme = BrumletBar::NamedColors::Scheme;

// One page with a panel and a status dot is built under the dark choice, then photographed after
// dark, light and dark again are applied to the same widgets. The sample points are worked out
// once before the loop, so they hold only as long as a change of appearance leaves the layout
// alone.
class SurfacesAppearance : public testing::Test {
 protected:
  // The appearance belongs to the whole application, so it is set to light again here, even after
  // a failed check.
  void TearDown() override { AppAppearance::apply(AppearanceChoice::light); }
};

TEST_F(SurfacesAppearance, APanelAndADotRecolourWhenTheAppearanceChanges) {
  AppAppearance::apply(AppearanceChoice::dark);
  QWidget page;
  auto* column = new QVBoxLayout(&page);
  column->setContentsMargins(20, 20, 20, 20);
  auto* panel = new Panel;
  panel->addRow(panelRow(new QWidget, 0));
  panel->card()->setMinimumHeight(60);
  column->addWidget(panel);
  auto* dot = new PulseDot(Theme::Color::Amber, false);
  column->addWidget(dot);
  page.resize(300, 160);
  page.show();
  QCoreApplication::processEvents();
  const Surface* card = panel->card();
  // The minimum height of 60 keeps a point 30 down inside the card, and 20 from the right edge
  // stays in it too.
  const QPointF inCard = QPointF(card->mapTo(&page, QPoint(0, 0))) + QPointF(card->width() - 20, 30);
  const QPointF inDot = QPointF(dot->mapTo(&page, QPoint(0, 0))) + QPointF(3.5, 3.5);

  // Dark comes first and last: the third pass proves the way back from light, which the first,
  // already dark, cannot.
  for (const auto& [choice, scheme] : {std::pair{AppearanceChoice::dark, Scheme::Dark},
                                       std::pair{AppearanceChoice::light, Scheme::Light},
                                       std::pair{AppearanceChoice::dark, Scheme::Dark}}) {
    const char* name = scheme == Scheme::Dark ? "dark" : "light";
    SCOPED_TRACE(name);
    AppAppearance::apply(choice);
    // Lets pending events run before the grab.
    QCoreApplication::processEvents();
    const QImage image = Render::grab(page);
    brumlet_test::saveArtifact(image, std::string("panel-after-apply-") + name);
    EXPECT_EQ(probe(image, {{inCard, Theme::color(Theme::Color::Surface, scheme), 0},
                            {inDot, Theme::color(Theme::Color::Amber, scheme), 0}}),
              "");
  }
  EXPECT_EQ(Theme::color(Theme::Color::Surface, Scheme::Dark), QColor(0x14, 0x16, 0x1D));
  EXPECT_EQ(Theme::color(Theme::Color::Surface, Scheme::Light), QColor(0xFD, 0xFC, 0xF9));
}

}  // namespace
}  // namespace BrumletBar::settings
