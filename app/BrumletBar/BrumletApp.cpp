#include "BrumletBar/BrumletApp.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>

#include "BrumletBar/LaunchMode.hpp"
#include "BrumletKit/AppLog.hpp"
#include "BrumletKit/LoginItem.hpp"
#include "platform/qt/login_item_service.hpp"
#include "platform/qt/quit_signals.hpp"

namespace BrumletBar {

using BrumletKit::AppLog;

int BrumletApp::main(int argc, char** argv) {
  const LaunchMode mode = LaunchMode::scan(std::vector<std::string>(argv, argv + argc));
  switch (mode.kind) {
    case LaunchMode::Kind::selfTest: return selfTest();
    case LaunchMode::Kind::unregisterLoginItem: return unregisterLoginItem();
    case LaunchMode::Kind::exportDiagnostics: return exportDiagnostics(argc, argv, mode.argument);
    case LaunchMode::Kind::uiSnapshot: return uiSnapshot(mode.argument);
    case LaunchMode::Kind::start: break;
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
  using brumlet_platform::LoginItemService;
  auto service = LoginItemService::mainApp();
  const auto failure = BrumletKit::LoginItem::turnOff(
      service.status() == LoginItemService::Status::enabled, [&]() -> std::expected<void, QString> {
        if (auto done = service.unregister(); !done) return std::unexpected(QString::fromStdString(done.error().text));
        return {};
      });
  if (!failure) return 0;
  std::fprintf(stderr, "unregister-login-item: FAIL %s\n", failure->toLocal8Bit().constData());
  return 1;
}

}  // namespace BrumletBar
