// The application's composition root: builds every long-lived part once at
// start-up, owns it for the application's life, wires the parts' callbacks to
// its own operations, keeps the presentation mode and follows the settings
// notifications. It also carries the roads the rest calls back into: copy
// (AppDelegateCopy.cpp), refresh, finished-command notifications, forget and
// URL commands (AppDelegateRefresh.cpp).
//
// Main thread only. Work that waits on bm runs through the asynchronous
// BmClient with the delegate as context, so an answer arriving after the
// delegate is gone is dropped; every callback handed to a part holds the
// delegate by QPointer and does nothing once it is gone.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "BrumletKit/AppCommand.hpp"
#include "BrumletKit/BmClient.hpp"
#include "BrumletKit/CommandInfo.hpp"
#include "BrumletKit/MenuState.hpp"
#include "BrumletKit/NotificationPolicy.hpp"
#include "BrumletKit/OutputMode.hpp"
#include "BrumletKit/PresentationMode.hpp"
#include "BrumletKit/TerminalCard.hpp"
#include "BrumletBar/shortcuts/HotKeys.hpp"
#include "BrumletBar/notifications/Notifier.hpp"
#include "BrumletBar/status/StatusItemController.hpp"
#include "BrumletBar/updates/UpdateBackend.hpp"
#include "BrumletBar/updates/Updater.hpp"
#include "BrumletBar/overlay/MessageSurface.hpp"
#include "BrumletBar/seams/ExtraTerminalsModel.hpp"
#include "BrumletBar/overlay/IslandActions.hpp"
#include "BrumletBar/seams/SetupSurface.hpp"
#include "BrumletBar/seams/PickerSurface.hpp"
#include "BrumletBar/seams/Presenter.hpp"
#include "BrumletBar/seams/SettingsSurface.hpp"
#include "BrumletBar/desktop/FrontApp.hpp"
#include "BrumletBar/seams/WindowMatcher.hpp"
#include "BrumletKit/AppearanceChoice.hpp"
#include "BrumletKit/ChangeObserver.hpp"
#include "BrumletKit/MemoryRelease.hpp"

class QMessageBox;

namespace BrumletKit {
class AppNotifications;
class Defaults;
class MainQueue;
}  // namespace BrumletKit

namespace BrumletBar {

class Desktop;
class DesktopApps;
class FrontApp;
class HUD;

class AppDelegate : public QObject {
  Q_OBJECT
 public:
  /// What the delegate is built from: the settings, the queue, and how each
  /// long-lived part is made. The constructor fills every member left empty
  /// with the application's own, once; the start-up then runs the same way
  /// whoever filled it. Tests fill what they need to watch.
  struct Wiring {
    BrumletKit::Defaults* defaults = nullptr;  ///< null: Defaults::standard()
    BrumletKit::MainQueue* queue = nullptr;    ///< null: MainQueue::main()
    /// Finds bm (empty: next to the program, then the usual places).
    std::function<std::optional<BrumletKit::BmClient>()> locate;
    std::unique_ptr<MessageSurface> hud;  ///< null: the message panel (HUD)
    std::unique_ptr<HotKeys> hotKeys;
    std::unique_ptr<StatusItemController> status;
    FrontApp* front = nullptr;  ///< null: the desktop layer's, or none
    /// Puts text on the clipboard (empty: the system clipboard).
    std::function<void(const QString& text)> setClipboard;
    /// Empty: the extra terminals' model (settings::ExtraTerminals) over the
    /// desktop layer.
    std::function<std::unique_ptr<ExtraTerminalsModel>(const BrumletKit::BmClient&)> makeExtraTerminals;
    /// Empty: the picker panel (PickerController) over the delegate's copy roads.
    std::function<std::unique_ptr<PickerSurface>(AppDelegate&)> makePicker;
    /// The overlays (they read `islandActions()`); empty: the island and the
    /// side dock where X11 runs. A null overlay is not built, and the status
    /// item stands in for it.
    std::function<std::unique_ptr<Presenter>(AppDelegate&)> makeIsland;
    std::function<std::unique_ptr<Presenter>(AppDelegate&)> makeEdge;
    /// Empty: the setup window (setup::OnboardingWindow). Null: none, and a
    /// failed copy says why in a notice instead.
    std::function<std::unique_ptr<SetupSurface>(const BrumletKit::BmClient&)> makeOnboarding;
    /// Empty: the settings window (settings::SettingsWindow) around the
    /// extra terminals' model that the empty makeExtraTerminals made; null
    /// (also when another model was made): no settings window.
    std::function<std::unique_ptr<SettingsSurface>()> makeSettings;
    /// Empty: the desktop notifications on the session bus.
    std::function<std::unique_ptr<Notifier>(std::function<void(std::int64_t, BrumletKit::OutputMode)>)> makeNotifier;
    /// Whether a tray host shows the status item (empty: the desktop is asked).
    std::function<bool()> hasTray;
    /// Whether the main screen has a notch (never on Linux).
    std::function<bool()> hasNotch;
    /// Tells the tty of the front window (null: the process-tree match).
    std::unique_ptr<WindowMatcher> windowMatch;
    BrumletKit::AppNotifications* notifications = nullptr;  ///< null: AppNotifications::hub()
    /// Puts the appearance choice into force (empty: AppAppearance::apply).
    std::function<void(BrumletKit::AppearanceChoice)> applyAppearance;
    /// Installs the application's edit menu (empty: EditMenu::install).
    std::function<void()> installEditMenu;
    /// Follows the recorder's change signal (empty: a ChangeObserver on the
    /// data directory, over `queue`).
    std::function<std::unique_ptr<BrumletKit::ChangeObserver>(std::function<void()> onChange)> makeObserver;
    /// The update framework (null: none, as on Linux).
    std::unique_ptr<UpdateBackend> updateBackend;
    /// Puts the forget confirmation before the user and says whether its
    /// first button ("Forget") was chosen (empty: on top, activated, modal).
    std::function<bool(QMessageBox& alert)> confirmForget;
  };

