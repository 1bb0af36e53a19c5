// Doubles for the application delegate's parts in offscreen tests: what the
// delegate shows (message surface, island, setup window, picker), what it
// announces (a notifier that only records), a desktop that grants every
// shortcut and a settable application in front. Main thread only.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "BrumletBar/shortcuts/HotKeys.hpp"
#include "BrumletBar/notifications/Notifier.hpp"
#include "BrumletBar/desktop/FrontApp.hpp"
#include "BrumletBar/overlay/MessageSurface.hpp"
#include "BrumletBar/seams/SetupSurface.hpp"
#include "BrumletBar/seams/PickerSurface.hpp"
#include "BrumletBar/seams/Presenter.hpp"
#include "BrumletKit/CommandInfo.hpp"
#include "BrumletKit/MenuState.hpp"

namespace brumlet_test::delegate {

using BrumletKit::CommandInfo;

// One message as it was handed to a surface. Equality covers all three fields, the seconds
// exactly, so a test can compare whole lists.
struct Shown {
  QString text;
  bool isError = false;
  double seconds = 0;
  bool operator==(const Shown&) const = default;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Shown. An entry
// prints as {"Copied", plain, 1.5}.
inline void PrintTo(const Shown& s, std::ostream* os) {
  *os << "{\"" << s.text.toStdString() << "\", " << (s.isError ? "error" : "plain") << ", " << s.seconds << "}";
}

// The record that the surface doubles and the notifier write to by reference; it must outlive
// them. Counters only go up, so a test compares against an earlier value or starts with a fresh
// Screen.
struct Screen {
  // FakeHud::show and FakeIsland::toast both append here: the order across the two is kept, but
  // not which of them spoke.
  std::vector<Shown> hud;
  int updates = 0;  ///< of the island: one per shown refresh
  // Only the latest update is kept here and in `running`; earlier ones show in `updates` alone.
  BrumletKit::MenuState state;
  std::optional<QString> running;
  int preloads = 0;
  int setupShown = 0;
  int pickerShown = 0;
  int islandToggles = 0;
  std::vector<std::int64_t> posted;
};

struct FakeHud : BrumletBar::MessageSurface {
  Screen& s;
  explicit FakeHud(Screen& screen) : s(screen) {}
  void show(const QString& text, bool isError, double seconds) override { s.hud.push_back({text, isError, seconds}); }
};

// Records toggles, toasts, updates and preloads; the other calls leave no trace, so a test can't
// tell from Screen whether they came.
struct FakeIsland : BrumletBar::Presenter {
  Screen& s;
  explicit FakeIsland(Screen& screen) : s(screen) {}
  void show(bool) override {}
  void collapse() override {}
  void orderOut() override {}
  void toggle() override { ++s.islandToggles; }
  void toast(const QString& text, bool isError, double seconds) override { s.hud.push_back({text, isError, seconds}); }
  // A fixed answer: the case of a hidden island can't be reached with this double.
  bool isHiddenOverFullScreen() const override { return false; }
  void update(const BrumletKit::MenuState& state, const std::optional<QString>& running) override {
    ++s.updates;
    s.state = state;
    s.running = running;
  }
  void preload() override { ++s.preloads; }
  void applySize() override {}
  void resetPosition() override {}
  void applyCaptureSharing() override {}
};

struct FakeOnboarding : BrumletBar::SetupSurface {
  Screen& s;
  explicit FakeOnboarding(Screen& screen) : s(screen) {}
  void show() override { ++s.setupShown; }
  // Not counted, so `setupShown` tells of direct show calls only.
  void showIfNeeded() override {}
};

struct FakePicker : BrumletBar::PickerSurface {
  Screen& s;
  explicit FakePicker(Screen& screen) : s(screen) {}
  // Stays false even after show, so a caller that asks first sees a closed picker each time.
  bool isPanelVisible() const override { return false; }
  void show() override { ++s.pickerShown; }
  void orderOut() override {}
  // The callback is dropped and never runs: closing can't be played through this double.
  void setOnClose(std::function<void()>) override {}
  void applyCaptureSharing() override {}
};

/// Keeps the ids it is asked to announce; never reaches a bus.
struct RecordingNotifier : BrumletBar::Notifier {
  Screen& s;
  RecordingNotifier(Screen& screen, CopyAction copy)
      : Notifier(std::move(copy), QDBusConnection(u"no bus"_qs)), s(screen) {}
  void post(const CommandInfo& command) override { s.posted.push_back(command.id); }
};

// Keeps no list of grabs, so even the same combination asked for twice is granted.
struct FreeKeys : BrumletBar::HotKeys::Backend {
  bool grab(std::uint32_t, const BrumletKit::HotKeyCombo&) override { return true; }
  void release(std::uint32_t) override {}
};

struct FakeFront : BrumletBar::FrontApp {
  // Left empty, it means that no application is in front; a test may change it between calls.
  std::optional<QString> executable;
  std::optional<BrumletBar::FrontApplication> front() override {
    if (!executable) return std::nullopt;
    // The one string fills both text fields and the numbers are constant, so the same executable
    // gives the same answer each time.
    return BrumletBar::FrontApplication{4242, *executable, *executable, 77};
  }
};

}  // namespace brumlet_test::delegate
