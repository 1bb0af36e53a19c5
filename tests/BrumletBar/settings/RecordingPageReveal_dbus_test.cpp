// "Show in File Manager" on the Recording page asks the desktop's file
// manager (a fake org.freedesktop.FileManager1 on this test's private bus) to
// show the data folder: BRUMLET_HOME when it is set and not empty, else the
// XDG data folder's brumlet. Without one, the page says so in coral.
#include "BrumletBar/settings/RecordingPage.hpp"

#include <QPushButton>
#include <QUrl>

#include <gtest/gtest.h>

#include "BrumletBar/settings/ExtraTerminals.hpp"
#include "BrumletBar/settings/Rows.hpp"
#include "BrumletKit/OverviewModel.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/FakeFileManager.hpp"
#include "tests/BrumletBar/rig/Spin.hpp"

namespace BrumletBar::settings {
namespace {

using brumlet_test::spinUntil;

TEST(RecordingPageReveal, ShowsTheDataFolderInTheFileManager) {
  brumlet_test::FakeFileManager files;
  const BrumletKit::BmClient nowhere(u"/nowhere/bm"_qs);
  ExtraTerminals terminals(nowhere, nullptr, nullptr);
  BrumletKit::OverviewModel overview(nowhere, u"/nowhere"_qs);
  RecordingPage page(u"/nowhere/bm"_qs, overview, terminals);

  const QString home = QString::fromStdString((brumlet_test::appDirs().home / "my data").string());
  const QString xdg = QString::fromStdString((brumlet_test::appDirs().dataHome / "brumlet").string());
  const std::optional<QByteArray> saved =
      qEnvironmentVariableIsSet("BRUMLET_HOME") ? std::optional(qgetenv("BRUMLET_HOME")) : std::nullopt;
  struct Case {
    QByteArray variable;
    QString shown;
  };
  for (const Case& c : {Case{home.toUtf8(), home}, Case{"", xdg}}) {
    SCOPED_TRACE(c.shown.toStdString());
    qputenv("BRUMLET_HOME", c.variable);
    files.shown.clear();
    page.showButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !files.shown.isEmpty(); }));
    EXPECT_EQ(files.shown, QList<QStringList>{{QUrl::fromLocalFile(c.shown).toString(QUrl::FullyEncoded)}});
  }
  if (saved) qputenv("BRUMLET_HOME", *saved);
  else qunsetenv("BRUMLET_HOME");
}

TEST(RecordingPageReveal, WithoutAFileManagerTheDataRowSaysSo) {
  // No file manager on the bus, and no program to open a folder with.
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", "/nonexistent");
  const BrumletKit::BmClient nowhere(u"/nowhere/bm"_qs);
  ExtraTerminals terminals(nowhere, nullptr, nullptr);
  BrumletKit::OverviewModel overview(nowhere, u"/nowhere"_qs);
  RecordingPage page(u"/nowhere/bm"_qs, overview, terminals);
  auto* note = qobject_cast<ToneLabel*>(page.sizeRow()->subtitle());
  ASSERT_NE(note, nullptr);
  const QString usual = note->text();
  page.showButton()->click();
  const QString expected = u"No file manager could show "_qs + BrumletKit::OverviewModel::dataDirectory() + u"."_qs;
  ASSERT_TRUE(spinUntil([&]() -> bool { return note->text() != usual; }));
  EXPECT_EQ(note->text(), expected);
  EXPECT_EQ(note->tone(), Theme::Color::Coral);

  // A file manager that answers later puts the usual text back.
  qputenv("PATH", path);
  brumlet_test::FakeFileManager files;
  page.showButton()->click();
  ASSERT_TRUE(spinUntil([&]() -> bool { return note->text() == usual; }));
  EXPECT_EQ(note->tone(), Theme::Color::Muted);
}

}  // namespace
}  // namespace BrumletBar::settings
