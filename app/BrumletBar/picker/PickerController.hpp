// The picker panel's owner: the shared PickerModel (made here, never
// replaced) and the panel that shows it, a managed KeyPanel 960×560 above the
// middle of the primary screen, made at the first `show()` and then only
// ordered out, never closed. The panel takes the keyboard while it is open
// (the window manager makes it the active window); when it closes while
// still active it asks the window manager to give activation back to the
// window that was active when it opened, so a paste right after a pick lands
// where the user was. Losing activation (a click elsewhere, another window
// taking the focus) orders it out.
//
// Closed, the panel keeps no picture of itself, and a little later
// (MemoryRelease) lets its content go, the picker's view with its cards,
// rows and preview; the next showing builds it again from the model, which
// keeps its data, so a reopened picker shows the same cards at once.
//
// Each showing loads afresh, but a showing of a closed panel starts its load
// only once the panel's content has been painted (or, never painted, after
// kLoadFallbackMs): the bm runs would otherwise come before the first frame
// on the processor they share, and until the load ends the panel shows the
// cards it had anyway. A panel already open loads at once.
//
// The model's close action is at first the controller's own (order the
// panel out); the delegate replaces it. Every callback held by the model or
// the panel holds the controller weakly.
//
// Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "BrumletBar/picker/PickerModel.hpp"
#include "BrumletBar/seams/PickerSurface.hpp"
#include "BrumletKit/MemoryRelease.hpp"

namespace BrumletKit {
class Defaults;
}

namespace BrumletBar {

class KeyPanel;
class Screens;

class PickerController final : public QObject, public PickerSurface {
  Q_OBJECT

 public:
  static constexpr qreal width = 960;
  static constexpr qreal height = 560;
  /// How far the panel's centre sits above the centre of the usable area.
  static constexpr qreal lift = 80;
  /// How long a showing's load waits for the panel's first paint at most.
  static constexpr int kLoadFallbackMs = 500;

  /// The application's controller: the model over `bm`, the real screens,
  /// `defaults` (null: Defaults::standard()).
  PickerController(BrumletKit::BmClient bm, PickerModel::CopyOne onCopy, PickerModel::CopyRunning onCopyRunning,
                   PickerModel::CopyMany onCopyMany, BrumletKit::Defaults* defaults = nullptr,
                   QObject* parent = nullptr);
  /// A controller over a model the caller describes (tests), the given
  /// screens and defaults (null: the real screens, Defaults::standard()).
  PickerController(std::unique_ptr<PickerModel> model, Screens* screens, BrumletKit::Defaults* defaults,
                   QObject* parent = nullptr);
  ~PickerController() override;

  PickerModel* model() override { return model_.get(); }
  /// The panel; null until the first `show()`.
  KeyPanel* panel() const;

  /// The panel's frame in y-up screen coordinates for a visible frame
  /// (the usable area of the primary screen) in the same coordinates.
  static QRectF frame(const QRectF& visibleFrame);

  // PickerSurface
  bool isPanelVisible() const override;
  /// Makes the panel when needed, resets the model, frames and activates
  /// the panel, and loads unless the model holds sample data.
  void show() override;
  void orderOut() override;
  void setOnClose(std::function<void()> onClose) override;
  void applyCaptureSharing() override;
  /// The panel (its window made, never mapped) and its content laid out at
  /// the panel's size and drawn once off screen, so the first `show()` finds
  /// the view, its fonts' glyphs and its symbols' pictures made. Nothing
  /// while the panel is open or its content already exists.
  void prebuild() override;

  /// The window that was active when the panel last opened (none offscreen,
  /// without a window manager's answer, or when it was the panel itself).
  std::optional<std::uint32_t> previousWindow() const { return previousWindow_; }
  /// The release after the last close is still to come.
  bool releasePending() const { return release_.pending(); }

 private:
  void makePanel();
  /// The panel's content (the picker's view over the model) in the panel.
  void makeContent();
  /// Loads now when the panel was `shown` before this showing, else once
  /// its content has been painted.
  void loadOnceDrawn(bool shown);
  void contentPainted();
  /// The loads the showings since the last paint asked for.
  void loadWaiting();
  /// After a close: the content goes unless the panel shows again, then
  /// the drawing caches and the allocator's free pages.
  void release();

  std::unique_ptr<PickerModel> model_;
  Screens* screens_;
  std::unique_ptr<Screens> ownScreens_;
  BrumletKit::Defaults* defaults_;
  QPointer<KeyPanel> panel_;
  /// The panel's content: built at each showing that finds none, deleted a
  /// little after the panel closed (its cards, rows and preview are the
  /// bulk of what an opening holds), so a closed picker keeps only its
  /// window and the model's data.
  QPointer<QWidget> content_;
  std::optional<std::uint32_t> previousWindow_;
  int loadsWaiting_ = 0;
  QTimer loadFallback_;
  /// What an opening used is given back to the system after the panel closes.
  BrumletKit::MemoryRelease release_{BrumletKit::MainQueue::main(), [this] { release(); }};
};

}  // namespace BrumletBar
