#include "BrumletBar/BrumletApp.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QThreadPool>
#include <QUrl>

#include "BrumletBar/AppDelegate.hpp"
#include "BrumletBar/LaunchMode.hpp"
#include "BrumletBar/SingleInstance.hpp"
#include "BrumletBar/settings/AppLanguage.hpp"
#include "BrumletBar/settings/SettingsPage.hpp"
#include "BrumletKit/AppCommand.hpp"
#include "BrumletKit/AppLog.hpp"
#include "BrumletKit/LoginItem.hpp"
#include "BrumletKit/MemoryRelease.hpp"
#include "platform/qt/login_item_service.hpp"
#include "platform/qt/quit_signals.hpp"
#include "platform/x11/x11_display.hpp"

namespace BrumletBar {

using BrumletKit::AppLog;

namespace {

constexpr const char* kUsage =
    "Usage: BrumletBar [brumlet:URL...]\n"
    "       BrumletBar --self-test | --unregister-login-item | --export-diagnostics ZIP\n"
    "       BrumletBar --ui-snapshot DIR\n"
    "\n"
    "Brumlet's tray application: copies the output of the commands your terminals\n"
    "recorded, through its status item, two global shortcuts and brumlet: links.\n"
    "It runs once per user; a later start hands its links to the running one.\n"
    "\n"
    "  --self-test               check that bm is found and answers\n"
    "  --unregister-login-item   stop starting Brumlet at login\n"
    "  --export-diagnostics ZIP  write a diagnostics report into ZIP\n"
    "  --ui-snapshot DIR         render every window with sample data into PNG\n"
    "                            files in DIR, print a report, and exit\n"
    "  --help, --version         print this text or the version, and exit\n";

/// How long an idle thread of Qt's global pool waits for its next job.
constexpr int kPoolThreadsIdleMs = 1000;

}  // namespace

std::optional<std::string> BrumletApp::withoutDesktop() {
  // A platform chosen by hand (offscreen, say) is Qt's to check.
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return {};
  if (qEnvironmentVariableIsEmpty("DISPLAY"))
    return "BrumletBar needs a graphical desktop: DISPLAY and WAYLAND_DISPLAY are not set";
  if (!brumlet_platform::x11::displayReachable())
    return "BrumletBar needs a graphical desktop: the display " + qEnvironmentVariable("DISPLAY").toStdString() +
           " cannot be reached";
  return {};
}

int BrumletApp::main(int argc, char** argv) {
  const LaunchMode mode = LaunchMode::scan(std::vector<std::string>(argv, argv + argc));
  switch (mode.kind) {
    case LaunchMode::Kind::selfTest: return selfTest();
    case LaunchMode::Kind::unregisterLoginItem: return unregisterLoginItem();
    case LaunchMode::Kind::exportDiagnostics: return exportDiagnostics(argc, argv, mode.argument);
    case LaunchMode::Kind::uiSnapshot: return uiSnapshot(argc, argv, mode.argument);
    case LaunchMode::Kind::help: std::fputs(kUsage, stdout); return 0;
    case LaunchMode::Kind::version: std::printf("BrumletBar %s\n", BRUMLET_VERSION); return 0;
    case LaunchMode::Kind::start: break;
  }
  // Qt would abort with a hint to reinstall; the user needs to know why.
  if (const auto missing = withoutDesktop()) {
    std::fprintf(stderr, "%s\n", missing->c_str());
    return 1;
  }

  // A start made by a change of language: it waits for the quitting
  // instance to let go instead of handing itself over to it. Not passed on
  // to what this one starts.
  const bool relaunched = qEnvironmentVariableIsSet(settings::AppLanguage::kRelaunchVariable);
  qunsetenv(settings::AppLanguage::kRelaunchVariable);

  // Before any thread starts.
  BrumletKit::tuneAllocator();
  AppLog::install();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("BrumletBar"));
  QApplication::setApplicationVersion(QStringLiteral(BRUMLET_VERSION));
  QGuiApplication::setDesktopFileName(QStringLiteral("dev.brumlet.app"));
  // One look on every desktop, whatever theme the session prefers.
  QApplication::setStyle(QStringLiteral("Fusion"));
  // A tray application: closing its last window never ends it.
  QApplication::setQuitOnLastWindowClosed(false);
  // Qt's painting spreads large fills and image draws over the global thread
  // pool. Between a surface's short showings those threads would wait 30 s
  // each, with their stacks and the blocks their allocator cache holds in
  // the heap (which no trim returns); they end a second after their last
  // job, so the release that follows a closing finds them gone.
  QThreadPool::globalInstance()->setExpiryTimeout(kPoolThreadsIdleMs);
  brumlet_platform::quitOnTerminationSignals();
  // Every window's texts are made after this.
  settings::AppLanguage::installTranslator(app);

  // The desktop opens a brumlet: link by starting the program with it.
  QList<QUrl> urls;
  for (int i = 1; i < argc; ++i) {
    const QUrl url(QString::fromLocal8Bit(argv[i]), QUrl::StrictMode);
    if (url.isValid() && url.scheme() == QLatin1String(BrumletKit::AppCommand::scheme)) urls << url;
  }

  SingleInstance instance;
  if (relaunched) instance.waitForName = SingleInstance::kRelaunchWait;
  switch (instance.start(urls)) {
    case SingleInstance::Outcome::forwarded: return 0;
    case SingleInstance::Outcome::refused: {
      if (urls.isEmpty()) {
        std::fputs("BrumletBar is running already\n", stderr);
        return 0;
      }
      QStringList shown;
      for (const QUrl& url : urls) shown << url.toDisplayString();
      std::fprintf(stderr,
                   "BrumletBar is running already, but without a session bus it shares with this start, %s cannot be "
                   "handed over to it\n",
                   shown.join(u", "_qs).toLocal8Bit().constData());
      return 1;
    }
    case SingleInstance::Outcome::primary:
    case SingleInstance::Outcome::alone: break;
  }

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
  // A change of language shows its result where it was made.
  if (relaunched) delegate.showSettings(settings::rawValue(settings::SettingsPage::general));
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
