#include "BrumletBar/AppDelegate.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <utility>

#include "BrumletBar/appearance/AppAppearance.hpp"
#include "BrumletBar/status/EditMenu.hpp"
#include "BrumletBar/desktop/Desktop.hpp"
#include "BrumletBar/desktop/WindowMatch.hpp"
#include "BrumletBar/dock/EdgeDockController.hpp"
#include "BrumletBar/island/IslandController.hpp"
#include "BrumletBar/settings/ExtraTerminals.hpp"
#include "BrumletBar/settings/SettingsWindow.hpp"
#include "BrumletBar/setup/OnboardingWindow.hpp"
#include "BrumletBar/overlay/HUD.hpp"
#include "BrumletBar/overlay/OverlayPanel.hpp"
#include "BrumletBar/picker/PickerController.hpp"
#include "BrumletBar/seams/StandIns.hpp"
#include "BrumletKit/AppLog.hpp"
#include "BrumletKit/AppNotifications.hpp"
#include "BrumletKit/DataDirectory.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/HotKeyCombo.hpp"
#include "BrumletKit/IslandSetting.hpp"
#include "BrumletKit/KeyNames.hpp"
#include "BrumletKit/MainQueue.hpp"
#include "BrumletKit/Presentation.hpp"
#include "BrumletKit/Quarantine.hpp"
#include "BrumletKit/QuietSetting.hpp"

