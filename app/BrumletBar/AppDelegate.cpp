/*
 * Assembles the application from replaceable parts and keeps them in step with the settings. The
 * constructor takes what the wiring supplies or makes the defaults, and completeWiring fills the
 * empty factories. applicationDidFinishLaunching then calls those factories in dependency order:
 * client, terminals' model, picker, overlays over the picker's model, then callbacks, shortcuts
 * and the change observer. Without a client it stops early, leaving a status item and shortcuts
 * that report the problem. mode_ is the state the surfaces share: applyMode sets it, presenter()
 * turns it into the overlay to use, and the settings observers run both again on a change.
 */
#include "BrumletBar/AppDelegate.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <QTimer>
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
#include "BrumletKit/AppLog.hpp"
#include "BrumletKit/AppSettings.hpp"
#include "BrumletKit/AppNotifications.hpp"
#include "BrumletKit/DataDirectory.hpp"
#include "BrumletKit/FloatingPlacement.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/HotKeyCombo.hpp"
#include "BrumletKit/KeyNames.hpp"
#include "BrumletKit/MainQueue.hpp"
#include "BrumletKit/Presentation.hpp"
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


/// BrumletBar's folder: it plays the application bundle, whose helpers
/// (brumlet-shell, bm) lie beside the program.
QString programFolder() { return QCoreApplication::applicationDirPath(); }

}  // namespace

// Members are initialized in the header's declaration order, not in the order of this list.
// defaults_ and queue_ therefore exist before makeHud uses them, and ownHud_ has its null
// initializer behind it before makeHud writes it. The owned parts are moved out of wiring_, so
// later code must use the members and not the wiring's emptied pointers. updater_ refers to
// *updateBackend_ and is declared after it, so it is destroyed first.
AppDelegate::AppDelegate(Wiring wiring, QObject* parent)
    : QObject(parent),
      wiring_(std::move(wiring)),
      defaults_(wiring_.defaults ? wiring_.defaults : &BrumletKit::Defaults::standard()),
      queue_(wiring_.queue ? wiring_.queue : &BrumletKit::MainQueue::main()),
      status_(wiring_.status ? std::move(wiring_.status) : std::make_unique<StatusItemController>()),
      hud_(wiring_.hud ? std::move(wiring_.hud) : makeHud()),
      hotKeys_(wiring_.hotKeys ? std::move(wiring_.hotKeys) : std::make_unique<HotKeys>()),
      notifications_(wiring_.notifications ? wiring_.notifications : &AppNotifications::hub()),
      updateBackend_(wiring_.updateBackend ? std::move(wiring_.updateBackend)
                                          : std::make_unique<NullUpdateBackend>()),
      updater_(std::make_unique<Updater>(*updateBackend_, *queue_)) {
  // With a supplied front, desktop_ and desktopApps_ stay null, and the factories that pass them
  // on hand over null pointers.
  if (wiring_.front) {
    front_ = wiring_.front;
  } else {
    desktopApps_ = std::make_unique<DesktopApps>();
    desktop_ = Desktop::create(*desktopApps_);
    front_ = desktop_.get();
  }
  completeWiring();
}

AppDelegate::AppDelegate() : AppDelegate(Wiring{}) {}

