// The rig's heaviest kind: a real X server and a session bus of its own.
#include "tests/BrumletBar/rig/AppTestRig.hpp"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

TEST(AppTestRigX11Dbus, RunsOnXvfbWithItsOwnSessionBus) {
  EXPECT_EQ(QGuiApplication::platformName(), "xcb");
  ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
  EXPECT_EQ(QGuiApplication::primaryScreen()->size(), QSize(1440, 900));
  EXPECT_EQ(QFontInfo(QApplication::font()).family(), "DejaVu Sans");

  auto bus = QDBusConnection::sessionBus();
  ASSERT_TRUE(bus.isConnected()) << bus.lastError().message().toStdString();
  // A private bus: a name we take is nobody else's.
  EXPECT_TRUE(bus.registerService("dev.brumlet.app.RigCheck"));
  EXPECT_TRUE(bus.interface()->isServiceRegistered("dev.brumlet.app.RigCheck"));
}

}  // namespace
