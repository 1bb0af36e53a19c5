// The island's owner: its panel and its IslandModel. Decides when the island
// expands (hover after a delay, a click, the pick shortcut), shows a toast
// and collapses again; hit-tests the mouse against the island as drawn in
// each phase, so clicks beside it reach the windows below; places it at the
// top centre of the usable screen (or at a notch, where a screen has one) or
// as the floating pill, which it moves while dragged, settles inside the
// screen's usable area, and remembers under FloatingPlacement::defaultsKey.
//
// Linux screens have no notch: `geometry()` gives the primary screen's usable
// area, so the strip hangs 6 px below a top panel. Placement works in the
// kit's coordinates (ScreenSpace) over `Screens`; the panel is a bypassed
// KeyPanel titled "Brumlet island" whose input region is the island's hit
// rectangle. Without any screen the panel stays hidden.
//
// The window is laid out to hold the island in every phase, but it is only
// that large while the island is open, a toast shows or the island moves:
// once the collapsed island rests, the window shrinks to the strip and its
// hit margin, at the same anchor (the strip does not move on screen), and it
// grows back before the island opens again. A window image is four bytes a
// pixel, kept as long as the window is shown: the open island's is about
// 1.5 MiB, the strip's some 40 KiB.
//
// Main thread only. Delayed work runs on the given MainQueue; every callback
// handed out holds the controller weakly.
#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

#include "BrumletBar/overlay/IslandModel.hpp"
#include "BrumletBar/overlay/OverlayGuards.hpp"
#include "BrumletBar/overlay/OverlayPanel.hpp"
#include "BrumletBar/overlay/IslandActions.hpp"
#include "BrumletBar/seams/Presenter.hpp"
#include "BrumletBar/widgets/DrawingCaches.hpp"
#include "BrumletKit/FloatingPlacement.hpp"
#include "BrumletKit/IslandLayout.hpp"
#include "BrumletKit/MainQueue.hpp"
#include "BrumletKit/MemoryRelease.hpp"

class QVariantAnimation;

namespace BrumletKit {
class AppNotifications;
class Defaults;
}  // namespace BrumletKit

namespace BrumletBar {

class IslandView;
class KeyPanel;
class PickerModel;
class Screens;
class TrackingHostingView;

class IslandController final : public QObject, public Presenter {
  Q_OBJECT

 public:
  enum class Placement { notch, floating };

  using Sources = OverlaySources;

  IslandController(PickerModel& picker, IslandActions actions, Sources sources, QObject* parent = nullptr);
  ~IslandController() override;

  /// The usable area of the primary screen, without a notch (none on Linux).
  static BrumletKit::NotchGeometry geometry(const Screens& screens);

  // Presenter.
  void show(bool floating) override;
  void collapse() override;
  void orderOut() override;
  void toggle() override;
  void toast(const QString& text, bool isError, double seconds) override;
  bool isHiddenOverFullScreen() const override;
  void update(const BrumletKit::MenuState& state, const std::optional<QString>& running) override;
  void preload() override;
  void prebuild() override;
  void applySize() override;
  void resetPosition() override;
  void applyCaptureSharing() override;
  void recheckQuiet() override;

  /// The pill as stored, else its first place (kit coordinates).
  BrumletKit::Rect savedPill() const;
  /// Settles the pill in its screen, lays the window out around it and saves
  /// it. `snap`: a dropped pill near the margin line goes onto it; a pill put
  /// at its stored or first place is only kept inside.
  void layoutFloating(const BrumletKit::Rect& pill, bool animate, bool snap = true);

  // Reached by the model's and the panel's callbacks; public for tests.
  void hover(bool inside);
  /// The tracking view's mouse point (its coordinates), none when it left.
  void mouse(std::optional<QPointF> at);
  void drag(bool ended, QSizeF translation);

  /// The island's visible rectangle in the panel, as the hit test sees it.
  QRectF visibleRect() const;
  /// The rectangle clicks land in: the visible one grown by 4 on every side.
  QRectF hitRect() const { return visibleRect().adjusted(-4, -4, 4, 4); }

  IslandModel& model() { return *model_; }
  KeyPanel* panel() const;
  Placement placement() const { return placement_; }
  BrumletKit::FloatingPlacement floating() const { return floating_; }
  bool pinned() const { return pinned_; }
  bool hoverInside() const { return hoverInside_; }
  bool dragging() const { return dragStart_.has_value(); }
  /// Whether the last frame change was animated (tests).
  bool lastMoveAnimated() const { return lastMoveAnimated_; }

  /// The screen the notch placement uses; tests give a notch fixture.
  std::function<BrumletKit::NotchGeometry()> notchGeometry;
  /// The pointer's position in Qt screen coordinates (QCursor::pos by default).
  std::function<QPointF()> cursor;

 private:
  void expand();
  void makePanel();
  void load();
  BrumletKit::IslandLayout::Size notchSize() const;
  BrumletKit::Size pillSize() const;
  /// Lays the window out as `kitFrame`, the window that holds the island in
  /// every phase; set at the size `fit` chooses.
  void setFrame(const BrumletKit::Rect& kitFrame, bool animate);
  /// Gives the window the size the island needs now: the whole frame unless
  /// the collapsed island rests; `growOnly` leaves a larger window as it is.
  void fit(bool growOnly = false);
  /// The island is collapsed and stands still.
  bool resting() const;
  /// The window while the collapsed island rests: the widest strip of its
  /// style with the hit margin on the sides that face into the frame.
  QSize restingSize() const;
  /// `size` placed in `window` at the island's anchor (its alignment).
  QRect anchored(const QRect& window, QSize size) const;
  /// The input region and, without a compositor, the outline, for now.
  void reshape();
  /// Without a compositor, the window's shape is the island as drawn in
  /// this frame: what lies outside it would show black.
  void reshapeOutline();
  /// Closes the island without handing the keyboard back (`collapse` less
  /// its last step).
  void close();

  BrumletKit::Defaults& defaults_;
  BrumletKit::MainQueue& queue_;
  std::unique_ptr<Screens> ownScreens_;
  Screens& screens_;
  PickerModel& picker_;
  std::unique_ptr<IslandModel> model_;
  std::unique_ptr<KeyPanel> panel_;
  TrackingHostingView* host_ = nullptr;
  QPointer<IslandView> view_;
  /// The size of the window that holds the island in every phase (Qt pixels).
  QSize frameSize_;
  std::unique_ptr<OverlayGuards> guards_;
  BrumletKit::MainQueue::Handle collapseWork_;
  BrumletKit::MainQueue::Handle expandWork_;
  BrumletKit::MainQueue::Handle toastWork_;
  /// What an opening used is given back to the system after it collapses;
  /// on the real clock: the fake one stands for the controller's own timing.
  BrumletKit::MemoryRelease release_{BrumletKit::MainQueue::main(), releaseAfterClosing};
  bool pinned_ = false;
  Placement placement_ = Placement::notch;
  BrumletKit::FloatingPlacement floating_;
  struct DragStart {
    QPointF pressed;  ///< the press, on the screen (Qt's coordinates)
    BrumletKit::Rect pill;
  };
  std::optional<DragStart> dragStart_;
  /// A drag began on the open island while it held the keyboard: handed back
  /// at the drop, since giving it back remaps the window and would end the
  /// drag's pointer grab.
  bool handBackAfterDrag_ = false;
  bool hoverInside_ = false;
  bool lastMoveAnimated_ = false;
  QPointer<QVariantAnimation> move_;
};

}  // namespace BrumletBar
