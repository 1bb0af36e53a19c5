// Show in File Manager on the About page, as the desktop sees it: a fake
// org.freedesktop.FileManager1 on this test's session bus is asked to show
// exactly the tool's path.
#include "BrumletBar/settings/AboutPage.hpp"

#include <QAbstractButton>
#include <QDBusConnection>
#include <QUrl>

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Spin.hpp"
#include "tests/support/temp_dir.hpp"

// Keeps the items it was asked to show.
class FileManagerDouble : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

 public:
  FileManagerDouble() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"file-manager"_qs)) {
    EXPECT_TRUE(bus_.registerObject(u"/org/freedesktop/FileManager1"_qs, this, QDBusConnection::ExportAllSlots));
    EXPECT_TRUE(bus_.registerService(u"org.freedesktop.FileManager1"_qs));
  }
  ~FileManagerDouble() override {
    bus_.unregisterService(u"org.freedesktop.FileManager1"_qs);
    bus_ = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(u"file-manager"_qs);
  }
  QList<QStringList> shown;

 public slots:
  void ShowItems(const QStringList& uris, const QString&) { shown << uris; }

 private:
  QDBusConnection bus_;
};

namespace BrumletBar::settings {
namespace {

TEST(AboutPage, ShowInFileManagerShowsTheToolItself) {
  FileManagerDouble fileManager;
  brumlet_test::TempDir dir;
  const auto tool = dir.path() / "my tools" / "bm";
  std::filesystem::create_directories(tool.parent_path());
  brumlet_test::write_file(tool, "#!/bin/sh\n", 0755);
  const QString path = QString::fromStdString(tool.string());

  AboutPage::Services services;
  services.exporter = [](auto, QObject*, DiagnosticsExport::Done) { ADD_FAILURE() << "export started"; };
  services.notices = QString();
  AboutPage page(path, {}, services);
  ASSERT_EQ(page.revealButton()->text(), u"Show in File Manager"_qs);
  page.revealButton()->click();
  ASSERT_TRUE(brumlet_test::spinUntil([&] { return !fileManager.shown.isEmpty(); }));
  EXPECT_EQ(fileManager.shown, (QList<QStringList>{{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)}}));
}

}  // namespace
}  // namespace BrumletBar::settings

#include "AboutPage_dbus_test.moc"
