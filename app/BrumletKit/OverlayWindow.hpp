// What an overlay panel (the island, the side dock) offers so it can be kept
// on the desktop the user looks at: its desktop behaviour (on X11 the EWMH
// sticky state and desktop number that put a window on every virtual
// desktop), whether it is shown, and whether it is on the current desktop. A
// panel meant for every desktop can be left behind on another after a desktop
// switch; writing its behaviour anew makes the window manager place it again.
// Main thread only, like the panels themselves.
#pragma once

#include <concepts>

namespace BrumletKit {

template <class W>
concept OverlayWindow = std::default_initializable<typename W::Behavior> &&
    requires(W& window, const W& shown, typename W::Behavior behavior) {
      { shown.collectionBehavior() } -> std::convertible_to<typename W::Behavior>;
      window.setCollectionBehavior(behavior);
      { shown.isVisible() } -> std::convertible_to<bool>;
      { shown.isOnActiveSpace() } -> std::convertible_to<bool>;
    };

/// Writes the empty behaviour, then the one the window had: the two writes
/// make the window manager place the window by its behaviour again.
template <OverlayWindow W>
void rejoinAllSpaces(W& window) {
  const typename W::Behavior behavior = window.collectionBehavior();
  window.setCollectionBehavior(typename W::Behavior{});
  window.setCollectionBehavior(behavior);
}

/// Rejoins a shown window that is not on the current desktop; true when it
/// had to. A hidden window or one already in view is left untouched.
template <OverlayWindow W>
bool repairSpaces(W& window) {
  if (!window.isVisible() || window.isOnActiveSpace()) return false;
  rejoinAllSpaces(window);
  return true;
}

}  // namespace BrumletKit
