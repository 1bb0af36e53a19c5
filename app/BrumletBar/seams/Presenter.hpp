// An overlay that presents the recorded commands in a presentation mode other
// than the menu bar: the island (island and floating modes) or the side dock
// (edge mode). The delegate drives both through this one face. Main thread only.
#pragma once

#include <optional>

#include <QString>

#include "BrumletKit/MenuState.hpp"

namespace BrumletBar {

class Presenter {
 public:
  virtual ~Presenter() = default;
  /// Puts the overlay on screen for its mode (island: notch or floating).
  virtual void show(bool floating) = 0;
  /// Collapses an expanded overlay to its resting shape.
  virtual void collapse() = 0;
  /// Takes the overlay off screen; its state is kept.
  virtual void orderOut() = 0;
  /// Opens the picker inside the overlay, or closes it.
  virtual void toggle() = 0;
  /// A short notice inside the overlay (it may ignore it while expanded).
  virtual void toast(const QString& text, bool isError, double seconds) = 0;
  /// True while it stays hidden over a full-screen application.
  virtual bool isHiddenOverFullScreen() const = 0;
  /// The running count, failed state or problem, and the running headline.
  virtual void update(const BrumletKit::MenuState& state, const std::optional<QString>& running) = 0;
  /// Loads what its expanded body shows, ahead of opening.
  virtual void preload() = 0;
  /// Makes ahead of time what its first opening would make, without showing
  /// anything or asking bm: for when the application has nothing else to do.
  virtual void prebuild() {}
  /// Re-reads its size settings.
  virtual void applySize() = 0;
  /// Puts it back at its default place.
  virtual void resetPosition() = 0;
  /// Re-applies the screen-capture setting to its windows.
  virtual void applyCaptureSharing() = 0;
  /// Lets its full-screen step-aside look again whether it must hide (after
  /// it was ordered out or brought back).
  virtual void recheckQuiet() {}
};

}  // namespace BrumletBar
