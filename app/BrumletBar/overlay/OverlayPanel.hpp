// The window every overlay is shown in (the message panel; later the
// picker's key panel and others): frameless, above every window including
// full-screen ones, on every desktop, in no taskbar and no window cycling
// (an X11 window the window manager does not manage), shown without
// activating the application and never taking the focus.
//
// Input is either none (clicks reach the window below) or a region the owner
// gives (XShape input shape on X11), for overlays with a clickable part.
// Whether a compositor runs is checked at each `present`: with one, the
// background is translucent and `dismiss` fades; without one an ARGB window's
// transparent pixels show black, so the window is cut to its outline
// (bounding shape) and `dismiss` hides at once.
//
// A panel may ask for an opaque window when no compositor runs as it is made
// (`Backdrop::opaqueUncomposited`). Its translucency could not show anyway,
// and the X server (21.1, no compositor) drew an ARGB window black over the
// windows below across its whole rectangle, outside its bounding shape too:
// the island's and the side dock's windows are far larger than what they
// draw. An opaque window is drawn on black, as the ARGB one looked, and takes
// the screen's default colormap. For the picker it is also quicker: Qt (6.4,
// Xvfb) took 20 to 27 ms longer to show a 960×560 ARGB window the first time
// than an opaque one, and about 9 ms longer later. Whether the window is ARGB
// is fixed when it is made, so an opaque one is cut to its outline at every
// `present`, compositor or not.
//
// A panel draws light on dark at first, whatever the application's
// appearance (the island); `setLook(Look::app)` makes it follow the
// appearance choice and the desktop's light or dark at once as they change
// (the picker, the message panel).
//
// An overlay steps aside over full-screen media (`setSteppedAside`): with a
// compositor it stays mapped, fully transparent and taking no clicks; without
// one a transparent window would show black, so it is unmapped. Either way it
// stays `placed`: its owner showed it and wants it back afterwards.
// Unmanaged, it is also covered by any frame the window manager raises;
// `stayAboveClients` puts it back above them.
//
// Meets the kit's `OverlayWindow`: unmanaged windows are on every desktop, so
// `isOnActiveSpace` is always true and a desktop repair never acts. The
// capture-sharing setting is kept but does nothing: neither X11 nor Wayland
// lets a window keep itself out of screen captures.
//
// Main thread only.
#pragma once

#include <QFlags>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

#include "BrumletBar/widgets/Shape.hpp"

namespace BrumletBar {

class OverlayPanel : public QWidget {
  Q_OBJECT

 public:
  /// The desktop behaviours a panel asks for, as an option set (the values
  /// the overlays were specified with).
  enum class BehaviorFlag : unsigned {
    joinsAllSpaces = 1,
    transient = 8,
    stationary = 16,
    ignoresCycle = 64,
    fullScreenAuxiliary = 256,
  };
  using Behavior = QFlags<BehaviorFlag>;

  enum class Input { none, region };
  /// What the window is made as.
  enum class Backdrop {
    translucent,         ///< an ARGB window, always
    opaqueUncomposited,  ///< ARGB only when a compositor runs as it is made
  };
  enum class CaptureSharing { none, readOnly };
  /// The palette the panel draws with.
  enum class Look {
    dark,  ///< the dark palette, always
    app,   ///< the application's, light or dark as it changes
  };

  explicit OverlayPanel(Input input = Input::none, Backdrop backdrop = Backdrop::translucent);
  ~OverlayPanel() override;

  Behavior collectionBehavior() const { return behavior_; }
  void setCollectionBehavior(Behavior behavior) { behavior_ = behavior; }
  /// Always true: the window manager leaves the panel on every desktop.
  bool isOnActiveSpace() const { return true; }

  Look look() const { return look_; }
  void setLook(Look look);

  Input input() const { return input_; }
  /// Where clicks land (panel coordinates) when the input is a region;
  /// applied now when the panel is shown, else at the next `present`.
  void setInputRegion(const QRegion& region);
  QRegion inputRegion() const { return inputRegion_; }

  /// The panel's outline in its rectangle: the bounding shape without a compositor.
  void setOutline(const Shape& outline);
  const Shape& outline() const { return outline_; }
  /// An outline in panel coordinates that takes the place of `outline` (an
  /// overlay drawn in part of its window, the island); none: `outline` again.
  void setOutlinePath(std::optional<QPainterPath> path);
  const std::optional<QPainterPath>& outlinePath() const { return outlinePath_; }

  /// Where the window's picture stays when the panel is resized, until it is
  /// painted again (X11 keeps it at the top left): an overlay that grows or
  /// shrinks around another corner names it before the resize. An outline
  /// path moves with the picture.
  void keepContentsAt(Qt::Alignment anchor);

  /// "Hide from screen capture" as the user set it: none when hidden, else read-only.
  static CaptureSharing captureSharingFor(bool hideFromScreenCapture);
  void setCaptureSharing(CaptureSharing sharing) { sharing_ = sharing; }
  CaptureSharing captureSharing() const { return sharing_; }

  /// Checks for a compositor, cuts or uncuts the window, stops a running
  /// fade, sets the opacity to 1, shows the panel without activation and
  /// raises it.
  void present();
  /// Fades out over `seconds` and hides, or hides at once without a
  /// compositor (as found by the last `present`). A later `present` stops
  /// the fade and the old fade's end never hides the panel again.
  void dismiss(double seconds);
  /// Whether the last `present` found a compositor.
  bool composited() const { return composited_; }
  /// Whether the window is ARGB (its transparent pixels let what lies
  /// below show when a compositor runs).
  bool translucent() const { return translucent_; }

  /// Shown by its owner (`present`) and neither dismissed nor hidden by it
  /// since; stepping aside leaves it placed, even when that unmaps it.
  bool placed() const { return placed_; }
  /// Steps aside over full-screen media or comes back (opacity 1, its input
  /// region again, mapped and raised when stepping aside had unmapped it).
  /// A panel that is not placed only keeps the state for its next `present`,
  /// which then shows it aside.
  void setSteppedAside(bool aside);
  bool steppedAside() const { return steppedAside_; }
  /// When a frame of the window manager has been raised above the placed
  /// panel, restacks the panel just above the topmost such frame (never
  /// above what other clients show over their frames). True when it moved.
  bool stayAboveClients();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void applyShapes();
  /// Out of the way: transparent and taking no input, else unmapped.
  void applyAside();

  Input input_;
  Look look_ = Look::dark;
  Behavior behavior_;
  QRegion inputRegion_;
  Shape outline_ = Shape::rectangle();
  std::optional<QPainterPath> outlinePath_;
  Qt::Alignment contentsAnchor_ = Qt::AlignLeft | Qt::AlignTop;
  CaptureSharing sharing_ = CaptureSharing::none;
  bool composited_ = true;
  bool translucent_ = true;
  bool placed_ = false;
  bool steppedAside_ = false;
  bool hidingAside_ = false;  ///< the unmap is stepping aside, not the owner's hide
  /// The opaque window last given the screen's default colormap.
  WId defaultColormapFor_ = 0;
  /// Counts presents, so the end of an old fade knows it is stale.
  unsigned generation_ = 0;
  QPointer<QVariantAnimation> fade_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(OverlayPanel::Behavior)

}  // namespace BrumletBar
