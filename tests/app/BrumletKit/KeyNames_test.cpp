/*
 * Checks how key combinations and glyphs in running text turn into Linux key names. caps() gives
 * the list of names for a combination and text() the same names joined with plus signs; spelled()
 * replaces glyphs within a sentence and name() translates a single one.
 */
#include "BrumletKit/KeyNames.hpp"

#include <gtest/gtest.h>

#include "tests/app/BrumletKit/QtPrinting.hpp"

#include <QStringList>
#include <utility>

namespace {

using namespace Qt::StringLiterals;
using BrumletKit::HotKeyCombo;
namespace KeyNames = BrumletKit::KeyNames;

TEST(KeyNames, CombinationsReadAsLinuxNames) {
  struct Case {
    HotKeyCombo combo;
    QStringList caps;
    QString text;
  };
  const std::uint32_t ctrl = HotKeyCombo::control, alt = HotKeyCombo::option, shift = HotKeyCombo::shift,
                      super = HotKeyCombo::command;
  const Case cases[] = {
      {HotKeyCombo::defaultCopy, {"Ctrl", "Alt", "Super", "C"}, "Ctrl+Alt+Super+C"},
      {HotKeyCombo::defaultPick, {"Ctrl", "Alt", "Super", "L"}, "Ctrl+Alt+Super+L"},
      // Always Ctrl, Alt, Shift, Super, whatever order the masks were or-ed in.
      {HotKeyCombo(40, super | shift | alt | ctrl, "k"), {"Ctrl", "Alt", "Shift", "Super", "K"}, "Ctrl+Alt+Shift+Super+K"},
      {HotKeyCombo(36, ctrl, u"↵"_qs), {"Ctrl", "Return"}, "Ctrl+Return"},
      {HotKeyCombo(0, alt, ""), {"Alt"}, "Alt"},
  };
  // An empty key adds no cap and leaves no trailing plus, so option alone reads "Alt".
  for (const Case& c : cases) {
    EXPECT_EQ(KeyNames::caps(c.combo), c.caps) << c.text.toStdString();
    EXPECT_EQ(KeyNames::text(c.combo), c.text);
  }
}

TEST(KeyNames, GlyphsInTextAreSpelledOut) {
  const std::pair<QString, QString> cases[] = {
      {u"⌃P and ⌃N work too."_qs, u"Ctrl+P and Ctrl+N work too."_qs},
      {u"⌃⌥⌘C"_qs, u"Ctrl+Alt+Super+C"_qs},
      {u"⌃↵ copies"_qs, u"Ctrl+Return copies"_qs},
      {u"↵ opens"_qs, u"Return opens"_qs},
      {u"hold ⌃ and click"_qs, u"hold Ctrl and click"_qs},
      {u"no keys here"_qs, u"no keys here"_qs},
      {u"ends with ⌘"_qs, u"ends with Super"_qs},
  };
  // A plus follows a modifier when another key comes directly after it: "⌃P" becomes "Ctrl+P", but
  // in "hold ⌃ and click" a space comes next and no plus is added.
  for (const auto& [in, out] : cases) EXPECT_EQ(KeyNames::spelled(in), out) << in.toStdString();
  EXPECT_EQ(KeyNames::name(u"⌥"_qs), u"Alt"_qs);
  // Text that is not exactly one known glyph comes back unchanged.
  EXPECT_EQ(KeyNames::name(u"esc"_qs), u"esc"_qs);
  EXPECT_EQ(KeyNames::name(u"⇥"_qs), u"Tab"_qs);
  EXPECT_EQ(KeyNames::name(u"⎋"_qs), u"Esc"_qs);
  EXPECT_EQ(KeyNames::spelled(u"⇥ cycles, ⎋ closes"_qs), u"Tab cycles, Esc closes"_qs);
  EXPECT_EQ(KeyNames::name(u"⌃⌥"_qs), u"⌃⌥"_qs) << "one key at a time";
}

}  // namespace
