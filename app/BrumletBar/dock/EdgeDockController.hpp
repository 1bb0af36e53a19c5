// The side dock's owner: its panel, its phase machine, the two timers, the
// hit test that splits the mouse into zones, dragging, settling and the
// saved spot. The dock rests on the left or right edge of one screen at a
// remembered height as the tab (or, thin, the sliver); hovering its body
// peeks at the latest commands after the hover delay, a notice comes out of
// it as a toast, a click or the pick shortcut expands it into the picker
// body, and its grip drags it to either edge, any height or another screen,
// where it snaps back to the edge and is remembered under EdgeSpot's key
// and DockSetting::screen.
//
// The dock has one frame for every phase (the expanded body plus 44), and
// the view, as large as that frame, draws only the face at the model's
// anchor. The window covers the whole frame while the dock opens, closes,
// peeks, shows a toast or is dragged; settled at rest (tab or sliver) it is
// only the part of the frame round the tab, so an idle dock keeps no
// full-size window picture (about 1.6 MiB of shared memory), and the view is
// placed in it where the frame would have it: the tab stays exactly where it
// is drawn. Leaving rest for a peek, a toast or the picker, the first frame
// of the move is drawn in the resting window; the window grows once that
// frame is with the server, and an opening's picker load starts then, so
// neither the resize, the full-size picture nor bm's start delay the first
// sign of the opening. Drags and glides grow the window at once. The panel is a
// bypassed KeyPanel titled "Brumlet side dock" whose input region is the
// hit rectangle, and, without a compositor, whose bounding shape is the
// outline as drawn. Placement works in the kit's coordinates (ScreenSpace)
// over `Screens`; without any screen the panel stays hidden.
//
// Main thread only. Delayed work runs on the given MainQueue; every callback
// handed out holds the controller weakly.
#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

#include "BrumletBar/dock/EdgeDockModel.hpp"
#include "BrumletBar/overlay/IslandModel.hpp"
#include "BrumletBar/overlay/OverlayGuards.hpp"
#include "BrumletBar/overlay/IslandActions.hpp"
#include "BrumletBar/seams/Presenter.hpp"
#include "BrumletBar/widgets/DrawingCaches.hpp"
#include "BrumletBar/widgets/Screens.hpp"
#include "BrumletKit/Geometry.hpp"
#include "BrumletKit/MainQueue.hpp"
#include "BrumletKit/MemoryRelease.hpp"

class QVariantAnimation;

namespace BrumletKit {
class Defaults;
}

namespace BrumletBar {

class EdgeDockView;
class KeyPanel;
class PickerModel;
class TrackingHostingView;

/// The dock's screen as stored. X11 screens have no display number: the
/// screen's name (`QScreen::name()`) stands for it.
namespace EdgeSetting {
/// The screen named under DockSetting::screen; an unknown name, anything else
/// or nothing stored gives the primary screen (else the first); none
/// without screens.
std::optional<ScreenInfo> screen(const BrumletKit::Defaults& defaults, const Screens& screens);
/// What DockSetting::screen keeps for a screen: its name, none when it has none.
std::optional<QString> displayNumber(const ScreenInfo& screen);
}  // namespace EdgeSetting

class EdgeDockController final : public QObject, public Presenter {
  Q_OBJECT

 public:
  using Sources = OverlaySources;
  /// Where the mouse is: off the visible dock, over it, or over the tab's
  /// grip (its lower strip, by which it is dragged).
  enum class Zone { outside, body, grip };

  EdgeDockController(PickerModel& picker, IslandActions actions, Sources sources, QObject* parent = nullptr);
  ~EdgeDockController() override;

  // Presenter. `show` makes the panel when there is none, lays it out and
  // presents it (its argument means nothing to the dock).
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

  /// Places the window at the saved spot on the saved screen.
  void layout();
  /// The window's size on a visible frame (kit coordinates); sets the body's size.
  BrumletKit::Size panelSize(const BrumletKit::Rect& visible);

