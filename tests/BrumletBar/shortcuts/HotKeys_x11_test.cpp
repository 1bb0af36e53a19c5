// The global shortcuts on a real X server: key presses from xdotool (XTEST),
// a second X client that competes for the same keys, and a keyboard mapping
// changed under the running grabs.
#include "BrumletBar/shortcuts/HotKeys.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/support/process.hpp"

namespace {

using namespace std::chrono_literals;
using BrumletBar::HotKeys;
using H = BrumletKit::HotKeyCombo;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kC = 0x63, kL = 0x6c, kShiftC = 0x43;
constexpr std::uint16_t kCtrlAltSuper = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

void xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  const brumlet_test::RunResult r = brumlet_test::run(argv);
  ASSERT_EQ(r.status, 0) << r.err;
}

/// Runs Qt's events until `done` holds or 15 s pass.
bool pumpUntil(const std::function<bool()>& done) {
  const auto deadline = Clock::now() + 15s;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

/// Another X client: holds grabs, changes the keyboard mapping, reads state.
struct OtherClient {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  ~OtherClient() { xcb_disconnect(c); }

  xcb_keycode_t keycodeOf(std::uint32_t keysym) {
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    xcb_keycode_t* found = xcb_key_symbols_get_keycode(symbols, keysym);
    const xcb_keycode_t keycode = found ? found[0] : 0;
    std::free(found);
    xcb_key_symbols_free(symbols);
    return keycode;
  }
  /// The X error code, 0 when the grab was taken.
  int grab(xcb_keycode_t keycode, std::uint16_t modifiers) {
    xcb_generic_error_t* e = xcb_request_check(
        c, xcb_grab_key_checked(c, 0, root, modifiers, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    const int code = e ? e->error_code : 0;
    std::free(e);
    return code;
  }
  void ungrab(xcb_keycode_t keycode, std::uint16_t modifiers) {
    xcb_ungrab_key(c, keycode, root, modifiers);
    xcb_aux_sync();
  }
  void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
  /// Waits (running Qt's events) until some other client holds the grab:
  /// this one can no longer take it.
  bool waitUntilGrabbedElsewhere(xcb_keycode_t keycode, std::uint16_t modifiers) {
    return pumpUntil([&] {
      if (grab(keycode, modifiers) != 0) return true;
      ungrab(keycode, modifiers);
      return false;
    });
  }
  /// Key presses this client received until `count` arrived or 15 s passed.
  int waitForPresses(int count) {
    int seen = 0;
    const auto deadline = Clock::now() + 15s;
    while (seen < count && Clock::now() < deadline) {
      xcb_generic_event_t* e = xcb_poll_for_event(c);
      if (!e) {
        std::this_thread::sleep_for(5ms);
        continue;
      }
      if ((e->response_type & 0x7f) == XCB_KEY_PRESS) ++seen;
      std::free(e);
    }
    return seen;
  }
  std::uint16_t modifierState() {
    auto* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
    const std::uint16_t mask = reply ? reply->mask : 0;
    std::free(reply);
    return mask;
  }
  /// Sets one keycode's symbols (the rest of its row NoSymbol).
  void setKeysyms(xcb_keycode_t keycode, std::vector<xcb_keysym_t> keysyms) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    auto* map = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, setup->max_keycode - setup->min_keycode + 1), nullptr);
    ASSERT_NE(map, nullptr);
    keysyms.resize(map->keysyms_per_keycode, XCB_NO_SYMBOL);
    xcb_generic_error_t* e = xcb_request_check(
        c, xcb_change_keyboard_mapping_checked(c, 1, keycode, map->keysyms_per_keycode, keysyms.data()));
    std::free(map);
    EXPECT_EQ(e, nullptr);
    std::free(e);
  }
  /// A keycode no key symbol is bound to.
  xcb_keycode_t freeKeycode() {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int first = setup->min_keycode, n = setup->max_keycode - setup->min_keycode + 1;
    auto* map = xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, n), nullptr);
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    xcb_keycode_t found = 0;
    for (int k = n - 1; k >= 0 && !found; --k) {
      bool empty = true;
      for (int col = 0; col < map->keysyms_per_keycode; ++col)
        empty = empty && syms[k * map->keysyms_per_keycode + col] == XCB_NO_SYMBOL;
      if (empty) found = static_cast<xcb_keycode_t>(first + k);
    }
    std::free(map);
    return found;
  }
};

