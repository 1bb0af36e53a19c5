// The tray item where nothing shows it: an X server without a tray and a
// session bus without a StatusNotifierItem watcher (stock desktops without
// an extension, CI). Its own program: Qt decides once per process whether a
// watcher is there.
#include "BrumletBar/status/StatusItemController.hpp"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include "tests/BrumletBar/rig/AppTestRig.hpp"

namespace {

TEST(StatusItemNoHost, IsNotAvailable) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  BrumletBar::StatusItemController controller;
  controller.setVisible(true);
  EXPECT_FALSE(controller.available());
}

}  // namespace
