// Shortcuts: validity, display, the stored JSON form, and the key table to
// Qt keys and X keysyms.
#include "BrumletKit/HotKeyCombo.hpp"

#include <gtest/gtest.h>

#include <set>

#include "BrumletKit/KeyCodes.hpp"
#include "tests/app/BrumletKit/QtPrinting.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace BrumletKit;
using H = HotKeyCombo;

TEST(HotKeyCombo, DefaultsDisplayAndValidity) {
  // 6400 is 4096 + 2048 + 256: control, option and command or-ed together, the three masks that
  // the display strings below show.
  EXPECT_EQ(H::defaultCopy, H(8, 6400, "C"));
  EXPECT_EQ(H::defaultPick, H(37, 6400, "L"));
  EXPECT_EQ(H::defaultCopy.display(), "⌃⌥⌘C");
  EXPECT_EQ(H::defaultPick.display(), "⌃⌥⌘L");
  // The masks are or-ed in another order and the key is lower case, yet the glyphs keep one fixed
  // order and the letter comes out as a capital.
  EXPECT_EQ(H(8, H::command | H::shift | H::option | H::control, "c").display(), "⌃⌥⇧⌘C");
  EXPECT_EQ(H(8, H::shift | 1 | 0x10000, "K").display(), "⇧K");  // other bits show nothing

  struct Case {
    std::uint32_t modifiers;
    const char* key;
    bool valid;
  } const cases[] = {{H::control | H::option | H::command, "C", true}, {H::option, "X", true},
                     {H::control, "X", true},           {H::command | H::shift, "C", false},
                     {H::command, "C", false},          {0, "C", false},
                     {H::control | H::option, "", false}};
  // Validity needs control or option plus a key that is not empty. Command, with or without shift,
  // does not qualify.
  for (const auto& c : cases) EXPECT_EQ(H(8, c.modifiers, c.key).isValid(), c.valid) << c.modifiers << c.key;
}

TEST(HotKeyCombo, LoadFallsBackOnAnythingButAValidStoredCombination) {
  auto defaults = Defaults::inMemory();
  const QString key = "hotkeyCopy";
  EXPECT_EQ(H::load(*defaults, key, H::defaultCopy), H::defaultCopy);  // nothing stored

  struct Case {
    const char* name;
    QByteArray stored;
  } const fallbacks[] = {
      {"not JSON", "⌃⌥⌘C"},
      {"missing member", R"({"keyCode": 8, "modifiers": 6400})"},
      {"command and shift only", R"({"keyCode": 8, "modifiers": 768, "key": "C"})"},
      {"empty key", R"({"keyCode": 8, "modifiers": 6400, "key": ""})"},
      {"negative code", R"({"keyCode": -8, "modifiers": 6400, "key": "C"})"},
      {"fraction", R"({"keyCode": 8.5, "modifiers": 6400, "key": "C"})"},
      {"key as number", R"({"keyCode": 8, "modifiers": 6400, "key": 1})"},
      {"converted name", R"({"key_code": 8, "modifiers": 6400, "key": "C"})"},
      {"a list", R"([8, 6400, "C"])"},
  };
  // The fallback here is defaultPick, with key code 37, while the stored texts are built around
  // key code 8, so a faulty value that was read all the same could not pass for the fallback. The
  // 768 in the table is 256 + 512, command and shift: it parses but is not valid.
  for (const auto& c : fallbacks) {
    defaults->set(key, c.stored);
    EXPECT_EQ(H::load(*defaults, key, H::defaultPick), H::defaultPick) << c.name;
  }

  defaults->set(key, QByteArray(R"({"keyCode": 40, "modifiers": 2048, "key": "k", "note": 1})"));
  // Set member by member because the constructor turns the key into a capital, as "n" becomes "N"
  // in the next test. The extra member "note" in the stored object does not keep it from loading.
  H lower;
  lower.keyCode = 40;
  lower.modifiers = H::option;
  lower.key = "k";  // kept as stored
  EXPECT_EQ(H::load(*defaults, key, H::defaultPick), lower);
}

