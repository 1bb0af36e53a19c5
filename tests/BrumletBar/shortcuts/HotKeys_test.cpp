// The shortcut registry's own rules (ids, invalid combinations, which action
// a press runs) over a fake desktop, and the registry on a desktop without
// X11 (this program runs offscreen).
#include "BrumletBar/shortcuts/HotKeys.hpp"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/BrumletBar/rig/AppTestRig.hpp"

namespace {

using BrumletBar::HotKeys;
using H = BrumletKit::HotKeyCombo;

/// Grabs whatever it is not told to refuse; tests press ids through it.
struct FakeBackend : HotKeys::Backend {
  std::set<std::uint32_t> refuseCodes;  ///< key codes another "application" holds
  std::set<std::uint32_t> held;
  std::vector<std::uint32_t> asked;  ///< ids of every grab attempt
  bool grab(std::uint32_t id, const H& combo) override {
    asked.push_back(id);
    if (refuseCodes.contains(combo.keyCode)) return false;
    held.insert(id);
    return true;
  }
  void release(std::uint32_t id) override { held.erase(id); }
  void press(std::uint32_t id) { pressed(id); }
};

struct Registry {
  FakeBackend* fake = new FakeBackend;
  HotKeys keys{std::unique_ptr<HotKeys::Backend>(fake)};
  std::string ran;
  HotKeys::Action say(const std::string& what) {
    return [this, what] { ran += what; };
  }
};

TEST(HotKeys, InvalidCombinationsTakeNoId) {
  struct Case {
    const char* name;
    H combo;
  };
  const Case cases[] = {
      {"command and shift only", H(8, H::command | H::shift, "C")},
      {"no modifiers", H(8, 0, "C")},
      {"control and an empty key", H(8, H::control, "")},
  };
  Registry r;
  for (const Case& c : cases) {
    EXPECT_FALSE(r.keys.registerCombo(c.combo, r.say("x"))) << c.name;
    EXPECT_EQ(r.keys.nextId(), 1u) << c.name;
  }
  EXPECT_TRUE(r.fake->asked.empty());
  // Either of control and option is enough.
  EXPECT_TRUE(r.keys.registerCombo(H(8, H::option | H::shift, "C"), r.say("x")));
  EXPECT_TRUE(r.keys.registerCombo(H(37, H::control, "L"), r.say("x")));
  EXPECT_EQ(r.fake->asked, (std::vector<std::uint32_t>{1, 2}));
}

TEST(HotKeys, RefusedRegistrationUsesItsIdAndIdsAreNeverReused) {
  Registry r;
  r.fake->refuseCodes = {H::defaultCopy.keyCode};
  EXPECT_FALSE(r.keys.registerCombo(H::defaultCopy, r.say("copy")));
  EXPECT_TRUE(r.keys.registerCombo(H::defaultPick, r.say("pick")));
  EXPECT_EQ(r.fake->asked, (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(r.fake->held, (std::set<std::uint32_t>{2}));
  r.fake->press(1);  // the refused one has no action
  r.fake->press(2);
  EXPECT_EQ(r.ran, "pick");

  r.fake->refuseCodes.clear();
  r.keys.unregisterAll();
  EXPECT_TRUE(r.fake->held.empty());
  EXPECT_TRUE(r.keys.registerCombo(H::defaultCopy, r.say("copy")));
  EXPECT_TRUE(r.keys.registerCombo(H::defaultPick, r.say("pick")));
  EXPECT_EQ(r.fake->asked, (std::vector<std::uint32_t>{1, 2, 3, 4}));

  r.ran.clear();
  for (std::uint32_t id : {0u, 1u, 2u, 5u}) r.fake->press(id);  // removed, never given, or never registered
  EXPECT_EQ(r.ran, "");
  r.fake->press(3);
  r.fake->press(4);
  EXPECT_EQ(r.ran, "copypick");
}

// Two registries share nothing: equal ids run each one's own action.
TEST(HotKeys, EachRegistryRunsOnlyItsOwnActions) {
  Registry a, b;
  ASSERT_TRUE(a.keys.registerCombo(H::defaultCopy, a.say("a")));
  ASSERT_TRUE(b.keys.registerCombo(H::defaultCopy, b.say("b")));
  b.fake->press(1);
  EXPECT_EQ(a.ran, "");
  EXPECT_EQ(b.ran, "b");
  b.keys.unregisterAll();
  a.fake->press(1);
  EXPECT_EQ(a.ran, "a");
}

// An action that takes every shortcut away (as the settings' recorder does)
// must not pull the running action out from under itself.
TEST(HotKeys, AnActionMayUnregisterEverything) {
  Registry r;
  std::string seen;
  ASSERT_TRUE(r.keys.registerCombo(H::defaultCopy, [&, text = std::string("still here")] {
    r.keys.unregisterAll();
    seen = text;
  }));
  r.fake->press(1);
  EXPECT_EQ(seen, "still here");
  EXPECT_TRUE(r.fake->held.empty());
}

TEST(HotKeys, WithoutX11NothingIsAvailableAndRegistrationsFail) {
  HotKeys keys;  // this program runs on the offscreen platform
  EXPECT_FALSE(keys.available());
  EXPECT_FALSE(keys.registerCombo(H::defaultCopy, [] {}));
  EXPECT_EQ(keys.nextId(), 2u);
  EXPECT_FALSE(keys.registerCombo(H(8, H::command, "C"), [] {}));  // invalid: still no id
  EXPECT_EQ(keys.nextId(), 2u);
  keys.unregisterAll();

  Registry r;
  EXPECT_TRUE(r.keys.available());
}

}  // namespace
