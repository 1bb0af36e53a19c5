// Global key combinations on X11: passive key grabs on the root window,
// made on Qt's own xcb connection, and the presses they deliver picked out
// of Qt's event stream by a native event filter.
//
// A combination is a keysym and X modifier bits (plain numbers; the caller
// translates its stored form). Every keycode that yields the keysym is
// grabbed, each with the combination's modifiers alone, with Lock, with
// NumLock (whichever modifier the server maps Num_Lock to) and with both, so
// a press still counts while Caps Lock or Num Lock is on. A grab another
// client already holds (BadAccess) fails the whole combination: the grabs
// taken for it are released again. After a keyboard or modifier mapping
// change every combination is grabbed again with the new keycodes.
//
// A shortcut held down runs once, not at the keyboard's repeat rate. Only
// a matched press (or its repeat) is consumed; every other event goes on to
// Qt. The caller's callback never runs inside Qt's event dispatch: it is
// queued to the main thread and dropped if the grabs are gone by then.
//
// Main thread only (the thread of the QGuiApplication).
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

struct xcb_connection_t;
struct _XCBKeySymbols;  // xcb_key_symbols_t

namespace brumlet_platform {

class X11KeyGrabs : public QAbstractNativeEventFilter {
 public:
  using Pressed = std::function<void(std::uint32_t id)>;

  /// The grabs of this process; null when Qt does not run on X11 (offscreen,
  /// Wayland without X, no QGuiApplication).
  static std::unique_ptr<X11KeyGrabs> open(Pressed pressed);
  ~X11KeyGrabs() override;
  X11KeyGrabs(const X11KeyGrabs&) = delete;
  X11KeyGrabs& operator=(const X11KeyGrabs&) = delete;

  /// Grabs the combination under the caller's `id` (unused so far). False
  /// when no keycode yields the keysym or any grab was refused; nothing of it
  /// stays grabbed then.
  bool grab(std::uint32_t id, std::uint32_t keysym, std::uint16_t modifiers);
  /// Releases the combination of `id`; unknown ids are ignored.
  void release(std::uint32_t id);

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  struct Combination {
    std::uint32_t keysym;
    std::uint16_t modifiers;
    std::vector<std::uint8_t> keycodes;  ///< grabbed now; empty when not grabbed
  };

  X11KeyGrabs(xcb_connection_t* connection, std::uint32_t root, Pressed pressed);
  /// The four lock variants of `modifiers`, without repeats.
  std::vector<std::uint16_t> variants(std::uint16_t modifiers) const;
  bool take(Combination& combination);
  void drop(Combination& combination);
  void remap();
  std::uint16_t readNumLockMask();

  xcb_connection_t* connection_;
  std::uint32_t root_;
  Pressed pressed_;
  _XCBKeySymbols* symbols_ = nullptr;
  std::uint16_t numLock_ = 0;
  std::map<std::uint32_t, Combination> combinations_;
  std::uint8_t held_ = 0;       ///< keycode of the last shortcut pressed
  bool down_ = false;           ///< and not released since
  std::uint32_t releasedAt_ = 0;  ///< server time of its last release
  QObject context_;  ///< queued presses die with it
};

}  // namespace brumlet_platform
