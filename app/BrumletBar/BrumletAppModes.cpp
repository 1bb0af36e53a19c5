// The one-shot modes of the entry (BrumletApp.hpp): each prints its one or
// two lines and gives the process's exit status.
#include <cstdio>
#include <memory>
#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QGuiApplication>
#include <QTimer>

#include "BrumletBar/AppDelegate.hpp"
#include "BrumletBar/BrumletApp.hpp"
#include "BrumletBar/diagnostics/DiagnosticsExport.hpp"
#include "BrumletBar/settings/AppLanguage.hpp"
#include "BrumletBar/snapshot/UISnapshot.hpp"
#include "BrumletBar/widgets/Motion.hpp"
#include "BrumletKit/AppLog.hpp"
#include "BrumletKit/BmClient.hpp"
#include "BrumletKit/BmJSON.hpp"
#include "BrumletKit/Defaults.hpp"
#include "platform/proc.hpp"
#include "platform/x11/x11_display.hpp"

namespace BrumletBar {

using BrumletKit::BmClient;

namespace {

void say(const QString& line) {
  std::fputs((line.toLocal8Bit() + '\n').constData(), stdout);
  std::fflush(stdout);
}

/// The folder of this program, which holds bm in an installation.
QString programFolder() {
  const auto exe = brumlet_platform::proc::self_exe();
  return exe ? QFile::decodeName(exe->parent_path().c_str()) : QString();
}

/// The open sessions as the self-test asks for them, on the calling thread.
BmClient::Result<QList<BrumletKit::SessionInfo>> liveSessions(const BmClient& bm) {
  auto bytes = BmClient::runBlocking(bm.executable, {u"--json"_qs, u"sessions"_qs}, bm.environment, bm.timeout, {0},
                                     bm.bundle);
  if (!bytes) return std::unexpected(bytes.error());
  auto sessions = BrumletKit::BmJSON::decode<QList<BrumletKit::SessionInfo>>(QByteArrayView(*bytes));
  if (!sessions) return std::unexpected(BmClient::Failure::badOutput(sessions.error()));
  return std::move(*sessions);
}

}  // namespace

int BrumletApp::selfTest() {
  BrumletKit::AppLog::install(BrumletKit::AppLog::defaultFilePath(), BrumletKit::AppLog::Echo::none);
  const auto bm = BmClient::locate(programFolder(), QDir::homePath());
  if (!bm) {
    say(u"self-test: FAIL bm not found next to the app or in the usual places"_qs);
    return 1;
  }
  say(u"self-test: bm at "_qs + bm->executable);

  // The query runs on a thread of its own while this one waits; the client's
  // time-out bounds the wait. `code` is read only after the join.
  int code = 0;
  std::thread query([&bm, &code] {
    const auto sessions = liveSessions(*bm);
    if (sessions) {
      say(u"self-test: OK (%1 live session(s))"_qs.arg(sessions->size()));
      return;
    }
    const BmClient::Failure& failure = sessions.error();
    if (failure.kind == BmClient::Failure::Kind::exited && failure.status == 1 &&
        failure.message.contains(u"nothing recorded yet"_qs)) {
      say(u"self-test: OK (nothing recorded yet)"_qs);
      return;
    }
    say(u"self-test: FAIL "_qs + failure.errorDescription());
    code = 1;
  });
  query.join();
  return code;
}

int BrumletApp::exportDiagnostics(int argc, char** argv, const std::string& path) {
  // What goes wrong on the way is logged to the file; the user reads the one line below.
  BrumletKit::AppLog::install(BrumletKit::AppLog::defaultFilePath(), BrumletKit::AppLog::Echo::none);
  // Screens are described when there is a display; Qt would end the process
  // if asked for one that is not there.
  const bool display = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || brumlet_platform::x11::displayReachable();
  const std::unique_ptr<QCoreApplication> app =
      display ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
  QCoreApplication::setApplicationName(u"BrumletBar"_qs);
  QCoreApplication::setApplicationVersion(QStringLiteral(BRUMLET_VERSION));
  // The report shows the settings the running application would see.
  AppDelegate::registerDefaults(BrumletKit::Defaults::standard());

  const QString zip = QDir::cleanPath(QFileInfo(QFile::decodeName(path.c_str())).absoluteFilePath());
  int status = 1;
  QTimer::singleShot(0, app.get(), [&] {
    DiagnosticsExport::write(zip, BmClient::locate(programFolder(), QDir::homePath()), app.get(),
                             [&status](const DiagnosticsExport::Outcome& outcome) {
                               using Kind = DiagnosticsExport::Outcome::Kind;
                               if (outcome.kind == Kind::saved) say(u"export-diagnostics: "_qs + outcome.text);
                               if (outcome.kind == Kind::failed) say(u"export-diagnostics: FAIL "_qs + outcome.text);
                               status = outcome.kind == Kind::saved ? 0 : 1;
                               QCoreApplication::quit();
                             });
  });
  QCoreApplication::exec();
  return status;
}

int BrumletApp::uiSnapshot(int argc, char** argv, const std::string& dir) {
  // Qt would abort with a hint to reinstall; the user needs to know why.
  if (const auto missing = withoutDesktop()) {
    std::fprintf(stderr, "%s\n", missing->c_str());
    return 1;
  }
  // Standard output carries the report alone.
  BrumletKit::AppLog::install(BrumletKit::AppLog::defaultFilePath(), BrumletKit::AppLog::Echo::none);
  QApplication app(argc, argv);
  QApplication::setApplicationName(u"BrumletBar"_qs);
  QApplication::setApplicationVersion(QStringLiteral(BRUMLET_VERSION));
  QApplication::setStyle(u"Fusion"_qs);
  QApplication::setQuitOnLastWindowClosed(false);
  // Pictures of end states, never of a frame caught mid-animation.
  Motion::setAnimationsEnabled(false);
  // The pages read the settings the application would see.
  AppDelegate::registerDefaults(BrumletKit::Defaults::standard());
  // In the language the application would start in (LANGUAGE, LANG or the
  // stored choice), so pictures can be made in each.
  settings::AppLanguage::installTranslator(app);

  UISnapshot snapshot(QFile::decodeName(dir.c_str()));
  QTimer::singleShot(0, &app, [&snapshot] { snapshot.applicationDidFinishLaunching(); });
  return QApplication::exec();
}

}  // namespace BrumletBar
