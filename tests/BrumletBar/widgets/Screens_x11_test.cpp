// The real screens under X11: the available geometry follows the window
// manager's work area (_NET_WORKAREA on the root window).
#include "BrumletBar/widgets/Screens.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include "BrumletBar/widgets/ScreenSpace.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/support/process.hpp"

namespace {

using BrumletBar::QtScreens;
using BrumletBar::ScreenSpace;

TEST(Screens, AvailableGeometryFollowsTheWorkArea) {
  QtScreens screens;
  ASSERT_EQ(screens.list().size(), 1);
  EXPECT_EQ(screens.list()[0].geometry, QRect(0, 0, 1440, 900));
  int changes = 0;
  QObject::connect(&screens, &BrumletBar::Screens::changed, [&] { ++changes; });

  // A top panel of 27 px and a bottom dock of 48 px.
  const auto set = brumlet_test::run(
      {"xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", "0, 27, 1440, 825"});
  ASSERT_EQ(set.status, 0) << set.err;
  const QRect wanted(0, 27, 1440, 825);
  QDeadlineTimer deadline(20000);
  while (screens.list()[0].available != wanted && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
  ASSERT_EQ(screens.list()[0].available, wanted);
  EXPECT_GE(changes, 1);
  EXPECT_EQ(ScreenSpace::of(screens).visibleFrame(screens.list()[0]), QRectF(0, 48, 1440, 825));
}

}  // namespace
