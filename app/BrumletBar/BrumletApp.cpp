#include "BrumletBar/BrumletApp.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QUrl>

#include "BrumletBar/AppDelegate.hpp"
#include "BrumletBar/LaunchMode.hpp"
#include "BrumletBar/SingleInstance.hpp"
#include "BrumletKit/AppCommand.hpp"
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

  // The desktop opens a brumlet: link by starting the program with it.
  QList<QUrl> urls;
  for (int i = 1; i < argc; ++i) {
    const QUrl url(QString::fromLocal8Bit(argv[i]), QUrl::StrictMode);
    if (url.isValid() && url.scheme() == QLatin1String(BrumletKit::AppCommand::scheme)) urls << url;
  }

  SingleInstance instance;
  if (instance.start(urls) == SingleInstance::Outcome::forwarded) return 0;

  AppDelegate delegate;
  const QPointer<AppDelegate> guard(&delegate);
  instance.onOpen = [guard](const QList<QUrl>& opened) {
    if (guard) guard->application(opened);
  };
  instance.onActivate = [guard] {
    if (guard) guard->applicationShouldHandleReopen();
  };
  // Before start-up, as the desktop delivers a launch's links: they wait
  // for every part and take the place of the setup window's offer.
  delegate.application(urls);
  delegate.applicationDidFinishLaunching();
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
