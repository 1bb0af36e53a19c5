// Show in File Manager on the About page, as the desktop sees it: a fake
// org.freedesktop.FileManager1 on this test's session bus is asked to show
// exactly the tool's path.
#include "BrumletBar/settings/AboutPage.hpp"

#include <QAbstractButton>
#include <QUrl>

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/FakeFileManager.hpp"
#include "tests/BrumletBar/rig/Spin.hpp"
#include "tests/support/temp_dir.hpp"

namespace BrumletBar::settings {
namespace {

TEST(AboutPage, ShowInFileManagerShowsTheToolItself) {
  brumlet_test::FakeFileManager fileManager;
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
