// The one table between the stored key codes and modifier masks of
// HotKeyCombo (macOS virtual key codes, Carbon masks) and what Linux
// reports and grabs: Qt keys (Qt::Key, with the keypad flag) and X keysyms
// and modifier states, as plain numbers. The X11 shortcut backend and the
// settings' shortcut recorder both translate through here. ⌘ is the Super
// key (Qt's Meta, X's Mod4), ⌥ is Alt (Mod1). Constant data; any thread.
#pragma once

#include <Qt>
#include <cstdint>
#include <optional>
#include <span>

namespace BrumletKit::KeyCodes {

struct Key {
  std::uint32_t macKeyCode;  ///< HotKeyCombo::keyCode
  int qtKey;                 ///< Qt::Key
  std::uint32_t keysym;      ///< X keysym (lower-case for letters)
  bool keypad;               ///< on the numeric keypad (Qt::KeypadModifier)
};

/// Every key a shortcut may use, one row each.
std::span<const Key> table();

std::optional<Key> fromMacKeyCode(std::uint32_t keyCode);
std::optional<Key> fromQtKey(int qtKey, bool keypad);
/// Upper-case letter keysyms (Shift held) find their key too.
std::optional<Key> fromKeysym(std::uint32_t keysym);

/// X modifier state bits.
inline constexpr std::uint16_t xShift = 1, xControl = 4, xMod1 = 8, xMod4 = 64;

Qt::KeyboardModifiers qtModifiers(std::uint32_t masks);
/// Modifiers other than the four (keypad, group switch) are dropped.
std::uint32_t masksFromQt(Qt::KeyboardModifiers modifiers);
std::uint16_t xModifiers(std::uint32_t masks);
/// Lock states (Caps Lock, Num Lock) are dropped.
std::uint32_t masksFromX(std::uint16_t state);

}  // namespace BrumletKit::KeyCodes
