// The rig itself, offscreen: what every widget test relies on.
#include "tests/BrumletBar/rig/AppTestRig.hpp"

#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSettings>
#include <QStyle>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(AppTestRig, FixedLookOffscreen) {
  EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
  EXPECT_EQ(QApplication::style()->name(), "fusion");
  EXPECT_EQ(QFontInfo(QApplication::font()).family(), "DejaVu Sans");
}

// Two tests in a row: the second must not see what the first left behind.
fs::path firstHome;

TEST(AppTestRig, FreshFoldersPerTest_First) {
  const auto& dirs = brumlet_test::appDirs();
  firstHome = dirs.home;
  EXPECT_EQ(QDir::homePath().toStdString(), dirs.home.string());
  EXPECT_EQ(qEnvironmentVariable("XDG_STATE_HOME").toStdString(), dirs.stateHome.string());
  EXPECT_EQ(qEnvironmentVariable("XDG_CONFIG_DIRS").toStdString(), dirs.configDirs.string());
  // The machine's desktop entries stay out of sight: an installed terminal
  // would give its own name to a test's stand-in of the same program.
  EXPECT_EQ(qEnvironmentVariable("XDG_DATA_DIRS").toStdString(), dirs.dataDirs.string());
  EXPECT_TRUE(fs::is_directory(dirs.dataDirs));
  QSettings("brumlet", "rig").setValue("left", "behind");
  EXPECT_TRUE(fs::exists(dirs.configHome / "brumlet/rig.conf"));
}

TEST(AppTestRig, FreshFoldersPerTest_Second) {
  const auto& dirs = brumlet_test::appDirs();
  ASSERT_FALSE(firstHome.empty()) << "run with the first test";
  EXPECT_NE(dirs.home, firstHome);
  EXPECT_FALSE(fs::exists(firstHome));
  EXPECT_FALSE(QSettings("brumlet", "rig").contains("left"));
  EXPECT_TRUE(fs::is_directory(dirs.runtimeDir));
  EXPECT_EQ(fs::status(dirs.runtimeDir).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(AppTestRig, RendersToPngArtefacts) {
  QLabel label("Brumlet");
  label.setStyleSheet("background: #ff0000; color: #ffffff;");
  label.resize(120, 40);
  const QImage image = label.grab().toImage();
  const fs::path saved = brumlet_test::saveArtifact(image, "label");
  EXPECT_NE(saved.string().find("test-artifacts/BrumletBar_AppTestRig_test/label.png"), std::string::npos)
      << saved;
  QImage back(QString::fromStdString(saved.string()));
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(back.pixelColor(2, 2), QColor("#ff0000"));
}

}  // namespace
