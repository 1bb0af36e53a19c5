// The export behind the settings' button: the file chooser (driven as a
// user would: cancelled, or a name typed and accepted) and the file manager,
// a fake org.freedesktop.FileManager1 on this test's session bus, asked to
// show the written zip.
#include "BrumletBar/diagnostics/DiagnosticsExport.hpp"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/FakeFileManager.hpp"
#include "tests/app/BrumletKit/FakeBm.hpp"
#include "tests/support/process.hpp"

namespace BrumletBar::DiagnosticsExport {
void PrintTo(const Outcome& o, std::ostream* os) {
  *os << "Outcome(" << static_cast<int>(o.kind) << ", \"" << o.text.toStdString() << "\")";
}
}  // namespace BrumletBar::DiagnosticsExport

namespace {

namespace fs = std::filesystem;
using BrumletBar::DiagnosticsExport::Outcome;
using brumlet_test::FakeFileManager;
using brumlet_test::spinUntil;

/// Acts on the file chooser as soon as it is up: `act` gets the dialog.
void whenChooserOpens(std::function<void(QFileDialog&)> act) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, act] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      poll->deleteLater();
      act(*dialog);
    }
  });
  poll->start(20);
}

std::optional<Outcome> runExport(QObject& context) {
  std::optional<Outcome> got;
  BrumletBar::DiagnosticsExport::run(std::nullopt, &context, [&got](Outcome o) { got = std::move(o); });
  EXPECT_TRUE(spinUntil([&] { return got.has_value(); }));
  return got;
}

TEST(DiagnosticsExportRun, CancelledWritesNothing) {
  FakeFileManager files;
  QObject context;
  QString offered;
  whenChooserOpens([&offered](QFileDialog& dialog) {
    offered = dialog.selectedFiles().value(0);
    dialog.reject();
  });
  EXPECT_EQ(runExport(context), Outcome::cancelled());
  const QString name = QFileInfo(offered).fileName();
  EXPECT_TRUE(name.startsWith(u"Brumlet Diagnostics 20"_qs) && name.endsWith(u".zip"_qs)) << name.toStdString();
  EXPECT_FALSE(QFileInfo::exists(offered));
  QCoreApplication::processEvents();
  EXPECT_TRUE(files.shown.isEmpty());
}

TEST(DiagnosticsExportRun, ChosenFileIsWrittenAndShown) {
  FakeFileManager files;
  QObject context;
  const fs::path folder = brumlet_test::appDirs().home / "Reports";
  fs::create_directories(folder);
  // Typed without the extension: the chooser adds ".zip".
  whenChooserOpens([&folder](QFileDialog& dialog) {
    dialog.setDirectory(QString::fromStdString(folder.string()));
    auto* name = dialog.findChild<QLineEdit*>(u"fileNameEdit"_qs);
    ASSERT_NE(name, nullptr);
    name->setText(u"for the bug"_qs);
    QMetaObject::invokeMethod(&dialog, "accept");  // as the Save button does
  });
  const QString zip = QString::fromStdString((folder / "for the bug.zip").string());
  EXPECT_EQ(runExport(context), Outcome::saved(zip));
  auto listed = brumlet_test::run({"unzip", "-Z1", zip.toStdString()});
  EXPECT_EQ(listed.out, "for the bug/report.md\n");

  ASSERT_TRUE(spinUntil([&] { return !files.shown.isEmpty(); }));
  EXPECT_EQ(files.shown, QList<QStringList>{{QUrl::fromLocalFile(zip).toString(QUrl::FullyEncoded)}});
}

}  // namespace