  // Reached by the model's and the panel's callbacks; public for tests.
  /// The tracking view's mouse point (its coordinates), none when it left.
  void mouse(std::optional<QPointF> at);
  void hover(Zone zone);
  /// `global`: the mouse event's place on the screen, else the pointer's now.
  void drag(bool ended, std::optional<QPointF> global = {});
  /// The dock's whole frame (Qt coordinates): the window's while the dock
  /// is not at rest, the view's always.
  QRect windowFrame() const { return full_; }
  /// The tab's centre in a window frame (kit coordinates), as the view draws it.
  BrumletKit::Point tabCenter(const BrumletKit::Rect& frame) const;

  /// The visible dock in the panel as the hit test sees it (panel coordinates).
  QRectF shapeRect() const;
  /// Where the mouse counts: the shape grown by 12 beside and 14 above and
  /// below the sliver, by 4 on every side of any other face.
  QRectF hitRect() const;

  EdgeDockModel& model() { return *model_; }
  IslandModel& body() { return *body_; }
  KeyPanel* panel() const;
  EdgeDockView* view() const { return view_; }
  Zone zone() const { return zone_; }
  bool pinned() const { return pinned_; }
  bool justMoved() const { return justMoved_; }
  bool dragging() const { return dragStart_.has_value(); }

  /// The pointer's position in Qt screen coordinates (QCursor::pos by default).
  std::function<QPointF()> cursor;

 private:
  void makePanel();
  void setPhase(BrumletKit::EdgePhase phase) { model_->setPhase(phase); }
  BrumletKit::EdgePhase rest() const { return BrumletKit::EdgePhase::rest(model_->thin()); }
  void schedule(double seconds, std::function<void()> block);
  void settle(QPointF dropped);
  /// Whether the pointer is on the tab (its hit rectangle) of a window frame.
  bool onTab(const BrumletKit::Rect& frame) const;
  /// The dock's whole frame now, in kit coordinates.
  BrumletKit::Rect frame() const;
  /// Detached, dragged or gliding: the whole frame moves.
  bool carried() const;
  /// Settled at rest, not carried: the window may be the tab's part.
  bool resting() const;
  /// Puts the window at the whole frame or, at rest, the tab's part of it,
  /// and the view where the whole frame has it. A dock leaving rest keeps
  /// its resting window until the first frame of the move is drawn.
  void fit();
  /// The first frame of a move out of rest has reached the server: the
  /// window takes the whole frame and the opening's picker load starts.
  void grow();
  /// Puts the dock's frame at a kit frame, at once or gliding there on the spring.
  void setFrame(const BrumletKit::Rect& frame, bool animate = false);
  /// The input region and, without a compositor, the outline, for now.
  void reshape();

  BrumletKit::Defaults& defaults_;
  BrumletKit::MainQueue& queue_;
  std::unique_ptr<Screens> ownScreens_;
  Screens& screens_;
  PickerModel& picker_;
  std::unique_ptr<IslandModel> body_;
  std::unique_ptr<EdgeDockModel> model_;
  std::unique_ptr<KeyPanel> panel_;
  TrackingHostingView* host_ = nullptr;
  EdgeDockView* view_ = nullptr;
  std::unique_ptr<OverlayGuards> guards_;
  BrumletKit::MainQueue::Handle hoverWork_;
  BrumletKit::MainQueue::Handle toastWork_;
  /// What an opening used is given back to the system after it collapses;
  /// on the real clock: the fake one stands for the controller's own timing.
  BrumletKit::MemoryRelease release_{BrumletKit::MainQueue::main(), releaseAfterClosing};
  bool pinned_ = false;
  Zone zone_ = Zone::outside;
  bool justMoved_ = false;
  struct DragStart {
    BrumletKit::Point mouse;   ///< kit coordinates
    BrumletKit::Point origin;  ///< the window's, kit coordinates
  };
  std::optional<DragStart> dragStart_;
  QPointer<QVariantAnimation> move_;
  /// The dock's whole frame (Qt coordinates); empty until first placed.
  QRect full_;
  /// The window is only the tab's part of the frame.
  bool partWindow_ = false;
  /// Out of rest, the window waits for the first frame before it grows.
  bool growing_ = false;
  /// An opening's picker load waits for the same frame.
  bool loadAfterFrame_ = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace BrumletBar