namespace BrumletBar {

using BrumletKit::AppearanceChoice;
using BrumletKit::AppLog;
using BrumletKit::AppNotifications;
using BrumletKit::BmClient;
using BrumletKit::CommandInfo;
using BrumletKit::HotKeyCombo;
using BrumletKit::OutputMode;
using BrumletKit::PresentationMode;

namespace {

constexpr const char* kHotKeyCopy = "hotkeyCopy";
constexpr const char* kHotKeyPick = "hotkeyPick";
constexpr const char* kFloatingPillOrigin = "floatingPillOrigin";

/// BrumletBar's folder: it plays the application bundle, whose helpers
/// (brumlet-shell, bm) lie beside the program.
QString programFolder() { return QCoreApplication::applicationDirPath(); }

}  // namespace

AppDelegate::AppDelegate(Parts parts, QObject* parent)
    : QObject(parent),
      parts_(std::move(parts)),
      defaults_(parts_.defaults ? parts_.defaults : &BrumletKit::Defaults::standard()),
      queue_(parts_.queue ? parts_.queue : &BrumletKit::MainQueue::main()),
      status_(parts_.status ? std::move(parts_.status) : std::make_unique<StatusItemController>()),
      hud_(parts_.hud ? std::move(parts_.hud) : makeHud()),
      hotKeys_(parts_.hotKeys ? std::move(parts_.hotKeys) : std::make_unique<HotKeys>()),
      notifications_(parts_.notifications ? parts_.notifications : &AppNotifications::hub()),
      updateBackend_(parts_.updateBackend ? std::move(parts_.updateBackend)
                                          : std::make_unique<NullUpdateBackend>()),
      updater_(std::make_unique<Updater>(*updateBackend_, *queue_)) {
  if (parts_.front) {
    front_ = parts_.front;
  } else {
    desktopApps_ = std::make_unique<DesktopApps>();
    desktop_ = Desktop::create(*desktopApps_);
    front_ = desktop_.get();
  }
  if (!parts_.windowMatch) parts_.windowMatch = WindowMatcher::processTree(*defaults_);
}

AppDelegate::AppDelegate() : AppDelegate(Parts{}) {}

std::unique_ptr<MessageSurface> AppDelegate::makeHud() {
  auto hud = std::make_unique<HUD>(*queue_, nullptr, defaults_);
  ownHud_ = hud.get();
  return hud;
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::registerDefaults(BrumletKit::Defaults& defaults) {
  defaults.registerDefaults({
      {QStringLiteral("notificationsEnabled"), true},
      {QStringLiteral("notifyAfterSeconds"), 10},
  });
  defaults.registerDefaults(BrumletKit::IslandSetting::defaults());
  defaults.registerDefaults(BrumletKit::QuietSetting::defaults());
  defaults.registerDefaults(WindowMatch::defaults());
}

std::function<void()> AppDelegate::weakly(void (AppDelegate::*fn)()) {
  return [self = QPointer<AppDelegate>(this), fn] {
    if (self) (self.data()->*fn)();
  };
}

void AppDelegate::applicationDidFinishLaunching() {
  registerDefaults(*defaults_);

  const AppearanceChoice appearance = AppearanceChoice::load(*defaults_);
  if (parts_.applyAppearance) {
    parts_.applyAppearance(appearance);
  } else {
    AppAppearance::apply(appearance);
  }
  if (parts_.installEditMenu) {
    parts_.installEditMenu();
  } else {
    EditMenu::install(qobject_cast<QApplication*>(QCoreApplication::instance()));
  }

  AppLog::info(AppLog::app(), "launched %{public}s", BRUMLET_VERSION);

  // An archive may carry the download mark onto the helpers; what was
  // cleared is of no further interest.
  (void)BrumletKit::Quarantine::clear(programFolder());

  std::optional<BmClient> client =
      parts_.locate ? parts_.locate() : BmClient::locate(programFolder(), QDir::homePath());
  if (!client) {
    // Nothing can be read without the tool: no part is built; URL commands
    // keep queuing and are never performed.
    AppLog::error(AppLog::app(), "bm not found next to the app or in the usual places");
    // The status item stays the one way in (its menu's quit among others),
    // and names the problem.
    status_->setVisible(true);
    status_->update(BrumletKit::MenuState::unavailable(BmClient::Failure::notFound().errorDescription()));
    hud_->show(toolMissing(), true, 6);
    // A shortcut pressed later must not fall silent: it says the same.
    status_->onCopyLatest = weakly(&AppDelegate::sayToolMissing);
    status_->onPick = weakly(&AppDelegate::sayToolMissing);
    registerHotKeys();
    return;
  }
  bm_ = std::move(*client);

  if (parts_.makeExtraTerminals) {
    extraTerminals_ = parts_.makeExtraTerminals(*bm_);
  } else {
    // The candidates come from the desktop layer, where it sees other
    // applications' windows.
    RunningApps* running = desktop_ && desktop_->live() ? desktop_.get() : nullptr;
    extraTerminals_ = std::make_unique<settings::ExtraTerminals>(*bm_, running, desktopApps_.get());
  }
  extraTerminals_->load();

  if (parts_.makePicker) {
    picker_ = parts_.makePicker(*this);
  } else {
    const QPointer<AppDelegate> me(this);
    picker_ = std::make_unique<PickerController>(
        *bm_,
        [me](std::int64_t id, OutputMode mode) {
          if (me) me->copy(id, mode);
        },
        [me](std::int64_t id, std::optional<std::int64_t> fallback, OutputMode mode) {
          if (me) me->copyRunning(id, fallback, mode);
        },
        [me](QList<std::int64_t> ids, OutputMode mode) {
          if (me) me->copyMany(std::move(ids), mode);
        },
        defaults_);
  }

  islandActions_.setup = weakly(&AppDelegate::showSetup);
  islandActions_.settings = weakly(&AppDelegate::showSettings);
  islandActions_.checkForUpdates =
      updater_->controller() ? weakly(&AppDelegate::checkForUpdates) : std::function<void()>();
  islandActions_.forgetLatest = weakly(&AppDelegate::forgetLatest);
  island_ = parts_.makeIsland ? parts_.makeIsland(*this) : makeOverlay<IslandController>();
  edge_ = parts_.makeEdge ? parts_.makeEdge(*this) : makeOverlay<EdgeDockController>();
  if (!island_) AppLog::info(AppLog::app(), "island: not built on this desktop yet");
  if (!edge_) AppLog::info(AppLog::app(), "side dock: not built on this desktop yet");

  if (picker_) picker_->setOnClose(weakly(&AppDelegate::closePicker));

  applyMode(PresentationMode::load(*defaults_, hasNotch()));

  const QPointer<AppDelegate> self(this);
  Notifier::CopyAction copyAction = [self](std::int64_t id, OutputMode mode) {
    if (self) self->copy(id, mode);
  };
  notifier_ = parts_.makeNotifier ? parts_.makeNotifier(std::move(copyAction))
                                  : std::make_unique<Notifier>(std::move(copyAction));

  onboarding_ = parts_.makeOnboarding ? parts_.makeOnboarding(*bm_) : [this]() -> std::unique_ptr<OnboardingWindow> {
    setup::OnboardingWindow::Options options;
    options.defaults = defaults_;
    options.desktop.notifications = notifications_;
    if (RunningApps* apps = desktop_.get()) options.desktop.runningApps = [apps] { return apps->running(); };
    return std::make_unique<setup::OnboardingWindow>(*bm_, std::move(options));
  }();

  status_->onCopyLatest = weakly(&AppDelegate::copyLatest);
  status_->onPick = weakly(&AppDelegate::pick);
  status_->onCopy = [self](std::int64_t id) {
    if (self) self->copy(id, OutputMode::smart);
  };
  status_->onCopyRunning = [self](std::int64_t id, std::optional<std::int64_t> fallback) {
    if (self) self->copyRunning(id, fallback, OutputMode::smart);
  };
  status_->onForget = [self](const CommandInfo& command) {
    if (self) self->forget(command);
  };
  status_->onSettings = weakly(&AppDelegate::showSettings);
  status_->onSetup = weakly(&AppDelegate::showSetup);

  SettingsWindow& window = settings();
  window.onSetup = weakly(&AppDelegate::showSetup);
  window.onCheckForUpdates =
      updater_->controller() ? weakly(&AppDelegate::checkForUpdates) : std::function<void()>();

  if (updater_->controller()) {
    status_->onCheckForUpdates = weakly(&AppDelegate::checkForUpdates);
    status_->pendingUpdateVersion = [self]() -> std::optional<QString> {
      if (!self) return std::nullopt;
      return self->updater_->pendingVersion();
    };
    if (notifier_) notifier_->onOpenUpdate = weakly(&AppDelegate::checkForUpdates);
    updater_->onUpdateWaiting = [self](const QString& version) {
      if (self && self->notifier_) self->notifier_->postUpdateAvailable(version);
    };
    updater_->onUpdateSeen = [self] {
      if (self && self->notifier_) self->notifier_->withdrawUpdate();
    };
  }

  registerHotKeys();
  observeSettings();

  observer_ = parts_.makeObserver
                  ? parts_.makeObserver(weakly(&AppDelegate::refresh))
                  : std::make_unique<BrumletKit::ChangeObserver>(BrumletKit::DataDirectory::path(),
                                                                 weakly(&AppDelegate::refresh), *queue_);

  refresh();

  // A URL that started the application says what the user wants: the setup
  // window is not offered on top of it.
  if (pendingCommands_.isEmpty()) {
    if (onboarding_) onboarding_->showIfNeeded();
  } else {
    const QList<BrumletKit::AppCommand> queued = std::exchange(pendingCommands_, {});
    for (const BrumletKit::AppCommand& command : queued) perform(command);
  }
}

QString AppDelegate::toolMissing() { return tr("Brumlet: the bm tool is missing from this app"); }

void AppDelegate::sayToolMissing() { notice(toolMissing(), true, 6); }

bool AppDelegate::applicationShouldHandleReopen() {
  showSettings();
  return false;
}

void AppDelegate::applyMode(PresentationMode mode) {
  // Menu-bar mode where no tray shows the item: the floating bubble is the
  // face instead; the stored choice stays, so a tray host later brings it back.
  if (mode == PresentationMode::menuBar && island_ && !hasTray()) {
    mode = PresentationMode::floating;
    if (!saidNoTray_) {
      saidNoTray_ = true;
      AppLog::info(AppLog::app(), "no tray host: menu bar mode shown as the floating bubble");
      hud_->show(tr("Brumlet: no tray on this desktop, so Brumlet shows as a floating bubble"), false, 4);
    }
  }
  AppLog::info(AppLog::app(), "presentation %{public}s", mode.rawValue());
  mode_ = mode;

  // Without the mode's overlay the application would have no face at all:
  // the status item stands in, and the stored choice is left as it is.
  const bool overlayMissing = ((mode == PresentationMode::island || mode == PresentationMode::floating) && !island_) ||
                              (mode == PresentationMode::edge && !edge_);
  const bool asMenuBar = mode == PresentationMode::menuBar || overlayMissing;
  status_->setVisible(asMenuBar);
  if (!asMenuBar && picker_) picker_->orderOut();

  const auto putAway = [](Presenter& presenter) {
    presenter.collapse();
    presenter.orderOut();
    presenter.recheckQuiet();
  };
  if (mode != PresentationMode::edge && edge_) putAway(*edge_);
  switch (mode) {
    case PresentationMode::island:
      if (island_) island_->show(false);
      break;
    case PresentationMode::floating:
      if (island_) island_->show(true);
      break;
    case PresentationMode::edge:
      if (island_) putAway(*island_);
      if (edge_) {
        edge_->collapse();
        edge_->show(false);
        edge_->recheckQuiet();
      }
      break;
    case PresentationMode::menuBar:
      if (island_) putAway(*island_);
      break;
  }
}

template <class Overlay>
std::unique_ptr<Presenter> AppDelegate::makeOverlay() {
  // An unmanaged X11 window with an input shape; elsewhere the status item
  // stands in.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  PickerModel* model = picker_ ? picker_->model() : nullptr;
  if (!model) return nullptr;
  return std::make_unique<Overlay>(
      *model, islandActions_,
      OverlaySources{*defaults_, *queue_, *notifications_, nullptr, desktop_.get(), desktopApps_.get()});
}

void AppDelegate::registerHotKeys() {
  hotKeys_->unregisterAll();
  const HotKeyCombo copyCombo = HotKeyCombo::load(*defaults_, kHotKeyCopy, HotKeyCombo::defaultCopy);
  const HotKeyCombo pickCombo = HotKeyCombo::load(*defaults_, kHotKeyPick, HotKeyCombo::defaultPick);
  status_->setCopyCombo(copyCombo);
  status_->setPickCombo(pickCombo);

  // Without the tool each shortcut only says so.
  using Road = void (AppDelegate::*)();
  const auto copyAction = weakly(bm_ ? static_cast<Road>(&AppDelegate::copyLatest) : &AppDelegate::sayToolMissing);
  const auto pickAction = weakly(bm_ ? &AppDelegate::pick : &AppDelegate::sayToolMissing);
  QStringList failed;
  if (!hotKeys_->registerCombo(copyCombo, copyAction)) failed << BrumletKit::KeyNames::text(copyCombo);
  if (!hotKeys_->registerCombo(pickCombo, pickAction)) failed << BrumletKit::KeyNames::text(pickCombo);
  if (failed.isEmpty()) return;

  // Offscreen or on Wayland no application can hold a global shortcut, so
  // no other application is to blame.
  if (!hotKeys_->available()) {
    AppLog::info(AppLog::app(), "global shortcuts are not available on this desktop");
    hud_->show(tr("Brumlet: global shortcuts are not available on this desktop"), true, 4);
    return;
  }
  const QString displays = failed.join(QStringLiteral(", "));
  AppLog::error(AppLog::app(), "shortcuts taken by another app: %{public}s", displays);
  hud_->show(tr("%1 is used by another app — change it in Brumlet Settings").arg(displays), true, 4);
}

void AppDelegate::observeSettings() {
  // The delegate is each observer's context: none runs once it is gone.
  AppNotifications& hub = *notifications_;
  hub.observe(AppNotifications::brumletHotKeysChanged, this, [this] { registerHotKeys(); });
  hub.observe(AppNotifications::brumletHotKeysSuspend, this, [this] { hotKeys_->unregisterAll(); });
  hub.observe(AppNotifications::brumletFloatingReset, this, [this] {
    if (!island_) return;
    defaults_->remove(QString::fromLatin1(kFloatingPillOrigin));
    island_->resetPosition();
  });
  hub.observe(AppNotifications::brumletEdgeReset, this, [this] {
    if (edge_) edge_->resetPosition();
  });
  // The panels keep the setting; X11 offers no way to act on it, so no
  // window changes.
  hub.observe(AppNotifications::brumletQuietChanged, this, [this] {
    if (island_) island_->applyCaptureSharing();
    if (edge_) edge_->applyCaptureSharing();
    if (ownHud_ && ownHud_->panel()) {
      ownHud_->panel()->setCaptureSharing(
          OverlayPanel::captureSharingFor(defaults_->boolean(QStringLiteral("hideFromScreenCapture"))));
    }
    if (picker_) picker_->applyCaptureSharing();
  });
  hub.observe(AppNotifications::brumletPresentationChanged, this, [this] {
    applyMode(PresentationMode::load(*defaults_, hasNotch()));
    if (Presenter* shown = presenter()) shown->applySize();
  });
}

Presenter* AppDelegate::presenter() const {
  switch (mode_) {
    case PresentationMode::island:
    case PresentationMode::floating:
      return island_.get();
    case PresentationMode::edge:
      return edge_.get();
    case PresentationMode::menuBar:
      return nullptr;
  }
  return nullptr;
}

SettingsWindow& AppDelegate::settings() {
  if (!settings_) {
    if (parts_.makeSettings) {
      settings_ = parts_.makeSettings();
    } else if (auto* terminals = dynamic_cast<settings::ExtraTerminals*>(extraTerminals_.get())) {
      settings_ = std::make_unique<settings::SettingsWindow>(*terminals);
    } else {
      // A test's own extra terminals without a settings window of its own:
      // the real window shows the real model only.
      settings_ = std::make_unique<StandIns::LoggingSettings>();
    }
  }
  return *settings_;
}

void AppDelegate::closePicker() {
  if (picker_) picker_->orderOut();
  collapsePresenter();
}

void AppDelegate::collapsePresenter() {
  if (Presenter* shown = presenter()) shown->collapse();
}

void AppDelegate::forgetLatest() {
  const QList<CommandInfo> rows = BrumletKit::Presentation::copyable(status_->recent());
  if (rows.isEmpty()) return;
  collapsePresenter();
  forget(rows.first());
}

void AppDelegate::checkForUpdates() {
  if (UpdateController* controller = updater_->controller()) controller->checkForUpdates();
}

void AppDelegate::showSettings() { showSettings(std::nullopt); }

void AppDelegate::showSettings(const std::optional<QString>& page) {
  if (!bm_) return;
  if (page) AppLog::info(AppLog::app(), "settings: opened at the %{public}s page", *page);
  settings().show(bm_->executable, page);
}

void AppDelegate::showSetup() {
  if (onboarding_) onboarding_->show();
}

bool AppDelegate::hasNotch() const { return parts_.hasNotch && parts_.hasNotch(); }

bool AppDelegate::hasTray() const { return parts_.hasTray ? parts_.hasTray() : status_->available(); }

}  // namespace BrumletBar