  /// URL commands kept while there is no client; later ones are dropped.
  static constexpr qsizetype kMaxPendingCommands = 32;

  /// The confirmation asked before `command` is forgotten; its first button forgets.
  static std::unique_ptr<QMessageBox> forgetAlert(const BrumletKit::CommandInfo& command);

  AppDelegate();
  explicit AppDelegate(Wiring wiring, QObject* parent = nullptr);
  ~AppDelegate() override;

  /// Registers the default settings (also used by the diagnostics export).
  static void registerDefaults(BrumletKit::Defaults& defaults);

  /// The start-up, in order; stops after showing the missing-tool message
  /// when bm cannot be found.
  void applicationDidFinishLaunching();
  /// Another start of the application without URLs: shows the settings.
  bool applicationShouldHandleReopen();
  /// URL commands, in order (queued while there is no client).
  void application(const QList<QUrl>& urls);
  /// The settings window at `page` (a settings::rawValue), or at its
  /// current page; nothing while bm is missing.
  void showSettings(const std::optional<QString>& page);

  // Copy roads.
  void copyLatest();
  void copy(std::int64_t id, BrumletKit::OutputMode mode);
  void copyRunning(std::int64_t id, std::optional<std::int64_t> fallback, BrumletKit::OutputMode mode);
  void copyMany(QList<std::int64_t> ids, BrumletKit::OutputMode mode);
  void notice(const QString& text, bool isError, double seconds);
  void pick();

  // Refresh, notifications, forget, URL commands.
  void refresh();
  void show(const BrumletKit::MenuState& state, const std::optional<QString>& running);
  void announce(const QList<BrumletKit::CommandInfo>& rows);
  void forget(const BrumletKit::CommandInfo& command);
  void perform(const BrumletKit::AppCommand& command);

  // Read by tests and the diagnostics.
  const std::optional<BrumletKit::BmClient>& bm() const { return bm_; }
  BrumletKit::PresentationMode mode() const { return mode_; }
  /// The overlay menu's actions, one value for the island and the side dock;
  /// set at their start-up step, before they are built.
  const IslandActions& islandActions() const { return islandActions_; }

 private:
  using Fetch = std::function<void(QObject* context, BrumletKit::BmClient::Done<BrumletKit::CommandInfo>)>;

  // Start-up and ownership (AppDelegate.cpp).
  std::unique_ptr<MessageSurface> makeHud();
  /// Fills what the wiring left empty with the application's own parts.
  void completeWiring();
  std::unique_ptr<PickerSurface> makePicker();
  std::unique_ptr<SetupSurface> makeSetup(const BrumletKit::BmClient& bm);
  void applyMode(BrumletKit::PresentationMode mode);
  /// An overlay (the island, the side dock) over the picker's model, on X11
  /// only; none elsewhere.
  template <class Overlay>
  std::unique_ptr<Presenter> makeOverlay();
  void registerHotKeys();
  void observeSettings();
  Presenter* presenter() const;
  /// Has the surface the pick shortcut opens in the present mode make what
  /// its first opening needs; run once the start's own work is done.
  void prebuildPicker();
  /// The delegate's close action of every picker surface.
  void closePicker();
  /// Collapses the presenter of the current mode, when it exists.
  void collapsePresenter();
  void forgetLatest();
  void checkForUpdates();
  void showSettings();
  void showSetup();
  bool hasNotch() const;
  bool hasTray() const;
  /// The notice of a start that found no bm, shown again at every shortcut.
  static QString toolMissing();
  void sayToolMissing();
  /// Runs `fn` with the delegate while it exists; nothing once it is gone.
  std::function<void()> weakly(void (AppDelegate::*fn)());

