// The application delegate offscreen, over doubles for everything it builds:
// the start-up order, the stop without bm, URLs that arrive before start-up
// ends, the global shortcuts and their notices, the presentation modes, the
// settings notifications, the update items, and a delegate that is gone.
#include "BrumletBar/AppDelegate.hpp"

#include <QAction>
#include <QApplication>
#include <QWidget>
#include <QDBusConnection>
#include <QSystemTrayIcon>
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BrumletKit/AppNotifications.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/FakeMainQueue.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"

namespace {

using BrumletBar::AppDelegate;
using BrumletBar::HotKeys;
using BrumletKit::AppNotifications;
using BrumletKit::HotKeyCombo;
using BrumletKit::PresentationMode;
using Journal = std::vector<std::string>;

// toStdString converts to UTF-8, so the expected texts can spell glyphs such as ⌃⌥⌘ directly in
// the source.
std::string str(const QString& s) { return s.toStdString(); }

// Writes each notice as one line, for example "hud text (error, 4 s)". The int cast drops
// fractions, so 4.0 and 4.9 seconds would read the same in an expected line.
struct Hud : BrumletBar::MessageSurface {
  Journal& journal;
  explicit Hud(Journal& j) : journal(j) {}
  void show(const QString& text, bool isError, double seconds) override {
    journal.push_back("hud " + str(text) + (isError ? " (error, " : " (") + std::to_string(int(seconds)) + " s)");
  }
};

/// The desktop's shortcut side: refuses the key codes it is told to.
struct Keys : HotKeys::Backend {
  Journal& journal;
  // Compared with keyCode alone, so a listed code is refused whatever its modifiers. Filling it
  // later does not take back a grab already granted.
  std::vector<std::uint32_t> refuse;
  std::set<std::uint32_t> held;
  explicit Keys(Journal& j) : journal(j) {}
  // The attempt is journalled before it is judged, so a refused combination leaves a "grab" line
  // as well. Returning false without storing the id keeps `held` to what was granted; tests read
  // that set because release writes nothing.
  bool grab(std::uint32_t id, const HotKeyCombo& combo) override {
    journal.push_back("grab " + str(combo.display()));
    if (std::find(refuse.begin(), refuse.end(), combo.keyCode) != refuse.end()) return false;
    held.insert(id);
    return true;
  }
  void release(std::uint32_t id) override { held.erase(id); }
};

// Neither show nor orderOut touches `visible`; a test sets it by hand to choose what the next pick
// should find.
struct Picker : BrumletBar::PickerSurface {
  Journal& journal;
  std::function<void()> onClose;
  bool visible = false;
  explicit Picker(Journal& j) : journal(j) {}
  bool isPanelVisible() const override { return visible; }
  void show() override { journal.push_back("picker.show"); }
  void orderOut() override { journal.push_back("picker.orderOut"); }
  void setOnClose(std::function<void()> close) override {
    journal.push_back("picker.setOnClose");
    onClose = std::move(close);
  }
  void applyCaptureSharing() override { journal.push_back("picker.capture"); }
};

// Serves as both the island and the side dock; the name in front of each entry tells which was
// called, as in "island.show" against "edge.show". update and preload write nothing, so menu
// refreshes cannot disturb the exact journal comparisons.
struct Overlay : BrumletBar::Presenter {
  Journal& journal;
  std::string name;
  Overlay(Journal& j, std::string n) : journal(j), name(std::move(n)) {}
  void say(const std::string& what) { journal.push_back(name + "." + what); }
  void show(bool floating) override { say(floating ? "show(floating)" : "show"); }
  void collapse() override { say("collapse"); }
  void orderOut() override { say("orderOut"); }
  void toggle() override { say("toggle"); }
  void toast(const QString& text, bool, double) override { say("toast " + str(text)); }
  bool isHiddenOverFullScreen() const override { return false; }
  void update(const BrumletKit::MenuState&, const std::optional<QString>&) override {}
  void preload() override {}
  void applySize() override { say("applySize"); }
  void resetPosition() override { say("resetPosition"); }
  void applyCaptureSharing() override { say("capture"); }
  void recheckQuiet() override { say("recheckQuiet"); }
};

// Two distinct entries, because tests must tell an explicit request for setup from the offer made
// at the end of start-up.
struct Onboarding : BrumletBar::SetupSurface {
  Journal& journal;
  explicit Onboarding(Journal& j) : journal(j) {}
  void show() override { journal.push_back("onboarding.show"); }
  void showIfNeeded() override { journal.push_back("onboarding.showIfNeeded"); }
};

// The page joins the entry only if one was passed, so a bare "settings.show /opt/brumlet/bm" also
// proves that no page was asked for.
struct Settings : BrumletBar::SettingsSurface {
  Journal& journal;
  explicit Settings(Journal& j) : journal(j) {}
  void show(const QString& bmPath, const std::optional<QString>& page) override {
    journal.push_back("settings.show " + str(bmPath) + (page ? " " + str(*page) : ""));
  }
};

struct Terminals : BrumletBar::ExtraTerminalsModel {
  Journal& journal;
  explicit Terminals(Journal& j) : journal(j) {}
  void load() override { journal.push_back("extraTerminals.load"); }
};

struct Controller : BrumletBar::UpdateController {
  Journal& journal;
  explicit Controller(Journal& j) : journal(j) {}
  void checkForUpdates() override { journal.push_back("update check"); }
};

struct Framework : BrumletBar::UpdateBackend {
  Journal& journal;
  explicit Framework(Journal& j) : journal(j) {}
  std::unique_ptr<BrumletBar::UpdateController> makeController(BrumletBar::UpdateDelegate&) override {
    return std::make_unique<Controller>(journal);
  }
};

/// One delegate over doubles that write what they are asked into `journal`.
struct Rig {
  // Declared before `delegate`, hence destroyed after it: the doubles hold references to this
  // journal. The same order keeps defaults, queue and hub alive for as long as the delegate points
  // to them.
  Journal journal;
  std::unique_ptr<BrumletKit::Defaults> defaults = BrumletKit::Defaults::inMemory();
  BrumletKit::FakeMainQueue queue;
  AppNotifications hub;
  bool bmFound = true;
  bool overlays = true;       ///< build the island and the side dock
  bool tray = true;           ///< a tray host shows the status item
  bool shortcuts = true;      ///< the desktop offers global shortcuts
  // Read while make() runs, like shortcuts and realPicker, so it must be set beforehand. bmFound,
  // overlays and tray are read later, when the delegate calls back.
  bool updateFramework = false;
  bool realPicker = false;  ///< the delegate's own picker panel instead of the double
  Keys* keys = nullptr;
  // Borrowed, as are the pointers below it: the delegate's parts own the objects, so nothing may
  // go through these after delegate.reset(). Null until the factory has run, and null throughout
  // with realPicker.
  Picker* picker = nullptr;
  BrumletBar::StatusItemController* status = nullptr;
  Settings* settings = nullptr;
  BrumletKit::ChangeObserver* observer = nullptr;
  // The delegate's bare callback, without the "changed" entry that the observer's wrapper adds, so
  // a test can call it and see just what the delegate itself does.
  std::function<void()> onChange;
  BrumletBar::Notifier::CopyAction notifierCopy;
  std::unique_ptr<AppDelegate> delegate;

