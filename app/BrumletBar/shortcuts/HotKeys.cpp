/*
 * Ties global key combinations to actions through a backend that grabs keys. Each successful
 * registration stores its action under a fresh id; a key press comes back from the X11 grabs as
 * that id and is looked up in pressed(). Without a backend, registrations fail and the rest does
 * nothing.
 */
#include "BrumletBar/shortcuts/HotKeys.hpp"

#include "BrumletKit/AppLog.hpp"
#include "BrumletKit/KeyNames.hpp"
#include "BrumletKit/KeyCodes.hpp"
#include "platform/x11/x11_key_grabs.hpp"

namespace BrumletBar {

using BrumletKit::AppLog;
using BrumletKit::HotKeyCombo;

namespace {

/// Stored combinations to X keysyms and modifier bits, through the one table.
class X11Backend : public HotKeys::Backend {
 public:
  // `pressed` is read at the time of the key press, since HotKeys sets it only after this object
  // is built.
  X11Backend() : grabs_(brumlet_platform::X11KeyGrabs::open([this](std::uint32_t id) {
                   if (pressed) pressed(id);
                 })) {}
  bool open() const { return grabs_ != nullptr; }

  bool grab(std::uint32_t id, const HotKeyCombo& combo) override {
    const auto key = BrumletKit::KeyCodes::fromMacKeyCode(combo.keyCode);
    if (!key) return false;
    // grabs_ isn't tested because desktopBackend() discards a backend that didn't open.
    return grabs_->grab(id, key->keysym, BrumletKit::KeyCodes::xModifiers(combo.modifiers));
  }
  void release(std::uint32_t id) override { grabs_->release(id); }

 private:
  std::unique_ptr<brumlet_platform::X11KeyGrabs> grabs_;
};

std::unique_ptr<HotKeys::Backend> desktopBackend() {
  auto x11 = std::make_unique<X11Backend>();
  if (!x11->open()) return nullptr;
  return x11;
}

}  // namespace

HotKeys::HotKeys() : HotKeys(desktopBackend()) {}

HotKeys::HotKeys(std::unique_ptr<Backend> backend) : backend_(std::move(backend)) {
  if (backend_) backend_->pressed = [this](std::uint32_t id) { pressed(id); };
}

// Keys are released while the backend still exists.
HotKeys::~HotKeys() { unregisterAll(); }

bool HotKeys::available() const { return backend_ != nullptr; }

bool HotKeys::registerCombo(const HotKeyCombo& combo, Action action) {
  if (!combo.isValid()) return false;
  // An id is used up even if the grab fails: with 5 granted and 6 refused, the next is 7.
  const std::uint32_t id = nextId_++;
  if (!backend_) {
    AppLog::info(AppLog::app(), "hot key %{public}s: no global shortcuts on this desktop", BrumletKit::KeyNames::text(combo));
    return false;
  }
  if (!backend_->grab(id, combo)) {
    AppLog::info(AppLog::app(), "hot key %{public}s refused", BrumletKit::KeyNames::text(combo));
    return false;
  }
  actions_[id] = std::move(action);
  return true;
}

void HotKeys::unregisterAll() {
  // Entries exist only after a successful grab, so backend_ can't be null inside this loop.
  for (const auto& [id, action] : actions_) backend_->release(id);
  actions_.clear();
}

void HotKeys::pressed(std::uint32_t id) {
  const auto it = actions_.find(id);
  // A press may still arrive for an id that has been unregistered; it is dropped.
  if (it == actions_.end()) return;
  // A copy: the action may unregister everything, its own entry included.
  const Action action = it->second;
  if (action) action();
}

}  // namespace BrumletBar
