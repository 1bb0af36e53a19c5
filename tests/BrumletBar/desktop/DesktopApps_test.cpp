// The application index over the desktop entries of temporary XDG folders,
// and the null desktop layer of the offscreen platform.
#include "BrumletBar/desktop/DesktopApps.hpp"

#include <filesystem>
#include <fstream>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "BrumletBar/desktop/Desktop.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"

namespace BrumletBar {
namespace {

namespace fs = std::filesystem;

// An output stream does not create folders, so the parents are made first. The temporary stream
// closes at the end of its statement, which leaves the whole text on disk when this returns; an
// existing file is replaced.
void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

class DesktopAppsTest : public ::testing::Test {
 protected:
  // LC_ALL and LC_MESSAGES take precedence over LANG, so they are removed to let de_DE.UTF-8
  // decide which Name is shown. The variables are set before a test builds its DesktopApps.
  void SetUp() override {
    const auto& dirs = brumlet_test::appDirs();
    user = dirs.dataHome / "applications";
    system = dirs.home / "system" / "applications";
    qputenv("XDG_DATA_DIRS", (dirs.home / "system").string().c_str());
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qputenv("LANG", "de_DE.UTF-8");
  }
  void TearDown() override {
    qunsetenv("XDG_DATA_DIRS");
    qunsetenv("LANG");
  }
  fs::path user, system;
};

TEST_F(DesktopAppsTest, FindsByFileIdThenWindowClassThenProgram) {
  write(system / "kitty.desktop",
        "[Desktop Entry]\nType=Application\nName=kitty\nName[de]=Kätzchen\nIcon=kitty\n"
        "Categories=System;TerminalEmulator;\nExec=kitty\n");
  // File id, window class and program all differ here, so a hit by example-term or ex-launcher can
  // come from one field alone.
  write(system / "org.example.Term.desktop",
        "[Desktop Entry]\nName=Example Term\nStartupWMClass=example-term\nExec=/usr/bin/ex-launcher\n");
  write(system / "ex-player.desktop", "[Desktop Entry]\nName=Ex Player\nExec=\"/opt/Ex Player/player\" %U\n");
  write(system / "gone.desktop", "[Desktop Entry]\nName=Gone\nExec=gone\n");
  // Both files have the id "gone". The user's one wins and hides the entry, so the display name
  // falls back to the identifier "gone", not the system entry's "Gone".
  write(user / "gone.desktop", "[Desktop Entry]\nName=Gone\nHidden=true\n");  // the user removed it
  write(system / "kde" / "konsole.desktop", "[Desktop Entry]\nName=Konsole\n");
  // Built after the files are written, since this test never runs the event loop that would
  // deliver a later folder change.
  DesktopApps apps;

  const struct {
    const char* id;
    const char* name;  // display name
    const char* fileId;  // empty: no entry
  } cases[] = {
      {"kitty", "Kätzchen", "kitty"},                   // file id, Name[de] for de_DE.UTF-8
      {"example-term", "Example Term", "org.example.Term"},  // StartupWMClass
      {"ex-launcher", "Example Term", "org.example.Term"},   // Exec program
      {"player", "Ex Player", "ex-player"},                  // a quoted Exec with a blank
      {"kde-konsole", "Konsole", "kde-konsole"},             // a subfolder joins the file id
      {"gone", "gone", ""},                                  // Hidden=true shadows the system entry
      {"xterm", "xterm", ""},                                // no entry: the identifier
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(apps.displayName(c.id), QString::fromUtf8(c.name));
    auto found = apps.find(c.id);
    // A missing entry is compared as a null QString, which equals the empty text in the table.
    EXPECT_EQ(found ? found->fileId : QString(), c.fileId);
  }
  auto kitty = apps.find("kitty");
  ASSERT_TRUE(kitty);
  EXPECT_EQ(kitty->iconName, "kitty");
  EXPECT_EQ(kitty->categories, QStringList({"System", "TerminalEmulator"}));
}

TEST_F(DesktopAppsTest, ARebuildFollowsAFolderChange) {
  // Writing this entry also creates the user folder, so it exists before the index is built.
  write(user / "placeholder.desktop", "[Desktop Entry]\nName=Placeholder\n");
  DesktopApps apps;
  // The miss comes first, so finding foot later proves that the index changed.
  EXPECT_FALSE(apps.find("foot"));
  int rebuilt = 0;
  QObject::connect(&apps, &DesktopApps::rebuilt, [&] { ++rebuilt; });
  write(user / "foot.desktop", "[Desktop Entry]\nName=Foot\n");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Processing events lets the folder change reach the index; the loop ends on the first hit or
  // after ten seconds, and the expectations below then decide.
  while (!apps.find("foot") && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(apps.displayName("foot"), "Foot");
  // At least one, not exactly one, because creating and then filling a file may be noticed as
  // separate changes.
  EXPECT_GE(rebuilt, 1);
}

// The index is declared before the desktop layer made from it, so it is destroyed after it.
TEST(NullDesktop, OffscreenEveryAnswerIsEmpty) {
  DesktopApps apps;
  auto desktop = Desktop::create(apps);
  EXPECT_FALSE(desktop->live());
  EXPECT_FALSE(desktop->front());
  EXPECT_TRUE(desktop->frontToBack().empty());
  EXPECT_TRUE(desktop->running().empty());
}

}  // namespace
}  // namespace BrumletBar
