/*
 * Drives the setup window from the doctor's findings. start() asks the doctor, and opened() either
 * stays on the intro step with a preview of the changes or goes straight to done; apply() performs
 * the setup and moves from intro to done. Both ways into done end in recheck(), which fills the
 * checks shown there, and finish() settles the login item before closing. Results arrive in
 * callbacks, and state changes go through assign(), which notifies the views.
 */
#include "BrumletBar/setup/OnboardingModel.hpp"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>

#include "BrumletKit/AppNotifications.hpp"
#include "BrumletKit/LoginItem.hpp"
#include "BrumletKit/SetupStatus.hpp"
#include "BrumletKit/TerminalCards.hpp"
#include "platform/qt/login_item_service.hpp"

namespace BrumletBar::setup {

using BrumletKit::BmClient;
using BrumletKit::DoctorCheck;
using BrumletKit::InstallLocation;

OnboardingModel::OnboardingModel(BmClient bm, Desktop desktop, QObject* parent)
    : QObject(parent), bm_(std::move(bm)), desktop_(std::move(desktop)) {
  using brumlet_platform::LoginItemService;
  // Each hook the caller left empty gets a default here, so the methods below call them without
  // testing.
  if (!desktop_.location) desktop_.location = [] { return InstallLocation::current(); };
  if (!desktop_.loginItemEnabled)
    desktop_.loginItemEnabled = [] { return LoginItemService::mainApp().status() == LoginItemService::Status::enabled; };
  if (!desktop_.registerLoginItem) {
    desktop_.registerLoginItem = []() -> std::expected<void, QString> {
      LoginItemService service = LoginItemService::mainApp();
      if (auto done = service.registerItem(); !done) return std::unexpected(QString::fromStdString(done.error().text));
      return {};
    };
  }
  // With this default no running app is known, so unsupportedHint() stays empty.
  if (!desktop_.runningApps) desktop_.runningApps = [] { return std::vector<RunningApp>{}; };
  if (!desktop_.notifications) desktop_.notifications = &BrumletKit::AppNotifications::hub();
}

template <class T>
void OnboardingModel::assign(T& field, T value) {
  // An equal value emits nothing. The field is written before the signal, so a slot reads the new
  // value, but fields assigned later in the same method still hold their old ones. T is deduced
  // from both arguments, which is why callers wrap errors in std::optional<QString>.
  if (field == value) return;
  field = std::move(value);
  emit changed();
}

void OnboardingModel::setOpenAtLogin(bool on) { assign(openAtLogin_, on); }

void OnboardingModel::start() {
  assign(error_, std::optional<QString>());
  bm_.doctor(this, [this](BmClient::Result<QList<DoctorCheck>> doctor) { opened(doctor); });
}

void OnboardingModel::opened(const BmClient::Result<QList<DoctorCheck>>& doctor) {
  // A doctor that fails here counts as no checks: the recheck that follows
  // asks again and shows its failure.
  const BrumletKit::SetupStatus status = BrumletKit::SetupStatus::from(doctor.value_or(QList<DoctorCheck>()));
  // A needed setup outranks an update or a broken helper: when needsSetup is set, both updating_
  // and relinking_ are false.
  assign(updating_, status.needsUpdate && !status.needsSetup);
  assign(fromPath_, status.runsShellFromPath);
  assign(relinking_, status.helperBroken && !status.needsSetup);

  if (status.needsSetup || status.needsUpdate || status.unsupportedShell) {
    assign(step_, Step::intro);
    bm_.setupPreview(this, [this](BmClient::Result<QString> preview) {
      if (preview) return assign(preview_, *preview);
      // A failed preview clears the old text before the error appears, so no outdated preview
      // stands beside it.
      assign(preview_, QString());
      assign(error_, std::optional<QString>(preview.error().errorDescription()));
    });
    return;
  }
  // Set before the step, so a view reacting to done already finds the offer decided.
  assign(offersLoginItem_, computeOffer());
  assign(step_, Step::done);
  recheck();
}

void OnboardingModel::recheck(std::function<void()> finished) {
  bm_.doctor(this, [this, finished = std::move(finished)](BmClient::Result<QList<DoctorCheck>> doctor) {
    // A failed doctor leaves an empty list rather than the previous checks, and its error is set
    // next.
    assign(checks_, doctor.value_or(QList<DoctorCheck>()));
    assign(error_, doctor ? std::optional<QString>() : std::optional<QString>(doctor.error().errorDescription()));
    assign(unsupportedRunning_, unsupportedTerminals(desktop_.runningApps()));
    // Runs after success and failure alike; apply() relies on this to clear busy_.
    if (finished) finished();
  });
}

void OnboardingModel::apply() {
  assign(busy_, true);
  assign(error_, std::optional<QString>());
  bm_.applySetup(this, [this](BmClient::Result<QString> applied) {
    if (!applied) {
      // The step stays as it was on failure, so the user can apply again once busy_ is cleared.
      assign(error_, std::optional<QString>(applied.error().errorDescription()));
      assign(busy_, false);
      return;
    }
    desktop_.notifications->post(BrumletKit::AppNotifications::brumletSetupChanged);
    assign(offersLoginItem_, computeOffer());
    assign(step_, Step::done);
    // busy_ lasts until the recheck has answered, so it covers the time when done is shown with
    // checks not yet renewed.
    recheck([this] { assign(busy_, false); });
  });
}

// Takes the location, the current state and the registering call as arguments, so the decision can
// be run without the desktop hooks.
void OnboardingModel::finish(InstallLocation location, bool alreadyEnabled, const Register& registerItem) {
  if (BrumletKit::LoginItem::shouldRegister(openAtLogin_, location, alreadyEnabled)) {
    if (auto done = registerItem(); !done) {
      assign(error_, std::optional<QString>(tr("Couldn't change login item: ") + done.error()));
      // The window stays open to show the error. With the choice now off, the next finish() passes
      // false to shouldRegister unless the user turns it on again.
      assign(openAtLogin_, false);
      return;
    }
  }
  if (onClose) onClose();
}

void OnboardingModel::finish() {
  const InstallLocation location = desktop_.location();
  // The login-item service is only asked about an installed program.
  const bool enabled = location == InstallLocation::applications && desktop_.loginItemEnabled();
  finish(location, enabled, desktop_.registerLoginItem);
}

bool OnboardingModel::computeOffer() const {
  return desktop_.location() == InstallLocation::applications && !desktop_.loginItemEnabled();
}

std::optional<QString> OnboardingModel::locationWarning() const {
  // The helper is looked for beside the bm executable: /opt/x/bm leads to /opt/x/brumlet-shell.
  const QFileInfo helper(QFileInfo(bm_.executable).absolutePath() + QStringLiteral("/brumlet-shell"));
  return desktop_.location().setupWarning(helper.isFile() && helper.isExecutable());
}

std::optional<QString> OnboardingModel::unsupportedHint() const {
  // Both conditions must hold: an unsupported terminal is running and some check still awaits its
  // first command. With no checks, as after a failed doctor, none_of is true and no hint appears.
  if (unsupportedRunning_.isEmpty() || std::ranges::none_of(checks_, &DoctorCheck::awaitsFirstCommand))
    return std::nullopt;
  return tr("Not recorded: ") + unsupportedRunning_.join(QStringLiteral(", ")) +
         tr(". Brumlet doesn't record Warp, JetBrains IDE terminals or Emacs terminals; use Ghostty, GNOME Terminal, "
            "Konsole, kitty, WezTerm, Alacritty, or the terminal of VS Code, Cursor or Zed.");
}

QStringList OnboardingModel::unsupportedTerminals(const std::vector<RunningApp>& running) {
  QStringList names;
  for (const RunningApp& app : running) {
    if (app.bundleId.isEmpty() || !BrumletKit::TerminalCards::unsupportedTerminal(app.bundleId)) continue;
    names << (app.name.isEmpty() ? app.bundleId : app.name);
  }
  // Two apps with the same display name are listed once. The sort compares character codes, so
  // upper-case names come before lower-case ones.
  names.removeDuplicates();
  std::ranges::sort(names);
  return names;
}

QString OnboardingModel::leaveTitle(InstallLocation location) {
  return location == InstallLocation::translocated ? tr("Quit Brumlet") : tr("Not Now");
}

}  // namespace BrumletBar::setup