TEST(HotKeyCombo, SavedCombinationLoadsFromANewDefaultsOnTheFile) {
  brumlet_test::TempDir dir;
  const QString file = QString::fromStdString((dir / "BrumletBar.ini").string());
  const H combo(45, H::control | H::shift, "n");
  Defaults::atFile(file)->set("unrelated", "1,2");
  {
    // The block ends this object's life before the file is opened again, so the combination
    // checked below has to come from the file and not from memory.
    auto defaults = Defaults::atFile(file);
    combo.save(*defaults, "hotkeyPick");
  }
  auto defaults = Defaults::atFile(file);
  EXPECT_EQ(H::load(*defaults, "hotkeyPick", H::defaultPick), combo);
  EXPECT_EQ(combo.key, "N");
  // 4608 is 4096 + 512, control and shift. Comparing the bytes also pins the member names and
  // their order.
  EXPECT_EQ(defaults->data("hotkeyPick"), QByteArray(R"({"keyCode":45,"modifiers":4608,"key":"N"})"));
}

TEST(KeyCodes, DefaultsMapToQtKeysAndKeysyms) {
  auto c = KeyCodes::fromMacKeyCode(H::defaultCopy.keyCode);
  auto l = KeyCodes::fromMacKeyCode(H::defaultPick.keyCode);
  ASSERT_TRUE(c && l);
  EXPECT_EQ(c->qtKey, Qt::Key_C);
  // For Latin-1 characters an X keysym equals the character code, so 0x63 is a lower-case "c" and
  // 0x6c a lower-case "l".
  EXPECT_EQ(c->keysym, 0x63u);
  EXPECT_EQ(l->qtKey, Qt::Key_L);
  EXPECT_EQ(l->keysym, 0x6cu);
  EXPECT_EQ(KeyCodes::fromKeysym(0x43)->macKeyCode, 8u);  // "C" with Shift held
  // Both keys give Qt::Key_5; the keypad flag alone separates code 87 from code 23.
  EXPECT_EQ(KeyCodes::fromQtKey(Qt::Key_5, true)->macKeyCode, 87u);
  EXPECT_EQ(KeyCodes::fromQtKey(Qt::Key_5, false)->macKeyCode, 23u);
  EXPECT_EQ(KeyCodes::fromMacKeyCode(52), std::nullopt);  // no such key
}

// Each direction finds the row it came from: no code, Qt key or keysym is
// used twice.
TEST(KeyCodes, EveryRowTranslatesBothWays) {
  std::set<std::uint32_t> codes, keysyms;
  for (const KeyCodes::Key& k : KeyCodes::table()) {
    EXPECT_TRUE(codes.insert(k.macKeyCode).second) << k.macKeyCode;
    EXPECT_TRUE(keysyms.insert(k.keysym).second) << k.keysym;
    EXPECT_EQ(KeyCodes::fromQtKey(k.qtKey, k.keypad)->macKeyCode, k.macKeyCode) << k.macKeyCode;
    EXPECT_EQ(KeyCodes::fromKeysym(k.keysym)->macKeyCode, k.macKeyCode) << k.macKeyCode;
  }
  // Steps of 256 below 8192 pass through the 32 combinations of bits 8 to 12. Bit 10, 1024, is
  // none of the four masks and must vanish: 1280 comes back as 256.
  for (std::uint32_t masks = 0; masks < 8192; masks += 256) {
    const std::uint32_t known = masks & (H::command | H::shift | H::option | H::control);
    EXPECT_EQ(KeyCodes::masksFromQt(KeyCodes::qtModifiers(masks)), known);
    EXPECT_EQ(KeyCodes::masksFromX(KeyCodes::xModifiers(masks)), known);
  }
  EXPECT_EQ(KeyCodes::xModifiers(H::defaultCopy.modifiers), KeyCodes::xControl | KeyCodes::xMod1 | KeyCodes::xMod4);
  EXPECT_EQ(KeyCodes::qtModifiers(H::defaultCopy.modifiers), Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  EXPECT_EQ(KeyCodes::masksFromX(KeyCodes::xShift | 2 /* Caps Lock */ | 16 /* Num Lock */), H::shift);
}

}  // namespace