  // Builds the delegate without starting it, so a test can still hand it URLs ahead of
  // applicationDidFinishLaunching.
  AppDelegate& make() {
    AppDelegate::Wiring parts;
    parts.defaults = defaults.get();
    parts.queue = &queue;
    parts.notifications = &hub;
    parts.locate = [this]() -> std::optional<BrumletKit::BmClient> {
      journal.push_back("locate");
      if (!bmFound) return std::nullopt;
      return BrumletKit::BmClient(QStringLiteral("/opt/brumlet/bm"));
    };
    parts.hud = std::make_unique<Hud>(journal);
    auto backend = std::make_unique<Keys>(journal);
    keys = backend.get();
    parts.hotKeys = shortcuts ? std::make_unique<HotKeys>(std::move(backend)) : std::make_unique<HotKeys>(nullptr);
    auto item = std::make_unique<BrumletBar::StatusItemController>();
    status = item.get();
    parts.status = std::move(item);
    parts.applyAppearance = [this](BrumletKit::AppearanceChoice c) {
      journal.push_back("appearance " + str(c.rawValue()));
    };
    parts.installEditMenu = [this] { journal.push_back("editMenu"); };
    parts.makeExtraTerminals = [this](const BrumletKit::BmClient&) {
      journal.push_back("make extraTerminals");
      return std::make_unique<Terminals>(journal);
    };
    // Left unset for realPicker; the delegate then makes its own panel, which the test finds among
    // Qt's widgets rather than through `picker`.
    if (!realPicker) parts.makePicker = [this](AppDelegate&) {
      journal.push_back("make picker");
      auto p = std::make_unique<Picker>(journal);
      picker = p.get();
      return p;
    };
    parts.hasTray = [this] { return tray; };
    // The request is journalled even when null comes back, so "make island" alone does not mean
    // that an overlay exists.
    parts.makeIsland = [this](AppDelegate&) -> std::unique_ptr<BrumletBar::Presenter> {
      journal.push_back("make island");
      if (!overlays) return nullptr;
      return std::make_unique<Overlay>(journal, "island");
    };
    parts.makeEdge = [this](AppDelegate&) -> std::unique_ptr<BrumletBar::Presenter> {
      journal.push_back("make edge");
      if (!overlays) return nullptr;
      return std::make_unique<Overlay>(journal, "edge");
    };
    parts.makeOnboarding = [this](const BrumletKit::BmClient&) {
      journal.push_back("make onboarding");
      return std::make_unique<Onboarding>(journal);
    };
    parts.makeSettings = [this] {
      journal.push_back("make settings");
      auto s = std::make_unique<Settings>(journal);
      settings = s.get();
      return s;
    };
    parts.makeNotifier = [this](BrumletBar::Notifier::CopyAction copy) {
      journal.push_back("make notifier");
      notifierCopy = copy;
      // A bus that is not connected: nothing is ever posted.
      return std::make_unique<BrumletBar::Notifier>(std::move(copy), QDBusConnection(QStringLiteral("no bus")));
    };
    parts.makeObserver = [this](std::function<void()> change) {
      journal.push_back("make observer");
      onChange = change;
      // The wrapper writes "changed" before it calls the delegate, so the entry marks the observer
      // firing, not each notify(). It runs on the fake queue, where a test moves the time on with
      // advance().
      auto made = std::make_unique<BrumletKit::ChangeObserver>(
          QString::fromStdString((brumlet_test::appDirs().dataHome / "brumlet").string()),
          [this, change] {
            journal.push_back("changed");
            change();
          },
          queue);
      observer = made.get();
      return made;
    };
    if (updateFramework) parts.updateBackend = std::make_unique<Framework>(journal);
    delegate = std::make_unique<AppDelegate>(std::move(parts));
    return *delegate;
  }