/// The application's two shortcuts, counting their runs.
struct Shortcuts {
  HotKeys keys;
  int copy = 0, pick = 0;
  bool offMainThread = false;
  HotKeys::Action count(int& counter) {
    return [this, &counter] {
      offMainThread = offMainThread || QThread::currentThread() != qApp->thread();
      ++counter;
    };
  }
  bool registerCopy() { return keys.registerCombo(H::defaultCopy, count(copy)); }
  bool registerPick() { return keys.registerCombo(H::defaultPick, count(pick)); }
  bool registerBoth() { return registerCopy() && registerPick(); }
  /// Presses `keys`, then the pick shortcut as a marker: once pick has run,
  /// whatever `keys` did has happened (the server delivers in order).
  void pressThenPick(const std::string& keys) {
    const int before = pick;
    xdotool({"key", keys, "ctrl+alt+super+l"});
    ASSERT_TRUE(pumpUntil([&] { return pick == before + 1; }));
  }
};

TEST(HotKeysX11, ShortcutsRunWithLocksOnAndOnlyWithAllTheirModifiers) {
  Shortcuts s;
  ASSERT_TRUE(s.keys.available());
  ASSERT_TRUE(s.registerBoth());
  OtherClient other;

  struct Locks {
    const char* name;
    std::vector<std::string> toggles;
    std::uint16_t state;  ///< what the server reports with them on
  };
  const Locks table[] = {
      {"no lock", {}, 0},
      {"Num Lock", {"Num_Lock"}, XCB_MOD_MASK_2},
      {"Caps Lock", {"Caps_Lock"}, XCB_MOD_MASK_LOCK},
      {"both", {"Num_Lock", "Caps_Lock"}, XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK},
  };
  for (const Locks& locks : table) {
    SCOPED_TRACE(locks.name);
    for (const std::string& key : locks.toggles) xdotool({"key", key});
    EXPECT_EQ(other.modifierState() & (XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK), locks.state);
    const int copies = s.copy;
    s.pressThenPick("ctrl+alt+super+c");
    EXPECT_EQ(s.copy, copies + 1);
    s.pressThenPick("ctrl+alt+c");  // without Super: not the shortcut
    EXPECT_EQ(s.copy, copies + 1);
    for (const std::string& key : locks.toggles) xdotool({"key", key});
  }
  EXPECT_EQ(s.pick, 8);
  EXPECT_FALSE(s.offMainThread);
}

// Held past the keyboard's repeat delay (660 ms on Xvfb), the keys repeat
// their press; the action still runs once.
TEST(HotKeysX11, AShortcutHeldDownRunsOnce) {
  Shortcuts s;
  ASSERT_TRUE(s.registerBoth());
  xdotool({"keydown", "ctrl+alt+super+c", "sleep", "1.5", "keyup", "ctrl+alt+super+c"});
  s.pressThenPick("ctrl+alt+super+c");
  EXPECT_EQ(s.copy, 2);
}

