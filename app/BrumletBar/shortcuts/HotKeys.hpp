// The global shortcuts: key combinations that run an action from whatever
// application is in front. Each registration takes the next id (from 1,
// never reused or reset within the registry), including one the desktop
// refuses; an invalid combination takes none. The actions belong to their
// registry, so two registries in one process never run each other's.
//
// The desktop side is a `Backend`: on X11 the root-window key grabs of
// platform/x11; elsewhere (offscreen, Wayland without X) there is none, and
// every registration fails, so the caller can say the desktop offers no
// global shortcuts instead of blaming another application.
//
// Main thread only; actions run on the main thread, outside the desktop's
// event dispatch.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "BrumletKit/HotKeyCombo.hpp"

namespace BrumletBar {

class HotKeys {
 public:
  using Action = std::function<void()>;

  /// Holds combinations for one registry, keyed by its ids.
  class Backend {
   public:
    virtual ~Backend() = default;
    /// False when the desktop refused the combination; nothing held then.
    virtual bool grab(std::uint32_t id, const BrumletKit::HotKeyCombo& combo) = 0;
    virtual void release(std::uint32_t id) = 0;
    /// Set by the registry: call with the id of a pressed combination.
    std::function<void(std::uint32_t id)> pressed;
  };

  /// On the desktop this process runs on: X11 key grabs, or none.
  HotKeys();
  /// With `backend` (null: none, as without X11).
  explicit HotKeys(std::unique_ptr<Backend> backend);
  ~HotKeys();
  HotKeys(const HotKeys&) = delete;
  HotKeys& operator=(const HotKeys&) = delete;

  /// True when the desktop offers global shortcuts at all.
  bool available() const;

  /// Binds `action` to `combo`. False, without taking an id, for an invalid
  /// combination (no control or option, or no key); false with its id used
  /// when no shortcuts are available or the desktop refused (in practice:
  /// another application holds it).
  bool registerCombo(const BrumletKit::HotKeyCombo& combo, Action action);

  /// Releases every registration and forgets its action; ids go on counting.
  void unregisterAll();

  /// The id the next registration takes.
  std::uint32_t nextId() const { return nextId_; }

 private:
  void pressed(std::uint32_t id);

  std::unique_ptr<Backend> backend_;
  std::map<std::uint32_t, Action> actions_;
  std::uint32_t nextId_ = 1;
};

}  // namespace BrumletBar
