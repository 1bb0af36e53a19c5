// Classifying where the application lies, on real folders and links.
#include "BrumletKit/InstallLocation.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/app/BrumletKit/QtPrinting.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using BrumletKit::InstallLocation;

class InstallLocationOf : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* dir : {"opt/Brumlet", "opt/tools/Brumlet/bin", "opt/.mount_Brumlx8/usr/bin",
                            "opt/AppTranslocation/1234/Brumlet", "opt-old/Brumlet", "Downloads/Brumlet"})
      fs::create_directories(root_ / dir);
    fs::create_directory_symlink(root_ / "opt/Brumlet", root_ / "Desktop-link");
    fs::create_directory_symlink(root_ / "opt", root_ / "opt-link");
  }

  QString path(const char* relative) const { return QString::fromStdString((root_ / relative).string()); }

  brumlet_test::TempDir root_;
};

TEST_F(InstallLocationOf, RealFoldersAndLinks) {
  const QStringList folders{path("usr"), path("opt")};
  struct Case {
    const char* bundle;
    QStringList folders;
    InstallLocation expected;
  } const cases[] = {
      {"opt/Brumlet", folders, InstallLocation::applications},
      {"opt/tools/Brumlet/bin", folders, InstallLocation::applications},     // a subfolder
      {"Desktop-link", folders, InstallLocation::applications},              // a link into one
      {"opt/Brumlet", {path("opt-link")}, InstallLocation::applications},    // a link as the folder
      {"opt/.mount_Brumlx8/usr/bin", folders, InstallLocation::translocated},  // inside, yet a temporary copy
      {"opt/AppTranslocation/1234/Brumlet", folders, InstallLocation::translocated},
      {"opt-old/Brumlet", folders, InstallLocation::elsewhere},  // a sibling with a suffix
      {"opt", folders, InstallLocation::elsewhere},              // the folder itself
      {"opt/Brumlet", {}, InstallLocation::elsewhere},           // no folders
      {"Downloads/Brumlet", folders, InstallLocation::elsewhere},
      {"opt/not-there/../Brumlet", folders, InstallLocation::applications},
  };
  for (const auto& c : cases)
    EXPECT_EQ(InstallLocation::of(path(c.bundle), c.folders), c.expected) << c.bundle << " " << c.folders.join(",").toStdString();
}

TEST(InstallLocation, OnlyATemporaryCopyBlocksAndTheFourWarnings) {
  EXPECT_FALSE(InstallLocation(InstallLocation::applications).blocksSetup());
  EXPECT_TRUE(InstallLocation(InstallLocation::translocated).blocksSetup());
  EXPECT_FALSE(InstallLocation(InstallLocation::elsewhere).blocksSetup());

  const InstallLocation applications = InstallLocation::applications;
  EXPECT_EQ(applications.setupWarning(true), std::nullopt);
  EXPECT_EQ(applications.setupWarning(false),
            "This copy of Brumlet is missing its command-line helpers: download it again.");
  const QString temporary =
      "Brumlet is running from a temporary copy: quit it, install it, then open it again. The setup refers to the "
      "app's location.";
  const QString install = "Install Brumlet first: the setup refers to the app's location.";
  for (bool runnable : {true, false}) {
    EXPECT_EQ(InstallLocation(InstallLocation::translocated).setupWarning(runnable), temporary);
    EXPECT_EQ(InstallLocation(InstallLocation::elsewhere).setupWarning(runnable), install);
  }
}

TEST(InstallLocation, ApplicationFoldersOfLinux) {
  EXPECT_EQ(InstallLocation::applicationFolders("/home/ada"),
            (QStringList{"/usr", "/usr/local", "/opt", "/home/ada/.local"}));
}

}  // namespace