// Fills only the members that are empty. setClipboard, hasTray and hasNotch may stay empty, as
// their callers choose the fallback at each use. The lambdas holding `this` or a reference to the
// delegate read members such as bm_ and picker_ when called, not now.
void AppDelegate::completeWiring() {
  Wiring& w = wiring_;
  if (!w.windowMatch) w.windowMatch = WindowMatcher::processTree(*defaults_);
  if (!w.applyAppearance) w.applyAppearance = [](AppearanceChoice choice) { AppAppearance::apply(choice); };
  if (!w.installEditMenu)
    w.installEditMenu = [] { EditMenu::install(qobject_cast<QApplication*>(QCoreApplication::instance())); };
  if (!w.locate) w.locate = [] { return BmClient::locate(programFolder(), QDir::homePath()); };
  // The settings window shows the real model only: it is built around the
  // one made here, and not at all when the wiring made another.
  auto made = std::make_shared<QPointer<settings::ExtraTerminals>>();
  if (!w.makeExtraTerminals) {
    w.makeExtraTerminals = [this, made](const BmClient& bm) -> std::unique_ptr<ExtraTerminalsModel> {
      // The candidates come from the desktop layer, where it sees other
      // applications' windows.
      RunningApps* running = desktop_ && desktop_->live() ? desktop_.get() : nullptr;
      // The caller owns the model; `made` only watches it through a QPointer, which turns null if
      // the model is destroyed.
      auto terminals = std::make_unique<settings::ExtraTerminals>(bm, running, desktopApps_.get());
      *made = terminals.get();
      return terminals;
    };
  }
  if (!w.makeSettings) {
    w.makeSettings = [made]() -> std::unique_ptr<SettingsSurface> {
      // Null until makeExtraTerminals above has run, so start-up has to make the model before the
      // settings window.
      if (!*made) return nullptr;
      // The window is built on the model itself. settings_ is declared after extraTerminals_, so
      // the window is destroyed before its model.
      return std::make_unique<settings::SettingsWindow>(**made);
    };
  }
  if (!w.makePicker) w.makePicker = [](AppDelegate& self) { return self.makePicker(); };
  if (!w.makeIsland) w.makeIsland = [](AppDelegate& self) { return self.makeOverlay<IslandController>(); };
  if (!w.makeEdge) w.makeEdge = [](AppDelegate& self) { return self.makeOverlay<EdgeDockController>(); };
  if (!w.makeNotifier) {
    w.makeNotifier = [](Notifier::CopyAction copy) { return std::make_unique<Notifier>(std::move(copy)); };
  }
  if (!w.makeOnboarding) w.makeOnboarding = [this](const BmClient& bm) { return makeSetup(bm); };
  if (!w.makeObserver) {
    w.makeObserver = [this](std::function<void()> onChange) {
      return std::make_unique<BrumletKit::ChangeObserver>(BrumletKit::DataDirectory::path(), std::move(onChange),
                                                          *queue_);
    };
  }
}

