// Classifying where the application lies, on real folders and links.
#include "BrumletKit/InstallLocation.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/app/BrumletKit/QtPrinting.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using BrumletKit::InstallLocation;

// Builds a small file tree under a temporary root, so that links are resolved on disk. The
// temporary folders are handed to of() explicitly, which lets "usr/bin" count as lasting even if
// the root itself lies under the system's own temporary folder.
class InstallLocationOf : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* dir : {"home/ada/src/brumlet/build/bin", "usr/bin", "tmp/brumlet/build/bin",
                            "tmp/.mount_Brumlx8/usr/bin", "home/ada/.mount_Brumlx8/usr/bin",
                            "opt/AppTranslocation/1234/Brumlet", "tmp-old/bin", "var/tmp/unpacked"})
      fs::create_directories(root_ / dir);
    // One link leads from a lasting place into a temporary one, the other stands for the temporary
    // folder itself. The folder home/ada has to exist before the first can be made in it.
    fs::create_directory_symlink(root_ / "tmp/brumlet", root_ / "home/ada/brumlet-link");
    fs::create_directory_symlink(root_ / "tmp", root_ / "tmp-link");
  }

  QString path(const char* relative) const { return QString::fromStdString((root_ / relative).string()); }

  brumlet_test::TempDir root_;
};

TEST_F(InstallLocationOf, RealFoldersAndLinks) {
  const QStringList temporary{path("tmp"), path("var/tmp")};
  struct Case {
    const char* bundle;
    QStringList temporary;
    InstallLocation expected;
  } const cases[] = {
      // A checkout's build tree stays where it is: no warning.
      {"home/ada/src/brumlet/build/bin", temporary, InstallLocation::applications},
      {"usr/bin", temporary, InstallLocation::applications},
      {"tmp/brumlet/build/bin", temporary, InstallLocation::elsewhere},
      {"var/tmp/unpacked", temporary, InstallLocation::elsewhere},
      {"tmp", temporary, InstallLocation::elsewhere},                          // straight in it
      {"home/ada/brumlet-link/build/bin", temporary, InstallLocation::elsewhere},  // a link into one
      {"tmp/brumlet/build/bin", {path("tmp-link")}, InstallLocation::elsewhere},   // a link as the folder
      {"tmp-old/bin", temporary, InstallLocation::applications},                 // a sibling with a suffix
      {"tmp/brumlet/build/bin", {}, InstallLocation::applications},              // no folders
      {"tmp/not-there/../brumlet/build/bin", temporary, InstallLocation::elsewhere},
      // An AppImage's mount, wherever it lies, and the translocation folder.
      {"tmp/.mount_Brumlx8/usr/bin", temporary, InstallLocation::translocated},
      {"home/ada/.mount_Brumlx8/usr/bin", temporary, InstallLocation::translocated},
      {"opt/AppTranslocation/1234/Brumlet", temporary, InstallLocation::translocated},
  };
  // home/ada/brumlet-link/build/bin resolves to tmp/brumlet/build/bin and so is elsewhere, though
  // its spelling names no temporary folder. tmp-old begins with the same letters as tmp, so a
  // plain comparison of prefixes would get it wrong. The mount under tmp fits both rules, and
  // translocated wins.
  for (const auto& c : cases)
    EXPECT_EQ(InstallLocation::of(path(c.bundle), c.temporary), c.expected)
        << c.bundle << " " << c.temporary.join(",").toStdString();
}

TEST(InstallLocation, OnlyATemporaryCopyBlocksAndTheFourWarnings) {
  EXPECT_FALSE(InstallLocation(InstallLocation::applications).blocksSetup());
  EXPECT_TRUE(InstallLocation(InstallLocation::translocated).blocksSetup());
  // A copy in a temporary folder gets a warning below but does not block the setup.
  EXPECT_FALSE(InstallLocation(InstallLocation::elsewhere).blocksSetup());

  const InstallLocation applications = InstallLocation::applications;
  EXPECT_EQ(applications.setupWarning(true), std::nullopt);
  EXPECT_EQ(applications.setupWarning(false),
            "This copy of Brumlet is missing its command-line helpers: download it again.");
  const QString temporary =
      "Brumlet is running from a temporary copy: quit it, install it, then open it again. The setup refers to the "
      "app's location.";
  const QString install =
      "Brumlet is running from a temporary folder, which the system may empty: move it somewhere lasting first. The "
      "setup refers to the app's location.";
  // The flag for the helpers matters in an application folder; in the other two places the warning
  // about the location is given whatever its value.
  for (bool runnable : {true, false}) {
    EXPECT_EQ(InstallLocation(InstallLocation::translocated).setupWarning(runnable), temporary);
    EXPECT_EQ(InstallLocation(InstallLocation::elsewhere).setupWarning(runnable), install);
  }
}

TEST(InstallLocation, TemporaryFoldersOfLinux) {
  const QStringList fixed{"/tmp", "/var/tmp", "/dev/shm"};
  // "/tmp" is already among the fixed folders and is not listed twice; the empty argument adds
  // nothing.
  EXPECT_EQ(InstallLocation::temporaryFolders("/tmp", ""), fixed);
  const QStringList extra{"/home/ada/tmp", "/run/user/1000"};
  // The trailing slash is dropped, and the two folders follow the fixed ones in argument order.
  EXPECT_EQ(InstallLocation::temporaryFolders("/home/ada/tmp/", "/run/user/1000"), fixed + extra);
  // Paths that are not absolute are left out.
  EXPECT_EQ(InstallLocation::temporaryFolders("relative", "also-relative"), fixed);
}

}  // namespace
