// One global keyboard shortcut as it is stored and shown: a key code and
// modifier masks in the specified form (macOS virtual key codes, Carbon
// masks; KeyCodes translates them to Qt keys and X keysyms), and the key as
// the user sees it. Stored as JSON bytes {"keyCode", "modifiers", "key"}
// under a defaults key the caller names. A plain value; any thread (load and
// save on the thread of their Defaults).
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

#include "BrumletKit/Defaults.hpp"

namespace BrumletKit {

struct HotKeyCombo {
  static constexpr std::uint32_t command = 256;  ///< ⌘, the Super key here
  static constexpr std::uint32_t shift = 512;    ///< ⇧
  static constexpr std::uint32_t option = 2048;  ///< ⌥, Alt
  static constexpr std::uint32_t control = 4096; ///< ⌃

  std::uint32_t keyCode = 0;    ///< the key's position-based virtual key code
  std::uint32_t modifiers = 0;  ///< the masks above, or-ed
  QString key;                  ///< the key as shown

  HotKeyCombo() = default;
  /// Keeps `keyCode` and `modifiers`; upper-cases `key`.
  HotKeyCombo(std::uint32_t keyCode, std::uint32_t modifiers, const QString& key);

  /// ⌃⌥⌘C and ⌃⌥⌘L.
  static const HotKeyCombo defaultCopy;
  static const HotKeyCombo defaultPick;

  /// Control or option (either is enough) and a key: command and shift alone
  /// are every application's own shortcuts.
  bool isValid() const;
  /// The glyphs of the set modifiers in the order ⌃ ⌥ ⇧ ⌘, then the key.
  QString display() const;

  /// The valid combination stored under `defaultsKey`, else `fallback`
  /// (nothing stored, not the JSON form, or not valid). The key is kept as
  /// stored.
  static HotKeyCombo load(const Defaults& defaults, const QString& defaultsKey, const HotKeyCombo& fallback);
  void save(Defaults& defaults, const QString& defaultsKey) const;

  /// The stored form, and reading it back (member names exact).
  QByteArray toJson() const;
  static std::optional<HotKeyCombo> fromJson(const QByteArray& json);

  friend bool operator==(const HotKeyCombo&, const HotKeyCombo&) = default;
};

}  // namespace BrumletKit
