// The picker panel and its model as the delegate drives them: the model's
// copy callbacks end in the delegate's copy roads, and its close action is
// the delegate's. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QList>

#include "BrumletKit/OutputMode.hpp"

namespace BrumletBar {

class PickerModel;

class PickerSurface {
 public:
  using CopyAction = std::function<void(std::int64_t id, BrumletKit::OutputMode mode)>;
  using CopyRunningAction =
      std::function<void(std::int64_t id, std::optional<std::int64_t> fallback, BrumletKit::OutputMode mode)>;
  using CopyManyAction = std::function<void(QList<std::int64_t> ids, BrumletKit::OutputMode mode)>;

  virtual ~PickerSurface() = default;
  virtual bool isPanelVisible() const = 0;
  /// Resets the model, puts the panel on screen and loads.
  virtual void show() = 0;
  /// Takes the panel off screen (it is kept).
  virtual void orderOut() = 0;
  /// Replaces the model's close action.
  virtual void setOnClose(std::function<void()> onClose) = 0;
  /// Re-applies the screen-capture setting to the panel.
  virtual void applyCaptureSharing() = 0;
  /// Makes ahead of time what the next `show()` would make, without showing
  /// anything or asking bm: for when the application has nothing else to do.
  virtual void prebuild() {}
  /// The shared model the overlays draw the picker from; none for a surface
  /// without one (then no overlay is built over it).
  virtual PickerModel* model() { return nullptr; }
};

}  // namespace BrumletBar