  // Refresh (AppDelegateRefresh.cpp).
  void refreshed(std::uint64_t number, BrumletKit::BmClient::Result<QList<BrumletKit::SessionInfo>> sessions,
                 BrumletKit::BmClient::Result<QList<BrumletKit::CommandInfo>> recent);
  void forgetConfirmed(std::int64_t id);

  // Copy roads (AppDelegateCopy.cpp).
  void copy(std::optional<QString> note, Fetch fetch);
  void copy(const BrumletKit::TerminalCard& card, std::int64_t id, std::optional<QString> note);
  void copyFailed(const QString& description);
  /// Says in red that a command's output file is damaged; nothing is copied.
  void outputDamaged(const QString& text);
  /// The front window's tty for copy-latest, asked at the press and taken
  /// once the cards are known: whichever comes second goes on. Main thread.
  class FrontTTYAnswer {
   public:
    void give(std::optional<QString> tty);
    void take(std::function<void(std::optional<QString>)> then);

   private:
    bool answered_ = false;
    std::optional<QString> tty_;
    std::function<void(std::optional<QString>)> waiting_;
  };
  /// copyLatest's task, with what was read of the front application; `tty`
  /// is set when `terminal` is.
  void copyLatest(std::optional<QString> terminal, std::optional<QString> unsupported, QString app,
                  std::shared_ptr<FrontTTYAnswer> tty);
  void copyFrontTerminal(const QString& terminal, FrontTTYAnswer& tty, const QList<BrumletKit::CommandInfo>& rows,
                         const QList<BrumletKit::SessionInfo>& sessions);
  void copyUnsupported(const QString& unsupported, const QString& app, const QList<BrumletKit::CommandInfo>& rows,
                       const QList<BrumletKit::SessionInfo>& sessions);
  void copyNewestAnywhere(const QList<BrumletKit::CommandInfo>& rows);
  /// Runs `then` once no other process writes the store and the recorder
  /// had its chance to store what it queued meanwhile; past the bound, the
  /// failure report with recorderBehind() instead.
  void afterRecorder(std::function<void()> then);
  static QString recorderBehind();
  void putOnClipboard(const QString& text);

  Wiring wiring_;
  BrumletKit::Defaults* defaults_;
  BrumletKit::MainQueue* queue_;
  std::optional<BrumletKit::BmClient> bm_;
  std::unique_ptr<StatusItemController> status_;
  HUD* ownHud_ = nullptr;  ///< the message panel when hud_ is the application's own
  std::unique_ptr<MessageSurface> hud_;
  std::unique_ptr<HotKeys> hotKeys_;
  std::unique_ptr<ExtraTerminalsModel> extraTerminals_;
  std::unique_ptr<SettingsSurface> settings_;
  std::unique_ptr<PickerSurface> picker_;
  std::unique_ptr<Presenter> island_;
  std::unique_ptr<Presenter> edge_;
  BrumletKit::PresentationMode mode_ = BrumletKit::PresentationMode::menuBar;
  std::unique_ptr<Notifier> notifier_;
  std::unique_ptr<SetupSurface> onboarding_;
  BrumletKit::AppNotifications* notifications_;
  IslandActions islandActions_;
  std::unique_ptr<UpdateBackend> updateBackend_;
  std::unique_ptr<Updater> updater_;
  std::unique_ptr<BrumletKit::ChangeObserver> observer_;
  BrumletKit::NotificationPolicy::Mark lastSeen_ = BrumletKit::NotificationPolicy::Mark::none();
  bool primed_ = false;
  bool saidNoTray_ = false;
  QList<BrumletKit::AppCommand> pendingCommands_;
  // Refreshes may overlap: each is numbered at its start, and a result is
  // shown only when no later-started one has been shown already.
  std::uint64_t refreshesStarted_ = 0;
  std::uint64_t refreshShown_ = 0;
  // What a refresh and the picker's load after it left free in the heap
  // goes back to the system once they are done: the first one ends the
  // start, the others follow the user's commands.
  BrumletKit::MemoryRelease release_{*queue_};
  // The application in front for copy-latest: the wiring's front, else the desktop
  // layer's (which needs the applications' names for as long as it lives).
  std::unique_ptr<DesktopApps> desktopApps_;
  std::unique_ptr<Desktop> desktop_;
  FrontApp* front_ = nullptr;
};

}  // namespace BrumletBar