// Dereferences bm_, so it may run only once start-up has stored the client.
std::unique_ptr<PickerSurface> AppDelegate::makePicker() {
  const QPointer<AppDelegate> me(this);
  return std::make_unique<PickerController>(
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

std::unique_ptr<SetupSurface> AppDelegate::makeSetup(const BmClient& bm) {
  setup::OnboardingWindow::Options options;
  options.defaults = defaults_;
  options.desktop.notifications = notifications_;
  if (RunningApps* apps = desktop_.get()) options.desktop.runningApps = [apps] { return apps->running(); };
  return std::make_unique<setup::OnboardingWindow>(bm, std::move(options));
}

// Runs while the constructor is still initializing members, so it may use only those declared
// before hud_. The raw pointer kept in ownHud_ gives the quiet-setting observer access to the
// panel, which it reaches through HUD and not through MessageSurface.
std::unique_ptr<MessageSurface> AppDelegate::makeHud() {
  auto hud = std::make_unique<HUD>(*queue_, nullptr, defaults_);
  ownHud_ = hud.get();
  return hud;
}

// Defined here because the header only forward-declares Desktop and DesktopApps, and destroying
// their unique_ptrs needs the complete types.
AppDelegate::~AppDelegate() = default;

void AppDelegate::registerDefaults(BrumletKit::Defaults& defaults) {
  defaults.registerDefaults(BrumletKit::AppSettings::registered());
}

// Binds a member function without arguments to a QPointer, so a part may keep the callback longer
// than the delegate lives. data() is needed because `->*` does not go through QPointer's `->`.
std::function<void()> AppDelegate::weakly(void (AppDelegate::*fn)()) {
  return [self = QPointer<AppDelegate>(this), fn] {
    if (self) (self.data()->*fn)();
  };
}

void AppDelegate::applicationDidFinishLaunching() {
  // Comes before the first load, so that a setting the user never stored is read with its
  // registered value.
  registerDefaults(*defaults_);

  const AppearanceChoice appearance = AppearanceChoice::load(*defaults_);
  wiring_.applyAppearance(appearance);
  wiring_.installEditMenu();

  AppLog::info(AppLog::app(), "launched %{public}s", BRUMLET_VERSION);

  std::optional<BmClient> client = wiring_.locate();
  // On this path mode_ keeps its initial menuBar value, so presenter() is null and sayToolMissing
  // reaches the user through hud_. observeSettings is not called either, so later settings
  // notifications change nothing here.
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
  // The copy methods, showSettings and registerHotKeys all test bm_, so it is set before anything
  // that can call them is wired.
  bm_ = std::move(*client);

  extraTerminals_ = wiring_.makeExtraTerminals(*bm_);
  if (extraTerminals_) extraTerminals_->load();

  // Made before the overlays, which makeOverlay builds over this picker's model.
  picker_ = wiring_.makePicker(*this);

  // Filled before makeIsland and makeEdge, because makeOverlay hands islandActions_ to each
  // overlay as it builds it.
  islandActions_.setup = weakly(&AppDelegate::showSetup);
  islandActions_.settings = weakly(&AppDelegate::showSettings);
  islandActions_.checkForUpdates =
      updater_->controller() ? weakly(&AppDelegate::checkForUpdates) : std::function<void()>();
  islandActions_.forgetLatest = weakly(&AppDelegate::forgetLatest);
  island_ = wiring_.makeIsland(*this);
  edge_ = wiring_.makeEdge(*this);

  if (picker_) picker_->setOnClose(weakly(&AppDelegate::closePicker));

  // Needs both overlays already made or refused: a null one makes applyMode show the status item
  // instead.
  applyMode(PresentationMode::load(*defaults_, hasNotch()));

  const QPointer<AppDelegate> self(this);
  Notifier::CopyAction copyAction = [self](std::int64_t id, OutputMode mode) {
    if (self) self->copy(id, mode);
  };
  notifier_ = wiring_.makeNotifier(std::move(copyAction));
  onboarding_ = wiring_.makeOnboarding(*bm_);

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

  settings_ = wiring_.makeSettings();
  if (settings_) {
    settings_->onSetup = weakly(&AppDelegate::showSetup);
    settings_->onCheckForUpdates =
        updater_->controller() ? weakly(&AppDelegate::checkForUpdates) : std::function<void()>();
  }

  // The updater's events reach the user through notifier_, which the wiring may leave null, so it
  // is tested at each event and not just here.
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

  // Made before the first refresh, so that a change signalled while that refresh is under way asks
  // for another.
  observer_ = wiring_.makeObserver(weakly(&AppDelegate::refresh));

  refresh();

  // A URL that started the application says what the user wants: the setup
  // window is not offered on top of it.
  if (pendingCommands_.isEmpty()) {
    if (onboarding_) onboarding_->showIfNeeded();
  } else {
    // The list is emptied before the loop, which walks its own copy: a command that touched
    // pendingCommands_ while being performed could not disturb the iteration.
    const QList<BrumletKit::AppCommand> queued = std::exchange(pendingCommands_, {});
    for (const BrumletKit::AppCommand& command : queued) perform(command);
  }
}

QString AppDelegate::toolMissing() { return tr("Brumlet: the bm tool is missing from this app"); }

void AppDelegate::sayToolMissing() { notice(toolMissing(), true, 6); }

// Does nothing visible while bm is missing, since showSettings then returns at once; the result is
// false either way.
bool AppDelegate::applicationShouldHandleReopen() {
  showSettings();
  return false;
}

// Chooses the face for `mode` and puts the others away; safe to repeat at every settings change.
// For example, menuBar with an island but no tray becomes floating: mode_ records floating, the
// status item is hidden and island_->show(true) runs. Only the local value is replaced, so the
// next call starts again from the stored choice.
void AppDelegate::applyMode(PresentationMode mode) {
  // Menu-bar mode where no tray shows the item: the floating bubble is the
  // face instead; the stored choice stays, so a tray host later brings it back.
  if (mode == PresentationMode::menuBar && island_ && !hasTray()) {
    mode = PresentationMode::floating;
    // applyMode runs at each presentation change, so the flag keeps this notice to once per
    // delegate.
    if (!saidNoTray_) {
      saidNoTray_ = true;
      AppLog::info(AppLog::app(), "no tray host: menu bar mode shown as the floating bubble");
      hud_->show(tr("Brumlet: no tray on this desktop, so Brumlet shows as a floating bubble"), false, 4);
    }
  }
  AppLog::info(AppLog::app(), "presentation %{public}s", mode.rawValue());
  // Keeps the requested mode even when its overlay is missing. presenter() then returns null, and
  // notice() and pick() fall back to hud_ and picker_.
  mode_ = mode;

  // Without the mode's overlay the application would have no face at all:
  // the status item stands in, and the stored choice is left as it is.
  const bool overlayMissing = ((mode == PresentationMode::island || mode == PresentationMode::floating) && !island_) ||
                              (mode == PresentationMode::edge && !edge_);
  const bool asMenuBar = mode == PresentationMode::menuBar || overlayMissing;
  status_->setVisible(asMenuBar);
  // With an overlay as the face, pick() toggles that overlay, so a panel left open from menu-bar
  // mode could no longer be closed by the shortcut.
  if (!asMenuBar && picker_) picker_->orderOut();

  const auto putAway = [](Presenter& presenter) {
    presenter.collapse();
    presenter.orderOut();
    presenter.recheckQuiet();
  };
  // Done before the switch, so the side dock is gone by the time the island or the bubble is
  // shown.
  if (mode != PresentationMode::edge && edge_) putAway(*edge_);
  switch (mode) {
    // Island and floating are two forms of the same island_, told apart by the argument of show(),
    // so moving between them needs no putAway.
    case PresentationMode::island:
      if (island_) island_->show(false);
      break;
    case PresentationMode::floating:
      if (island_) island_->show(true);
      break;
    case PresentationMode::edge:
      if (island_) putAway(*island_);
      if (edge_) {
        // Collapsed before it is shown, so entering this mode starts from the closed dock even if
        // it was open.
        edge_->collapse();
        edge_->show(false);
        edge_->recheckQuiet();
      }
      break;
    case PresentationMode::menuBar:
      if (island_) putAway(*island_);
      break;
  }
  // After what starts now (the refresh, the overlay's first frames): the
  // first pick then finds its surface made instead of making it while the
  // user waits. A zero timer, not the queue, as it is no work anyone waits on.
  QTimer::singleShot(0, this, [this] { prebuildPicker(); });
}

// Returns null on a platform other than xcb or without a picker model; applyMode then counts the
// overlay as missing. The overlay refers to the picker's model, and picker_ is declared before
// island_ and edge_, so the model's owner outlives them.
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
  // This runs again at every shortcut change, so the old combinations are released before the new
  // ones are claimed.
  hotKeys_->unregisterAll();
  const HotKeyCombo copyCombo = BrumletKit::ShortcutSettings::copy.load(*defaults_);
  const HotKeyCombo pickCombo = BrumletKit::ShortcutSettings::pick.load(*defaults_);
  // The status item gets both combinations before registration is tried, so it receives them even
  // if one turns out to be taken.
  status_->setCopyCombo(copyCombo);
  status_->setPickCombo(pickCombo);

  // Without the tool each shortcut only says so.
  using Road = void (AppDelegate::*)();
  // The cast picks the overload without arguments: copyLatest also has a private four-argument
  // form, and a conditional expression cannot choose between them.
  const auto copyAction = weakly(bm_ ? static_cast<Road>(&AppDelegate::copyLatest) : &AppDelegate::sayToolMissing);
  const auto pickAction = weakly(bm_ ? &AppDelegate::pick : &AppDelegate::sayToolMissing);
  QStringList failed;
  // Both are tried whatever the first one gives. If only the copy combination is refused, the pick
  // shortcut still works and `failed` holds one name; if both are refused, the notice joins the
  // two with a comma.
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
  // Both shortcuts stay released until brumletHotKeysChanged makes registerHotKeys claim them
  // again, so whoever suspends them must send that afterwards.
  hub.observe(AppNotifications::brumletHotKeysSuspend, this, [this] { hotKeys_->unregisterAll(); });
  hub.observe(AppNotifications::brumletFloatingReset, this, [this] {
    // Without an island the stored placement is kept as well.
    if (!island_) return;
    defaults_->remove(QString::fromLatin1(BrumletKit::FloatingPlacement::defaultsKey));
    island_->resetPosition();
  });
  hub.observe(AppNotifications::brumletEdgeReset, this, [this] {
    if (edge_) edge_->resetPosition();
  });
  // The panels keep the setting; X11 offers no way to act on it, so no
  // window changes.
  hub.observe(AppNotifications::brumletQuietChanged, this, [this] {
    // Applied to every surface that exists, not only the one on show, so a hidden overlay does not
    // miss the change.
    if (island_) island_->applyCaptureSharing();
    if (edge_) edge_->applyCaptureSharing();
    // ownHud_ is null when the wiring supplied the message surface, and the HUD may have no panel
    // to change.
    if (ownHud_ && ownHud_->panel()) {
      ownHud_->panel()->setCaptureSharing(
          OverlayPanel::captureSharingFor(defaults_->boolean(BrumletKit::QuietSetting::hideFromScreenCapture.name())));
    }
    if (picker_) picker_->applyCaptureSharing();
  });
  hub.observe(AppNotifications::brumletPresentationChanged, this, [this] {
    applyMode(PresentationMode::load(*defaults_, hasNotch()));
    // Asked after applyMode has set mode_, so the overlay of the new mode is the one resized.
    if (Presenter* shown = presenter()) shown->applySize();
  });
}

// Follows the same choice as pick(): the mode's overlay first, the picker panel otherwise. The two
// must agree, or the wrong surface is prepared.
void AppDelegate::prebuildPicker() {
  if (Presenter* overlay = presenter()) return overlay->prebuild();
  if (picker_) picker_->prebuild();
}

// Null means more than menu-bar mode: an island, floating or edge mode whose overlay was not built
// gives null too, so callers test the result instead of mode_.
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

// Closes the panel and the overlay alike, since a close request does not say which of them was
// open.
void AppDelegate::closePicker() {
  if (picker_) picker_->orderOut();
  collapsePresenter();
}

void AppDelegate::collapsePresenter() {
  if (Presenter* shown = presenter()) shown->collapse();
}

void AppDelegate::forgetLatest() {
  // Works on the rows the status item last received, not on a fresh read, so nothing happens until
  // a refresh has delivered some.
  const QList<CommandInfo> rows = BrumletKit::Presentation::copyable(status_->recent());
  if (rows.isEmpty()) return;
  // Collapsed first, so the open overlay is out of the way when forget() takes over.
  collapsePresenter();
  forget(rows.first());
}

void AppDelegate::checkForUpdates() {
  if (UpdateController* controller = updater_->controller()) controller->checkForUpdates();
}

// The overload without arguments gives weakly() a member function of the type it accepts.
void AppDelegate::showSettings() { showSettings(std::nullopt); }

void AppDelegate::showSettings(const std::optional<QString>& page) {
  // Both can be null: bm_ when the tool was not found, settings_ when the wiring made its own
  // terminals' model or no window.
  if (!bm_ || !settings_) return;
  if (page) AppLog::info(AppLog::app(), "settings: opened at the %{public}s page", *page);
  settings_->show(bm_->executable, page);
}

void AppDelegate::showSetup() {
  // The callbacks leading here are handed out before onboarding_ is made, and the wiring may make
  // none, so the test is needed.
  if (onboarding_) onboarding_->show();
}

bool AppDelegate::hasNotch() const { return wiring_.hasNotch && wiring_.hasNotch(); }

// Asked anew at each applyMode and not remembered, so a tray that has appeared since is noticed at
// the next presentation change.
bool AppDelegate::hasTray() const { return wiring_.hasTray ? wiring_.hasTray() : status_->available(); }

}  // namespace BrumletBar
