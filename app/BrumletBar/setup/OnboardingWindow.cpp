/*
 * Opens the setup window on request or when the doctor checks call for it, and remembers when the
 * user declines. show() creates the dialog and its view on first use, then restarts the model's
 * flow each time. showIfNeeded() compares the checks' digest with two stored answers, which
 * leave() writes. The dialog is kept after closing, so later calls reuse it.
 */
#include "BrumletBar/setup/OnboardingWindow.hpp"

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include "BrumletBar/setup/OnboardingView.hpp"
#include "BrumletKit/AppLog.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/SetupStatus.hpp"

namespace BrumletBar::setup {

namespace {

const QString kDismissed = QStringLiteral("onboardingDismissed");
const QString kDismissedVersion = QStringLiteral("setupUpdateDismissedVersion");

}  // namespace

// The desktop is copied into the model before the options are moved. This relies on model_ being
// declared ahead of options_; swapped, the model would get moved-from functions.
OnboardingWindow::OnboardingWindow(BrumletKit::BmClient bm, Options options)
    : model_(std::move(bm), options.desktop), options_(std::move(options)) {
  if (!options_.defaults) options_.defaults = &BrumletKit::Defaults::standard();
  if (!options_.appVersion) options_.appVersion = &OnboardingWindow::appVersion;
  if (!options_.quit) options_.quit = [] { QCoreApplication::quit(); };
  const QPointer<OnboardingWindow> self(this);
  // The model may ask to close before any dialog exists, hence the test of window_.
  model_.onClose = [self] {
    if (self && self->window_) self->window_->close();
  };
}

OnboardingWindow::OnboardingWindow(BrumletKit::BmClient bm) : OnboardingWindow(std::move(bm), Options{}) {}

// Defined here, where QDialog is a complete type, as the unique_ptr needs. Members are destroyed
// in reverse order, so the dialog and its view go before the model they refer to.
OnboardingWindow::~OnboardingWindow() = default;

QString OnboardingWindow::appVersion() {
  const QString version = QCoreApplication::applicationVersion();
  return version.isEmpty() ? QStringLiteral("dev") : version;
}

void OnboardingWindow::show() {
  if (!window_) {
    window_ = std::make_unique<QDialog>(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                     Qt::WindowCloseButtonHint);
    window_->setWindowTitle(tr("Set Up Brumlet"));
    window_->setModal(false);
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new OnboardingView(model_, *options_.defaults);
    view_->onLeave = [this] { leave(); };
    layout->addWidget(view_);
    window_->setFixedSize(OnboardingView::kWidth, OnboardingView::kHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      // Done at creation only, so a window the user has moved reopens where it was. On a 1920 ×
      // 1040 area at the origin the centres are (959, 519) and (279, 259), which puts the window
      // at (680, 260).
      window_->move(screen->availableGeometry().center() - window_->rect().center());
    }
  }
  model_.start();
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void OnboardingWindow::showIfNeeded() {
  model_.bm().doctor(this, [this](BrumletKit::BmClient::Result<QList<BrumletKit::DoctorCheck>> doctor) {
    // If bm can't be run or read, nothing opens.
    if (!doctor) return;
    const BrumletKit::SetupStatus status = BrumletKit::SetupStatus::from(*doctor);
    const BrumletKit::Defaults& defaults = *options_.defaults;
    if ((status.needsSetup || status.unsupportedShell) && !defaults.boolean(kDismissed)) return show();
    // A declined update is remembered per version: declined in 1.4, it stays quiet while 1.4 runs
    // and is offered again by 1.5.
    if (status.needsUpdate && defaults.string(kDismissedVersion) != options_.appVersion()) show();
  });
}

void OnboardingWindow::leave() {
  // Nothing is stored on this path, so the question comes up again at the next start.
  if (model_.desktop().location().blocksSetup()) {
    BrumletKit::AppLog::info(BrumletKit::AppLog::app(), "setup left from a temporary copy: quitting");
    return options_.quit();
  }
  if (model_.updating()) {
    options_.defaults->set(kDismissedVersion, options_.appVersion());
  } else {
    options_.defaults->set(kDismissed, true);
  }
  if (model_.onClose) model_.onClose();
}

}  // namespace BrumletBar::setup