  AppDelegate& launch() {
    make().applicationDidFinishLaunching();
    return *delegate;
  }

  /// What was journalled since `mark`.
  Journal since(size_t mark) const { return Journal(journal.begin() + static_cast<long>(mark), journal.end()); }
  bool statusShown() { return status->item().isVisible(); }
};

const std::string kCopyTaken = "hud Ctrl+Alt+Super+C is used by another app — change it in Brumlet Settings (error, 4 s)";

TEST(AppDelegate, StartUpBuildsEveryPartInOrderThenOffersSetup) {
  Rig rig;
  rig.launch();
  // Compared as a whole, so an extra, missing or swapped call fails too. bm is located before the
  // factories that take the client, and the setup offer comes last, when the windows and the
  // observer exist.
  const Journal expected = {
      "appearance system",
      "editMenu",
      "locate",
      "make extraTerminals",
      "extraTerminals.load",
      "make picker",
      "make island",
      "make edge",
      "picker.setOnClose",
      // No notch: the floating bubble.
      "picker.orderOut",
      "edge.collapse",
      "edge.orderOut",
      "edge.recheckQuiet",
      "island.show(floating)",
      "make notifier",
      "make onboarding",
      "make settings",
      "grab ⌃⌥⌘C",
      "grab ⌃⌥⌘L",
      "make observer",
      "onboarding.showIfNeeded",
  };
  EXPECT_EQ(rig.journal, expected);
  // Nothing is stored under presentationMode here, so this is the mode chosen without a setting.
  // The bubble stands for the app, hence the hidden status item.
  EXPECT_EQ(rig.delegate->mode(), PresentationMode::floating);
  EXPECT_FALSE(rig.statusShown());
  ASSERT_TRUE(rig.delegate->bm());
  EXPECT_EQ(rig.delegate->bm()->executable, u"/opt/brumlet/bm"_qs);

  // The defaults, and a stored value in front of its default.
  rig.defaults->set(u"islandMaxWidth"_qs, 700.0);
  // islandMaxWidth is the row that mixes both: it has a registered default, yet the 700 just
  // stored has to win. The other rows still read what start-up registered.
  const struct {
    const char* key;
    QVariant value;
  } registered[] = {
      {"notificationsEnabled", true},  {"notifyAfterSeconds", 10},  {"islandHoverExpands", true},
      {"islandHoverDelay", 0.15},      {"islandCollapseDelay", 0.05}, {"islandMaxWidth", 700.0},
      {"islandMaxHeight", 640.0},      {"hideFromScreenCapture", true}, {"hideInFullScreen", true},
  };
  for (const auto& r : registered) EXPECT_EQ(rig.defaults->value(QString::fromLatin1(r.key)), r.value) << r.key;
  // With no registered default, value() is invalid until something is stored. Start-up still ended
  // in floating mode with ⌃⌥⌘C and ⌃⌥⌘L, so the code that reads these keys supplies its own
  // fallback.
  for (const char* unregistered : {"floatingStyle", "hotkeyCopy", "hotkeyPick", "presentationMode"}) {
    EXPECT_FALSE(rig.defaults->value(QString::fromLatin1(unregistered)).isValid()) << unregistered;
  }

  // Reopening shows the settings at their current page.
  size_t mark = rig.journal.size();
  EXPECT_FALSE(rig.delegate->applicationShouldHandleReopen());
  EXPECT_EQ(rig.since(mark), Journal{"settings.show /opt/brumlet/bm"});

  // The change observer is live: a burst of signals ends in one call.
  mark = rig.journal.size();
  rig.observer->notify();
  rig.observer->notify();
  // One step is enough for the quiet time to pass. If each notify() had its own timer, two entries
  // would follow.
  rig.queue.advance(1);
  EXPECT_EQ(rig.since(mark), Journal{"changed"});
}

TEST(AppDelegate, WithoutBmStartUpStopsAfterTheMessageAndEveryWayInSaysWhy) {
  Rig rig;
  rig.bmFound = false;
  AppDelegate& delegate = rig.make();
  // Sent before start-up, when a URL is normally held until the end of it. Without bm there is no
  // settings window to open, so it must leave no entry.
  delegate.application({QUrl(u"brumlet://settings"_qs)});
  delegate.applicationDidFinishLaunching();
  const std::string missing = "hud Brumlet: the bm tool is missing from this app (error, 6 s)";
  // Both grabs come after the notice: the shortcuts are registered although start-up stopped, so
  // that pressing one can explain the problem. No "make" entry appears, because none of the
  // windows is built.
  EXPECT_EQ(rig.journal, (Journal{"appearance system", "editMenu", "locate", missing, "grab ⌃⌥⌘C", "grab ⌃⌥⌘L"}));
  EXPECT_FALSE(delegate.bm());
  // The status menu names the problem.
  const QStringList titles = rig.status->renderedTitles();
  ASSERT_FALSE(titles.isEmpty());
  EXPECT_EQ(titles[0], u"Not up to date: The bm command-line tool was not found."_qs);

  size_t mark = rig.journal.size();
  for (const QLatin1String name : {AppNotifications::brumletHotKeysChanged, AppNotifications::brumletPresentationChanged,
                                   AppNotifications::brumletEdgeReset, AppNotifications::brumletFloatingReset}) {
    // With bm, brumletHotKeysChanged would add two "grab" entries and brumletPresentationChanged a
    // run of overlay calls; here neither may appear.
    rig.hub.post(name);
  }
  delegate.application({QUrl(u"brumlet://setup"_qs)});
  EXPECT_FALSE(delegate.applicationShouldHandleReopen());
  rig.status->onSettings();
  rig.queue.advance(5);
  EXPECT_EQ(rig.since(mark), Journal{}) << "no mode, window or refresh without bm";
  // Null because the factory was not called: without a client the data folder is not watched.
  EXPECT_EQ(rig.observer, nullptr);
  // The status item stays the way in.
  EXPECT_TRUE(rig.statusShown());

  // Both shortcuts and the menu's copy and pick items say why nothing happens.
  mark = rig.journal.size();
  ASSERT_EQ(rig.keys->held.size(), 2u);
  // Walks a copy, because a handler that released or added a shortcut would otherwise change the
  // set under the loop.
  for (std::uint32_t id : std::set<std::uint32_t>(rig.keys->held)) rig.keys->pressed(id);
  rig.status->onCopyLatest();
  rig.status->onPick();
  // Four times the same notice: two shortcuts, the menu's copy-latest and its pick.
  EXPECT_EQ(rig.since(mark), (Journal(4, missing)));
}

TEST(AppDelegate, UrlsBeforeTheEndOfStartUpRunAfterEveryPartInsteadOfTheSetupOffer) {
  Rig rig;
  AppDelegate& delegate = rig.make();
  // Of these three only the settings URL has an effect; the unknown word and the foreign scheme
  // are dropped without an entry. The second call shows that held URLs add up in the order they
  // arrive.
  delegate.application({QUrl(u"brumlet://settings"_qs), QUrl(u"brumlet://nonsense"_qs), QUrl(u"https://x"_qs)});
  delegate.application({QUrl(u"brumlet://setup"_qs)});
  delegate.applicationDidFinishLaunching();
  // Keeps end() - 3 below inside the vector; stepping before begin() is undefined behaviour.
  ASSERT_GE(rig.journal.size(), 3u);
  EXPECT_EQ(Journal(rig.journal.end() - 3, rig.journal.end()),
            (Journal{"make observer", "settings.show /opt/brumlet/bm", "onboarding.show"}));
  // A URL waiting at launch takes the place of the setup offer; otherwise the setup window could
  // open unasked beside the one requested.
  EXPECT_EQ(std::count(rig.journal.begin(), rig.journal.end(), "onboarding.showIfNeeded"), 0);

  // Once the client exists a URL runs at once.
  const size_t mark = rig.journal.size();
  delegate.application({QUrl(u"brumlet://setup"_qs)});
  EXPECT_EQ(rig.since(mark), Journal{"onboarding.show"});
}

TEST(AppDelegate, SuspendDropsBothShortcutsUntilChangedRegistersTheStoredOnes) {
  Rig rig;
  rig.launch();
  ASSERT_EQ(rig.keys->held.size(), 2u);

  rig.hub.post(AppNotifications::brumletHotKeysSuspend);
  EXPECT_TRUE(rig.keys->held.empty());

  // Displays as ⌃⇧R. It is saved for copy while pick gets text that is not JSON, so one pass
  // checks a stored combination and a fallback side by side.
  const HotKeyCombo stored(15, HotKeyCombo::control | HotKeyCombo::shift, u"r"_qs);
  stored.save(*rig.defaults, u"hotkeyCopy"_qs);
  rig.defaults->set(u"hotkeyPick"_qs, QByteArray("{not json"));
  size_t mark = rig.journal.size();
  rig.hub.post(AppNotifications::brumletHotKeysChanged);
  // Copy is registered before pick, and the unreadable pick setting gives ⌃⌥⌘L again instead of
  // leaving pick without a shortcut.
  EXPECT_EQ(rig.since(mark), (Journal{"grab ⌃⇧R", "grab ⌃⌥⌘L"}));
  EXPECT_EQ(rig.keys->held.size(), 2u);
  // The status menu has to name the combinations really registered, including the default that
  // replaced the broken setting.
  EXPECT_EQ(rig.status->copyCombo(), stored);
  EXPECT_EQ(rig.status->pickCombo(), HotKeyCombo::defaultPick);

  // Invalid JSON under the copy key falls back to the default, too.
  rig.defaults->set(u"hotkeyCopy"_qs, QByteArray("[]"));
  // An empty array parses as JSON but holds no combination, a different failure from the cut-off
  // object above; the result has to be the default all the same.
  mark = rig.journal.size();
  rig.hub.post(AppNotifications::brumletHotKeysChanged);
  EXPECT_EQ(rig.since(mark), (Journal{"grab ⌃⌥⌘C", "grab ⌃⌥⌘L"}));
  EXPECT_EQ(rig.keys->held.size(), 2u) << "the earlier registrations were released first";
}

TEST(AppDelegate, ShortcutFailuresNameTheTakenCombinationsOrTheMissingDesktopSupport) {
  const struct Case {
    const char* name;
    bool shortcuts;
    // Key codes the desktop turns down. Where shortcuts exist, `held` is two requests less the
    // refusals: {copy} leaves 1, {copy, pick} leaves 0. Two refusals still make a single notice
    // that names both.
    std::vector<std::uint32_t> refuse;
    Journal notices;
    size_t held;
  } cases[] = {
      {"none taken", true, {}, {}, 2},
      {"copy taken", true, {HotKeyCombo::defaultCopy.keyCode}, {kCopyTaken}, 1},
      {"both taken",
       true,
       {HotKeyCombo::defaultCopy.keyCode, HotKeyCombo::defaultPick.keyCode},
       {"hud Ctrl+Alt+Super+C, Ctrl+Alt+Super+L is used by another app — change it in Brumlet Settings (error, 4 s)"},
       0},
      {"no global shortcuts on this desktop",
       false,
       {},
       {"hud Brumlet: global shortcuts are not available on this desktop (error, 4 s)"},
       0},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.shortcuts = c.shortcuts;
    rig.make();
    rig.keys->refuse = c.refuse;
    rig.delegate->applicationDidFinishLaunching();
    Journal notices;
    for (const std::string& line : rig.journal) {
      if (line.starts_with("hud ")) notices.push_back(line);
    }
    EXPECT_EQ(notices, c.notices) << c.name;
    if (c.shortcuts) {
      EXPECT_EQ(rig.keys->held.size(), c.held) << c.name;
    }
  }
}

TEST(AppDelegate, ModesShowTheStatusItemOnlyWhereNoOverlayStandsForIt) {
  const struct Case {
    const char* stored;
    bool overlays;
    // The mode reported after start-up, which can differ from the stored one: "menuBar" without a
    // tray runs as floating when overlays exist. "panel" is the stored name of floating.
    PresentationMode mode;
    bool statusShown;
    std::string overlayCall;
    bool tray = true;
  } cases[] = {
      {"menuBar", true, PresentationMode::menuBar, true, ""},
      {"island", true, PresentationMode::island, false, "island.show"},
      {"panel", true, PresentationMode::floating, false, "island.show(floating)"},
      {"edge", true, PresentationMode::edge, false, "edge.show"},
      {"panel", false, PresentationMode::floating, true, ""},
      {"edge", false, PresentationMode::edge, true, ""},
      // No tray to show the item: the floating bubble stands in.
      {"menuBar", true, PresentationMode::floating, false, "island.show(floating)", false},
      {"menuBar", false, PresentationMode::menuBar, true, "", false},
  };
  for (const Case& c : cases) {
    const std::string name =
        std::string(c.stored) + (c.overlays ? "" : " without overlays") + (c.tray ? "" : " without a tray");
    Rig rig;
    rig.overlays = c.overlays;
    rig.tray = c.tray;
    rig.defaults->set(u"presentationMode"_qs, QString::fromLatin1(c.stored));
    rig.launch();
    EXPECT_EQ(rig.delegate->mode(), c.mode) << name;
    EXPECT_EQ(rig.statusShown(), c.statusShown) << name;
    EXPECT_EQ(rig.defaults->string(u"presentationMode"_qs), QString::fromLatin1(c.stored)) << name << ": kept as stored";
    if (!c.overlayCall.empty()) {
      EXPECT_NE(std::find(rig.journal.begin(), rig.journal.end(), c.overlayCall), rig.journal.end()) << name;
    }
    // The picker panel is put away only where an overlay takes its place.
    EXPECT_EQ(std::count(rig.journal.begin(), rig.journal.end(), "picker.orderOut"), c.statusShown ? 0 : 1) << name;
    // Said once, however often the mode is applied again.
    const std::string said = "hud Brumlet: no tray on this desktop, so Brumlet shows as a floating bubble (4 s)";
    rig.hub.post(AppNotifications::brumletPresentationChanged);
    // Expected once for menuBar with overlays and no tray. Without overlays there is no bubble to
    // announce, so the mode stays menuBar and the count is 0. && binds tighter than ?:, so both
    // conditions choose between 1 and 0.
    EXPECT_EQ(std::count(rig.journal.begin(), rig.journal.end(), said), !c.tray && c.overlays ? 1 : 0) << name;
  }
}

TEST(AppDelegate, PresentationChangedReappliesTheStoredModeAndSizesItsOverlay) {
  Rig rig;
  rig.launch();
  // The steps share one rig and run in order, so the expected calls depend on the mode the
  // previous step left; the first starts from floating. The overlay no longer wanted is put away
  // before the wanted one shows. applySize comes last and is absent for menuBar, which has no
  // overlay to size.
  const struct Step {
    const char* stored;
    Journal calls;
    bool statusShown;
  } steps[] = {
      {"edge",
       {"picker.orderOut", "island.collapse", "island.orderOut", "island.recheckQuiet", "edge.collapse", "edge.show",
        "edge.recheckQuiet", "edge.applySize"},
       false},
      {"island",
       {"picker.orderOut", "edge.collapse", "edge.orderOut", "edge.recheckQuiet", "island.show", "island.applySize"},
       false},
      {"menuBar",
       {"edge.collapse", "edge.orderOut", "edge.recheckQuiet", "island.collapse", "island.orderOut",
        "island.recheckQuiet"},
       true},
  };
  for (const Step& s : steps) {
    rig.defaults->set(u"presentationMode"_qs, QString::fromLatin1(s.stored));
    const size_t mark = rig.journal.size();
    rig.hub.post(AppNotifications::brumletPresentationChanged);
    EXPECT_EQ(rig.since(mark), s.calls) << s.stored;
    EXPECT_EQ(rig.statusShown(), s.statusShown) << s.stored;
  }
}

TEST(AppDelegate, ResetNotificationsAndThePickerCloseReachTheRightOverlay) {
  Rig rig;
  rig.launch();  // floating
  rig.defaults->set(u"floatingPillOrigin"_qs, u"10,20,leading,up"_qs);
  // The island also draws the bubble, so a floating reset goes there. The edge reset reaches the
  // side dock although floating mode is on, and a quiet change goes to both overlays and the
  // picker, shown or not.
  const struct Case {
    const char* what;
    std::function<void()> act;
    Journal calls;
  } cases[] = {
      {"floating reset", [&] { rig.hub.post(AppNotifications::brumletFloatingReset); }, {"island.resetPosition"}},
      {"edge reset", [&] { rig.hub.post(AppNotifications::brumletEdgeReset); }, {"edge.resetPosition"}},
      {"quiet changed",
       [&] { rig.hub.post(AppNotifications::brumletQuietChanged); },
       {"island.capture", "edge.capture", "picker.capture"}},
      {"picker closed", [&] { rig.picker->onClose(); }, {"picker.orderOut", "island.collapse"}},
  };
  for (const Case& c : cases) {
    const size_t mark = rig.journal.size();
    c.act();
    EXPECT_EQ(rig.since(mark), c.calls) << c.what;
  }
  // The reset must also drop the stored position; left in place, it could bring the bubble back to
  // the old spot.
  EXPECT_FALSE(rig.defaults->contains(u"floatingPillOrigin"_qs));

  // In menu-bar mode there is no overlay to collapse.
  rig.defaults->set(u"presentationMode"_qs, u"menuBar"_qs);
  rig.hub.post(AppNotifications::brumletPresentationChanged);
  const size_t mark = rig.journal.size();
  rig.picker->onClose();
  EXPECT_EQ(rig.since(mark), Journal{"picker.orderOut"});
}

TEST(AppDelegate, PickTogglesTheModesOverlayElseThePickerPanel) {
  // The "panel" row has a visible picker panel and still toggles the island: an overlay takes the
  // pick whatever the panel's state. The last row stores "edge" but has no overlays, so the pick
  // falls to the picker.
  const struct Case {
    const char* stored;
    bool overlays;
    bool panelVisible;
    Journal calls;
  } cases[] = {
      {"island", true, false, {"island.toggle"}},
      {"panel", true, true, {"island.toggle"}},
      {"edge", true, false, {"edge.toggle"}},
      {"menuBar", true, false, {"picker.show"}},
      {"menuBar", true, true, {"picker.orderOut"}},
      {"edge", false, false, {"picker.show"}},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.overlays = c.overlays;
    rig.defaults->set(u"presentationMode"_qs, QString::fromLatin1(c.stored));
    rig.launch();
    // Has to follow launch, because the double is created during start-up.
    rig.picker->visible = c.panelVisible;
    const size_t mark = rig.journal.size();
    rig.delegate->pick();
    EXPECT_EQ(rig.since(mark), c.calls) << c.stored << (c.overlays ? "" : " without overlays") << " visible "
                                        << c.panelVisible;
  }
}

TEST(AppDelegate, OwnPickerPanelOpensAndClosesOnPick) {
  Rig rig;
  rig.realPicker = true;
  // In the default floating mode the overlay would take the pick and the panel would not be made.
  rig.defaults->set(u"presentationMode"_qs, u"menuBar"_qs);
  rig.launch();
  // Searched afresh at each use, because the widget comes and goes during the test.
  // topLevelWidgets includes hidden widgets, so a non-null result means made, not shown.
  const auto panel = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == u"pickerPanel"_qs) return w;
    // The cast gives both returns the type QWidget*; a bare nullptr would make the lambda's
    // deduced return types conflict.
    return static_cast<QWidget*>(nullptr);
  };
  EXPECT_EQ(panel(), nullptr) << "made at the first pick";
  rig.delegate->pick();
  ASSERT_NE(panel(), nullptr);
  EXPECT_TRUE(panel()->isVisible());
  rig.delegate->pick();
  EXPECT_FALSE(panel()->isVisible());
  rig.delegate->pick();
  EXPECT_TRUE(panel()->isVisible());
  // Another mode puts it away.
  rig.defaults->set(u"presentationMode"_qs, u"edge"_qs);
  rig.hub.post(AppNotifications::brumletPresentationChanged);
  EXPECT_FALSE(panel()->isVisible());
  rig.delegate.reset();
  EXPECT_EQ(panel(), nullptr) << "the panel goes with the delegate";
}

