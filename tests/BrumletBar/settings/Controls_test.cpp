// The settings' own controls: a segment or a stepper button writes its
// binding once per act, never outside its bounds, and shows what the
// binding says after an outside change.
#include "BrumletBar/settings/Controls.hpp"

#include <QCoreApplication>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "BrumletBar/appearance/AppAppearance.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Interaction.hpp"

namespace BrumletBar::settings {
namespace {

// Processing the events here lets the pending show and layout work run, so the segments and
// buttons have their real geometry before a test clicks at a point inside them.
void show(QWidget& widget) {
  widget.show();
  QCoreApplication::processEvents();
}

TEST(Controls, SegmentedPickerChoosesOneSegmentPerClickOrSpace) {
  int stored = 1;
  int writes = 0;
  QWidget host;
  host.setPalette(AppAppearance::palette(BrumletBar::NamedColors::Scheme::Dark));
  // The setter counts its calls, which tells a write of the same value apart from no write at all.
  // The lambdas capture the locals by reference. The layout hands the picker to `host`, declared
  // after those locals, so the picker is gone before they are.
  auto* picker = new SegmentedPicker({u"Island"_qs, u"Side dock"_qs, u"Menu bar"_qs},
                                     {[&] { return stored; }, [&](int v) {
                                        stored = v;
                                        ++writes;
                                      }});
  (new QVBoxLayout(&host))->addWidget(picker);
  show(host);
  brumlet_test::saveArtifact(Render::grab(host, 2), "segmented-picker-dark");
  ASSERT_EQ(picker->segments().size(), 3);
  EXPECT_EQ(picker->selected(), 1);
  brumlet_test::click(*picker->segments()[2], picker->segments()[2]->rect().center());
  EXPECT_EQ(stored, 2);
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(picker->selected(), 2);
  // The chosen one again: nothing to write.
  brumlet_test::click(*picker->segments()[2], picker->segments()[2]->rect().center());
  EXPECT_EQ(writes, 1);
  picker->segments()[0]->setFocus();
  QTest::keyClick(picker->segments()[0], Qt::Key_Space);
  EXPECT_EQ(stored, 0);
  EXPECT_EQ(writes, 2);
  EXPECT_EQ(picker->segments()[0]->accessibleName(), u"Island"_qs);

  // Assigning `stored` goes past the setter, so the picker can learn of it only through refresh().
  // The count still being 2 at the end shows that refresh() reads and never writes back.
  stored = 1;
  picker->refresh();
  EXPECT_EQ(picker->selected(), 1);
  stored = 7;  // no such segment: none is shown chosen
  picker->refresh();
  EXPECT_EQ(picker->selected(), -1);
  EXPECT_EQ(writes, 2);
}

TEST(Controls, StepperStepsByOneWithinItsBounds) {
  int stored = 3;
  int writes = 0;
  QWidget host;
  auto* stepper = new Stepper(1, 3, {[&] { return stored; }, [&](int v) {
                                       stored = v;
                                       ++writes;
                                     }},
                              u"Width"_qs);
  (new QVBoxLayout(&host))->addWidget(stepper);
  show(host);
  EXPECT_FALSE(stepper->plus()->isEnabled());
  EXPECT_TRUE(stepper->minus()->isEnabled());
  // `stored` starts at the upper bound 3, so this press lands on a disabled button and must not
  // reach the setter.
  brumlet_test::click(*stepper->plus(), QPoint(5, 5));
  EXPECT_EQ(stored, 3);
  EXPECT_EQ(writes, 0);
  brumlet_test::click(*stepper->minus(), QPoint(5, 5));
  EXPECT_EQ(stored, 2);
  EXPECT_TRUE(stepper->plus()->isEnabled());
  stepper->minus()->click();
  EXPECT_EQ(stored, 1);
  EXPECT_FALSE(stepper->minus()->isEnabled());
  // A third press, already at the lower bound: the two presses before went 3 to 2 to 1, and this
  // one must add no write.
  stepper->minus()->click();
  EXPECT_EQ(stored, 1);
  EXPECT_EQ(writes, 2);

  // An outside change has to bring back the enabled states too: plus was enabled at 1 and is
  // disabled again at 3.
  stored = 3;
  stepper->refresh();
  EXPECT_FALSE(stepper->plus()->isEnabled());
  EXPECT_EQ(stepper->plus()->accessibleName(), u"Increase Width"_qs);
}

}  // namespace
}  // namespace BrumletBar::settings
