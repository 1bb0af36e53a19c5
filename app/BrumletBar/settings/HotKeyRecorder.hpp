// The settings row of one global shortcut: it shows the stored combination
// and records a new one from the keyboard. It never grabs a shortcut itself:
// it stores the combination under its defaults key and tells the delegate,
// which lets go of every global shortcut on "BrumletHotKeysSuspend" (posted
// when recording starts, so the old shortcut can be pressed and recorded)
// and takes both again from the stored values on "BrumletHotKeysChanged"
// (posted at every end of a recording, stored or not).
//
// While it records, an application-wide event filter takes every key press
// and every shortcut override, so no window shortcut (Ctrl+digit, Return)
// acts on the key meant for the recording; lone modifier presses keep it
// waiting. The filter lives only while recording, and every way out ends
// the recording: a key, the button again, Reset, the row hidden (page
// switched, window closed) or destroyed. The shortcuts are never left
// suspended.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>

#include <QString>

#include "BrumletBar/settings/Rows.hpp"
#include "BrumletKit/HotKeyCombo.hpp"

class QKeyEvent;
class QPushButton;

namespace BrumletKit {
class AppNotifications;
class Defaults;
}  // namespace BrumletKit

namespace BrumletBar::settings {

/// Where combinations are stored and the delegate is told (null: the
/// application's own, Defaults::standard() and AppNotifications::hub()).
struct RecorderStores {
  BrumletKit::Defaults* defaults = nullptr;
  BrumletKit::AppNotifications* notifications = nullptr;
};

class HotKeyRecorder : public SettingRow {
  Q_OBJECT
 public:
  using Stores = RecorderStores;

  /// `fallback` is shown while nothing valid is stored, and Reset stores it.
  HotKeyRecorder(const QString& icon, const Theme::Tint& tint, const Text& title, const std::optional<Text>& subtitle,
                 const QString& defaultsKey, const BrumletKit::HotKeyCombo& fallback, Stores stores = {},
                 QWidget* parent = nullptr);
  ~HotKeyRecorder() override;

  /// Whether a global shortcut may use these modifier masks: Alt, or Ctrl
  /// with Super. Ctrl alone (with or without Shift) is every application's
  /// own shortcut (copy, paste, new tab), Super alone is the desktop's, and
  /// a grab would take either from all of them.
  static bool accepts(std::uint32_t modifiers);
  /// What the row says when it refuses a key.
  static QString refusal();

  /// The combination shown: the last recorded or loaded, else the fallback.
  BrumletKit::HotKeyCombo current() const;
  bool recording() const { return recording_; }
  /// The refusal shown in place of the subtitle until the next recording.
  std::optional<QString> hint() const { return hint_; }
  QPushButton* recordButton() const { return record_; }
  QPushButton* resetButton() const { return reset_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void load();
  void start();
  void stop();
  void resetToFallback();
  void take(const QKeyEvent& event);
  void refresh();

  QString defaultsKey_;
  BrumletKit::HotKeyCombo fallback_;
  BrumletKit::Defaults& defaults_;
  BrumletKit::AppNotifications& notifications_;
  std::optional<Text> subtitle_;
  std::optional<BrumletKit::HotKeyCombo> combo_;
  std::optional<QString> hint_;
  bool recording_ = false;
  bool monitoring_ = false;
  QPushButton* reset_;
  QPushButton* record_;
};

}  // namespace BrumletBar::settings
