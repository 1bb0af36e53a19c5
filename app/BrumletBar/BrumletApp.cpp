#include "BrumletBar/BrumletApp.hpp"

#include <cstdio>
#include <string_view>

#include <QApplication>

#include "BrumletKit/AppLog.hpp"
#include "platform/qt/login_item_service.hpp"
#include "platform/qt/quit_signals.hpp"

namespace BrumletBar {

using BrumletKit::AppLog;

int BrumletApp::main(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--unregister-login-item") return unregisterLoginItem();
  }

  AppLog::install();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("BrumletBar"));
  QApplication::setApplicationVersion(QStringLiteral(BRUMLET_VERSION));
  QGuiApplication::setDesktopFileName(QStringLiteral("dev.brumlet.app"));
  // One look on every desktop, whatever theme the session prefers.
  QApplication::setStyle(QStringLiteral("Fusion"));
  // A tray application: closing its last window never ends it.
  QApplication::setQuitOnLastWindowClosed(false);
  brumlet_platform::quitOnTerminationSignals();

  AppLog::info(AppLog::app(), "launched %{public}s", BRUMLET_VERSION);
  return QApplication::exec();
}

int BrumletApp::unregisterLoginItem() {
  auto service = brumlet_platform::LoginItemService::mainApp();
  if (service.status() != brumlet_platform::LoginItemService::Status::enabled) return 0;
  if (auto done = service.unregister(); !done) {
    std::fprintf(stderr, "unregister-login-item: FAIL %s\n", done.error().text.c_str());
    return 1;
  }
  return 0;
}

}  // namespace BrumletBar
