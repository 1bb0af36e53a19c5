// The application's settings that belong to no single overlay: the two
// global shortcuts, the finished-command notice, exact terminal windows and
// the side dock's own two. With the island's (IslandSetting) and the quiet
// ones (QuietSetting), this is the one list the application registers at
// start and the diagnostics report. Values; any thread.
#pragma once

#include <QStringList>
#include <QVariantMap>
#include <cstdint>

#include "BrumletKit/HotKeyCombo.hpp"
#include "BrumletKit/Setting.hpp"

namespace BrumletKit {

class Defaults;

/// A global shortcut: stored as HotKeyCombo's JSON, `fallback` while
/// nothing valid is stored.
struct ShortcutSetting {
  const char* key;
  const HotKeyCombo& fallback;

  QString name() const { return QString::fromLatin1(key); }
  HotKeyCombo load(const Defaults& defaults) const { return HotKeyCombo::load(defaults, name(), fallback); }
};

namespace ShortcutSettings {
inline constexpr ShortcutSetting copy{"hotkeyCopy", HotKeyCombo::defaultCopy};
inline constexpr ShortcutSetting pick{"hotkeyPick", HotKeyCombo::defaultPick};
}  // namespace ShortcutSettings

namespace NotifySetting {
inline constexpr Setting<bool> enabled{"notificationsEnabled", true};
/// Whole seconds a command runs before its end is worth a notice; the
/// settings' stepper offers `lower` to `upper`.
inline constexpr RangedSetting<int> afterSeconds{"notifyAfterSeconds", 10, 3, 600, 1};
/// The shortest wait a stored value can ask for: a hand-edited 0 or less
/// counts as this.
inline constexpr int shortestSeconds = 1;

/// `afterSeconds` as the shown stepper reads it: the stored whole number,
/// else the fallback.
int shownSeconds(const Defaults& defaults);
/// `afterSeconds` in milliseconds, as the notice waits for it: below
/// `shortestSeconds` counts as that, a value that is no number as the
/// fallback, and one too large for milliseconds as the largest duration
/// (nothing runs that long).
std::uint64_t minimumDurationMs(const Defaults& defaults);
}  // namespace NotifySetting

/// Whether the copy shortcut asks which terminal window is in front.
inline constexpr Setting<bool> preciseWindows{"preciseWindows", true};

namespace DockSetting {
/// The side dock idles as a thin line.
inline constexpr Setting<bool> thin{"edgeDockThin", false};
/// The name of the dock's screen (QScreen::name()); not registered.
inline constexpr Setting<const char*> screen{"edgeDockScreen", ""};
}  // namespace DockSetting

namespace AppSettings {
/// Every registered default of the application.
QVariantMap registered();
/// The keys the diagnostics report with their values, in report order.
QStringList reported();
}  // namespace AppSettings

}  // namespace BrumletKit