TEST(HotKeysX11, CombinationHeldByAnotherClientIsRefused) {
  OtherClient other;
  ASSERT_EQ(other.grab(other.keycodeOf(kC), kCtrlAltSuper), 0);
  Shortcuts s;
  EXPECT_FALSE(s.registerCopy());
  EXPECT_EQ(s.keys.nextId(), 2u);
  EXPECT_TRUE(s.registerPick());
  s.pressThenPick("ctrl+alt+super+c");
  EXPECT_EQ(other.waitForPresses(1), 1);
  EXPECT_EQ(s.copy, 0);

  // Nothing of the refused combination stays grabbed: the lock variants the
  // other client did not hold are free, and once it lets go, a new
  // registration takes the combination.
  for (int locks : {int(XCB_MOD_MASK_LOCK), int(XCB_MOD_MASK_2), XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK}) {
    const auto modifiers = static_cast<std::uint16_t>(kCtrlAltSuper | locks);
    EXPECT_EQ(other.grab(other.keycodeOf(kC), modifiers), 0) << locks;
    other.ungrab(other.keycodeOf(kC), modifiers);
  }
  other.ungrab(other.keycodeOf(kC), kCtrlAltSuper);
  EXPECT_TRUE(s.registerCopy());
  s.pressThenPick("ctrl+alt+super+c");
  EXPECT_EQ(s.copy, 1);
}

TEST(HotKeysX11, UnregisterAllReleasesTheGrabs) {
  Shortcuts s;
  ASSERT_TRUE(s.registerBoth());
  s.keys.unregisterAll();

  OtherClient other;
  const xcb_keycode_t c = other.keycodeOf(kC), l = other.keycodeOf(kL);
  // Every lock variant was released, not only the plain one.
  for (int locks : {0, int(XCB_MOD_MASK_LOCK), int(XCB_MOD_MASK_2), XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK}) {
    EXPECT_EQ(other.grab(c, static_cast<std::uint16_t>(kCtrlAltSuper | locks)), 0) << locks;
    EXPECT_EQ(other.grab(l, static_cast<std::uint16_t>(kCtrlAltSuper | locks)), 0) << locks;
  }
  xdotool({"key", "ctrl+alt+super+c", "ctrl+alt+super+l"});
  EXPECT_EQ(other.waitForPresses(2), 2);
  QCoreApplication::processEvents();
  EXPECT_EQ(s.copy, 0);
  EXPECT_EQ(s.pick, 0);
}

TEST(HotKeysX11, TypingIntoTheApplicationStillReachesIt) {
  Shortcuts s;
  ASSERT_TRUE(s.registerBoth());
  QLineEdit field;
  field.setGeometry(100, 100, 400, 40);
  field.show();
  field.activateWindow();
  xdotool({"windowfocus", "--sync", std::to_string(field.winId())});
  ASSERT_TRUE(pumpUntil([&] { return field.hasFocus(); }));

  const std::string text = "Clean cells; CALL all. 0123 cl";
  xdotool({"type", "--delay", "20", text});
  EXPECT_TRUE(pumpUntil([&] { return field.text().toStdString() == text; })) << field.text().toStdString();
  EXPECT_EQ(s.copy, 0);
  EXPECT_EQ(s.pick, 0);
}

TEST(HotKeysX11, GrabsFollowAKeyboardMappingChange) {
  Shortcuts s;
  ASSERT_TRUE(s.registerBoth());
  OtherClient other;
  const xcb_keycode_t oldKey = other.keycodeOf(kC), newKey = other.freeKeycode();
  ASSERT_NE(oldKey, 0);
  ASSERT_NE(newKey, 0);

  other.setKeysyms(newKey, {kC, kShiftC});
  other.setKeysyms(oldKey, {});
  EXPECT_TRUE(other.waitUntilGrabbedElsewhere(newKey, kCtrlAltSuper));
  // The old keycode is free again.
  EXPECT_EQ(other.grab(oldKey, kCtrlAltSuper), 0);
  other.ungrab(oldKey, kCtrlAltSuper);

  s.pressThenPick("ctrl+alt+super+c");
  EXPECT_EQ(s.copy, 1);

  other.setKeysyms(oldKey, {kC, kShiftC});
  other.setKeysyms(newKey, {});
  EXPECT_TRUE(other.waitUntilGrabbedElsewhere(oldKey, kCtrlAltSuper));
}

}  // namespace
