#include "platform/x11/x11_key_grabs.hpp"

#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>

namespace brumlet_platform {

namespace {

constexpr std::uint32_t kNumLockKeysym = 0xff7f;
constexpr std::uint16_t kLock = XCB_MOD_MASK_LOCK;
/// The eight modifier bits of a key event's state; the rest are pointer
/// buttons and the keyboard group, which say nothing about the combination.
constexpr std::uint16_t kModifierBits = 0xff;
/// The server stamps a repeat's release and press in one go; no finger lifts
/// and presses a key again within this time.
constexpr std::uint32_t kRepeatSlackMs = 2;

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

}  // namespace

std::unique_ptr<X11KeyGrabs> X11KeyGrabs::open(Pressed pressed) {
  if (!qGuiApp) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection() || xcb_connection_has_error(x11->connection())) return nullptr;
  xcb_connection_t* connection = x11->connection();
  const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  if (!screens.rem) return nullptr;
  return std::unique_ptr<X11KeyGrabs>(new X11KeyGrabs(connection, screens.data->root, std::move(pressed)));
}

X11KeyGrabs::X11KeyGrabs(xcb_connection_t* connection, std::uint32_t root, Pressed pressed)
    : connection_(connection), root_(root), pressed_(std::move(pressed)) {
  symbols_ = xcb_key_symbols_alloc(connection_);
  numLock_ = readNumLockMask();
  qGuiApp->installNativeEventFilter(this);
}

X11KeyGrabs::~X11KeyGrabs() {
  if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
  for (auto& [id, combination] : combinations_) drop(combination);
  xcb_flush(connection_);
  if (symbols_) xcb_key_symbols_free(symbols_);
}

std::uint16_t X11KeyGrabs::readNumLockMask() {
  Reply<xcb_get_modifier_mapping_reply_t> reply(
      xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr), &std::free);
  if (!reply || !symbols_) return 0;
  const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(reply.get());
  const int perModifier = reply->keycodes_per_modifier;
  for (int modifier = 0; modifier < 8; ++modifier)
    for (int i = 0; i < perModifier; ++i) {
      const xcb_keycode_t keycode = keycodes[modifier * perModifier + i];
      if (keycode == 0) continue;
      for (int column = 0; column < 4; ++column)
        if (xcb_key_symbols_get_keysym(symbols_, keycode, column) == kNumLockKeysym)
          return static_cast<std::uint16_t>(1u << modifier);
    }
  return 0;
}

std::vector<std::uint16_t> X11KeyGrabs::variants(std::uint16_t modifiers) const {
  std::vector<std::uint16_t> out;
  for (std::uint16_t extra : {std::uint16_t(0), kLock, numLock_, std::uint16_t(kLock | numLock_)}) {
    const auto variant = static_cast<std::uint16_t>(modifiers | extra);
    if (std::ranges::find(out, variant) == out.end()) out.push_back(variant);
  }
  return out;
}

bool X11KeyGrabs::take(Combination& combination) {
  std::vector<std::uint8_t> keycodes;
  if (symbols_) {
    Reply<xcb_keycode_t> found(xcb_key_symbols_get_keycode(symbols_, combination.keysym), &std::free);
    for (const xcb_keycode_t* k = found.get(); k && *k != XCB_NO_SYMBOL; ++k)
      if (std::ranges::find(keycodes, *k) == keycodes.end()) keycodes.push_back(*k);
  }
  if (keycodes.empty()) return false;

  // Every request first, then every answer: one round trip for all of them.
  std::vector<xcb_void_cookie_t> cookies;
  for (std::uint8_t keycode : keycodes)
    for (std::uint16_t modifiers : variants(combination.modifiers))
      cookies.push_back(xcb_grab_key_checked(connection_, 0, root_, modifiers, keycode, XCB_GRAB_MODE_ASYNC,
                                             XCB_GRAB_MODE_ASYNC));
  bool refused = false;
  for (xcb_void_cookie_t cookie : cookies) {
    Reply<xcb_generic_error_t> error(xcb_request_check(connection_, cookie), &std::free);
    if (error) refused = true;  // BadAccess (10) when another client holds it
  }
  combination.keycodes = std::move(keycodes);
  if (refused) {
    // Ungrabbing a variant another client holds leaves that client's grab
    // alone: only this client's own grabs are released.
    drop(combination);
    xcb_flush(connection_);
    return false;
  }
  return true;
}

void X11KeyGrabs::drop(Combination& combination) {
  for (std::uint8_t keycode : combination.keycodes)
    for (std::uint16_t modifiers : variants(combination.modifiers))
      xcb_ungrab_key(connection_, keycode, root_, modifiers);
  combination.keycodes.clear();
}

bool X11KeyGrabs::grab(std::uint32_t id, std::uint32_t keysym, std::uint16_t modifiers) {
  release(id);
  Combination combination{keysym, static_cast<std::uint16_t>(modifiers & kModifierBits), {}};
  if (!take(combination)) return false;
  combinations_.emplace(id, std::move(combination));
  return true;
}

void X11KeyGrabs::release(std::uint32_t id) {
  const auto it = combinations_.find(id);
  if (it == combinations_.end()) return;
  drop(it->second);
  combinations_.erase(it);
  xcb_flush(connection_);
}

void X11KeyGrabs::remap() {
  // The old keycodes and NumLock bit are what was grabbed: release with them
  // before reading the new ones.
  for (auto& [id, combination] : combinations_) drop(combination);
  if (symbols_) xcb_key_symbols_free(symbols_);
  symbols_ = xcb_key_symbols_alloc(connection_);
  numLock_ = readNumLockMask();
  // A combination another client took meanwhile stays without grabs until
  // the next mapping change or registration.
  for (auto& [id, combination] : combinations_) take(combination);
  xcb_flush(connection_);
}

bool X11KeyGrabs::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t" || !message) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  switch (event->response_type & 0x7f) {
    case XCB_MAPPING_NOTIFY: {
      const auto* mapping = static_cast<const xcb_mapping_notify_event_t*>(message);
      if (mapping->request == XCB_MAPPING_KEYBOARD || mapping->request == XCB_MAPPING_MODIFIER) remap();
      return false;  // Qt updates its own keymap from it too
    }
    case XCB_KEY_PRESS: {
      const auto* press = static_cast<const xcb_key_press_event_t*>(message);
      if (press->event != root_) return false;
      const auto state = static_cast<std::uint16_t>(press->state & kModifierBits & ~(kLock | numLock_));
      for (const auto& [id, combination] : combinations_) {
        if (combination.modifiers != state || std::ranges::find(combination.keycodes, press->detail) ==
                                                  combination.keycodes.end())
          continue;
        // A held key repeats as a release and a press stamped with the
        // same time (or, with detectable auto-repeat, as a press alone).
        // One press, one action.
        const bool repeat = held_ == press->detail && (down_ || press->time - releasedAt_ <= kRepeatSlackMs);
        held_ = press->detail;
        down_ = true;
        if (repeat) return true;
        QMetaObject::invokeMethod(
            &context_, [this, id = id] { pressed_(id); }, Qt::QueuedConnection);
        return true;
      }
      return false;
    }
    case XCB_KEY_RELEASE: {
      const auto* release = static_cast<const xcb_key_release_event_t*>(message);
      if (release->event == root_ && release->detail == held_) {
        down_ = false;
        releasedAt_ = release->time;
      }
      return false;
    }
    default:
      return false;
  }
}

}  // namespace brumlet_platform
