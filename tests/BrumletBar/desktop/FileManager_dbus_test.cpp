// Showing an item in the file manager over this test's private session bus:
// a fake org.freedesktop.FileManager1 gets the item's URI; without one on
// the bus the folder that holds the item is opened instead (seen by a URL
// handler for "file", which QDesktopServices asks first); when neither can
// show it, the caller hears so, unless it is gone.
#include "BrumletBar/desktop/FileManager.hpp"

#include <QDBusConnection>
#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <optional>

#include <gtest/gtest.h>

#include "tests/BrumletBar/rig/FakeFileManager.hpp"
#include "tests/BrumletBar/rig/Spin.hpp"

// Keeps the URLs QDesktopServices was asked to open.
class OpenedUrls : public QObject {
  Q_OBJECT
 public:
  OpenedUrls() { QDesktopServices::setUrlHandler(u"file"_qs, this, "open"); }
  ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(u"file"_qs); }
  QList<QUrl> urls;

 public slots:
  void open(const QUrl& url) { urls << url; }
};

namespace {

using brumlet_test::spinUntil;

TEST(FileManager, AFileManagerOnTheBusShowsTheItemItself) {
  brumlet_test::FakeFileManager files;
  OpenedUrls opened;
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
  EXPECT_TRUE(opened.urls.isEmpty());
}

TEST(FileManager, WithoutOneTheHoldingFolderOpens) {
  OpenedUrls opened;
  BrumletBar::FileManager::reveal(u"/tmp/x y/data/"_qs);
  ASSERT_TRUE(spinUntil([&] { return !opened.urls.isEmpty(); }));
  EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(u"/tmp/x y"_qs)});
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

#include "FileManager_dbus_test.moc"
