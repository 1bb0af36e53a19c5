/*
 * Translates shortcut keys and modifiers between three numberings: macOS codes with HotKeyCombo
 * masks, Qt values, and X keysyms with state bits. Key lookups scan one constant table through a
 * shared search and return the whole row, so a caller entering by one numbering reads the others
 * from the result. Modifier conversions walk a second small table, two functions for each
 * direction. A key without a row gives an absent result, while a modifier bit without a row is
 * silently left out. Nothing here changes at run time.
 */
#include "BrumletKit/KeyCodes.hpp"

#include <algorithm>
#include <array>

#include "BrumletKit/HotKeyCombo.hpp"

namespace BrumletKit::KeyCodes {

namespace {

// macOS virtual key codes (position-based, US layout names) beside the Qt
// key and X keysym of the same key.
constexpr Key kTable[] = {
    {0, Qt::Key_A, 0x61, false},   {11, Qt::Key_B, 0x62, false},  {8, Qt::Key_C, 0x63, false},
    {2, Qt::Key_D, 0x64, false},   {14, Qt::Key_E, 0x65, false},  {3, Qt::Key_F, 0x66, false},
    {5, Qt::Key_G, 0x67, false},   {4, Qt::Key_H, 0x68, false},   {34, Qt::Key_I, 0x69, false},
    {38, Qt::Key_J, 0x6a, false},  {40, Qt::Key_K, 0x6b, false},  {37, Qt::Key_L, 0x6c, false},
    {46, Qt::Key_M, 0x6d, false},  {45, Qt::Key_N, 0x6e, false},  {31, Qt::Key_O, 0x6f, false},
    {35, Qt::Key_P, 0x70, false},  {12, Qt::Key_Q, 0x71, false},  {15, Qt::Key_R, 0x72, false},
    {1, Qt::Key_S, 0x73, false},   {17, Qt::Key_T, 0x74, false},  {32, Qt::Key_U, 0x75, false},
    {9, Qt::Key_V, 0x76, false},   {13, Qt::Key_W, 0x77, false},  {7, Qt::Key_X, 0x78, false},
    {16, Qt::Key_Y, 0x79, false},  {6, Qt::Key_Z, 0x7a, false},
    {29, Qt::Key_0, 0x30, false},  {18, Qt::Key_1, 0x31, false},  {19, Qt::Key_2, 0x32, false},
    {20, Qt::Key_3, 0x33, false},  {21, Qt::Key_4, 0x34, false},  {23, Qt::Key_5, 0x35, false},
    {22, Qt::Key_6, 0x36, false},  {26, Qt::Key_7, 0x37, false},  {28, Qt::Key_8, 0x38, false},
    {25, Qt::Key_9, 0x39, false},
    {27, Qt::Key_Minus, 0x2d, false},        {24, Qt::Key_Equal, 0x3d, false},
    {33, Qt::Key_BracketLeft, 0x5b, false},  {30, Qt::Key_BracketRight, 0x5d, false},
    {42, Qt::Key_Backslash, 0x5c, false},    {41, Qt::Key_Semicolon, 0x3b, false},
    {39, Qt::Key_Apostrophe, 0x27, false},   {50, Qt::Key_QuoteLeft, 0x60, false},
    {43, Qt::Key_Comma, 0x2c, false},        {47, Qt::Key_Period, 0x2e, false},
    {44, Qt::Key_Slash, 0x2f, false},        {49, Qt::Key_Space, 0x20, false},
    {36, Qt::Key_Return, 0xff0d, false},     {48, Qt::Key_Tab, 0xff09, false},
    {51, Qt::Key_Backspace, 0xff08, false},  {53, Qt::Key_Escape, 0xff1b, false},
    {117, Qt::Key_Delete, 0xffff, false},    {114, Qt::Key_Help, 0xff6a, false},
    {115, Qt::Key_Home, 0xff50, false},      {119, Qt::Key_End, 0xff57, false},
    {116, Qt::Key_PageUp, 0xff55, false},    {121, Qt::Key_PageDown, 0xff56, false},
    {123, Qt::Key_Left, 0xff51, false},      {126, Qt::Key_Up, 0xff52, false},
    {124, Qt::Key_Right, 0xff53, false},     {125, Qt::Key_Down, 0xff54, false},
    {122, Qt::Key_F1, 0xffbe, false},  {120, Qt::Key_F2, 0xffbf, false},  {99, Qt::Key_F3, 0xffc0, false},
    {118, Qt::Key_F4, 0xffc1, false},  {96, Qt::Key_F5, 0xffc2, false},   {97, Qt::Key_F6, 0xffc3, false},
    {98, Qt::Key_F7, 0xffc4, false},   {100, Qt::Key_F8, 0xffc5, false},  {101, Qt::Key_F9, 0xffc6, false},
    {109, Qt::Key_F10, 0xffc7, false}, {103, Qt::Key_F11, 0xffc8, false}, {111, Qt::Key_F12, 0xffc9, false},
    {105, Qt::Key_F13, 0xffca, false}, {107, Qt::Key_F14, 0xffcb, false}, {113, Qt::Key_F15, 0xffcc, false},
    {106, Qt::Key_F16, 0xffcd, false}, {64, Qt::Key_F17, 0xffce, false},  {79, Qt::Key_F18, 0xffcf, false},
    {80, Qt::Key_F19, 0xffd0, false},  {90, Qt::Key_F20, 0xffd1, false},
    {82, Qt::Key_0, 0xffb0, true},  {83, Qt::Key_1, 0xffb1, true},  {84, Qt::Key_2, 0xffb2, true},
    {85, Qt::Key_3, 0xffb3, true},  {86, Qt::Key_4, 0xffb4, true},  {87, Qt::Key_5, 0xffb5, true},
    {88, Qt::Key_6, 0xffb6, true},  {89, Qt::Key_7, 0xffb7, true},  {91, Qt::Key_8, 0xffb8, true},
    {92, Qt::Key_9, 0xffb9, true},
    {65, Qt::Key_Period, 0xffae, true},  {67, Qt::Key_Asterisk, 0xffaa, true}, {69, Qt::Key_Plus, 0xffab, true},
    {71, Qt::Key_Clear, 0xff0b, true},   {75, Qt::Key_Slash, 0xffaf, true},    {76, Qt::Key_Enter, 0xff8d, true},
    {78, Qt::Key_Minus, 0xffad, true},   {81, Qt::Key_Equal, 0xffbd, true},
};

// Linear search in table order: the first row that satisfies `pred` wins, so a predicate that
// several rows meet depends on how the table is ordered. The row is returned as a copy.
template <class Pred>
std::optional<Key> find(Pred pred) {
  const auto* it = std::ranges::find_if(kTable, pred);
  if (it == std::end(kTable)) return std::nullopt;
  return *it;
}

// One modifier in its three forms. All four mask conversions loop over these rows, so a modifier
// added here takes effect in both directions at once.
struct Modifier {
  std::uint32_t mask;
  Qt::KeyboardModifier qt;
  std::uint16_t x;
};
constexpr std::array<Modifier, 4> kModifiers{{
    {HotKeyCombo::control, Qt::ControlModifier, xControl},
    {HotKeyCombo::option, Qt::AltModifier, xMod1},
    {HotKeyCombo::shift, Qt::ShiftModifier, xShift},
    {HotKeyCombo::command, Qt::MetaModifier, xMod4},
}};

}  // namespace

// The span views the constant table itself, which lives as long as the program, so callers may
// keep it.
std::span<const Key> table() { return kTable; }

// Each code has one row, so the order of the table does not matter here. Code 0 is the letter A,
// not "no key", so zero must not be used to mean an absent code.
std::optional<Key> fromMacKeyCode(std::uint32_t keyCode) {
  return find([&](const Key& k) { return k.macKeyCode == keyCode; });
}

// The flag is part of the match because digits and some signs have two rows under one Qt key:
// Key_5 gives code 23 without `keypad` and 87 with it. A wrong flag can also find nothing, as with
// Key_Enter, which has a keypad row only.
std::optional<Key> fromQtKey(int qtKey, bool keypad) {
  return find([&](const Key& k) { return k.qtKey == qtKey && k.keypad == keypad; });
}

// No keypad flag is needed, since keypad keys have keysyms of their own: 0x35 is the 5 of the main
// row, 0xffb5 that of the keypad.
std::optional<Key> fromKeysym(std::uint32_t keysym) {
  // The table holds lower-case letters only: 0x41 (A) plus 0x20 becomes 0x61, the row of code 0.
  // Other shifted characters are not folded, so "!" (0x21) finds no row.
  if (keysym >= 'A' && keysym <= 'Z') keysym += 'a' - 'A';
  return find([&](const Key& k) { return k.keysym == keysym; });
}

Qt::KeyboardModifiers qtModifiers(std::uint32_t masks) {
  Qt::KeyboardModifiers out;
  for (const Modifier& m : kModifiers)
    if (masks & m.mask) out |= m.qt;
  return out;
}

std::uint32_t masksFromQt(Qt::KeyboardModifiers modifiers) {
  std::uint32_t out = 0;
  for (const Modifier& m : kModifiers)
    if (modifiers & m.qt) out |= m.mask;
  return out;
}

// Control and command together give 4 + 64 = 68.
std::uint16_t xModifiers(std::uint32_t masks) {
  std::uint16_t out = 0;
  for (const Modifier& m : kModifiers)
    if (masks & m.mask) out |= m.x;
  return out;
}

// State 6 is Control (4) plus Caps Lock (2); no row has bit 2, so only the control mask comes out.
std::uint32_t masksFromX(std::uint16_t state) {
  std::uint32_t out = 0;
  for (const Modifier& m : kModifiers)
    if (state & m.x) out |= m.mask;
  return out;
}

}  // namespace BrumletKit::KeyCodes