TEST(AppDelegate, UpdateItemsExistOnlyWithAnUpdateFramework) {
  for (const bool framework : {false, true}) {
    Rig rig;
    rig.updateFramework = framework;
    rig.launch();
    const QStringList titles = rig.status->renderedTitles();
    EXPECT_EQ(titles.contains(u"Check for Updates…"_qs), framework) << titles.join(u" | "_qs).toStdString();
    // False for an empty std::function: without a framework the action is left unset rather than
    // set to something that does nothing.
    EXPECT_EQ(bool(rig.delegate->islandActions().checkForUpdates), framework);
    EXPECT_EQ(bool(rig.settings->onCheckForUpdates), framework);
    // The calls below need functions that are set; an empty std::function throws
    // std::bad_function_call.
    if (!framework) continue;
    const size_t mark = rig.journal.size();
    rig.delegate->islandActions().checkForUpdates();
    rig.settings->onCheckForUpdates();
    rig.status->onCheckForUpdates();
    EXPECT_EQ(rig.since(mark), (Journal{"update check", "update check", "update check"}));
  }
}

TEST(AppDelegate, OverlayMenuAndSettingsActionsOpenTheirWindows) {
  Rig rig;
  rig.launch();
  const size_t mark = rig.journal.size();
  // The requests come from the overlay's menu, the settings window and the status menu. They must
  // reach the same two windows built in start-up, so no new "make" entry may appear.
  rig.delegate->islandActions().setup();
  rig.delegate->islandActions().settings();
  rig.settings->onSetup();
  rig.status->onSetup();
  rig.status->onSettings();
  EXPECT_EQ(rig.since(mark), (Journal{"onboarding.show", "settings.show /opt/brumlet/bm", "onboarding.show",
                                      "onboarding.show", "settings.show /opt/brumlet/bm"}));
}

