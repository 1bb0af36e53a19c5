// Showing an item in the file manager over this test's private session bus:
// a fake org.freedesktop.FileManager1 gets the item's URI; without one on
// the bus the folder that holds the item is opened instead (seen by a
// stand-in xdg-open); when neither can show it, the caller hears so, unless
// it is gone.
#include "BrumletBar/desktop/FileManager.hpp"

#include <QDBusConnection>
#include <QObject>
#include <QUrl>

#include <optional>

#include <gtest/gtest.h>

#include "tests/BrumletBar/rig/FakeFileManager.hpp"
#include "tests/BrumletBar/rig/FakeXdgOpen.hpp"
#include "tests/BrumletBar/rig/Spin.hpp"

namespace {

using brumlet_test::spinUntil;

TEST(FileManager, AFileManagerOnTheBusShowsTheItemItself) {
  brumlet_test::FakeFileManager files;
  brumlet_test::FakeXdgOpen xdgOpen;
  struct Case {
    QString given;
    QString shown;
  };
  for (const Case& c : {Case{u"/tmp/x y/data"_qs, u"file:///tmp/x%20y/data"_qs},
                        Case{u"/tmp/x y/data/"_qs, u"file:///tmp/x%20y/data"_qs},
                        Case{u"/tmp/a/../b.zip"_qs, u"file:///tmp/b.zip"_qs}}) {
    files.shown.clear();
    std::optional<bool> shown;
    QObject caller;
    BrumletBar::FileManager::reveal(c.given, &caller, [&](bool s) { shown = s; });
    ASSERT_TRUE(spinUntil([&] { return shown.has_value(); })) << c.given.toStdString();
    EXPECT_TRUE(*shown);
    EXPECT_EQ(files.shown, QList<QStringList>{{c.shown}});
  }
  EXPECT_TRUE(xdgOpen.opened().isEmpty());
}

TEST(FileManager, WithoutOneTheHoldingFolderOpens) {
  brumlet_test::FakeXdgOpen xdgOpen;
  BrumletBar::FileManager::reveal(u"/tmp/x y/data/"_qs);
  ASSERT_TRUE(spinUntil([&] { return !xdgOpen.opened().isEmpty(); }));
  EXPECT_EQ(xdgOpen.opened(), QStringList{u"/tmp/x y"_qs});
}

TEST(FileManager, WhenNothingCanShowItTheCallerHearsSo) {
  // No file manager on the bus, and no program to open a folder with.
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", "/nonexistent");
  std::optional<bool> shown;
  QObject caller;
  BrumletBar::FileManager::reveal(u"/tmp/x y/data"_qs, &caller, [&](bool s) { shown = s; });
  ASSERT_TRUE(spinUntil([&] { return shown.has_value(); }));
  EXPECT_FALSE(*shown);

  // A caller gone before the answer hears nothing.
  bool heard = false;
  {
    QObject gone;
    BrumletBar::FileManager::reveal(u"/tmp/x y/data"_qs, &gone, [&](bool) { heard = true; });
  }
  brumlet_test::settle(QDBusConnection::sessionBus());
  EXPECT_FALSE(heard);
  qputenv("PATH", path);
}

}  // namespace