TEST(AppDelegate, NothingRunsOnceTheDelegateIsGone) {
  Rig rig;
  rig.launch();
  // What parts and the desktop may still hold after the delegate.
  std::vector<std::function<void()>> held = {
      rig.status->onSettings, rig.status->onSetup, rig.status->onCopyLatest, rig.status->onPick,
      rig.delegate->islandActions().setup, rig.delegate->islandActions().settings,
      rig.delegate->islandActions().forgetLatest, rig.picker->onClose, rig.settings->onSetup, rig.onChange,
  };
  const auto notifierCopy = rig.notifierCopy;
  const auto onCopy = rig.status->onCopy;
  // A change signal whose quiet time has not passed yet.
  rig.observer->notify();
  rig.status = nullptr;
  rig.picker = nullptr;
  rig.settings = nullptr;
  rig.observer = nullptr;

  rig.delegate.reset();
  // Taken after the destruction, so whatever the parts write while they go is not counted.
  const size_t mark = rig.journal.size();
  for (const auto& f : held) f();
  notifierCopy(7, BrumletKit::OutputMode::full);
  onCopy(7);
  for (const QLatin1String name :
       {AppNotifications::brumletHotKeysChanged, AppNotifications::brumletHotKeysSuspend,
        AppNotifications::brumletFloatingReset, AppNotifications::brumletEdgeReset, AppNotifications::brumletQuietChanged,
        AppNotifications::brumletPresentationChanged}) {
    rig.hub.post(name);
  }
  // Long enough for the pending change to come due: had the observer outlived the delegate, its
  // wrapper would write "changed". runPosted covers work that was handed to the queue without a
  // delay.
  rig.queue.advance(5);
  rig.queue.runPosted();
  EXPECT_EQ(rig.since(mark), Journal{});
}

}  // namespace
